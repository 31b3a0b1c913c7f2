#pragma once

#include <QWidget>

#include <functional>

class QLineEdit;
class QToolButton;

// An edit for a path with completion from the file system and a browse
// button beside it, which opens the file dialog or, in folder mode, the
// folder dialog. A path wider than the edit shows in full as the tooltip.
class TKovPathEdit : public QWidget {
public:
    explicit TKovPathEdit(QWidget* parent = nullptr);
    QString Version() const { return QStringLiteral("TKovPathEdit V9.3.1.738"); }

    QString Path() const;
    // Nothing happens for the text shown already (paths compare with case).
    void SetPath(const QString& value);
    bool FolderMode = false;
    QString DialogTitle;
    // "Description|mask|Description|mask".
    QString FileFilter;
    // The file dialog's first filter lists only files the user may execute.
    bool FirstFilterExecutables = false;
    QString DefaultExt;
    QString DialogButtonCaption;
    // The dialogs' start folder while the edit is empty.
    QString InitialDialogPath;
    bool OpenDialogButtonEnabled() const;
    void SetOpenDialogButtonEnabled(bool value);
    bool ShowImage() const { return fShowImage; }
    // The opened-folder icon on the button, else the caption "...".
    void SetShowImage(bool value);
    bool UseSystemFont() const { return fUseSystemFont; }
    void SetUseSystemFont(bool value);
    // Folder mode: a folder (a root counts); file mode: an existing object
    // that is not a folder.
    bool IsValidPath() const;

    QLineEdit* Edit() const { return fEdit; }
    QToolButton* Button() const { return fButton; }

    // The edit's text changed (Sender: the inner edit).
    std::function<void(QObject* sender)> OnChange;
    std::function<void(TKovPathEdit*)> OnClick;

    // The browse button's work: OnClick, then the dialog of the mode.
    void ButtonClick();

    QSize sizeHint() const override { return QSize(200, fMinHeight); }
    QSize minimumSizeHint() const override { return QSize(fMinHeight * 2, fMinHeight); }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void showFileDialog();
    void showFolderDialog();
    void arrangeControls();
    void updateHint();

    QLineEdit* fEdit = nullptr;
    QToolButton* fButton = nullptr;
    bool fShowImage = true;
    bool fUseSystemFont = false;
    int fMinHeight = 20;
    QString fHint;
    bool fHintReplaced = false;
};
