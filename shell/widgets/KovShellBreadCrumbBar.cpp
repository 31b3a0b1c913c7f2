/*
 * Shows the current folder of an inner browser as a row of crumbs and lets the user move by crumb,
 * by menu or by typed path. The folder itself lives in fBrowser; FullRefresh clears the crumbs and
 * builds them again from it. Moves by path, crumb or menu end in navigate, which sets the browser,
 * tells the shell link and rebuilds; a move that comes from the link takes the same way without
 * telling it. Filling a menu also fills fMenuFolders, where DoMenuItemClick finds the folder
 * behind an action.
 */
#include "KovShellBreadCrumbBar.h"

#include "BreadCrumbComboBox.h"
#include "Exceptions.h"
#include "Fernwicket.h"
#include "Path.h"
#include "StringUtils.h"
#include "SystemIconPainter.h"
#include "SystemImageList.h"

#include <QAction>
#include <QMenu>

#include <algorithm>
#include <climits>

namespace {

bool validList(const IItemIdList& list)
{
    // A list can be null as well as invalid, so the pointer is tested first.
    return list && !list->IsInvalid();
}

// The entry of the folder the bar goes on to: the menu's default, in bold.
void markDefault(QMenu* menu, QAction* action)
{
    QFont bold = action->font();
    bold.setBold(true);
    action->setFont(bold);
    menu->setDefaultAction(action);
}

} // namespace

// ---- crumb ------------------------------------------------------------------------------------

IItemIdList TKovShellBreadCrumbItem::AbsoluteItemIdList()
{
    // Path() reads the field fAbsolute and not this method, so the two do not call each other in a
    // circle. With no usable list the caption is what gets parsed.
    if (!fAbsolute || !RelativeItemIdList) {
        fAbsolute = TKovItemIdList::CreateFromPath(Path());
        RelativeItemIdList = fAbsolute->GetLastPart();
    }
    return fAbsolute;
}

QString TKovShellBreadCrumbItem::Path()
{
    // The first answer is kept for the life of the crumb, so the absolute list has to be set
    // before the first call, as addCrumb does.
    if (fPath.isEmpty())
        fPath = validList(fAbsolute) ? fAbsolute->Path() : Caption();
    return fPath;
}

TKovShellFolder TKovShellBreadCrumbItem::SpecialFolder()
{
    const IItemIdList absolute = AbsoluteItemIdList();
    return validList(absolute) ? absolute->SpecialFolder() : TKovShellFolder::SF_INVALID;
}

// ---- bar --------------------------------------------------------------------------------------

TKovShellBreadCrumbBar::TKovShellBreadCrumbBar(QWidget* parent) : TBreadCrumbControl(parent)
{
    setObjectName(QStringLiteral("ShellBreadCrumbBar"));
    auto images = std::make_shared<TBreadCrumbImages>();
    images->Image = [](int index) { return TSystemIconPainter::Image(index, 16); };
    images->Count = INT_MAX;
    images->Size = QSize(16, 16);
    SetImages(images);
    fBrowser = std::make_unique<TFernwicket>();
    fBrowser->SetSpecialFolder(TKovShellFolder::SF_DESKTOP);
    fBrowser->SelectParent();
    // The cast holds because CreateItem makes nothing but TKovShellBreadCrumbItem. A click on a
    // crumb's button part is left out here, as it does not select the folder.
    OnBreadCrumbClick = [this](TCustomBreadCrumbControl*, TBreadCrumbItem* item, bool button, bool clicked) {
        if (clicked && !button)
            Select(static_cast<TKovShellBreadCrumbItem*>(item)->AbsoluteItemIdList());
    };
    // Creates the combo at once, because SetCustomDropDownList uses fEditCombo without a null
    // test.
    GetEditor();
    FullRefresh();
}

TKovShellBreadCrumbBar::~TKovShellBreadCrumbBar()
{
    // The link must forget the bar before it is gone, or it would go on notifying a destroyed
    // control.
    if (fShellLink)
        fShellLink->UnregisterShellControl(this);
    CloseMenu();
    fEditor = nullptr;
}

std::unique_ptr<TBreadCrumbItem> TKovShellBreadCrumbBar::CreateItem(TBreadCrumbItems* items)
{
    return std::make_unique<TKovShellBreadCrumbItem>(items);
}

IItemIdList TKovShellBreadCrumbBar::AbsoluteItemIdList() const
{
    return fBrowser ? fBrowser->AbsoluteItemIdList() : nullptr;
}

QString TKovShellBreadCrumbBar::GetPath() const
{
    const IItemIdList current = AbsoluteItemIdList();
    return validList(current) ? current->Path() : QString();
}

void TKovShellBreadCrumbBar::SetPath(const QString& value)
{
    // The same path is skipped only while there are crumbs beyond the first; with a single crumb
    // the path is set in any case.
    if (SamePath(value, GetPath()) && Items().Count() > 1)
        return;
    const IItemIdList pidl = TKovItemIdList::Parse(value);
    // Thrown before the browser is touched, so after a failure the bar still shows the folder it
    // had.
    if (!validList(pidl))
        throw EFernwicketError(QStringLiteral("Error: Cannot find Path \"") + value + u'"');
    navigate(pidl, true);
}

