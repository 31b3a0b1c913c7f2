/*
 * Watches the mouse events of a list header's viewport and turns a matching press and release into
 * one handler call. The press is only remembered and passed on; the release goes on to the header
 * too, unless the handler answers false.
 */
#include "ListHeaderClickFilter.h"

#include "VirtualTree.h"

#include <QMouseEvent>

TListHeaderClickFilter::TListHeaderClickFilter(TVirtualStringTreeEx* pList, THandler pHandler)
    : QObject(pList->Header()), fList(pList), fHandler(std::move(pHandler))
{
}

void TListHeaderClickFilter::Install(TVirtualStringTreeEx* pList, THandler pHandler)
{
    // The constructor makes the header the filter's parent, which frees it.
    pList->Header()->viewport()->installEventFilter(new TListHeaderClickFilter(pList, std::move(pHandler)));
}

bool TListHeaderClickFilter::eventFilter(QObject* pWatched, QEvent* pEvent)
{
    if (pEvent->type() != QEvent::MouseButtonPress && pEvent->type() != QEvent::MouseButtonRelease)
        return QObject::eventFilter(pWatched, pEvent);
    auto* mouse = static_cast<QMouseEvent*>(pEvent);
    const int section = fList->Header()->logicalIndexAt(mouse->position().toPoint());
    if (pEvent->type() == QEvent::MouseButtonPress) {
        // A press of another button forgets the section, so a left release after it is no click.
        fPressedSection = mouse->button() == Qt::LeftButton ? section : -1;
    } else if (mouse->button() == Qt::LeftButton) {
        const bool click = section >= 0 && section == fPressedSection;
        fPressedSection = -1;
        if (click && fHandler && !fHandler(section))
            return true;
    }
    return QObject::eventFilter(pWatched, pEvent);
}
