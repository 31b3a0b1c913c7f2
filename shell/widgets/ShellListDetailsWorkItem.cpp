/*
 * DoWork collects one text and one value for each requested column, and WorkDone then passes the
 * item to its viewer. Terminate clears the viewer under the same lock that WorkDone holds during
 * the call. Once Terminate returns, no DetailsLoaded call can begin.
 */
#include "ShellListDetailsWorkItem.h"

#include "Fernwicket.h"

TShellListDetailsWorkItem::TShellListDetailsWorkItem(const IItemIdList& absolute,
                                                     const QList<TColumn>& columns, IDetailsViewer* viewer,
                                                     qintptr tag, qintptr groupTag)
    : fAbsoluteItemIdList(absolute), fColumns(columns), fViewer(viewer)
{
    SetTag(tag);
    SetGroupTag(groupTag);
    fOnWorkDone = [this] { WorkDone(); };
}

void TShellListDetailsWorkItem::DoWork()
{
    try {
        TFernwicket browser;
        browser.SetAbsoluteItemIdList(fAbsoluteItemIdList);
        for (const TColumn& column : fColumns) {
            if (Terminated())
                return;
            QVariant value;
            fTexts << browser.GetColumnText(column.Id, false, value);
            fValues << value;
        }
    } catch (...) {
        // An object that went meanwhile keeps empty details.
        fTexts.clear();
        fValues.clear();
    }
    // Keeps index i in step with fColumns[i] after a failed read: three columns then have three
    // empty texts and three invalid values.
    while (fTexts.size() < fColumns.size()) {
        fTexts << QString();
        fValues << QVariant();
    }
}

void TShellListDetailsWorkItem::Terminate()
{
    TBasicWorkItem::Terminate();
    std::lock_guard<std::mutex> lock(fViewerLock);
    fViewer = nullptr;
}

void TShellListDetailsWorkItem::WorkDone()
{
    std::lock_guard<std::mutex> lock(fViewerLock);
    // Runs with fViewerLock held, so the viewer must not call Terminate on this item from
    // DetailsLoaded.
    if (fViewer && !TerminateRequested())
        fViewer->DetailsLoaded(this);
}
