// The main window's side of Configure Scans: the dialog's host and its showing.
#include "MainForm.h"

#include "AddScanDLG.h"
#include "ConfigScansDLG.h"
#include "ContainerCommands.h"
#include "CustomRootData.h"
#include "ScansList.h"

namespace {

// What the dialog asks of the window, answered by the window's root,
// connection and container units. Safe while the window is going: without
// its units it answers none.
class TMainFormConfigScansHost : public IConfigScansHost {
public:
    explicit TMainFormConfigScansHost(TMainForm& pForm) : fForm(pForm) {}
    TRootList* RootList() override { return fForm.Roots() ? fForm.Roots()->RootList() : nullptr; }
    TGUIDataBase* DBAccess() override { return fForm.Database() ? fForm.Database()->DBRootAccess() : nullptr; }
    bool Connected() override { return fForm.Database() && fForm.Connected(); }
    bool RestrictedMode() override { return !fForm.Roots() || fForm.Roots()->RestrictedMode(); }
    TGlobalOptionsHM* Options() override { return fForm.Options(); }
    void ScanRootNow(TCustomRootData* pRoot) override
    {
        if (fForm.Roots())
            fForm.Roots()->ScanRootNow(pRoot, true);
    }
    // Here a folder inside a root is added once the user agrees.
    bool ShowAddScanDialog(QString& pPath, TScanType& pScanType) override
    {
        return TScanDirectoryDialog::ShowScanDialog(pPath, pScanType, true, RootList(), fForm.ConfigScansDialog());
    }
    TCustomRootData* ScanDirectory(const QString& pPath, TScanType pScanType) override
    {
        return fForm.Roots() ? fForm.Roots()->ScanDirectory(pPath, false, pScanType) : nullptr;
    }
    bool RemoveRootFromDatabase(TCustomRootData* pRoot) override
    {
        return fForm.Roots() && fForm.Roots()->RemoveRootFromDatabase(pRoot, false);
    }
    void AddRootToTree(TCustomRootData* pRoot, bool pRefreshScansList, bool pSelect) override
    {
        if (fForm.Roots())
            fForm.Roots()->AddRootToTree(pRoot, QString(), true, pRefreshScansList, true, pSelect);
    }
    void RemoveRootFromTreeView(TCustomRootData* pRoot) override
    {
        if (fForm.Roots())
            fForm.Roots()->RemoveRootFromTreeView(pRoot, false);
    }
    QString GetUniqueContainerName() override
    {
        return fForm.Containers() ? fForm.Containers()->GetUniqueContainerName()
                                  : TContainerCommands::DefaultContainerName();
    }
    void FillSelectedSheet() override { fForm.FillSelectedSheet(); }
    void RepaintScansList() override { fForm.InvalidateScansList(); }
    bool AskText(const QString& pCaption, const QString& pPrompt, QString& pValue) override
    {
        return fForm.AskText(pCaption, pPrompt, pValue);
    }

private:
    TMainForm& fForm;
};

} // namespace

TConfigScansDLG* TMainForm::ConfigScansDialog()
{
    if (!fConfigScansDLG) {
        fConfigScansHost = std::make_unique<TMainFormConfigScansHost>(*this);
        fConfigScansDLG = std::make_unique<TConfigScansDLG>(fConfigScansHost.get(), this);
    }
    return fConfigScansDLG.get();
}

void TMainForm::ShowConfigureScans(TCustomRootData* pSelection)
{
    if (!Connected())
        return;
    TConfigScansDLG* dialog = ConfigScansDialog();
    dialog->SelectedRoots().Clear();
    // A root just added, else the scans list's selection while it has the focus.
    if (pSelection)
        dialog->SelectedRoots().Add(pSelection);
    else if (ScansList && ScansList->hasFocus())
        for (TCustomRootData* root : ScansList->SelectedRoots())
            dialog->SelectedRoots().Add(root);
    if (ExecConfigScansDialog)
        ExecConfigScansDialog(*dialog);
    else
        dialog->ShowModal();
}
