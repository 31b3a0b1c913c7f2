/*
 * Edits a list of file type groups: a tree shows the groups and a list below it the patterns of
 * the selected one. Assign copies the groups into fGroups, and edits change that copy and emit
 * Changed. RefreshTree and RefreshPatterns refill the two views under fIsUpdating, so that their
 * own filling is not taken for user edits. A group is found by its caption or, for a rename, by
 * the index stored in its tree item. A pattern dragged onto a group passes through eventFilter to
 * DropPatternOn, which moves it.
 */
#include "FileGroupsEditFrame.h"

#include "ButtonEx.h"
#include "Dialog.h"
#include "InputQuery.h"
#include "ListViewEx.h"
#include "PatternManager.h"
#include "StandardFileTypes.h"
#include "SystemIconPainter.h"
#include "SystemImageList.h"

#include "Translation.h"

#include <QApplication>
#include <QDropEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The group a tree node stands for, by its index in the list.
constexpr int GroupRole = Qt::UserRole;

// A negative index gives an empty icon, so callers can pass the result of a lookup straight in.
QIcon systemIcon(int pIndex)
{
    return pIndex < 0 ? QIcon() : QIcon(QPixmap::fromImage(TSystemIconPainter::Image(pIndex, 16)));
}

// A group's icon: its index names an icon of the file-type icon list.
QIcon groupIcon(TFileTypeGroupBase& pGroup)
{
    const QString name = TFileTypeIcons::IconName(pGroup.SystemIconIndex());
    return name.isEmpty() ? QIcon() : systemIcon(TKovSystemImageList::IndexOfIconName(name));
}

} // namespace

TFileGroupsEditFrame::TFileGroupsEditFrame(QWidget* pParent)
    : QWidget(pParent), fGroups(std::make_unique<TStandardFileTypes>()), fTree(new QTreeWidget),
      fPatterns(new TKovPatternManager), fCaption(new QLineEdit),
      fAddButton(new QPushButton(TTranslation::Text("Add &Group"))),
      fRemoveButton(new QPushButton(TTranslation::Text("&Remove")))
{
    // The frame starts without groups, whatever the new list holds; Assign brings them.
    fGroups->Clear();
    auto* layout = new QVBoxLayout(this);
    auto* definitions = new QGroupBox(TTranslation::Text("Group definitions"));
    auto* defLayout = new QVBoxLayout(definitions);
    auto* config = new QHBoxLayout;
    // The widgets were made without a parent. The group boxes become their parents, and so their
    // owners, through these layouts.
    config->addWidget(fCaption, 1);
    config->addWidget(fAddButton);
    config->addWidget(fRemoveButton);
    fAddButton->setFixedWidth(120);
    fRemoveButton->setFixedWidth(120);
    defLayout->addLayout(config);
    defLayout->addWidget(fTree);
    fTree->setHeaderHidden(true);
    fTree->setRootIsDecorated(false);
    fTree->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    fTree->setAcceptDrops(true);
    fTree->viewport()->setAcceptDrops(true);
    fTree->setDropIndicatorShown(true);
    // An item view receives its drag and drop events at the viewport, so the filter sits there and
    // not on the tree.
    fTree->viewport()->installEventFilter(this);
    auto* files = new QGroupBox(TTranslation::Text("Associated file types"));
    auto* filesLayout = new QVBoxLayout(files);
    filesLayout->addWidget(fPatterns);
    layout->addWidget(definitions);
    layout->addWidget(files, 1);

    fPatterns->SetShowCheckBoxes(false);
    fPatterns->SetSorted(true);
    fPatterns->AutoFormatForPaths = true;
    fPatterns->ListBox()->setDragEnabled(true);
    // Patterns can be dragged out of the list but not dropped into it; the groups in the tree are
    // the targets.
    fPatterns->ListBox()->setDragDropMode(QAbstractItemView::DragOnly);
    fPatterns->AddButton()->setToolTip(TTranslation::Text("Adds a new pattern for the selected file group"));
    fPatterns->RemoveButton()->setToolTip(TTranslation::Text("Deletes the selected pattern"));
    fPatterns->OnBeforeInsertNewPattern = [this](QString& insert, bool& reject) {
        BeforeInsert(insert, reject);
    };
    fPatterns->OnAfterInsertNewPattern = [this](const QString&) {
        RefreshPatterns();
        if (TFileTypeGroupBase* g = SelectedGroup()) {
            // A new pattern may change which icon suits the group, so the index is worked out
            // again before the tree item is redrawn.
            g->UpdateSystemIconIndex();
            if (fTree->currentItem())
                fTree->currentItem()->setIcon(0, groupIcon(*g));
        }
        fTree->viewport()->update();
    };
    connect(fPatterns, &TKovPatternManager::Changed, this, &TFileGroupsEditFrame::PatternsChanged);
    connect(fTree, &QTreeWidget::itemSelectionChanged, this, [this] {
        if (!fIsUpdating)
            RefreshPatterns();
    });
    // itemChanged reports any change to an item, not just a rename. fIsUpdating holds back those
    // that RefreshTree causes while it fills the tree.
    connect(fTree, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item) {
        if (fIsUpdating)
            return;
        // After a rename the item's text no longer matches the group's caption, so the stored
        // index has to find the group. SetCaption then brings the two together again, which
        // SelectedGroup depends on.
        const int index = item->data(0, GroupRole).toInt();
        if (index >= 0 && index < fGroups->Count()) {
            fGroups->GroupAt(index).SetCaption(item->text(0));
            emit Changed();
        }
    });
    connect(fAddButton, &QPushButton::clicked, this, &TFileGroupsEditFrame::AddGroup);
    connect(fRemoveButton, &QPushButton::clicked, this, &TFileGroupsEditFrame::RemoveGroup);
    connect(fCaption, &QLineEdit::textChanged, this, [this] {
        fAddButton->setEnabled(!fCaption->text().isEmpty());
        fAddButton->setDefault(!fCaption->text().isEmpty() && fCaption->hasFocus());
    });
    // textChanged has not fired yet, so the state for an empty caption is set by hand.
    fAddButton->setEnabled(false);
}

