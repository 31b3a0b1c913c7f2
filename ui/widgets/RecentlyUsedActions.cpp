/*
 * Turns a list of recently used paths into actions on a menu or tool bar. Each action keeps its
 * own copy of the path and the handler, and a trigger leads through Execute to that handler.
 */
#include "RecentlyUsedActions.h"

#include "Exceptions.h"
#include "RecentlyUsed.h"

#include <QMenu>
#include <QWidget>

TRecentlyUsedPathAction::TRecentlyUsedPathAction(TRecentlyUsedPathEvent pHandler, QObject* pOwner,
                                                 const QString& pPath)
    : QAction(pOwner), fEventHandler(std::move(pHandler)), fPath(pPath)
{
    // A "&" in a path is text, not the mark of a shortcut letter.
    setText(QString(pPath).replace(QLatin1Char('&'), QLatin1String("&&")));
    connect(this, &QAction::triggered, this, [this] { Execute(); });
}

bool TRecentlyUsedPathAction::Execute()
{
    // Calling an empty std::function would throw, so a missing handler is skipped; the answer is
    // true either way.
    if (fEventHandler)
        fEventHandler(fPath);
    return true;
}

QList<TRecentlyUsedPathAction*> TRecentlyUsedMenu::FillActionClient(const TRecentlyUsedStrings& pList,
                                                                    QWidget& pActionClient,
                                                                    const TRecentlyUsedPathEvent& pOnClick)
{
    // actions() returns a list of its own, so removing from the widget does not disturb the loop.
    for (QAction* action : pActionClient.actions()) {
        pActionClient.removeAction(action);
        // An action with another parent is only detached, because its owner may still use it
        // elsewhere.
        if (action->parent() == &pActionClient)
            delete action;
    }
    QList<TRecentlyUsedPathAction*> created;
    for (const QString& text : pList.Texts()) {
        auto* action = new TRecentlyUsedPathAction(pOnClick, &pActionClient, text);
        pActionClient.addAction(action);
        created.append(action);
    }
    return created;
}

void TRecentlyUsedMenu::FillMenuItem(const TRecentlyUsedStrings&, QMenu&, const TRecentlyUsedPathEvent&)
{
    throw ENotImplemented(QStringLiteral("Aks author to implement this method if needed."));
}
