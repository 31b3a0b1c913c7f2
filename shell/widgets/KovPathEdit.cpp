/*
 * Joins a line edit and a browse button into one path field. Typing and SetPath both change the
 * edit's text, and that change fires OnChange. The button calls OnClick, then opens a file or
 * folder dialog depending on FolderMode, and an accepted choice comes back through SetPath. The
 * children are placed by hand in arrangeControls, and updateHint runs after SetPath and on
 * resizing to show a long path as the tooltip.
 */
#include "KovPathEdit.h"

#include "FileFilters.h"
#include "KovBrowseForFolder.h"
#include "Path.h"
#include "SelectionList.h"
#include "ShellControlHelper.h"
#include "SystemIconPainter.h"
#include "SystemImageList.h"

#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QToolButton>

TKovPathEdit::TKovPathEdit(QWidget* parent) : QWidget(parent)
{
    fEdit = new QLineEdit(this);
    fEdit->setObjectName(QStringLiteral("PathEditText"));
    fButton = new QToolButton(this);
    fButton->setObjectName(QStringLiteral("PathEditButton"));
    // The button is reached with the Tab key, while a mouse click leaves the focus where it was.
    fButton->setFocusPolicy(Qt::TabFocus);
    setFocusProxy(fEdit);
    // The height is never below 20: a size hint of 18 gives 20, one of 24 stays 24.
    fMinHeight = qMax(fEdit->sizeHint().height(), 20);
    setMinimumHeight(fMinHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    resize(200, fMinHeight);
    TShellControlHelper::EnableAutoComplete(fEdit, true, false);
    connect(fButton, &QToolButton::clicked, this, [this] { ButtonClick(); });
    connect(fEdit, &QLineEdit::textChanged, this, [this] {
        if (OnChange)
            OnChange(fEdit);
    });
    SetShowImage(true);
    arrangeControls();
}

QString TKovPathEdit::Path() const
{
    return fEdit->text();
}

void TKovPathEdit::SetPath(const QString& value)
{
    // The lengths must match as well, so /tmp/ replaces /tmp even if SamePath takes them as equal.
    // An unchanged path returns here and fires no OnChange.
    if (SamePath(value, fEdit->text()) && value.size() == fEdit->text().size())
        return;
    fEdit->setText(value);
    updateHint();
}

// With a contents width of 200, a text 195 pixels wide counts as too wide and one of 194 still
// fits.
void TKovPathEdit::updateHint()
{
    // A path wider than the edit is shown whole as the tooltip; the control's
    // own tooltip comes back once the path fits.
    const bool tooWide = TShellControlHelper::GetTextWidth(fEdit->text(), fEdit) > fEdit->contentsRect().width() - 6;
    if (tooWide) {
        // The control's own tooltip is saved only on the first switch; on a second long path
        // toolTip() already returns the previous path, and saving that would lose the original.
        if (!fHintReplaced) {
            fHint = toolTip();
            fHintReplaced = true;
        }
        setToolTip(fEdit->text());
        fEdit->setToolTip(fEdit->text());
    } else if (fHintReplaced) {
        setToolTip(fHint);
        fEdit->setToolTip(fHint);
        fHintReplaced = false;
    }
}

bool TKovPathEdit::OpenDialogButtonEnabled() const
{
    return fButton->isEnabled();
}

void TKovPathEdit::SetOpenDialogButtonEnabled(bool value)
{
    fButton->setEnabled(value);
}

void TKovPathEdit::SetShowImage(bool value)
{
    fShowImage = value;
    if (value) {
        const QImage image = TSystemIconPainter::Image(TKovSystemImageList::GetFolderIconNumber(true), 16);
        fButton->setText(QString());
        fButton->setIcon(QIcon(QPixmap::fromImage(image)));
        fButton->setIconSize(QSize(16, 16));
    } else {
        fButton->setIcon(QIcon());
        fButton->setText(QStringLiteral("..."));
    }
}

void TKovPathEdit::SetUseSystemFont(bool value)
{
    fUseSystemFont = value;
    if (value) {
        QFont f = font();
        TShellControlHelper::ApplyExplorerFont(f);
        setFont(f);
    }
}

bool TKovPathEdit::IsValidPath() const
{
    const QString text = fEdit->text();
    if (FolderMode)
        return !text.isEmpty() && TKovSelectionList::IsFolder(text);
    return !text.isEmpty() && TKovSelectionList::IsFile(text);
}

void TKovPathEdit::ButtonClick()
{
    // The handler runs before FolderMode and the dialog settings are read, so what it changes
    // applies to the dialog about to open.
    if (OnClick)
        OnClick(this);
    if (FolderMode)
        showFolderDialog();
    else
        showFileDialog();
}

void TKovPathEdit::showFileDialog()
{
    QFileDialog dialog(window(), DialogTitle);
    dialog.setObjectName(QStringLiteral("PathEditFileDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (!FileFilter.isEmpty())
        dialog.setNameFilter(TFileFilterUtils::ToFileDialogFilter(FileFilter));
    if (FirstFilterExecutables) {
        const QStringList filters = dialog.nameFilters();
        const auto permissions = [&dialog, filters](const QString& pFilter) {
            const QDir::Filters shown = QDir::AllDirs | QDir::Files | QDir::NoDotAndDotDot;
            // Only the first name filter is narrowed to files with execute permission; choosing
            // another one shows all files again. AllDirs keeps folders listed whatever the name
            // filter says.
            dialog.setFilter(!filters.isEmpty() && pFilter == filters.first() ? shown | QDir::Executable : shown);
        };
        connect(&dialog, &QFileDialog::filterSelected, &dialog, permissions);
        // The signal reports later choices, so the filter selected at the start is applied by
        // hand.
        permissions(dialog.selectedNameFilter());
    }
    const QString path = Path();
    // For /home/a/b.txt the dialog opens in /home/a with b.txt preselected; an empty path opens
    // InitialDialogPath.
    dialog.setDirectory(path.isEmpty() ? InitialDialogPath : QFileInfo(path).absolutePath());
    if (!path.isEmpty())
        dialog.selectFile(QFileInfo(path).fileName());
    if (!DefaultExt.isEmpty())
        dialog.setDefaultSuffix(DefaultExt);
    if (!DialogButtonCaption.isEmpty())
        dialog.setLabelText(QFileDialog::Accept, DialogButtonCaption);
    // Cancelling leaves the path as it was.
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        SetPath(dialog.selectedFiles().first());
}

void TKovPathEdit::showFolderDialog()
{
    TKovBrowseForFolder browse(this);
    browse.SetPath(Path().isEmpty() ? InitialDialogPath : Path());
    browse.SetDialogButtonCaption(DialogButtonCaption);
    browse.Title = DialogTitle;
    browse.SetOptions(bfNewDialogStyle | bfFileSystemOnly | bfEditBox);
    if (browse.Execute())
        SetPath(browse.Path());
}

void TKovPathEdit::arrangeControls()
{
    const QRect area = rect();
    const int buttonSize = area.height();
    // The button is a square at the right edge. At 200 by 24, right() is 199, so the button starts
    // at 176 and the edit gets 175 pixels, leaving a gap of one. The lower bound of 0 covers a
    // control narrower than its button.
    fButton->setGeometry(area.right() + 1 - buttonSize, 0, buttonSize, area.height());
    fEdit->setGeometry(0, 0, qMax(0, fButton->x() - 1), area.height());
}

void TKovPathEdit::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The height is corrected before the children are arranged so that they get the final size,
    // and the hint comes last because it measures the edit's new width.
    if (height() < fMinHeight)
        resize(width(), fMinHeight);
    arrangeControls();
    updateHint();
}

void TKovPathEdit::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    fEdit->setFocus();
}

void TKovPathEdit::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The children are placed again within the current size; fMinHeight keeps the value measured
    // in the constructor.
    if (event->type() == QEvent::FontChange)
        arrangeControls();
}
