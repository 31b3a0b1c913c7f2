#pragma once

#include "BackgroundMenuHost.h"

#include <QMenu>

#include <array>
#include <functional>

class TKovNewFileMenuItem;

// The menu of a folder view's empty background: view modes, sorting,
// refresh, paste, paste shortcut, a "New" submenu (folder, shortcut, and one
// entry per file of the templates folder) and the folder's properties.
// A menu object belongs to one folder.
class TKovBackgroundContextMenu : public QMenu {
    Q_OBJECT
public:
    // templatesFolder: where the new-file templates are (default: the user's
    // XDG templates directory).
    explicit TKovBackgroundContextMenu(IKovBackgroundMenuHost* listView, QWidget* owner = nullptr,
                                       const QString& templatesFolder = QString());

    // Updates the entries, then shows the menu at a screen point.
    void Popup(int x, int y);
    // What Popup does before showing: New only for an existing folder, paste
    // entries only with files on the clipboard, the sort and view entries checked.
    void UpdateEntries();
    void UpdateSortMenu();

    QMenu* NewMenu() const { return fMenuItemNew; }
    QMenu* SortMenu() const { return fMenuItemSort; }
    QAction* PasteAction() const { return fMenuItemFilePaste; }
    QAction* PasteShortcutAction() const { return fMenuItemFilePasteShortcut; }
    QAction* ViewAction(int index) const { return fMenuItemsView.at(std::size_t(index)); }
    QList<TKovNewFileMenuItem*> NewFileItems() const { return fNewFileItems; }

    // A new file of the entry's type in the shown folder, selected for
    // editing; the path made, empty when none (with a message).
    QString NewFileClick(const TKovNewFileMenuItem* item);
    // Symbolic links in the shown folder to the clipboard's files, named by
    // the free-name rule; the links made.
    QStringList PasteShortcut();
    // A symbolic link in the shown folder to a target the user picks.
    QString NewShortcut();

    // Picks the target of a new shortcut (by default the file dialog); empty: cancelled.
    std::function<QString(QWidget* parent, const QString& folder)> ChooseShortcutTarget;

private:
    void BuildMenu();
    void showError(const QString& text) const;
    QStringList linkTo(const QStringList& targets);

    IKovBackgroundMenuHost* fListView;
    QString fTemplatesFolder;
    QList<TKovNewFileMenuItem*> fNewFileItems;
    QMenu* fMenuItemNew = nullptr;
    QAction* fMenuItemFilePaste = nullptr;
    QAction* fMenuItemFilePasteShortcut = nullptr;
    QMenu* fMenuItemSort = nullptr;
    std::array<QAction*, 4> fMenuItemsView{};
};
