#include "PathColumnFit.h"

#include <QEvent>
#include <QHeaderView>
#include <QScrollBar>
#include <QTreeView>

#include <algorithm>

TPathColumnFit::TPathColumnFit(QTreeView* pList, int pPathColumn)
    : QObject(pList), fList(pList), fViewport(pList->viewport()), fPathColumn(pPathColumn)
{
    fList->setTextElideMode(Qt::ElideMiddle);
    fViewport->installEventFilter(this);
    // A width the user gives a column stays, as does one kept from his
    // last session for the path; the fit's own do not count.
    connect(fList->header(), &QHeaderView::sectionResized, this, [this](int pLogical) {
        if (!fFitting && (pLogical == fPathColumn || fList->header()->underMouse()))
            fUserSized = true;
    });
}

void TPathColumnFit::Fit()
{
    if (fUserSized || !fList->model())
        return;
    QHeaderView* header = fList->header();
    fFitting = true;
    int used = 0;
    for (int c = 0; c < header->count(); ++c) {
        if (header->isSectionHidden(c) || c == fPathColumn)
            continue;
        const int wanted = std::max(header->sectionSizeHint(c), static_cast<QAbstractItemView*>(fList)->sizeHintForColumn(c));
        header->resizeSection(c, wanted);
        used += wanted;
    }
    if (fPathColumn >= 0 && fPathColumn < header->count() && !header->isSectionHidden(fPathColumn)) {
        const int whole = std::max(header->sectionSizeHint(fPathColumn), static_cast<QAbstractItemView*>(fList)->sizeHintForColumn(fPathColumn));
        const int room = fList->viewport()->width() - used;
        header->resizeSection(fPathColumn, std::clamp(room, std::min(whole, MinPathWidth), std::max(whole, MinPathWidth)));
    }
    fFitting = false;
}

bool TPathColumnFit::eventFilter(QObject* pWatched, QEvent* pEvent)
{
    // The viewport kept at the start, not the list's: the viewport's last
    // events come while the list is being destroyed, when it is no list any
    // more and cannot be asked.
    if (pWatched == fViewport && pEvent->type() == QEvent::Resize)
        Fit();
    return QObject::eventFilter(pWatched, pEvent);
}
