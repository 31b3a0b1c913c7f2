#pragma once

// The texts of a popup menu the window opens, for tests that check what a
// menu offers.
#include "WidgetTestUtils.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QStringList>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

// The texts of the popup that opens while the action runs (" (off)" after a
// disabled one); the popup is closed.
inline QStringList PopupTexts(const std::function<void()>& pOpen)
{
    QStringList texts;
    bool seen = false;
    QTimer::singleShot(200, [&] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            seen = true;
            for (QAction* action : menu->actions())
                if (!action->isSeparator())
                    texts << action->text() + (action->isEnabled() ? "" : " (off)");
            menu->close();
        }
    });
    pOpen();
    WidgetTest::WaitFor([] { return false; }, 300);
    EXPECT_TRUE(seen) << "no menu opened";
    return texts;
}
