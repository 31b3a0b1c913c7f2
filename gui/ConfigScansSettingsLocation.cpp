// Moving a root to a new location: the "..." button, the Change Scan
// Location command and a location typed into the expert settings all pass
// the same checks before the root's path is written.
#include "ConfigScansSettings.h"

#include "CustomRootData.h"
#include "Dialog.h"
#include "Format.h"
#include "GUIDataBase.h"
#include "InputQuery.h"
#include "Path.h"
#include "RootList.h"
#include "SysErrors.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>

namespace {

constexpr int MaxRootPathLength = 255;

// The location the user chose when nothing better was installed: the folder
// dialog for a folder on this computer, a text prompt for the other kinds.
bool DefaultLocationChooser(QWidget* pParent, TCustomRootData* pRoot, QString& pPath)
{
    if (pRoot->IsWindowsScan()) {
        const QString chosen =
            QFileDialog::getExistingDirectory(pParent, QObject::tr("Please select the new location."), pPath);
        if (chosen.isEmpty())
            return false;
        pPath = chosen;
        return true;
    }
    return TInputQuery::QueryString(QCoreApplication::applicationName(),
                                    QObject::tr("Please enter the new location:"), pPath);
}

} // namespace

bool TConfigScansSettings::ChangeScanLocation()
{
    if (fRestricted)
        return false;
    ScanLocationEdit->setText(fSelectedRoots ? fSelectedRoots->GetFullPath() : QString());
    bool moved = false;
    for (TCustomRootData* root : Selection()) {
        if (IsContainer(root))
            continue;
        QString path = root->GetPlainPath();
        TRootSSHLogin login;
        const bool chosen = fLocationChooser ? fLocationChooser(root, path, &login)
                                             : DefaultLocationChooser(this, root, path);
        if (!chosen)
            break;
        moved = ChangeScanLocation(root, path,
                                   root->IsSSHScan() && !login.ServerName.isEmpty() ? &login : nullptr) ||
                moved;
    }
    return moved;
}

void TConfigScansSettings::ApplyScanLocation()
{
    // A typed location names one folder: it moves exactly one root, never
    // every selected one onto the same path.
    const QList<TCustomRootData*> roots = Selection();
    if (roots.size() != 1 || IsContainer(roots.first())) {
        TDialog::ShowError(tr("The scan location can be changed for one scan at a time only. Please select a "
                              "single scan."));
        ScanLocationEdit->setText(fSelectedRoots ? fSelectedRoots->GetFullPath() : QString());
        return;
    }
    TCustomRootData* root = roots.first();
    if (!ChangeScanLocation(root, ScanLocationEdit->text().trimmed(), nullptr))
        ScanLocationEdit->setText(root->FullPath());
}

bool TConfigScansSettings::ChangeScanLocation(TCustomRootData* pRoot, const QString& pNewPath,
                                              const TRootSSHLogin* pSSHLogin)
{
    if (!pRoot || IsContainer(pRoot))
        return false;
    QString path = pNewPath.trimmed();
    if (path.isEmpty()) {
        TDialog::ShowError(tr("Please enter the new location of the scan."));
        return false;
    }
    if (pRoot->IsWindowsScan()) {
        // The folder as the system names it: no "..", no links, no relative
        // form that would mean another folder from another working directory.
        QString local = path.startsWith(QLatin1String("//")) ? UncToMountedPath(path) : path;
        const QFileInfo info(local);
        if (local.isEmpty() || !info.isAbsolute() || !info.exists() || !info.isDir()) {
            const quint32 code = local.isEmpty() || !info.isAbsolute() || !info.exists() ? 3 : 267;
            TDialog::ShowError(Format(tr("Path \"%s\":"), {path}) + "\n" + SysErrorMessage(code));
            return false;
        }
        local = info.canonicalFilePath();
        const QString unc = MountedPathToUnc(local);
        path = unc.isEmpty() ? local : unc;
        if (!path.endsWith(u'/'))
            path += u'/';
    } else if (pRoot->IsSSHScan())
        path = pRoot->AddUrlPrefix(path);
    else if (pRoot->IsExchangeScan())
        path = pRoot->AddUrlPrefix(path);
    else
        return false;

    if (path.size() > MaxRootPathLength) {
        TDialog::ShowError(Format(tr("Could not add path \"%s\" to database."), {path}) + "\n\n" +
                           tr("Path has more than 255 characters."));
        return false;
    }
    if (pRoot->PathEquals(path, false))
        return false;
    if (pRoot->IsWindowsScan() && fRootList) {
        TCustomRootData* other = nullptr;
        const TPathScannedType scanned = fRootList->PathIsScanned(path, other, true, false, nullptr);
        if (scanned == ps_IsRoot && other != pRoot) {
            TDialog::Show(Format(tr("Directory \"%s\" is already scanned."), {path}),
                          TKovDialogType::dtInformation, {dbOk}, drOk);
            return false;
        }
        if (scanned == ps_Included && other && other != pRoot &&
            TDialog::Show(Format(tr("Directory \"%s\" is included in the scanned directory \"%s\"."),
                                 {path, other->FullPath()}) +
                              "\n" + tr("Do you want to add the directory anyway?"),
                          TKovDialogType::dtConfirmation, {dbYes, dbNo}, drNo) != drYes)
            return false;
    }
    const bool written =
        pRoot->IsSSHScan() ? pRoot->UpdatePathAndSSHLogin(path, pSSHLogin) : pRoot->UpdatePath(path);
    if (!written) {
        TDialog::ShowError(tr("Error while trying to write to the Database!"));
        return false;
    }
    ScanLocationEdit->setText(path);
    return true;
}
