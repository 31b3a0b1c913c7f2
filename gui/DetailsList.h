#pragma once

#include "DBConnection.h"
#include "DateUtils.h"
#include "ViewTypeList.h"
#include "ViewTypes.h"
#include "VirtualTree.h"

#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class TBaseDataHM;
class TFileDataHM;
class TViewTypeColumns;
class TFolderDataHM;
class TSearchOptionCollectionHM;

// The Details list: the sub-folders and files of the folder selected in the
// tree, or with the flat mode the files of its whole branch. Rows are the
// folder model's own elements: folder rows refer to the tree's folders, file
// rows own their file objects (freed with the row).
class TDetailsList : public TVirtualStringTreeEx, public IViewTypeList {
    Q_OBJECT
public:
    explicit TDetailsList(QWidget* pParent = nullptr);
    ~TDetailsList() override;

    // The view type of each column, in column order.
    void SetColumns(const QList<TViewType>& pColumns);
    // The caption of the value percentages relate to ("Size", "Allocated"):
    // the Percent column's header names it.
    void SetPercentBase(const QString& pCaption);
    // A view type's short caption in the program's language, as the lists'
    // headers show it.
    static QString ShownCaption(TViewType pType);
    // One column per column of the set, in view-type order (so a column's
    // number names the same view type however the user arranges them), laid
    // out as the column set says (TColumnSettings: place, width, shown or
    // hidden on the current medium).
    void ApplyColumnSet(TViewTypeColumns& pColumns);
    // The columns' places, visibility and the widths of the shown ones back
    // into the set for the current medium.
    void ExtractColumnSet(TViewTypeColumns& pColumns);
    int ColumnOfSetEntry(int pViewType, int pOrder) const override;
    // Widens the shown columns that are too narrow for their caption, and
    // number columns too narrow for the numbers in view; none gets narrower.
    // The column set keeps its widths.
    void FitNumberColumns();
    // The user moved a column's header to another place (pMoved) or gave a
    // column another width; not called while ApplyColumnSet arranges them.
    std::function<void(bool pMoved)> OnColumnsArranged;
    const QList<TViewType>& Columns() const { return fColumns; }
    TViewType ViewTypeOfColumn(int pColumn) const override { return fColumns.value(pColumn, vt_Name); }
    int ColumnOfViewType(TViewType pViewType) const override { return int(fColumns.indexOf(pViewType)); }

    struct TFillRequest {
        TBaseDataHM* Selection = nullptr; // a folder or a files node
        bool Flat = false;
        // The root's show-files flag: without it only sub-folders are listed.
        bool ShowFiles = true;
        TDBConnectionPtr Connection;
        const TSearchOptionCollectionHM* SearchOptions = nullptr;
        TDateTime Time = 0; // 0: current values
    };
    // Fills the empty list, its rows read on a worker (with a progress
    // window and Cancel when that lasts); false when cancelled or when the
    // list was cleared or filled again while the window answered: the newer
    // fill's rows stay, this one adds none. A folder's own files cut short
    // by Cancel are listed as far as they were read; a flat list cut short
    // lists nothing (a part of a branch sorted as if whole would mislead).
    bool Fill(const TFillRequest& pRequest);
    // The last fill ended with Cancel, not superseded by another.
    bool FillCancelled() const { return fFillCancelled; }
    void Clear();

    TBaseDataHM* ElementOf(const TVirtualNode* pNode) const;
    QList<TBaseDataHM*> Elements() const;
    QList<TBaseDataHM*> SelectedElements() const override;
    bool RowSizes(const TVirtualNode* pNode, TSizeData& pSizes) const override;
    int RowCount() const;
    QString CellText(int pRow, int pColumn) const;

    // Appends a row for the element; a file given with it is the row's own.
    void AddRow(TBaseDataHM* pElement, std::unique_ptr<TFileDataHM> pOwnedFile);
    // Removes the rows of the elements; file rows free their files.
    void RemoveElements(const QList<TBaseDataHM*>& pElements);