TFileGroupsEditFrame::~TFileGroupsEditFrame() = default;

// Hands out the edited list itself, not a copy. Nothing here redraws the tree after a change made
// through the reference.
TFileTypeGroupList& TFileGroupsEditFrame::FileTypeGroups()
{
    return *fGroups;
}

// RefreshTree selects the first group while fIsUpdating mutes the selection signal, so the
// patterns have to be loaded by a call of their own.
void TFileGroupsEditFrame::Assign(const TFileTypeGroupList& pFileTypeGroups)
{
    fGroups->Assign(pFileTypeGroups);
    RefreshTree();
    RefreshPatterns();
}

void TFileGroupsEditFrame::RefreshTree()
{
    fIsUpdating = true;
    fTree->clear();
    for (int i = 0; i < fGroups->Count(); ++i) {
        TFileTypeGroupBase& g = fGroups->GroupAt(i);
        if (g.IsFallBackGroup())
            continue;
        auto* item = new QTreeWidgetItem(fTree, QStringList{g.Caption()});
        // The index is the place in fGroups, not the row. With Video at 0, the fallback group at 1
        // and Audio at 2, the sorted tree shows Audio with index 2 and Video with index 0.
        item->setData(0, GroupRole, i);
        item->setFlags(item->flags() | Qt::ItemIsEditable | Qt::ItemIsDropEnabled);
        item->setToolTip(0, g.Description());
        item->setIcon(0, groupIcon(g));
    }
    fTree->sortItems(0, Qt::AscendingOrder);
    if (fTree->topLevelItemCount() > 0)
        fTree->setCurrentItem(fTree->topLevelItem(0));
    fIsUpdating = false;
}

// Goes by the caption of the current item, ignoring case. Null when no item is current or no group
// has that caption, so callers must check.
TFileTypeGroupBase* TFileGroupsEditFrame::SelectedGroup() const
{
    const QTreeWidgetItem* item = fTree->currentItem();
    return item ? GroupByCaption(item->text(0), Qt::CaseInsensitive) : nullptr;
}

// The first match in list order wins. The fallback group is searched too, although the tree leaves
// it out, so AddGroup also refuses its caption.
TFileTypeGroupBase* TFileGroupsEditFrame::GroupByCaption(const QString& pCaption,
                                                         Qt::CaseSensitivity pCase) const
{
    for (int i = 0; i < fGroups->Count(); ++i)
        if (fGroups->GroupAt(i).Caption().compare(pCaption, pCase) == 0)
            return &fGroups->GroupAt(i);
    return nullptr;
}

