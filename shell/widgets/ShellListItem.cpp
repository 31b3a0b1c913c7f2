/*
 * Fills and orders the rows of the list. Each row keeps the shown texts of its sub-items and, at
 * the same indexes, their raw values, so that sorting compares numbers and dates instead of their
 * texts. SetColumnText writes both from a browser that is already set to the object, and comparing
 * two rows first has the list fill in values that are missing. The other Compare places an object
 * known only by its id list and reads both sides through the list's own browser.
 */
#include "ShellListItem.h"

#include "SelectionList.h"
#include "ShellList.h"
#include "StringUtils.h"

#include <QDateTime>

int CompareColumnValues(const QVariant& a, const QVariant& b)
{
    const auto sign = [](auto x, auto y) { return x < y ? -1 : (y < x ? 1 : 0); };
    // Compares points in time, so equal moments given in different time zones count as equal.
    if (a.metaType().id() == QMetaType::QDateTime && b.metaType().id() == QMetaType::QDateTime)
        return sign(a.toDateTime().toMSecsSinceEpoch(), b.toDateTime().toMSecsSinceEpoch());
    const auto isNumber = [](const QVariant& v) {
        switch (v.metaType().id()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Double:
            return true;
        default:
            return false;
        }
    };
    // Two whole numbers are compared as such, 9 before 10, where plain text would put "10" first.
    // One Double is enough to compare both as doubles, so 2 comes before 2.5. A number against any
    // other type falls through to the text comparison.
    if (isNumber(a) && isNumber(b)) {
        if (a.metaType().id() == QMetaType::Double || b.metaType().id() == QMetaType::Double)
            return sign(a.toDouble(), b.toDouble());
        return sign(a.toLongLong(), b.toLongLong());
    }
    return CompareTextLogical(a.toString(), b.toString());
}

TKovShellListItem::TKovShellListItem(TKovShellList* list) : TKovCheckableListItem(list) {}

TKovShellList* TKovShellListItem::ListView() const
{
    return static_cast<TKovShellList*>(fView);
}

QString TKovShellListItem::FullPath()
{
    const IItemIdList absolute = AbsoluteItemIdList();
    return absolute ? absolute->Path() : QString();
}

// Derives whichever id list is missing from the other one. The absolute list also needs the
// folder's id list; without that, or with neither list set, the missing ones stay empty.
void TKovShellListItem::CompleteItemIdLists()
{
    if (!fAbsoluteItemIdList && fRelativeItemIdList && fView && fView->Fernwicket().FolderIdList())
        fAbsoluteItemIdList = fView->Fernwicket().FolderIdList()->Concat(fRelativeItemIdList);
    if (!fRelativeItemIdList && fAbsoluteItemIdList)
        fRelativeItemIdList = fAbsoluteItemIdList->GetLastPart();
}

TKovSelectionState TKovShellListItem::GetCheckState() const
{
    // Before the item is initialized its own state is not used; the link's selection list is asked
    // by absolute id list instead. sub is only there to receive the second answer and is not read.
    if (!fInitialized && !GetIsParentFolderItem() && fView && fView->Checkboxes() &&
        fStateIndex != int(TKovSelectionState::ssDisabled) && fView->ShellLink() &&
        fView->ShellLink()->SelectionList() && fAbsoluteItemIdList) {
        bool sub = false;
        return fView->ShellLink()->SelectionList()->IsPIDLSelected(fAbsoluteItemIdList, sub);
    }
    return TKovCheckableListItem::GetCheckState();
}

QString TKovShellListItem::GetPath() const
{
    if (fAbsoluteItemIdList)
        return fAbsoluteItemIdList->Path();
    // Being const, this joins the two lists for the one call and does not store the result as
    // CompleteItemIdLists does.
    if (fRelativeItemIdList && fView && fView->Fernwicket().FolderIdList())
        return fView->Fernwicket().FolderIdList()->Concat(fRelativeItemIdList)->Path();
    return QString();
}

