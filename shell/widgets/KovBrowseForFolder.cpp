/*
 * Runs a folder choice either in Qt's file picker or in a classic tree dialog and leaves the
 * result in the owner object. Execute picks between them by root and options. The classic dialog
 * keeps a reference to its owner and writes fItemIdList as the selection moves and when the user
 * confirms, so the owner must outlive the run. fDialogHandle points at the dialog, a local of the
 * running method, only while it is open, which lets the setters reach it. A successful choice also
 * goes to a process-wide last selection, from which new dialog objects start.
 */
#include "KovBrowseForFolder.h"

#include "Fernwicket.h"
#include "StringUtils.h"
#include "SystemIconPainter.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cerrno>

namespace {

IItemIdList& lastSelectionStore()
{
    static IItemIdList last;
    return last;
}

bool validItem(const IItemIdList& item)
{
    return item && !item->IsInvalid();
}

} // namespace

// The classic dialog: a text, a tree of the namespace below the root that is
// read one level at a time as it opens, an optional edit box, OK and Cancel.
class TKovClassicBrowseDialog : public QDialog {
public:
    // The widgets and connections come first because the last lines already fire them: making the
    // root current runs selectionChanged, which uses fOk, fEdit and fMessage, and expanding it
    // runs fill. OnChange can therefore be called before the constructor returns.
    TKovClassicBrowseDialog(TKovBaseBrowseDialog& owner, QWidget* parent, const IItemIdList& root)
        : QDialog(parent), fOwner(owner)
    {
        setObjectName(QStringLiteral("BrowseForFolderDialog"));
        setWindowTitle(owner.WindowTitle().isEmpty() ? QObject::tr("Browse For Folder") : owner.WindowTitle());
        auto* layout = new QVBoxLayout(this);
        auto* title = new QLabel(owner.Title, this);
        title->setObjectName(QStringLiteral("BrowseTitle"));
        title->setWordWrap(true);
        title->setVisible(!owner.Title.isEmpty());
        layout->addWidget(title);
        fTree = new QTreeWidget(this);
        fTree->setObjectName(QStringLiteral("BrowseTree"));
        fTree->setHeaderHidden(true);
        fTree->setUniformRowHeights(true);
        layout->addWidget(fTree, 1);
        if (owner.Options() & bfEditBox) {
            fEdit = new QLineEdit(this);
            fEdit->setObjectName(QStringLiteral("BrowseEdit"));
            layout->addWidget(fEdit);
        }
        fMessage = new QLabel(this);
        fMessage->setObjectName(QStringLiteral("BrowseMessage"));
        fMessage->setVisible(false);
        layout->addWidget(fMessage);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        fOk = buttons->button(QDialogButtonBox::Ok);
        fOk->setObjectName(QStringLiteral("BrowseOK"));
        if (!owner.DialogButtonCaption().isEmpty())
            fOk->setText(owner.DialogButtonCaption());
        layout->addWidget(buttons);
        connect(buttons, &QDialogButtonBox::accepted, this, [this] { confirm(); });
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        connect(fTree, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) { fill(item); });
        connect(fTree, &QTreeWidget::currentItemChanged, this,
                [this](QTreeWidgetItem* item) { selectionChanged(item); });
        resize(380, 420);

        QTreeWidgetItem* top = addItem(nullptr, root, root->DisplayName(),
                                       TKovSystemImageList::GetIndexFromItemIdList(root), true);
        fTree->setCurrentItem(top);
        top->setExpanded(true);
    }

    QPushButton* OkButton() const { return fOk; }
    void SetOkCaption(const QString& caption) { fOk->setText(caption); }