void TFileGroupsEditFrame::RefreshPatterns()
{
    TFileTypeGroupBase* g = SelectedGroup();
    if (!g)
        return;
    // The old value is put back at the end, so a call made during another update does not lift
    // that update's guard. Without the flag, filling the list could reach PatternsChanged, which
    // empties the group and refills it from the list.
    const bool updating = fIsUpdating;
    fIsUpdating = true;
    fPatterns->Assign(g->Items(), true);
    // Each extension with the icon files of its kind have.
    TListViewEx* list = fPatterns->ListBox();
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = list->topLevelItem(i);
        item->setIcon(0, systemIcon(TKovSystemImageList::GetIndexFromPathByExt(item->text(0))));
    }
    fIsUpdating = updating;
}

void TFileGroupsEditFrame::PatternsChanged()
{
    if (fIsUpdating)
        return;
    const QTreeWidgetItem* item = fTree->currentItem();
    if (!item)
        return;
    TFileTypeGroupBase* g = GroupByCaption(item->text(0), Qt::CaseSensitive);
    if (!g)
        return;
    // The group is replaced by the whole list, so added, changed and removed patterns need no
    // separate handling.
    g->Clear();
    g->AddStrings(fPatterns->GetStrings(false, false));
    emit Changed();
}

// Turns "txt", ".txt", "*txt" and ".*txt" into "*.txt"; empty text and text that starts with "*."
// pass unchanged. The test for ".*" must come before the one for a single ".", or ".*txt" would
// become "*.*txt".
QString TFileGroupsEditFrame::FormatExtensionPattern(const QString& pText)
{
    if (pText.isEmpty() || pText.startsWith(QStringLiteral("*.")))
        return pText;
    if (pText.startsWith(QStringLiteral(".*")))
        return QStringLiteral("*.") + pText.mid(2);
    if (pText.startsWith(u'*') || pText.startsWith(u'.'))
        return QStringLiteral("*.") + pText.mid(1);
    return QStringLiteral("*.") + pText;
}

void TFileGroupsEditFrame::BeforeInsert(QString& pInsert, bool& pReject)
{
    if (pInsert == u"*" || pInsert == u"*.*") {
        pReject = true; // every file: the fallback group's business
        return;
    }
    QString ext = pInsert;
    // Takes the prefix off before the check, so "txt", ".txt" and "*.txt" are all tested as "txt"
    // and stored as "*.txt". pInsert is rewritten only when the pattern is accepted.
    ext.remove(QStringLiteral("*."));
    ext.remove(u'.');
    // Static, so that the lambda can use it without a capture. The message below spells out the
    // same seven characters; keep the two in step.
    static const QString bad = QStringLiteral("/\\:<>|\"");
    if (std::any_of(ext.cbegin(), ext.cend(), [](QChar c) { return bad.contains(c); })) {
        TDialog::Show(TTranslation::Text("The extension contains invalid characters.") + u'\r' +
                          TTranslation::Text("Extension must not contain:") +
                          QStringLiteral(" / \\ : \" < > |") + u'\r' +
                          TTranslation::Text("Extension not added."),
                      TKovDialogType::dtError, {dbOk}, drOk);
        pReject = true;
        return;
    }
    pInsert = FormatExtensionPattern(ext);
}

void TFileGroupsEditFrame::AddGroup()
{
    const QString caption = fCaption->text();
    if (caption.isEmpty())
        return;
    // Case is ignored, so "images" is refused beside "Images". SelectedGroup ignores case as well
    // and could not tell the two apart.
    if (GroupByCaption(caption, Qt::CaseInsensitive)) {
        TDialog::Show(
            TTranslation::Text("A group named \"%s\" already exists").replace(QStringLiteral("%s"), caption),
            TKovDialogType::dtInformation, {dbOk}, drOk);
        return;
    }
    // The arguments are caption, extension for the icon, description and patterns. The caption
    // doubles as the first description, and the group starts without patterns.
    fGroups->AddNewGroup(TStandardFileTypes::CreateGroup(caption, QString(), caption, QString()));
    emit Changed();
    fCaption->clear();
    RefreshTree();
    // RefreshTree has just selected the first group. The new one must be made current before
    // EditGroupDescription, which asks about the selected group.
    for (int i = 0; i < fTree->topLevelItemCount(); ++i)
        if (fTree->topLevelItem(i)->text(0) == caption)
            fTree->setCurrentItem(fTree->topLevelItem(i));
    EditGroupDescription();
}

