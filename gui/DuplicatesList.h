#pragma once

#include "DBConnection.h"
#include "DuplicateFileGroup.h"
#include "SizeData.h"
#include "TreeNodeHost.h"
#include "ViewTypeList.h"
#include "ViewTypes.h"
#include "VirtualTree.h"

#include <QList>

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

class TBaseDataHM;
class TFileDataHM;
class TFolderDataHM;
class IKovProgressControl;

// The Duplicate Files list: a row per group of files the database finds
// equal by the duplicate criteria, the group's files below it once it is
// opened. Every row owns its object (a group or a file), freed with the row;
// the list is the tree the group objects put their rows in.
class TDuplicatesList : public TVirtualStringTreeEx, public INodeTree, public IViewTypeList {
    Q_OBJECT
public:
    explicit TDuplicatesList(QWidget* pParent = nullptr);
    ~TDuplicatesList() override;

    // The fixed columns: Name, Size, Files, Last Modified, Last Accessed,
    // Owner, Hardlinks.
    static constexpr int ColumnCount = 7;
    static TViewType ColumnViewType(int pColumn);
    // -1 for a view type the list has no column for.
    static int ViewTypeColumn(TViewType pViewType);
    // ---- IViewTypeList ----
    TViewType ViewTypeOfColumn(int pColumn) const override { return ColumnViewType(pColumn); }
    int ColumnOfViewType(TViewType pViewType) const override { return ViewTypeColumn(pViewType); }
    // The elements of the selected file rows.
    QList<TBaseDataHM*> SelectedElements() const override;
    // A group row its group's files, a file row its file.
    bool RowSizes(const TVirtualNode* pNode, TSizeData& pSizes) const override;
    void DeleteSelected(bool) override
    {
        if (OnDeleteKey)
            OnDeleteKey();
    }

    // Adds a row per duplicate group below the start node (a folder or a
    // files node), stepping the progress; false when cancelled. Database
    // errors reach the caller.
    bool FillGroups(const TDBConnectionPtr& pConnection, TBaseDataHM* pStart, IKovProgressControl* pProgress);
    // Adds the group's files below the folder as its rows; with the date
    // criterion only files of the group's last-change time. Database errors
    // reach the caller.
    void LoadGroupFiles(TVirtualNode* pGroupNode, const TDBConnectionPtr& pConnection, TFolderDataHM* pFolder,
                        bool pIncludeSubFolders);
    // Every group's files in one statement, right after FillGroups and
    // before any group loaded its own: the statement gives the groups'
    // files in the groups' order, each group's count of them. False (and
    // nothing loaded) when that is not so; then groups load one by one.
    bool LoadAllGroupFiles(const TDBConnectionPtr& pConnection, TFolderDataHM* pFolder, bool pIncludeSubFolders);
    // Takes a group whose row the group made in this list.
    void AddGroup(std::unique_ptr<TDuplicateFileGroup> pGroup);
    // Takes a file as a row below the group's row.
    void AddFile(TVirtualNode* pGroupNode, std::unique_ptr<TFileDataHM> pFile);
    // Every row goes; the checked total is reset.
    void Clear();

    TDuplicateFileGroup* GroupOf(const TVirtualNode* pNode) const;
    TFileDataHM* FileOf(const TVirtualNode* pNode) const;
    bool IsFileNode(const TVirtualNode* pNode) const { return FileOf(pNode) != nullptr; }
    // The group row of a row (itself for a group row).
    TVirtualNode* GroupNodeOf(TVirtualNode* pNode) const;
    int GroupCount() const { return int(Model()->Root()->Children.size()); }
    // The files of the group's row, in row order.
    std::vector<TFileDataHM*> FilesOf(const TVirtualNode* pGroupNode) const;
    QString CellText(const TVirtualNode* pNode, int pColumn) const;

    // A file row leaves the list: its file is freed, its group's total
    // loses the file's sizes, a checked row leaves the checked total.
    void RemoveFileRow(TVirtualNode* pNode);