private:
    QTreeWidgetItem* addItem(QTreeWidgetItem* parent, const IItemIdList& absolute, const QString& caption,
                             int icon, bool folder)
    {
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(fTree);
        item->setText(0, caption);
        item->setIcon(0, TSystemIconPainter::Icon(icon, 16));
        // The index is taken before the push_back below, so the root gets 0 and is found at
        // fItems[0]. Entries must not be removed or reordered, or the stored indices would lead to
        // other items.
        item->setData(0, Qt::UserRole, int(fItems.size()));
        item->setChildIndicatorPolicy(folder ? QTreeWidgetItem::ShowIndicator
                                             : QTreeWidgetItem::DontShowIndicator);
        fItems.push_back(absolute);
        return item;
    }

    IItemIdList itemOf(const QTreeWidgetItem* item) const
    {
        return item ? fItems[size_t(item->data(0, Qt::UserRole).toInt())] : nullptr;
    }

    // The children of a folder, once: virtual roots first, then folders, then
    // files, each group in the order people sort names.
    void fill(QTreeWidgetItem* item)
    {
        // UserRole + 1 is the flag for a folder already read. It is set before reading, so a
        // folder that fails or turns out empty is not read again when it is closed and reopened.
        if (item->data(0, Qt::UserRole + 1).toBool())
            return;
        item->setData(0, Qt::UserRole + 1, true);
        struct Child {
            IItemIdList Absolute;
            QString Caption;
            int Icon;
            bool Folder;
            bool Root;
        };
        std::vector<Child> children;
        TFernwicket browser;
        browser.FileSystemOnly = fOwner.Options() & bfFileSystemOnly;
        try {
            const IItemIdList folder = itemOf(item);
            if (folder->Depth() == 0)
                browser.SetSpecialFolder(TKovShellFolder::SF_DESKTOP);
            else
                browser.SetFolderIdList(folder);
            while (browser.Next()) {
                const bool isFolder = browser.IsFolder();
                if (browser.IsHidden() || (!isFolder && !(fOwner.Options() & bfBrowseIncludeFiles)))
                    continue;
                const IItemIdList absolute = browser.AbsoluteItemIdList();
                children.push_back({absolute, browser.GetShellObjectName(true), browser.IconNumber(), isFolder,
                                    !absolute->Items().isEmpty() && absolute->Items().last().IsRoot});
            }
        } catch (const EFernwicketError&) {
            // A folder that cannot be read shows no children.
        }
        // Roots compare equal among themselves, so the stable sort keeps them in the order the
        // browser returned them; folders and files are sorted by caption. Roots R2 and R1, folder
        // b, file a and folder a come out as R2, R1, folder a, folder b, file a.
        std::stable_sort(children.begin(), children.end(), [](const Child& a, const Child& b) {
            if (a.Root != b.Root)
                return a.Root;
            if (a.Root)
                return false;
            if (a.Folder != b.Folder)
                return a.Folder;
            return CompareTextLogical(a.Caption, b.Caption) < 0;
        });
        for (const Child& c : children)
            addItem(item, c.Absolute, c.Caption, c.Icon, c.Folder);
        if (children.empty())
            item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicator);
    }

    // Sets the state of the OK button and is asked again by confirm. The computer test returns
    // first, so bfFileSystemOnly no longer counts once bfBrowseForComputer is set; otherwise a
    // file system item is one whose path starts with a slash.
    bool mayChoose(const IItemIdList& item) const
    {
        if (!validItem(item))
            return false;
        if (fOwner.Options() & bfBrowseForComputer)
            return !GetNetResourceName(item).isEmpty();
        if (fOwner.Options() & bfFileSystemOnly)
            return item->Path().startsWith(u'/');
        return true;
    }

    // Stores the item in the owner even when it may not be chosen; then just the OK button is
    // disabled. An invalid or missing item changes nothing, so the owner keeps the one it had.
    void selectionChanged(QTreeWidgetItem* current)
    {
        const IItemIdList item = itemOf(current);
        if (!validItem(item))
            return;
        fOwner.fItemIdList = item;
        fOk->setEnabled(mayChoose(item));
        if (fEdit) {
            fEdit->setText(item->Path().startsWith(u'/') ? item->Path() : current->text(0));
            fShownText = fEdit->text();
        }
        fMessage->setVisible(false);
        if (fOwner.OnChange)
            fOwner.OnChange(&fOwner);
    }

    // OK: a text typed into the edit box names the choice (a path, or a name
    // inside the selected folder); one that names nothing closes the dialog
    // only with bfReturnInvalidPath, otherwise it is reported and kept.
    void confirm()
    {
        const QString typed = fEdit ? fEdit->text().trimmed() : QString();
        // Unchanged text means the tree selection is the choice. It is taken as it stands and not
        // looked up by its text, which may be a mere caption and no path.
        if (!fEdit || typed == fShownText) {
            if (mayChoose(fOwner.fItemIdList))
                accept();
            return;
        }
        QString path = typed;
        const IItemIdList current = fOwner.fItemIdList;
        // Relative text is joined to the selected folder with one slash: "docs" under "/home"
        // gives "/home/docs", and under "/" it gives "/docs". An emptied box leaves the folder's
        // own path.
        if (!path.startsWith(u'/') && validItem(current) && current->Path().startsWith(u'/'))
            path = current->Path() + (current->Path().endsWith(u'/') ? QString() : QStringLiteral("/")) + typed;
        const IItemIdList item = path.isEmpty() ? nullptr : TKovItemIdList::CreateFromPath(path);
        // An existing item can still fail here: a file without bfBrowseIncludeFiles takes the same
        // way out as a name that was not found.
        if (validItem(item) && mayChoose(item) &&
            (item->IsFolder() || (fOwner.Options() & bfBrowseIncludeFiles))) {
            fOwner.fItemIdList = item;
            accept();
            return;
        }
        // The text is handed back as typed, without the folder joined to it, and fItemIdList keeps
        // the tree selection; the flag makes Path() prefer the text.
        if (fOwner.Options() & bfReturnInvalidPath) {
            fOwner.fInvalidPath = typed;
            fOwner.fReturnInvalidPathEnteredInDialog = true;
            accept();
            return;
        }
        fMessage->setText(QObject::tr("The folder \"%1\" cannot be chosen: it does not exist.").arg(typed));
        fMessage->setVisible(true);
    }

    TKovBaseBrowseDialog& fOwner;
    QTreeWidget* fTree = nullptr;
    QLineEdit* fEdit = nullptr;
    QLabel* fMessage = nullptr;
    QPushButton* fOk = nullptr;
    // The text the dialog itself last put into fEdit, by which confirm tells typing from
    // selecting.
    QString fShownText;
    std::vector<IItemIdList> fItems;
};

