/*
 * Passes each request of the background menu on to the list given to the constructor and keeps no
 * state but that pointer, so the menu reads the list as it is at the moment of the call. View
 * modes are translated both ways, between the menu's single mode and the list's style plus
 * thumbnail flag.
 */
#include "ShellListMenuHost.h"

#include "ShellList.h"

QWidget* TShellListMenuHost::HostWidget() const
{
    return fList;
}

// A virtual folder has no path to make things in.
QString TShellListMenuHost::Path() const
{
    const QString path = fList->Path();
    return path.startsWith(u'/') ? path : QString();
}

IKovBackgroundMenuHost::TViewMode TShellListMenuHost::ViewMode() const
{
    switch (fList->ViewStyle()) {
    case TViewStyle::vsIcon:
        return fList->Thumbnails() ? vmThumbnails : vmLargeIcons;
    case TViewStyle::vsReport:
        return vmDetails;
    default:
        return vmList;
    }
}

void TShellListMenuHost::SetViewMode(TViewMode mode)
{
    fList->SetThumbnails(mode == vmThumbnails);
    // Large icons and thumbnails both become vsIcon, and only the flag set above tells them apart
    // when ViewMode reads the mode back.
    fList->SetViewStyle(mode == vmDetails ? TViewStyle::vsReport
                        : mode == vmList  ? TViewStyle::vsList
                                          : TViewStyle::vsIcon);
}

QList<QPair<int, QString>> TShellListMenuHost::VisibleColumns() const
{
    QList<QPair<int, QString>> columns;
    // The number in each pair is the column's index among all columns, hidden ones included: with
    // column 1 of three hidden, the result holds 0 and 2.
    for (int i = 0; i < fList->Columns().Count(); ++i)
        if (const TKovShellListColumn* c = fList->Columns().Items(i); c->Visible())
            columns.append({i, c->Caption});
    return columns;
}

int TShellListMenuHost::SortColumn() const
{
    return fList->SortColumn();
}

void TShellListMenuHost::SetSortColumn(int column)
{
    fList->SetSortColumn(column);
}

void TShellListMenuHost::FullRefresh()
{
    fList->FullRefresh();
}

void TShellListMenuHost::SmartRefresh()
{
    fList->SmartRefresh();
}

bool TShellListMenuHost::InvokeCommandOnFolder(const QString& verb)
{
    return fList->InvokeCommandOnFolder(verb);
}

void TShellListMenuHost::CreateNewFolder()
{
    fList->CreateDir(QString(), true);
}

void TShellListMenuHost::SelectAndEdit(const QString& fullPath)
{
    fList->SelectAndEdit(fullPath);
}

bool TShellListMenuHost::ShowErrorMessages() const
{
    return fList->ShowErrorMessages();
}
