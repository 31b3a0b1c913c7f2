#pragma once

#include <QAction>
#include <QList>
#include <QString>

#include <functional>

class QMenu;
class QWidget;
class TRecentlyUsedStrings;

// The handler of a recently used entry's menu action: it gets the path.
using TRecentlyUsedPathEvent = std::function<void(const QString& pPath)>;

// A menu action that reopens a recently used path; its caption is the path.
class TRecentlyUsedPathAction : public QAction {
    Q_OBJECT
public:
    TRecentlyUsedPathAction(TRecentlyUsedPathEvent pHandler, QObject* pOwner, const QString& pPath);
    const QString& Path() const { return fPath; }
    // Calls the handler with the path (also when the action is triggered).
    bool Execute();

private:
    TRecentlyUsedPathEvent fEventHandler;
    QString fPath;
};

// The menu side of a recently used list.
class TRecentlyUsedMenu {
public:
    // Removes every item of the action client (a menu or a tool bar), freeing
    // the actions it owns, then adds one action per text of the list in its
    // order, owned by the client. Answers the new actions.
    static QList<TRecentlyUsedPathAction*> FillActionClient(const TRecentlyUsedStrings& pList,
                                                            QWidget& pActionClient,
                                                            const TRecentlyUsedPathEvent& pOnClick);
    // Not available: raises ENotImplemented.
    [[noreturn]] static void FillMenuItem(const TRecentlyUsedStrings& pList, QMenu& pMenuItem,
                                          const TRecentlyUsedPathEvent& pOnClick);
};