TKovBaseBrowseDialog::TKovBaseBrowseDialog(QObject* owner) : TKovBaseDialog(owner)
{
    fItemIdList = lastSelectionStore() ? lastSelectionStore() : EmptyItemIdList();
}

IItemIdList TKovBaseBrowseDialog::LastSelection()
{
    return lastSelectionStore();
}

void TKovBaseBrowseDialog::SetLastSelection(const IItemIdList& value)
{
    lastSelectionStore() = value;
}

// The old fOptions decide the first case, so one value can give two results: bfNewDialogStyle
// alone (1) becomes 0 when the edit box was on, but 9 when it was off. The computer rule runs last
// and leaves an edit box added before it: 1 | 16 on old options of 0 gives 25, then 24.
void TKovBaseBrowseDialog::SetOptions(TKovBrowseFlags value)
{
    if ((value & bfNewDialogStyle) && !(value & bfEditBox)) {
        if (fOptions & bfEditBox)
            value &= ~bfNewDialogStyle;
        else
            value |= bfEditBox;
    }
    if (value & bfBrowseForComputer)
        value &= ~bfNewDialogStyle;
    fOptions = value;
}

void TKovBaseBrowseDialog::SetRootedAtFileSystemFolder(const QString& value)
{
    fRootedAtFileSystemFolder = value;
    RootedAt = TKovShellFolder::SF_FILESYSTEMFOLDER;
}

void TKovBaseBrowseDialog::SetWindowTitle(const QString& value)
{
    fWindowTitle = value;
    if (fDialogHandle && !value.isEmpty())
        fDialogHandle->setWindowTitle(value);
}

