
/*
 * Implements the tree node that stands for the deleted subfolders of one folder. The constructor
 * has the parent folder supply the nested-set values of those subfolders; root and paths are
 * derived from the parent at each call, with the label as last segment. AddToTree and
 * RemoveFromTree keep fVirtualNode in step with the one node in the tree.
 */
#include "DeletedDataHM.h"

#include "CustomRootData.h"
#include "FolderDataHM.h"

#include <QCoreApplication>

TDeletedDataHM::TDeletedDataHM(TFolderDataHM* pParent)
{
    fName = DeletedFoldersText();
    SetParentFolder(pParent);
    if (pParent)
        pParent->QueryDeletedSubFolderNestedSetValues(fDeletedNSLeftValues, fDeletedNSRightValues);
}

QString TDeletedDataHM::DeletedFoldersText()
{
    // Being translated, this label makes the paths built from it differ between interface
    // languages.
    return QCoreApplication::translate("TDeletedDataHM", "[Deleted Folders]");
}

TCustomRootData* TDeletedDataHM::GetRoot() const
{
    if (fRootData)
        return fRootData;
    return fParentFolder ? fParentFolder->GetRoot() : nullptr;
}

QString TDeletedDataHM::GetFullPath() const
{
    return IncludePathDelimiter(fParentFolder ? fParentFolder->GetFullPath() : QString()) +
           DeletedFoldersText();
}

QString TDeletedDataHM::GetShortPath() const
{
    return IncludePathDelimiter(fParentFolder ? fParentFolder->GetShortPath() : QString()) +
           DeletedFoldersText();
}

QString TDeletedDataHM::GetFormattedString(TViewType pViewType, const TSizeFormat& pSizeFormat,
                                           qint64 pParentSize) const
{
    switch (pViewType) {
    case vt_FullPath:
        return GetFullPath();
    case vt_Attributes:
    case vt_FileType:
    case vt_Extension:
    case vt_Permissions:
    case vt_Version:
    case vt_Annotation:
    case vt_ADS:
    case vt_OfficeAuthor:
    case vt_OfficeLastSaveDate:
    case vt_LinkTarget:
        return QString();
    case vt_DirLevel:
        return QString::number(GetDirLevel());
    default:
        return TBaseDataHM::GetFormattedString(pViewType, pSizeFormat, pParentSize);
    }
}

void TDeletedDataHM::ApplyFormattingToFont(QFont&, QColor& pColor, bool pColorForTree) const
{
    ITreeNodeHost& host = TreeNodeHost();
    if (pColorForTree && host.HasMainForm() && host.ShowCompareInTreeView())
        pColor = host.ToColor(GetIncreaseColor(host.CurrentViewType()));
    else
        pColor = host.WindowTextColor();
}

PVirtualNode TDeletedDataHM::AddToTree(INodeTree& pTree, bool pSelectIfRoot)
{
    // A second call gives back the existing node; another one would leave the first in the tree
    // with nothing here pointing to it.
    if (fVirtualNode)
        return fVirtualNode;
    return TBaseDataHM::AddToTree(pTree, pSelectIfRoot);
}

void TDeletedDataHM::RemoveFromTree(INodeTree& pTree)
{
    if (!fVirtualNode)
        return;
    const PVirtualNode node = fVirtualNode;
    // Cleared before the tree is touched, so that code run by the selection change or the deletion
    // no longer finds the node here.
    fVirtualNode = nullptr;
    // The selection moves to the parent while the node still exists and its parent can be asked
    // for.
    if (pTree.SelectedNode() == node)
        if (const PVirtualNode parent = pTree.NodeParent(node))
            pTree.Select(parent);
    pTree.DeleteNode(node);
    if (auto* folder = dynamic_cast<TFolderDataHM*>(fParentFolder))
        folder->UpdateHasChildren(pTree, false);
}