void TKovShellBreadCrumbBar::ParsePath()
{
    const IItemIdList previous = AbsoluteItemIdList();
    try {
        fBrowser->SetFullPath(GetPath());
        FullRefresh();
    } catch (const EFernwicketError&) {
        fBrowser->SetAbsoluteItemIdList(previous);
    }
}

void TKovShellBreadCrumbBar::navigate(const IItemIdList& pidl, bool tellLink)
{
    // The browser goes first: GetPath, the link and FullRefresh all read the new folder from it.
    fBrowser->SetAbsoluteItemIdList(pidl);
    fPath = GetPath();
    fNeedPath = false;
    // tellLink is false when the link itself brought the change, which keeps the notice from going
    // back to its source.
    if (tellLink && fShellLink)
        fShellLink->PathChanged(this, AbsoluteItemIdList());
    FullRefresh();
}

void TKovShellBreadCrumbBar::Select(const IItemIdList& pidl)
{
    // An unusable list is ignored without an error, unlike an unknown path in SetPath.
    if (validList(pidl))
        navigate(pidl, true);
}

void TKovShellBreadCrumbBar::addCrumb(const IItemIdList& absolute, bool lastOne)
{
    auto* item = static_cast<TKovShellBreadCrumbItem*>(Items().Add());
    item->SetAbsoluteItemIdList(absolute);
    // With both lists set, the crumb's AbsoluteItemIdList returns the given list and does not
    // build one from the path.
    item->RelativeItemIdList = absolute->GetLastPart();
    item->SetCaption(absolute->DisplayName());
    item->SetImageIndex(TKovSystemImageList::GetIndexFromItemIdList(absolute));
    // Only the last crumb has to ask for sub-folders; a crumb before it has at least the folder of
    // the next crumb.
    if (lastOne)
        item->SetHasButton(absolute->HasAttributes(ShellAttr::SFGAO_HASSUBFOLDER));
}

void TKovShellBreadCrumbBar::FullRefresh()
{
    fParsingPath = true;
    Items().Clear();
    const IItemIdList current = AbsoluteItemIdList();
    // Without a usable folder, or at depth 0, the bar is a single desktop crumb. A depth of 3
    // gives four items: the root crumb, the start lists of length 1 and 2, and the current folder
    // itself.
    if (!validList(current) || current->Depth() == 0) {
        addCrumb(TKovItemIdList::CreateForSpecialFolder(TKovShellFolder::SF_DESKTOP), false);
    } else {
        Items().Add(); // the root crumb: only its button
        for (int n = 1; n < current->Depth(); ++n)
            addCrumb(current->GetStartItemIdList(n), false);
        addCrumb(current, true);
    }
    fParsingPath = false;
    fNeedPath = false;
    fPath = GetPath();
    SetButtonDown(false);
}

void TKovShellBreadCrumbBar::SetSpecialFolder(TKovShellFolder value)
{
    // These three values name no folder to go to, so the browser and the stored root stay as they
    // are; the link is still told and the crumbs are still rebuilt.
    if (value != TKovShellFolder::SF_FILESYSTEMFOLDER && value != TKovShellFolder::SF_UNKNOWN &&
        value != TKovShellFolder::SF_INVALID) {
        fRootedAtSpecialFolder = value;
        fBrowser->SetSpecialObject(value);
    }
    if (fShellLink)
        fShellLink->PathChanged(this, AbsoluteItemIdList());
    FullRefresh();
}

void TKovShellBreadCrumbBar::SetShellLink(TKovShellLink* link)
{
    TKovShellLink::Relink(this, fShellLink, link);
}

void TKovShellBreadCrumbBar::PathChanged(const IItemIdList& pidl)
{
    // An edit in progress is ended before the crumbs change under it.
    if (EditMode())
        EndEdit(false);
    if (validList(pidl))
        navigate(pidl, false);
}

void TKovShellBreadCrumbBar::Refresh(TRefreshLevel level, const IItemIdList&)
{
    // The other levels leave the crumbs alone, and the folder passed along is not looked at.
    if (level == TRefreshLevel::rfFull)
        FullRefresh();
}

QString TKovShellBreadCrumbBar::GetEditText() const
{
    const IItemIdList current = AbsoluteItemIdList();
    return validList(current) ? current->DisplayPath() : GetPath();
}

QString TKovShellBreadCrumbBar::EditTextToPath(const QString& text) const
{
    QString path = ExpandPathVariables(text).trimmed();
    // The trim comes before this test, so blanks around the quotes do not hide them, while blanks
    // inside are kept. The size test leaves a lone quote as it is, where one character would match
    // as both start and end.
    if (path.size() >= 2 && path.startsWith(u'"') && path.endsWith(u'"'))
        path = path.mid(1, path.size() - 2);
    return path;
}

IBreadCrumbEditor* TKovShellBreadCrumbBar::GetEditor()
{
    // Made on the first call, then the same combo is returned each time.
    if (!fEditCombo)
        fEditCombo = new TBreadCrumbComboBox(this);
    return fEditCombo;
}