void TKovBaseBrowseDialog::SetDialogButtonCaption(const QString& value)
{
    fDialogButtonCaption = value;
    if (!fDialogHandle || value.isEmpty())
        return;
    // The handle is set only by the two execute methods, so a dialog that is not a QFileDialog is
    // the classic one. That class has no Q_OBJECT, so qobject_cast could not test for it.
    if (auto* picker = qobject_cast<QFileDialog*>(fDialogHandle.data()))
        picker->setLabelText(QFileDialog::Accept, value);
    else
        static_cast<TKovClassicBrowseDialog*>(fDialogHandle.data())->SetOkCaption(value);
}

int TKovBaseBrowseDialog::DialogLeft() const
{
    return fDialogHandle ? fDialogHandle->x() : fDialogLeft;
}

int TKovBaseBrowseDialog::DialogTop() const
{
    return fDialogHandle ? fDialogHandle->y() : fDialogTop;
}

void TKovBaseBrowseDialog::SetDialogLeft(int value)
{
    fDialogLeft = value;
    if (fDialogHandle)
        placeDialog(fDialogHandle);
}

void TKovBaseBrowseDialog::SetDialogTop(int value)
{
    fDialogTop = value;
    if (fDialogHandle)
        placeDialog(fDialogHandle);
}

QString TKovBaseBrowseDialog::Path() const
{
    // The flag goes first because fItemIdList can still hold a valid tree selection after an
    // invalid path was typed.
    if (fReturnInvalidPathEnteredInDialog)
        return fInvalidPath;
    return validItem(fItemIdList) ? fItemIdList->Path() : QString();
}

void TKovBaseBrowseDialog::SetPath(const QString& value)
{
    // Without this reset Path() would go on returning the text typed in an earlier run instead of
    // the new item.
    fReturnInvalidPathEnteredInDialog = false;
    fInvalidPath.clear();
    fItemIdList = value.isEmpty() ? EmptyItemIdList() : TKovItemIdList::CreateFromPath(value);
}

void TKovBaseBrowseDialog::SetSelectedItem(const IItemIdList& value)
{
    fReturnInvalidPathEnteredInDialog = false;
    fItemIdList = value ? value : EmptyItemIdList();
}

TKovShellFolder TKovBaseBrowseDialog::SelectedSpecialFolder() const
{
    return validItem(fItemIdList) ? fItemIdList->SpecialFolder() : TKovShellFolder::SF_INVALID;
}

void TKovBaseBrowseDialog::SetSelectedSpecialFolder(TKovShellFolder folder)
{
    SetSelectedItem(TKovItemIdList::CreateForSpecialFolder(folder));
}

bool TKovBaseBrowseDialog::UsesModernPicker() const
{
    return RootedAt == TKovShellFolder::SF_DESKTOP && !(fOptions & (bfBrowseForComputer | bfBrowseIncludeFiles)) &&
           (fOptions & bfNewDialogStyle);
}

// Checks the folder anew on each run, since it may have gone after it was set; then RootedAt is
// tried, with the desktop as the last resort.
IItemIdList TKovBaseBrowseDialog::rootItem() const
{
    if (!fRootedAtFileSystemFolder.isEmpty() && QFileInfo(fRootedAtFileSystemFolder).isDir()) {
        const IItemIdList folder = TKovItemIdList::CreateFromPath(fRootedAtFileSystemFolder);
        if (validItem(folder))
            return folder;
    }
    const IItemIdList special = TKovItemIdList::CreateForSpecialFolder(RootedAt);
    return validItem(special) ? special : TKovItemIdList::CreateForSpecialFolder(TKovShellFolder::SF_DESKTOP);
}

