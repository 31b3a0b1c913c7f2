#pragma once

#include "ItemIdList.h"
#include "ShellColumns.h"
#include "WorkItem.h"

#include <QList>
#include <QStringList>
#include <QVariant>

#include <mutex>

class TShellListDetailsWorkItem;

class IDetailsViewer {
public:
    virtual ~IDetailsViewer() = default;
    virtual void DetailsLoaded(TShellListDetailsWorkItem* item) = 0;
};

// Reads the detail columns of one object on a pool worker (its own browser)
// and hands texts and raw values to the viewer on the main thread.
class TShellListDetailsWorkItem : public TBasicWorkItem {
public:
    struct TColumn {
        int SubItem;
        SHCOLUMNID Id;
    };
    TShellListDetailsWorkItem(const IItemIdList& absolute, const QList<TColumn>& columns,
                              IDetailsViewer* viewer, qintptr tag, qintptr groupTag);
    void DoWork() override;
    void Terminate() override;
    const QList<TColumn>& Columns() const { return fColumns; }
    const QStringList& Texts() const { return fTexts; }
    const QList<QVariant>& Values() const { return fValues; }

private:
    void WorkDone();

    IItemIdList fAbsoluteItemIdList;
    QList<TColumn> fColumns;
    QStringList fTexts;
    QList<QVariant> fValues;
    IDetailsViewer* fViewer;
    std::mutex fViewerLock;
};
