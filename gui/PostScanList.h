#pragma once

#include "DateUtils.h"
#include "EventLogEntry.h"
#include "VirtualTree.h"

#include <functional>
#include <memory>
#include <vector>

// The Post Scan list: what the post-scan actions did for the current root,
// one group row per run (all entries of one event time) with the run's
// entries below it. Child rows own their entries; a group row shows its
// first entry and owns nothing.
class TPostScanList : public TVirtualStringTreeEx {
    Q_OBJECT
public:
    explicit TPostScanList(QWidget* pParent = nullptr);
    ~TPostScanList() override;

    // Adds the entries in the order given: each under the group row of its
    // event time, made when there is none yet. The groups show pRootPath.
    // Without a sort column the list is sorted by time, newest first.
    void Fill(std::vector<std::unique_ptr<TEventLogEntry>> pEntries, const QString& pRootPath);
    void Clear();

    // The entry a row shows (a group row: its run's first entry).
    const TEventLogEntry* EntryOf(const TVirtualNode* pNode) const;
    static bool IsGroup(const TVirtualNode* pNode) { return pNode && !pNode->Parent->Parent; }
    // The selected rows in the order they were selected.
    QList<TVirtualNode*> SelectedNodes() const;
    int GroupCount() const;

    // The root the rows are of (0: none).
    int RootId = 0;
    // How the event times are written (the options' date-time format).
    TDateFormat DateFormat = dfDateTimeLong;

    static constexpr int ColumnCount = 6;

private:
    QString Text(const TVirtualNode* pNode, int pColumn) const;
    QVariant Data(const TVirtualNode* pNode, int pColumn, int pRole) const;
    int Compare(const TVirtualNode* pLeft, const TVirtualNode* pRight, int pColumn) const;

    QString fRootPath;
    std::vector<std::unique_ptr<TEventLogEntry>> fEntries;
};
