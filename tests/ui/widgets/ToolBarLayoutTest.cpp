#include "ToolBarLayout.h"

#include "OptionsReaderWriter.h"
#include "TestEnv.h"
#include "WidgetTestUtils.h"

#include <QMainWindow>
#include <QToolBar>

#include <gtest/gtest.h>

namespace {

// A window with the bars "A", "B" and "C" in one row, as a program makes it.
struct Window {
    QMainWindow window;
    TToolBarLayout layout{&window, QStringLiteral("Bars")};
    QToolBar* bars[3];
    Window()
    {
        for (int i = 0; i < 3; ++i) {
            bars[i] = window.addToolBar(QString(QChar(u'A' + i)));
            bars[i]->setObjectName(QString(QChar(u'A' + i)));
            bars[i]->addAction(QStringLiteral("x"));
        }
        window.setCentralWidget(new QWidget);
        window.resize(600, 400);
        window.show();
    }
    // Each row's bars from the left, rows from the top.
    QList<QStringList> Rows()
    {
        QList<QToolBar*> sorted(std::begin(bars), std::end(bars));
        std::sort(sorted.begin(), sorted.end(), [](QToolBar* pLeft, QToolBar* pRight) {
            return std::pair(pLeft->y(), pLeft->x()) < std::pair(pRight->y(), pRight->x());
        });
        QList<QStringList> rows;
        int y = -1;
        for (QToolBar* bar : sorted) {
            if (bar->y() != y)
                rows.append(QStringList());
            y = bar->y();
            rows.last() << bar->objectName();
        }
        return rows;
    }
};

} // namespace

TEST(ToolBarLayout, RowsAndOrderComeBackAndAnUnreadableStateChangesNothing)
{
    TXMLOptionsReaderWriter file(TestEnv::makeTempDir("tool-bars") + "/bars.xml", "Options", false, true, 0, true);
    const QList<QStringList> asMade{{"A", "B", "C"}};
    {
        // "C" first, "A" on a row of its own below.
        Window stored;
        stored.window.removeToolBar(stored.bars[2]);
        stored.window.insertToolBar(stored.bars[0], stored.bars[2]);
        stored.window.insertToolBarBreak(stored.bars[0]);
        stored.bars[2]->show();
        const QList<QStringList> arranged{{"C"}, {"A", "B"}};
        ASSERT_TRUE(WidgetTest::WaitFor([&] { return stored.Rows() == arranged; }));
        stored.layout.WriteProperties(file, "Bars");
    }
    Window back;
    back.layout.ReadProperties(file, "Bars");
    const QList<QStringList> expected{{"C"}, {"A", "B"}};
    EXPECT_TRUE(WidgetTest::WaitFor([&] { return back.Rows() == expected; }));
    EXPECT_TRUE(back.window.toolBarBreak(back.bars[0]));

    // Without the section, or with a state that is no window's, the bars stay.
    Window untouched;
    untouched.layout.ReadProperties(file, "Elsewhere");
    {
        TSectionGuard section(file, "Broken", true);
        file.WriteString("State", QStringLiteral("bm90IGEgc3RhdGU="));
    }
    untouched.layout.ReadProperties(file, "Broken");
    EXPECT_TRUE(WidgetTest::WaitFor([&] { return untouched.Rows() == asMade; }));
}
