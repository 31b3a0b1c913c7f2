#pragma once

#include <QPoint>
#include <QStringList>

#include <functional>

class QAction;
class QMenu;
class QWidget;

// The shell side of the directory tree's elements: verbs ("open", "copy",
// "cut", "properties", …) and the shell's context menu on a set of paths,
// through the program's own namespace layer. The GUI's node host answers
// the nodes' shell requests with these.
class TDirTreeShell {
public:
    TDirTreeShell() = delete;
    // Runs the verb on the paths; false when it did not run. Errors are shown
    // only when asked (else logged).
    static bool InvokeVerb(const QStringList& pPaths, const QString& pVerb, bool pShowErrors,
                           QWidget* pParent);
    // Shows the context menu of the paths at the screen position and runs
    // the chosen verb; false when there was nothing to show. The own menu's
    // items come first. pVerb gets the verb that ran (empty for none). The
    // menu's "rename" calls pOnRename (the caller edits the name in place);
    // without it the menu renames nothing. With pAnchor the verbs go behind
    // that item of the own menu (into it when it opens a submenu); pDone
    // gets the paths the verb changed (for "delete" those that are gone).
    static bool ShowContextMenu(const QStringList& pPaths, const QPoint& pPosition, QWidget* pParent,
                                QMenu* pOwnMenu = nullptr, QString* pVerb = nullptr, bool pShowErrors = true,
                                const std::function<void()>& pOnRename = {}, QAction* pAnchor = nullptr,
                                QStringList* pDone = nullptr);
    // Carries a drop into the folder out as the shell's folder list does:
    // copies and moves by the paste verb (a name that is taken is asked
    // about), links as symbolic links under the free-name rule. When nothing
    // was done the error is shown. The new objects.
    static QStringList Drop(const QStringList& pPaths, Qt::DropAction pAction, const QString& pTargetFolder,
                            QWidget* pParent);
};
