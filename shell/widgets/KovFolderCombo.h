#pragma once

#include "KovCustomFolderCombo.h"
#include "ShellChangeNotifier.h"

// A folder combo that may list the drives (mount points; removable and CD
// ones only when asked) and Documents, refreshed when file systems are
// mounted or unmounted. Other entries come from AddFolder, SelectFolder and
// InsertItem and last until the next refresh.
class TKovFolderCombo : public TKovCustomFolderCombo {
public:
    explicit TKovFolderCombo(QWidget* parent = nullptr);
    QString ClassName() const override { return QStringLiteral("TKovFolderCombo"); }

    bool IncludeDrives() const { return fIncludeDrives; }
    void SetIncludeDrives(bool value);
    bool IncludeRemovableDrives() const { return fIncludeRemovableDrives; }
    void SetIncludeRemovableDrives(bool value);
    bool IncludeMyDocuments() const { return fIncludeMyDocuments; }
    void SetIncludeMyDocuments(bool value);
    bool AutomaticRefresh() const { return fAutomaticRefresh; }
    void SetAutomaticRefresh(bool value);
    bool Sorted = false;
    bool GetEditable() const override { return fEditable; }
    void SetEditable(bool value) override;

    // The selected entry's path; empty when none.
    QString SelectedPath() const;
    // Rebuilds the drive and Documents entries (only while enabled) and
    // selects again what was selected.
    void FullRefresh();
    // A new entry for the path (sorted by path with Sorted and index < 0).
    int InsertItem(int index, const QString& caption, int indent, const QString& path, int iconNumber);
    // The entry of the path, made when missing.
    int AddFolder(const QString& path, int indent);
    // False while disabled; otherwise selects the folder's entry (made when
    // missing) and fires OnChange.
    bool SelectFolder(const QString& folder);
    QString GetEditText() const override;

    std::function<void(TKovFolderCombo*)> OnChange;
    TKovShellChangeNotifier* Notifier() const { return fShellChangeNotifier; }

protected:
    QString GetSelectedFolder() const override { return currentText(); }
    void DoSetSelectedFolder(const QString& value) override;
    void DoBeginEdit() override;
    void changeEvent(QEvent* event) override;

private:
    void shellChanged(TNotificationEvent event, const IItemIdList& pidl);

    bool fIncludeDrives = false;
    bool fIncludeRemovableDrives = false;
    bool fIncludeMyDocuments = false;
    bool fAutomaticRefresh = true;
    bool fEditable = false;
    TKovShellChangeNotifier* fShellChangeNotifier = nullptr;
};
