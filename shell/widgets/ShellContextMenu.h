#pragma once

#include "Fernwicket.h"
#include "ShellVerbs.h"

#include <QPoint>
#include <QStringList>

#include <functional>

class QAction;
class QMenu;
class QWidget;

// The context menus of the shell controls: this program's own file verbs
// ("open", "cut", "copy", "paste", "delete", "undelete" in the Trash,
// "rename", "copypath", "properties"), merged into a control's own menu
// behind an anchor item (or on top). Several folders get the same menu.
class TShellContextMenu {
public:
    explicit TShellContextMenu(TFernwicket& fernwicket, QWidget* parent = nullptr);

    // A new menu (the caller owns it) with the control's own items and the
    // verbs of the selection: directly behind the anchor, first with
    // ShowContextMenuOnTop, else behind the own items. An anchor with a
    // submenu gets the verbs as that submenu's items instead.
    QMenu* BuildMenu(QMenu* ownMenu, QAction* anchor);
    // The background menu of the current folder: "refresh", "thumbnails", "paste".
    QMenu* BuildBackgroundMenu(QMenu* ownMenu);
    // Shows the menu and runs the chosen verb; the verb that ran, empty when
    // nothing did (cancelled, refused or an own item), "__ERROR__" when there
    // is nothing to show a menu for.
    QString ShowContextMenu(const QPoint& pos, QMenu* ownMenu, QAction* anchor);
    QString ShowBackgroundMenu(const QPoint& pos, QMenu* ownMenu);
    // Runs a verb without a menu; true when it ran.
    bool InvokeContextMenuCommand(const QString& verb);
    // Runs the default command ("open") of each path.
    bool InvokeDefaultContextMenuCommand(const QStringList& paths);

    // The verb of a menu action of ours; empty for the control's own items.
    static QString VerbOf(const QAction* action);
    // Asked before deleting for good where no trash takes a file; by default
    // the user is asked (No when nobody can be).
    std::function<TShellVerbs::TAnswer(const QString& path)> ConfirmPermanentDelete;
    // Asked before pasting over an existing name; by default the user is asked.
    std::function<TShellVerbs::TAnswer(const QString& path)> ConfirmKeepBoth;
    const TShellVerbs::TResult& LastResult() const { return fLastResult; }

private:
    QString runVerb(const QString& verb, bool background);
    QStringList verbsForSelection() const;
    QString trackMenu(QMenu* menu, const QPoint& pos, bool background);

    TFernwicket& fFernwicket;
    QWidget* fParent;
    TShellVerbs::TResult fLastResult;
};