// Both stored coordinates must be above 0, so setting just one still centres the dialog. On a 1920
// x 1080 screen with its origin at 0,0, a 380 x 420 dialog goes to 960 - 190 = 770 and 540 - 210 =
// 330.
void TKovBaseBrowseDialog::placeDialog(QDialog* dialog) const
{
    if (fDialogLeft > 0 && fDialogTop > 0) {
        dialog->move(fDialogLeft, fDialogTop);
        return;
    }
    const QScreen* screen = dialog->parentWidget() ? dialog->parentWidget()->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->geometry();
    dialog->move(area.x() + area.width() / 2 - dialog->width() / 2, area.y() + area.height() / 2 - dialog->height() / 2);
}

bool TKovBaseBrowseDialog::Execute(QWidget* parentWindow)
{
    return UsesModernPicker() ? executeModern(parentWindow) : executeClassic(parentWindow);
}

bool TKovBaseBrowseDialog::executeModern(QWidget* parentWindow)
{
    // Must come before Path() is read below, which would otherwise give the invalid text of an
    // earlier run as the start folder.
    fReturnInvalidPathEnteredInDialog = false;
    fInvalidPath.clear();
    QFileDialog picker(parentWindow, fWindowTitle);
    picker.setObjectName(QStringLiteral("BrowseForFolderPicker"));
    // Qt's own dialog: the same on every desktop, and one the tests can drive.
    picker.setOption(QFileDialog::DontUseNativeDialog);
    if (fOptions & bfBrowseIncludeFiles) {
        picker.setFileMode(QFileDialog::ExistingFile);
    } else {
        picker.setFileMode(QFileDialog::Directory);
        picker.setOption(QFileDialog::ShowDirsOnly);
    }
    if (!fDialogButtonCaption.isEmpty())
        picker.setLabelText(QFileDialog::Accept, fDialogButtonCaption);
    const QString start = Path();
    if (!start.isEmpty()) {
        const QFileInfo info(start);
        if (info.isDir())
            picker.setDirectory(start);
        else {
            // A start path that is no directory opens its parent: "/home/notes.txt" gives "/home"
            // with "notes.txt" selected.
            picker.setDirectory(info.absolutePath());
            picker.selectFile(info.fileName());
        }
    }
    // Set before DoShow, so that an OnShow handler can already reach and move the dialog through
    // the owner.
    fDialogHandle = &picker;
    placeDialog(&picker);
    DoShow();
    const bool ok = picker.exec() == QDialog::Accepted && !picker.selectedFiles().isEmpty();
    fDialogHandle = nullptr;
    if (ok) {
        const QString chosen = picker.selectedFiles().first();
        IItemIdList item = TKovItemIdList::CreateFromPath(chosen);
        // A path that gives no valid item is tried once more through Parse; if that fails too, the
        // run returns false although the user accepted.
        if (!validItem(item))
            item = TKovItemIdList::Parse(chosen);
        fItemIdList = validItem(item) ? item : EmptyItemIdList();
        SetLastSelection(fItemIdList);
    } else {
        fItemIdList = EmptyItemIdList();
        errno = 0;
    }
    DoClose();
    return ok && validItem(fItemIdList);
}

bool TKovBaseBrowseDialog::executeClassic(QWidget* parentWindow)
{
    fReturnInvalidPathEnteredInDialog = false;
    fInvalidPath.clear();
    const IItemIdList root = rootItem();
    fItemIdList = root;
    // The constructor already reads the first level and may call OnChange, at a time when
    // fDialogHandle is still null.
    TKovClassicBrowseDialog dialog(*this, parentWindow, root);
    fDialogHandle = &dialog;
    placeDialog(&dialog);
    DoShow();
    errno = 0;
    const bool accepted = dialog.exec() == QDialog::Accepted;
    fDialogHandle = nullptr;
    if (!accepted)
        fItemIdList = EmptyItemIdList();
    // An invalid typed path counts as success too, but is not remembered as the last selection, as
    // there is no item for it.
    const bool ok = accepted && (validItem(fItemIdList) || fReturnInvalidPathEnteredInDialog);
    if (ok && validItem(fItemIdList) && !fReturnInvalidPathEnteredInDialog)
        SetLastSelection(fItemIdList);
    DoClose();
    return ok;
}
