#pragma once

#include <QObject>

#include <functional>

class TVirtualStringTreeEx;

// Hands a list's left clicks on a column header to a handler before the
// header sorts by itself: a click is a press and a release of the left
// button on the same section. A handler answering false ends the click
// (the header does not sort); one that sorts the list itself answers false.
class TListHeaderClickFilter : public QObject {
    Q_OBJECT
public:
    using THandler = std::function<bool(int pColumn)>;
    // The filter lives as long as the list's header.
    static void Install(TVirtualStringTreeEx* pList, THandler pHandler);

protected:
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

private:
    TListHeaderClickFilter(TVirtualStringTreeEx* pList, THandler pHandler);
    TVirtualStringTreeEx* fList;
    THandler fHandler;
    // The section the left button went down on, -1 for none.
    int fPressedSection = -1;
};
