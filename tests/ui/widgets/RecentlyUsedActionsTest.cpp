/*
 * Fills a menu from a short list of paths twice and looks at which actions survive, what text they
 * show and what a click reports. The single-item variant has to throw its fixed message instead.
 */
#include "RecentlyUsedActions.h"
#include "Exceptions.h"
#include "RecentlyUsed.h"

#include <QMenu>
#include <QPointer>

#include <gtest/gtest.h>

TEST(RecentlyUsedActions, FillingAMenuReplacesItsItemsWithOneActionPerText)
{
    TRecentlyUsedStrings list(5);
    list.AddEntry("/data/a & b", 1);
    list.AddEntry("/data/c", 2);
    QMenu menu;
    QPointer<QAction> foreign = menu.addAction("Old entry");
    // Its parent is not the menu, so the fill may take it out of the menu but must not delete it.
    QAction shared("Kept elsewhere");
    menu.addAction(&shared);
    QStringList clicked;
    auto created = TRecentlyUsedMenu::FillActionClient(list, menu, [&](const QString& p) { clicked << p; });

    EXPECT_TRUE(foreign.isNull()) << "an action the menu owned is freed";
    EXPECT_EQ(shared.text(), "Kept elsewhere") << "an action owned elsewhere is only removed";
    ASSERT_EQ(menu.actions().size(), 2);
    ASSERT_EQ(created.size(), 2);
    EXPECT_EQ(created[0]->Path(), "/data/a & b");
    // A single & in an action's text marks a shortcut key, so the shown text doubles it while
    // Path() keeps the plain path.
    EXPECT_EQ(menu.actions()[0]->text(), "/data/a && b");
    EXPECT_EQ(created[1]->parent(), &menu);
    menu.actions()[1]->trigger();
    // Execute reaches the same handler as a click, hence /data/c first and then this path in the
    // list.
    EXPECT_TRUE(created[0]->Execute());
    EXPECT_EQ(clicked, QStringList({"/data/c", "/data/a & b"}));

    // A second fill frees the first fill's actions.
    QPointer<QAction> first = created[0];
    list.Delete("/data/c");
    created = TRecentlyUsedMenu::FillActionClient(list, menu, nullptr);
    EXPECT_TRUE(first.isNull());
    ASSERT_EQ(menu.actions().size(), 1);
    EXPECT_TRUE(created[0]->Execute()) << "no handler: nothing to call";
}

TEST(RecentlyUsedActions, FillMenuItemIsNotAvailable)
{
    TRecentlyUsedStrings list(5);
    QMenu menu;
    try {
        TRecentlyUsedMenu::FillMenuItem(list, menu, nullptr);
        FAIL() << "no exception";
    } catch (const ENotImplemented& e) {
        EXPECT_EQ(e.Message(), "Aks author to implement this method if needed.");
    }
}