void TKovShellBreadCrumbBar::SetCustomDropDownList(const QStringList& folders, bool clear)
{
    // Without clear the folders are added to the entries already in the list.
    if (clear)
        fEditCombo->Clear();
    for (const QString& entry : folders) {
        QString folder = ExpandPathVariables(entry).trimmed();
        if (folder.size() >= 2 && folder.startsWith(u'"') && folder.endsWith(u'"'))
            folder = folder.mid(1, folder.size() - 2);
        auto item = std::make_unique<TKovComboItem>();
        item->SetPath(folder);
        fEditCombo->AddComboItem(std::move(item), folder, -1, 0, -1);
    }
}

QAction* TKovShellBreadCrumbBar::addFolderEntry(QMenu* menu, TBreadCrumbItem* item, const IItemIdList& absolute)
{
    QAction* action = AddMenuItem(menu, item, absolute->DisplayName(),
                                  TSystemIconPainter::Icon(TKovSystemImageList::GetIndexFromItemIdList(absolute), 16));
    // Ties the action to its folder; DoMenuItemClick ignores an action that is not in this map.
    fMenuFolders[action] = absolute;
    return action;
}

void TKovShellBreadCrumbBar::FillDropDownMenu(QMenu* menu, TBreadCrumbItem* item)
{
    // Only the entries of the menu being filled can be clicked from now on.
    menu->clear();
    // The keys are bare pointers, and one left from an earlier filling must not be taken for a new
    // action.
    fMenuFolders.clear();
    const int index = Items().IndexOf(item);
    // The root crumb holds no folder list of its own, so it must not reach the listing below; an
    // overflow crumb shares its menu.
    if (index == 0 || item->State() == TBreadCrumbItemState::isOverflow) {
        fillRootMenu(menu, item);
        return;
    }
    auto* crumb = static_cast<TKovShellBreadCrumbItem*>(item);
    // The folder the path goes on to from this crumb; null for the last crumb, and then no entry
    // is marked.
    const IItemIdList next = index + 1 < Items().Count()
                                 ? static_cast<TKovShellBreadCrumbItem*>(Items()[index + 1])->AbsoluteItemIdList()
                                 : nullptr;
    std::vector<IItemIdList> folders;
    try {
        // A second browser does the listing, so the bar's current folder does not move while a
        // menu is filled.
        TFernwicket browser(fBrowser.get());
        browser.SetFolderIdList(crumb->AbsoluteItemIdList());
        while (browser.Next())
            if (browser.IsFolder() && (ShowHidden || !browser.IsHidden()))
                folders.push_back(browser.AbsoluteItemIdList());
    } catch (const EFernwicketError&) {
        return; // a folder that cannot be opened gives an empty menu
    }
    // The folders are collected first and sorted here; equal names keep the order of the listing.
    std::stable_sort(folders.begin(), folders.end(), [](const IItemIdList& a, const IItemIdList& b) {
        return CompareTextLogical(a->DisplayName(), b->DisplayName()) < 0;
    });
    for (const IItemIdList& folder : folders) {
        QAction* action = addFolderEntry(menu, item, folder);
        if (next && folder->CompareTo(next) == 0)
            markDefault(menu, action);
    }
}

void TKovShellBreadCrumbBar::fillRootMenu(QMenu* menu, TBreadCrumbItem* item)
{
    // Runs backwards, so the deepest folded crumb comes first: an OverflowCount of 3 adds crumbs 2
    // and 1, while 1 or 0 adds none. Crumb 0 is left out, as it has no folder.
    for (int i = OverflowCount() - 1; i >= 1; --i)
        addFolderEntry(menu, item, static_cast<TKovShellBreadCrumbItem*>(Items()[i])->AbsoluteItemIdList());
    const IItemIdList desktop = TKovItemIdList::CreateForSpecialFolder(TKovShellFolder::SF_DESKTOP);
    addFolderEntry(menu, item, desktop);
    menu->addSeparator();
    const IItemIdList first =
        Items().Count() > 1 ? static_cast<TKovShellBreadCrumbItem*>(Items()[1])->AbsoluteItemIdList() : nullptr;
    TFernwicket browser;
    browser.SetSpecialFolder(TKovShellFolder::SF_DESKTOP);
    // These entries keep the order the browser gives them; they are not sorted as the sub-folder
    // menus are.
    while (browser.Next()) {
        if (!browser.IsFolder() || (!ShowHidden && browser.IsHidden()))
            continue;
        const IItemIdList child = browser.AbsoluteItemIdList();
        QAction* action = addFolderEntry(menu, item, child);
        if (first && child->CompareTo(first) == 0)
            markDefault(menu, action);
    }
}

void TKovShellBreadCrumbBar::DoMenuItemClick(QAction* action, TBreadCrumbItem* item)
{
    TBreadCrumbControl::DoMenuItemClick(action, item);
    const auto found = fMenuFolders.find(action);
    if (found == fMenuFolders.end())
        return;
    // The list is copied out of the map before the state is reset and the crumbs are rebuilt, so
    // nothing depends on the map entry after that.
    const IItemIdList folder = found->second;
    ResetState();
    Select(folder);
}