    // The sizes of the checked file rows (status bar).
    const TSizeData& CheckedTotal() const { return fCheckedTotal; }
    void ResetCheckedTotal() { fCheckedTotal.Reset(0); }
    // The total again from every file row in checked state.
    void RecalculateCheckedTotal();

    // Loads the files of a group row that has none yet (pSilent: without
    // an update bracket); false when loading failed.
    std::function<bool(TVirtualNode* pGroupNode, bool pSilent)> OnLoadGroupFiles;
    // A row's check changed; the checked total already follows.
    std::function<void()> OnCheckedChanged;
    // The Delete key.
    std::function<void()> OnDeleteKey;
    // Enter without modifiers: the page opens the selected files.
    std::function<void()> OnEnterKey;

    // What the cells give besides their texts.
    enum TRole {
        ImageIndexRole = Qt::UserRole + 1, // the first column's icon
        GreyedRole,                        // drawn disabled
    };
    // The background of unselected group rows (a light blue).
    static QColor GroupRowColor() { return QColor(0xD0, 0xD0, 0xFF); }

    // ---- INodeTree ----
    PVirtualNode AddChild(PVirtualNode pParent, TBaseDataHM* pData) override;
    void DeleteNode(PVirtualNode pNode) override;
    void BeginUpdate() override { TVirtualStringTreeEx::BeginUpdate(); }
    void EndUpdate() override { TVirtualStringTreeEx::EndUpdate(); }
    void SetCheckType(PVirtualNode, TCheckType) override {}
    void SetCheckState(PVirtualNode pNode, TCheckState pCheckState) override;
    void InvalidateNode(PVirtualNode) override { viewport()->update(); }
    // A group row loads its files first.
    void Expand(PVirtualNode pNode) override;
    void Select(PVirtualNode pNode) override { SelectNodeSecure(pNode); }
    PVirtualNode FirstChild(PVirtualNode pNode) override;
    PVirtualNode NextSibling(PVirtualNode pNode) override { return pNode ? pNode->NextSibling() : nullptr; }
    TBaseDataHM* NodeData(PVirtualNode pNode) override;
    bool HasChildren(PVirtualNode pNode) override;
    int ChildCount(PVirtualNode pNode) override;
    int TotalCount(PVirtualNode pNode) override;
    void SetHasChildren(PVirtualNode, bool) override {}
    void SortTree() override { TVirtualStringTreeEx::SortTree(nullptr); }
    using TVirtualStringTreeEx::SortTree;
    PVirtualNode SelectedNode() override;
    PVirtualNode NodeParent(PVirtualNode pNode) override;
    void MoveNode(PVirtualNode pNode, PVirtualNode pParent) override;
    void SetNodeData(PVirtualNode pNode, TBaseDataHM* pData) override;
    qint64 NodeID(PVirtualNode) override { return 0; }
    PVirtualNode NodeOfID(qint64) override { return nullptr; }

protected:
    void keyPressEvent(QKeyEvent* pEvent) override;
    void drawRow(QPainter* pPainter, const QStyleOptionViewItem& pOption, const QModelIndex& pIndex) const override;

private:
    QVariant Data(const TVirtualNode* pNode, int pColumn, int pRole) const;
    const TSizeObject* ObjectOf(const TVirtualNode* pNode) const;
    void Checked(TVirtualNode* pNode);
    // Frees the objects of the node's subtree.
    void FreeObjects(TVirtualNode* pNode);
    void AddToChecked(const TFileDataHM& pFile, int pSign);

    std::unordered_map<const TVirtualNode*, std::unique_ptr<TDuplicateFileGroup>> fGroups;
    std::unordered_map<const TVirtualNode*, std::unique_ptr<TFileDataHM>> fFiles;
    // The group rows in the order FillGroups read them.
    std::vector<TVirtualNode*> fFillOrder;
    TSizeData fCheckedTotal;
};
