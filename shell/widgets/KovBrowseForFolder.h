#pragma once

#include "ItemIdList.h"
#include "KovBaseDialog.h"

#include <QPointer>

class QDialog;

// The choices of the folder dialog (one bit each, in this order).
enum TKovBrowseFlag : quint32 {
    bfNewDialogStyle = 1u << 0,
    bfFileSystemOnly = 1u << 1,
    bfBrowseIncludeFiles = 1u << 2,
    bfEditBox = 1u << 3,
    bfBrowseForComputer = 1u << 4,
    bfReturnInvalidPath = 1u << 5,
};
using TKovBrowseFlags = quint32;

// What every folder dialog keeps: texts, root, options, position and the
// chosen item.
class TKovBaseBrowseDialog : public TKovBaseDialog {
public:
    explicit TKovBaseBrowseDialog(QObject* owner = nullptr);

    QString Title;
    TKovBrowseFlags Options() const { return fOptions; }
    // bfNewDialogStyle needs the edit box: given without it, the style goes
    // when the edit box was on before, else the edit box comes; a dialog for
    // computers has the classic style.
    void SetOptions(TKovBrowseFlags value);
    TKovShellFolder RootedAt = TKovShellFolder::SF_DESKTOP;
    QString RootedAtFileSystemFolder() const { return fRootedAtFileSystemFolder; }
    // Roots the dialog at a folder of the file system (SF_FILESYSTEMFOLDER).
    void SetRootedAtFileSystemFolder(const QString& value);
    QString WindowTitle() const { return fWindowTitle; }
    void SetWindowTitle(const QString& value);
    QString DialogButtonCaption() const { return fDialogButtonCaption; }
    void SetDialogButtonCaption(const QString& value);
    // The open dialog's position, else the stored one (-1: centred).
    int DialogLeft() const;
    int DialogTop() const;
    void SetDialogLeft(int value);
    void SetDialogTop(int value);

    // The chosen item's path; a path typed into the edit box that names
    // nothing when bfReturnInvalidPath let the dialog close with it.
    QString Path() const;
    void SetPath(const QString& value);
    IItemIdList SelectedItem() const { return fItemIdList; }
    void SetSelectedItem(const IItemIdList& value);
    TKovShellFolder SelectedSpecialFolder() const;
    void SetSelectedSpecialFolder(TKovShellFolder folder);
    bool ReturnedInvalidPath() const { return fReturnInvalidPathEnteredInDialog; }

    // The selection changed in the classic dialog.
    TNotifyEvent OnChange;

    // True when Execute takes the file picker rather than the classic dialog.
    bool UsesModernPicker() const;
    // The dialog while it runs (tests drive it; nullptr otherwise).
    QDialog* DialogHandle() const { return fDialogHandle.data(); }

    bool Execute(QWidget* parentWindow) override;
    using TKovBaseDialog::Execute;

    // The item of the last successful choice of any folder dialog.
    static IItemIdList LastSelection();
    static void SetLastSelection(const IItemIdList& value);

private:
    friend class TKovClassicBrowseDialog;
    bool executeModern(QWidget* parentWindow);
    bool executeClassic(QWidget* parentWindow);
    void placeDialog(QDialog* dialog) const;
    IItemIdList rootItem() const;

    QPointer<QDialog> fDialogHandle;
    int fDialogTop = -1;
    int fDialogLeft = -1;
    QString fWindowTitle;
    QString fDialogButtonCaption;
    TKovBrowseFlags fOptions = bfNewDialogStyle | bfEditBox;
    QString fRootedAtFileSystemFolder;
    bool fReturnInvalidPathEnteredInDialog = false;
    QString fInvalidPath;
    IItemIdList fItemIdList;
};

// The folder dialog of the shell controls and the main window: the file
// picker in folder mode when rooted at the desktop with the new style, else
// the classic dialog (a lazily filled tree of the namespace below the root,
// an edit box that takes typed paths, and the OK button only for what may be
// chosen).
class TKovBrowseForFolder : public TKovBaseBrowseDialog {
public:
    using TKovBaseBrowseDialog::TKovBaseBrowseDialog;
    QString ClassName() const override { return QStringLiteral("TKovBrowseForFolder"); }
};
