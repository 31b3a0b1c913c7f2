#pragma once

#include <QIcon>
#include <QList>
#include <QTabBar>
#include <QTabWidget>

// The tab bar of the page control: tabs on the left or right keep their
// text horizontal.
class TKovTabBar : public QTabBar {
    Q_OBJECT
public:
    explicit TKovTabBar(QWidget* pParent = nullptr);

protected:
    QSize tabSizeHint(int pIndex) const override;
    void paintEvent(QPaintEvent* pEvent) override;
};

// Pages with tabs, also on the left with horizontal captions. A change of
// the page by code is reported like one by the user (Changed). Page images
// come from an image list by index; index 0 shows none.
class TKovPageControl : public QTabWidget {
    Q_OBJECT
public:
    explicit TKovPageControl(QWidget* pParent = nullptr);

    int ActivePageIndex() const { return currentIndex(); }
    void SetActivePageIndex(int pValue);
    void SetImages(const QList<QIcon>& pImages);
    void SetPageImageIndex(int pPage, int pImageIndex);
    int PageImageIndex(int pPage) const;

signals:
    void Changed(int pIndex);

private:
    QList<QIcon> fImages;
};