// One total order: the parent entry is handled by the list; by name folders
// come first, then captions in natural order; by another column the objects
// without a value come first (folders before files among them), the others
// by their raw values; ties go to the captions, then to their exact text.
int TKovShellListItem::Compare(TKovCheckableListItem* otherBase)
{
    auto* other = static_cast<TKovShellListItem*>(otherBase);
    TKovShellList* list = ListView();
    if (!list || !other)
        return 0;
    // A valid key prepared by the list saves working it out for each pair. Otherwise the local
    // copy is filled in here, and the list's key stays as it is.
    TKovShellList::TSortKey key = list->fSortKey;
    if (!key.Valid) {
        key.Column = list->SortColumn();
        if (key.Column < 0)
            return 0;
        key.Number = key.Column < list->Columns().Count() ? list->GetSortShellIndex() : 0;
        key.Custom = key.Number < 0 && list->Columns().IsCustomColumn(key.Column);
        key.ByName =
            !key.Custom && (key.Number == 0 || list->SpecialFolder() == TKovShellFolder::SF_BITBUCKET);
        key.SubItem = list->GetSubItemIndex(key.Column);
    }
    int result = 0;
    if (key.Custom) {
        result = TKovCheckableListItem::Compare(other);
    } else if (key.ByName) {
        if (IsFolder() != other->IsFolder())
            result = IsFolder() ? -1 : 1;
        else
            result = CompareTextLogical(CaptionRef(), other->CaptionRef());
    } else {
        const int sub = key.SubItem;
        // A row whose details are not loaded yet would look like one without a value and sort to
        // the front, so the values are fetched before comparing.
        if (sub >= 0 && fVariantColumnTexts.size() <= sub)
            list->FillItemDetails(this, -1);
        if (sub >= 0 && other->fVariantColumnTexts.size() <= sub)
            list->FillItemDetails(other, -1);
        const QVariant a =
            sub >= 0 && sub < fVariantColumnTexts.size() ? fVariantColumnTexts[sub] : QVariant();
        const QVariant b = sub >= 0 && sub < other->fVariantColumnTexts.size()
                               ? other->fVariantColumnTexts[sub]
                               : QVariant();
        // A folder without a size against a file with size 10: only the file's value is valid, so
        // the folder gets -1 and comes first.
        if (a.isValid() != b.isValid())
            result = a.isValid() ? 1 : -1;
        else if (a.isValid())
            result = CompareColumnValues(a, b);
        else if (IsFolder() != other->IsFolder())
            result = IsFolder() ? -1 : 1;
        if (result == 0)
            result = CompareTextLogical(CaptionRef(), other->CaptionRef());
    }
    if (result == 0)
        result = QString::compare(CaptionRef(), other->CaptionRef());
    return result;
}

// Shell column -1 stands for the current sort column. If the column is still negative after that,
// there is nothing to compare by and the result is 0.
int TKovShellListItem::Compare(const IItemIdList& relative, int shellColumn)
{
    TKovShellList* list = ListView();
    if (!list || !relative)
        return 0;
    if (shellColumn == -1)
        shellColumn = list->GetSortShellIndex();
    if (shellColumn < 0)
        return 0;
    TFernwicket& browser = list->Fernwicket();
    const SHCOLUMNID id = browser.GetShColumnIdFromColumnNumber(shellColumn);
    QVariant mine, theirs;
    // The browser holds one object at a time, so everything about this row is read before it is
    // switched to the other object. It is left on that other object afterwards.
    browser.SetItemIdList(RelativePIDL());
    const bool myFolder = browser.IsFolder();
    const QString myName = browser.GetShellObjectName(true);
    browser.GetColumnText(id, false, mine);
    browser.SetItemIdList(relative);
    const bool theirFolder = browser.IsFolder();
    const QString theirName = browser.GetShellObjectName(true);
    browser.GetColumnText(id, false, theirs);
    if (shellColumn == 0 || !mine.isValid() || !theirs.isValid()) {
        if (shellColumn != 0 && mine.isValid() != theirs.isValid())
            return mine.isValid() ? 1 : -1;
        if (myFolder != theirFolder)
            return myFolder ? -1 : 1;
        const int c = CompareTextLogical(myName, theirName);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    const int c = CompareColumnValues(mine, theirs);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// The browser must already be on this row's object. An index outside the existing sub-items
// appends one instead: with two sub-items, index 5 writes to the new index 2. The parent entry
// gets no column texts.
void TKovShellListItem::SetColumnText(TFernwicket& browser, int number, int subItemIndex)
{
    if (IsParentFolderItem())
        return;
    if (subItemIndex < 0 || subItemIndex >= fSubItems.size()) {
        fSubItems << QString();
        subItemIndex = int(fSubItems.size()) - 1;
    }
    // Brings the values up to the number of texts, so the assignment below has a slot and both
    // lists share their indexes.
    while (fVariantColumnTexts.size() < fSubItems.size())
        fVariantColumnTexts << QVariant();
    QVariant value;
    fSubItems[subItemIndex] =
        browser.GetColumnText(browser.GetShColumnIdFromColumnNumber(number), false, value);
    fVariantColumnTexts[subItemIndex] = value;
}

// The folder flag is set by hand, so IsFolder holds without asking the shell. Only the absolute id
// list is given; CompleteItemIdLists can derive the relative one from it.
TKovShellListParentFolderItem::TKovShellListParentFolderItem(TKovShellList* list, const IItemIdList& parent)
    : TKovShellListItem(list)
{
    SetCaption(QStringLiteral(" .. "));
    ImageIndex = -1;
    Flags = sitIsFolder;
    fStateIndex = -1;
    SetAbsoluteItemIdList(parent);
}
