#pragma once

#include "SizeData.h"
#include "ViewTypeList.h"
#include "VirtualTree.h"
#include "VirtualTreeInterface.h"

#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class TAssocSizeArray;
class TFileTypeGroupData;
class TFileTypeGroupList;
class TSizeIncrease;

// The statistics lists of the Extensions and Users tabs: one row per
// extension or owner of the folder selected in the tree, with its size,
// allocated size, share and file count; the Extensions list optionally
// grouped by file-type groups, each group row above its extensions with the
// sums of them. Rows hold keys; the values stay in the element's statistics,
// which must outlive the rows (the window clears the list before the
// selection goes).
class TGroupedList : public TVirtualStringTreeEx, public IViewTypeList, public IVirtualTree {
    Q_OBJECT
public:
    enum TKind { Extensions, Users };
    explicit TGroupedList(TKind pKind, QWidget* pParent = nullptr);
    ~TGroupedList() override;
    TKind Kind() const { return fKind; }

    struct TFillRequest {
        TAssocSizeArray* Statistics = nullptr;
        // What percentages relate to: the selected element's sizes.
        const TBasicSizeData* Reference = nullptr;
        // The file-type groups to group extensions by; none: no grouping.
        TFileTypeGroupList* Groups = nullptr;
        // The folder whose file system the quota columns ask.
        QString QuotaPath;
    };
    // Fills the empty list. With groups, an extension joins the first group
    // whose patterns take its files; extensions no group takes are left out.
    void Fill(const TFillRequest& pRequest);
    void Clear();
    bool Grouped() const { return fGroups != nullptr; }

    // Top-level rows.
    int RowCount() const;
    // The text of a cell, as shown.
    QString CellText(const TVirtualNode* pNode, int pColumn) const;
    // The key of a key row; empty for a group row.
    QString KeyOf(const TVirtualNode* pNode) const;
    // The group index of a group row; -1 for a key row.
    int GroupOf(const TVirtualNode* pNode) const;
    // The keys of the selected key rows.
    QStringList SelectedKeys() const;
    // The filter patterns of the selected rows: a key row's own, a group
    // row's of every key listed below it; each once.
    QStringList SelectedPatterns() const;
    // The filter pattern of a key row's key; empty for a group row.
    QString PatternOf(const TVirtualNode* pNode) const;
    // Some rows are selected, yet not every top-level row: a limit to the
    // selection would hide something.
    bool SelectionLimits() const;

    // ---- IViewTypeList ----
    TViewType ViewTypeOfColumn(int pColumn) const override;
    int ColumnOfViewType(TViewType pViewType) const override;
    // Extension and owner rows are no elements: none.
    QList<TBaseDataHM*> SelectedElements() const override { return {}; }
    // A key row the key's sizes in the statistics; a group row nothing.
    bool RowSizes(const TVirtualNode* pNode, TSizeData& pSizes) const override;

    // ---- IVirtualTree: the statistics add their keys ----
    PVirtualNode AddTopLevelNode(void* pUserData) override;
    void SetHasChildren(PVirtualNode, bool) override {}
    // A group row's group index; -1 for a key row.
    int NodeDataIndex(PVirtualNode pNode) const override;

    // A left click on a column's header, before the list sorts; false ends
    // the click.
    std::function<bool(int pColumn)> OnHeaderClick;
    // A key row's growth is shown but not computed yet: the window starts its
    // query (the growth object shows "(calculating...)" meanwhile), or
    // leaves it "(not available)" when there is nothing to compare.
    std::function<void(const QString& pKey)> OnGrowthNeeded;
    // The height of the list's bar chart as shown; 0 while it is hidden.
    // Key rows show their chart colours while it is shown.
    std::function<int()> ChartHeight;

    // The statistics the rows show; null while the list is empty.
    TAssocSizeArray* Statistics() const { return fStatistics; }
    // The key whose files an extension row or owner row sums: vt_FileType
    // for the Extensions list, vt_Owner for the Users list.
    TViewType KeyViewType() const { return fKind == Extensions ? vt_FileType : vt_Owner; }
    // The key rows, in the list's order: every row, or with grouping those
    // below the groups (of expanded groups only, when asked).
    QList<const TVirtualNode*> KeyRows(bool pOnlyVisible = false) const;
    // Below this chart height the colour boxes are left out.
    static constexpr int MinimumChartHeightForBoxes = 5;

    // The background of unselected group rows.
    static QColor GroupRowColor();

private:
    struct TRow {
        QString Key;
        int Group = -1;
    };
    TRow* RowOf(const TVirtualNode* pNode) const;
    TVirtualNode* AddRow(TVirtualNode* pParent, const QString& pKey, int pGroup);
    QVariant Data(const TVirtualNode* pNode, int pColumn, int pRole) const;
    int CompareRows(const TVirtualNode* pLeft, const TVirtualNode* pRight, int pColumn) const;
    // The share of a row, 0..1.
    double ShareOf(const TVirtualNode* pNode) const;
    double ReferenceValue() const;
    // The growth of a key row, started when needed; null for a group row.
    const TSizeIncrease* GrowthOf(const TRow& pRow) const;

    TKind fKind;
    QList<TViewType> fColumns;
    std::vector<std::unique_ptr<TRow>> fRows;
    TAssocSizeArray* fStatistics = nullptr;
    const TBasicSizeData* fReference = nullptr;
    TFileTypeGroupList* fGroups = nullptr;
    // While grouped, by group index: each listed group's data, which knows
    // its row in this list and sums its extensions; null for a group
    // without a row.
    std::vector<std::unique_ptr<TFileTypeGroupData>> fGroupData;
    // The data of the group a row stands for; null for a key row.
    const TFileTypeGroupData* GroupDataOf(const TVirtualNode* pNode) const;
    QString fQuotaPath;
};