void TFileGroupsEditFrame::EditGroupDescription()
{
    TFileTypeGroupBase* g = SelectedGroup();
    if (!g)
        return;
    QString description = g->Description();
    TInputQuery::QueryString(QApplication::applicationName(),
                             TTranslation::Text("Please enter a description for the new file type group"),
                             description);
    g->SetDescription(description);
    emit Changed();
    fTree->setToolTip(description);
    if (fTree->currentItem())
        fTree->currentItem()->setToolTip(0, description);
}

void TFileGroupsEditFrame::RemoveGroup()
{
    QTreeWidgetItem* item = fTree->currentItem();
    if (!item)
        return;
    // Kept as a copy, because RefreshTree deletes the tree items and item must not be used after
    // it.
    const QString caption = item->text(0);
    if (ConfirmDelete && TDialog::Show(TTranslation::Text("Do you really want to delete the group \"%s\"?")
                                           .replace(QStringLiteral("%s"), caption),
                                       TKovDialogType::dtConfirmation, {dbOk, dbCancel}, drOk) != drOk)
        return;
    // The list has no removal of its own: it is rebuilt without the group.
    TStandardFileTypes rest;
    rest.Clear();
    for (int i = 0; i < fGroups->Count(); ++i) {
        const TFileTypeGroupBase& g = fGroups->GroupAt(i);
        // CreateGroup takes the patterns as one text: "*.jpg" and "*.png" are passed as
        // "*.jpg;*.png".
        if (g.Caption() != caption)
            rest.Add(TStandardFileTypes::CreateGroup(g.Caption(), g.ExtensionForIcon(), g.Description(),
                                                     g.Items().join(u';')));
    }
    fGroups->Assign(rest);
    emit Changed();
    // Removal shifts the places of later groups, so the tree needs new indices: without the group
    // at 1, those at 2 and 3 move to 1 and 2.
    RefreshTree();
    // RefreshPatterns does nothing without a selected group, so the patterns of the last group
    // removed are cleared here.
    if (fTree->topLevelItemCount() == 0)
        fPatterns->Clear();
    else
        RefreshPatterns();
    fTree->setFocus();
}

// Moves the current pattern from the selected group to the one under the mouse. It returns false
// and changes nothing if either is missing, both are the same group, the source lacks the pattern
// or the target already has it.
bool TFileGroupsEditFrame::DropPatternOn(QTreeWidgetItem* pTarget)
{
    QTreeWidgetItem* current = fPatterns->ListBox()->currentItem();
    TFileTypeGroupBase* source = SelectedGroup();
    if (!pTarget || !current || !source)
        return false;
    TFileTypeGroupBase* target = GroupByCaption(pTarget->text(0), Qt::CaseInsensitive);
    const QString pattern = current->text(0);
    if (!target || target == source || source->IndexOf(pattern) < 0 || target->IndexOf(pattern) >= 0)
        return false;
    // Added before it is deleted, so the pattern is in at least one group throughout. A listener
    // to the first Changed finds it in both.
    target->Add(pattern);
    emit Changed();
    source->Delete(source->IndexOf(pattern));
    emit Changed();
    RefreshPatterns();
    return true;
}

bool TFileGroupsEditFrame::eventFilter(QObject* pObject, QEvent* pEvent)
{
    if (pObject != fTree->viewport())
        return false;
    // Only patterns of this frame's list may be dropped on a group.
    if (pEvent->type() == QEvent::DragEnter || pEvent->type() == QEvent::DragMove) {
        // Drag enter and drag move events both derive from QDropEvent, so one cast serves.
        // source() is null for a drag from another program, which is therefore refused, as is a
        // spot with no group under it. Returning true keeps the tree's own drag handling out.
        auto* e = static_cast<QDropEvent*>(pEvent);
        if (e->source() == fPatterns->ListBox() && fTree->itemAt(e->position().toPoint()))
            e->acceptProposedAction();
        else
            e->ignore();
        return true;
    }
    if (pEvent->type() == QEvent::Drop) {
        auto* e = static_cast<QDropEvent*>(pEvent);
        // The source is tested first because DropPatternOn already changes the groups. Over empty
        // space itemAt gives null, which DropPatternOn refuses.
        if (e->source() == fPatterns->ListBox() && DropPatternOn(fTree->itemAt(e->position().toPoint())))
            e->acceptProposedAction();
        else
            e->ignore();
        return true;
    }
    return false;
}