    // ---- check boxes ----
    // Boxes in the first column while shown; each row's box shows its
    // element's state (GetCheckState). An element gone from disk while
    // deleted files are greyed out keeps a box that takes no check.
    void SetShowCheckBoxes(bool pShow);
    bool ShowsCheckBoxes() const;
    // Every row's box reads its element's state again (the checked paths changed).
    void RefreshCheckStates();
    // Whether any row's box is checked.
    bool HasCheckedRows() const;
    // A check the user gave a row's box, applied to the element; false
    // refuses it and the box shows the element's state again.
    std::function<bool(TBaseDataHM* pElement, bool pChecked)> OnCheckElement;

    // The Delete key: Shift held asks to delete for good.
    std::function<void(bool pPermanently)> OnDeleteKey;
    void DeleteSelected(bool pPermanently) override
    {
        if (OnDeleteKey)
            OnDeleteKey(pPermanently);
    }
    // Asked for a size-change cell whose growth is still to compute.
    std::function<void(TBaseDataHM*, TViewType)> OnSizeChangeNeeded;
    // A left click on a column's header, before the header sorts by it;
    // false ends the click (no sorting).
    std::function<bool(int pColumn)> OnHeaderClick;

    // A hint shows this soon after the mouse rests on a cell, and stays
    // this long.
    static constexpr int HintPauseMs = 100;
    static constexpr int HintHidePauseMs = 30000;

    // What the cells give besides their texts (the delegate draws them).
    enum TRole {
        ImageIndexRole = Qt::UserRole + 1, // the element's icon, first visible column only
        StateImageRole,                    // its state image, -1 for none
        OverlayRole,                       // 1 for a reparse point, else -1
        GhostedRole,                       // the icon is drawn ghosted
        BarFractionRole,                   // the share column's bar, 0..1
    };
    // The hint of a cell text: a text with runs of three blanks becomes
    // one line per part.
    static QString HintOf(const QString& pText);
    // The visible column shown first (the icons' column), -1 for none.
    int FirstVisibleColumn() const;

protected:
    void keyPressEvent(QKeyEvent* pEvent) override;
    bool viewportEvent(QEvent* pEvent) override;

private:
    // Reads the folder's files (flat: those of its branch) on a worker while
    // the window answers; false when cancelled (what was read is kept).
    // The files come sorted by pLess when given (on the worker).
    using TRowLess = std::function<bool(const TBaseDataHM*, const TBaseDataHM*)>;
    bool ReadFiles(TFolderDataHM* pFolder, const TFillRequest& pRequest, bool pFlat, const TRowLess& pLess,
                   std::vector<std::unique_ptr<TFileDataHM>>& pFiles);
    // The order of the header's sort column, for rows sorted before they
    // are listed; none where the list sorts itself once they are in.
    TRowLess RowLess() const;
    // Appends the rows in slices while the window answers between them;
    // stops when the fill numbered pFill is superseded.
    void InsertRows(quint64 pFill, const std::vector<void*>& pRows);
    static constexpr size_t RowsPerSlice = 10000;
    // Frees many files a slice per turn of the event loop; few at once.
    void FreeInSlices(std::vector<std::unique_ptr<TFileDataHM>> pFiles);

    // Another fill or a clear came since the fill numbered pFill began.
    bool Superseded(quint64 pFill) const { return pFill != fFill; }
    QString Text(const TVirtualNode* pNode, int pColumn) const;
    // The row's box shows its element's state.
    void ReadCheckState(TVirtualNode* pNode);
    void NodeChecked(TVirtualNode* pNode);
    QVariant Data(const TVirtualNode* pNode, int pColumn, int pRole) const;

    QString ColumnCaption(TViewType pType) const;
    void ShowOwnCaptions();
    QList<TViewType> fColumns;
    QString fPercentBase;
    // ApplyColumnSet is moving the headers.
    bool fArrangingColumns = false;
    std::vector<std::unique_ptr<TFileDataHM>> fOwnedFiles;
    // Counts the fills and clears: a fill whose progress let events through
    // learns from it that its rows are no longer wanted.
    quint64 fFill = 0;
    bool fFillCancelled = false;
    // A flat list's rows come from folders that are not loaded: their share
    // is of the listed branch. Null when listed by folder.
    TBaseDataHM* fFlatBranch = nullptr;
    // The share of an element: of its folder, or in a flat list of the branch.
    double ShareOf(const TBaseDataHM* pElement) const;
};
