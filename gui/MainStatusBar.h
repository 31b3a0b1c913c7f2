#pragma once

#include <QStatusBar>

#include <array>

class QLabel;

// The main window's status bar: six fixed panels. 0 free space of the
// current root's volume, 1 a count, 2 the size of the selection, 3 status
// texts (takes the remaining width), 4 the connected database, 5 the scan
// service's state.
class TMainStatusBar : public QStatusBar {
    Q_OBJECT
public:
    static constexpr int PanelCount = 6;
    explicit TMainStatusBar(QWidget* pParent = nullptr);

    QString PanelText(int pPanel) const;
    // Panels 0 to 2 widen beyond their designed widths to show their text whole.
    void SetPanelText(int pPanel, const QString& pText);
    int PanelWidth(int pPanel) const;
    void SetPanelWidth(int pPanel, int pWidth);
    QLabel* Panel(int pPanel) const { return fPanels.at(pPanel); }
    // The panel at a horizontal position of the bar; -1 beyond the last one.
    int PanelAt(int pX) const;
    // Panel 4 sized to its text but never wider than what the fixed panels
    // and 280 pixels for panel 3 leave; panel 3 takes the rest.
    void LayoutPanels(int pFormWidth);
    // The width a text needs in the status bar's font.
    int TextWidth(const QString& pText) const;
    // What hovering the panel shows: panel 2 its text when it is cut off,
    // otherwise the panel's own tool tip; empty beyond the panels.
    QString PanelToolTip(int pPanel) const;

signals:
    void PanelDoubleClicked(int pPanel);
    void PanelContextMenu(int pPanel, const QPoint& pGlobalPosition);

protected:
    bool event(QEvent* pEvent) override;
    void mousePressEvent(QMouseEvent* pEvent) override;
    void mouseDoubleClickEvent(QMouseEvent* pEvent) override;
    void contextMenuEvent(QContextMenuEvent* pEvent) override;

private:
    std::array<QLabel*, PanelCount> fPanels{};
    int fLastMouseDownPanel = -1;
    // The window's width of the last layout: a panel that widens for its
    // text takes its room from the status texts.
    int fFormWidth = 0;
};
