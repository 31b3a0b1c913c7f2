#pragma once

#include "DBConnection.h"
#include "DateUtils.h"
#include "ViewTypes.h"
#include "VirtualTree.h"

#include <QElapsedTimer>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class TBaseDataHM;
class TFileDataHM;
class TFolderDataHM;
class TSearchOptionCollectionHM;
class IKovProgressControl;

// The Details list: the sub-folders and files of the folder selected in the
// tree, or with the flat mode the files of its whole branch. Rows are the
// folder model's own elements: folder rows refer to the tree's folders, file
// rows own their file objects (freed with the row).
class TDetailsList : public TVirtualStringTreeEx {
    Q_OBJECT
public:
    explicit TDetailsList(QWidget* pParent = nullptr);
    ~TDetailsList() override;

    // The view type of each column, in column order.
    void SetColumns(const QList<TViewType>& pColumns);
    const QList<TViewType>& Columns() const { return fColumns; }

    struct TFillRequest {
        TBaseDataHM* Selection = nullptr; // a folder or a files node
        bool Flat = false;
        TDBConnectionPtr Connection;
        const TSearchOptionCollectionHM* SearchOptions = nullptr;
        TDateTime Time = 0; // 0: current values
        IKovProgressControl* Progress = nullptr;
    };
    // Fills the empty list; false when cancelled (what was added stays).
    bool Fill(const TFillRequest& pRequest);
    void Clear();

    TBaseDataHM* ElementOf(const TVirtualNode* pNode) const;
    QList<TBaseDataHM*> Elements() const;
    QList<TBaseDataHM*> SelectedElements() const;
    int RowCount() const;
    QString CellText(int pRow, int pColumn) const;

    // Removes the rows of the elements; file rows free their files.
    void RemoveElements(const QList<TBaseDataHM*>& pElements);

    // The Delete key: Shift held asks to delete for good.
    std::function<void(bool pPermanently)> OnDeleteKey;
    // Asked for a size-change cell whose growth is still to compute.
    std::function<void(TBaseDataHM*, TViewType)> OnSizeChangeNeeded;
    // A left click on a column's header, before the header sorts by it;
    // false ends the click (no sorting).
    std::function<bool(int pColumn)> OnHeaderClick;

    // The progress is repainted at most this often while filling.
    static constexpr int ProgressIntervalMs = 100;

protected:
    void keyPressEvent(QKeyEvent* pEvent) override;
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

private:
    void AddRow(TBaseDataHM* pElement, std::unique_ptr<TFileDataHM> pOwnedFile);
    bool AddFiles(TFolderDataHM* pFolder, const TFillRequest& pRequest, QElapsedTimer& pRepaint);
    QString Text(const TVirtualNode* pNode, int pColumn) const;

    QList<TViewType> fColumns;
    // The section the left button went down on, -1 for none.
    int fPressedSection = -1;
    std::vector<std::unique_ptr<TFileDataHM>> fOwnedFiles;
};
