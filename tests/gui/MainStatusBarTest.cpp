// The status bar of the started window, hovered as a user hovers it: the
// scan service's panel shows how to install the service while it is not
// installed (the panels leave the mouse to the bar).
#include "StartedProgramFixture.h"

#include "MainStatusBar.h"

#include <QHelpEvent>
#include <QLabel>
#include <QTest>
#include <QToolTip>

namespace {

class StartedStatusBar : public TStartedProgramFixture {};

TEST_F(StartedStatusBar, HoveringTheScanServicePanelShowsTheInstallCommand)
{
    QString agentTip, countTip;
    Run([&](TMainForm& form) {
        TMainStatusBar* bar = form.MainStatusBar;
        // The mouse rests on a panel: the move, then the tool tip's event.
        // The panel says the service's state once the window has asked for
        // it; the panels take their widths from their texts, so the mouse
        // goes where the panel stands after that layout.
        WidgetTest::WaitFor([bar] { return !bar->Panel(5)->toolTip().isEmpty(); }, 10000);
        QTest::qWait(200);
        const auto hover = [bar](int pPanel) {
            QToolTip::hideText();
            WidgetTest::WaitFor([] { return !QToolTip::isVisible(); }, 2000);
            QLabel* panel = bar->Panel(pPanel);
            const QPoint at = panel->mapTo(bar, panel->rect().center());
            QTest::mouseMove(bar, at);
            QHelpEvent event(QEvent::ToolTip, at, bar->mapToGlobal(at));
            QApplication::sendEvent(bar, &event);
            return WidgetTest::WaitFor([] { return QToolTip::isVisible(); }, 10000) ? QToolTip::text()
                                                                                   : QString();
        };
        agentTip = hover(5);
        WidgetTest::SaveScreenShot(&form, "agent-panel-tooltip");
        // The count panel has nothing to add: no tip stays from the last one.
        countTip = hover(1);
        QToolTip::hideText();
    });
    EXPECT_TRUE(agentTip.contains("The scan service is not installed.")) << agentTip.toStdString();
    EXPECT_TRUE(agentTip.contains("/service/HarrowmereAgent /INSTALL")) << agentTip.toStdString();
    EXPECT_EQ(countTip, QString());
}

} // namespace
