// The compression commands of the tree and the lists: the file system's
// compression flag switched for the selected elements where the root's file
// system keeps it per file.
#include "MainForm.h"

#include "CustomRootData.h"
#include "DetailsList.h"
#include "DetailsPopup.h"
#include "FolderDataHM.h"
#include "GUIDataBase.h"
#include "HierarchicalEnumerator.h"
#include "Path.h"
#include "TreeNodeHost.h"
#include "GlobalOptionsHM.h"
#include "ViewTypeList.h"
#include "VirtualTree.h"
#include "VolumeInformation.h"

#include <QAction>
#include <QItemSelectionModel>

namespace {

// What the element's size data says of its content: bit 1 uncompressed,
// bit 2 compressed (a folder collects its children's).
void AddCompressionOf(const TBaseDataHM* pElement, TMainForm::TCompressionState& pState)
{
    const quint8 flags = pElement->SizeRecord().Compression;
    pState.Compress = pState.Compress || (flags & 1);
    pState.Decompress = pState.Decompress || (flags & 2);
}

// The element and its loaded content as the disk now is.
void MarkCompression(TBaseDataHM& pElement, bool pDecompress)
{
    const TAttributes attributes = pElement.GetAttributes();
    pElement.SetAttributes(pDecompress ? attributes & ~attrCompressed : attributes | attrCompressed);
    pElement.SizeRecord().Compression = pDecompress ? 1 : 2;
    if (const auto* folder = dynamic_cast<const TFolderDataHM*>(&pElement))
        for (const auto& child : folder->LoadedChildren())
            MarkCompression(*child, pDecompress);
}

} // namespace

void TMainForm::RecordCompression(const TCompressionTarget& pTarget, bool pWholeBranch, bool pElementChanged)
{
    const TAttributes attributes =
        pTarget.Decompress ? pTarget.Attributes & ~attrCompressed : pTarget.Attributes | attrCompressed;
    if (TGUIDataBase* db = fDatabase ? fDatabase->DBAccess() : nullptr; db && pTarget.ElementID > 0) {
        // Only rows of objects that changed take the flag: a walk that met
        // an error leaves the branch to the next scan.
        if (pTarget.IsFolder && pWholeBranch)
            db->UpdateCompressionForAllSubItems(pTarget.NSLeft, pTarget.NSRight, pTarget.Decompress,
                                                pTarget.TablePrefix);
        if (pElementChanged && pTarget.IsFolder)
            db->UpdateFolderAttributes(pTarget.ElementID, attributes, pTarget.TablePrefix);
        else if (pElementChanged)
            db->UpdateFileAttributes(pTarget.ElementID, attributes, pTarget.TablePrefix);
    }
    if (!pElementChanged)
        return;
    const bool whole = pWholeBranch || !pTarget.IsFolder;
    const auto affected = [&](const QString& pPath) {
        return pPath == pTarget.Path || (whole && TPath::IsSubPathOf(pTarget.Path, pPath));
    };
    const auto mark = [&](TBaseDataHM& pElement) {
        if (whole)
            MarkCompression(pElement, pTarget.Decompress);
        else
            pElement.SetAttributes(attributes);
    };
    if (fDirTree) {
        if (PVirtualNode node = fDirTree->FindLoadedNode(pTarget.Path))
            if (TBaseDataHM* element = fDirTree->NodeTree().NodeData(node))
                mark(*element);
        fDirTree->viewport()->update();
    }
    // The rows of the list the command came from are elements of their own.
    TVirtualStringTreeEx* list = GetActiveList();
    if (const IViewTypeList* items = list ? ViewTypeListOf(list) : nullptr) {
        for (TBaseDataHM* element : items->SelectedElements())
            if (affected(element->GetFullPath()))
                mark(*element);
        list->viewport()->update();
    }
    UpdateCompressionActions();
}

bool TMainForm::RootKeepsCompressionFlag()
{
    // While the window closes the roots are gone before the tree.
    if (!fRoots)
        return false;
    TCustomRootData* root = CurrentRoot();
    if (RestrictedMode() || !root || !root->IsLocalFolder() || root->IsSSHScan() || root->IsExchangeScan() ||
        root->IsXMLImport() || !root->GetRootFolder())
        return false;
    return KeepsCompressionFlag(root->GetRootFolder()->GetFullPath());
}

TMainForm::TCompressionState TMainForm::TreeCompressionState()
{
    TCompressionState state;
    TBaseDataHM* element = SelectedTreeNodeData();
    // An earlier point in time shows what is no longer there to switch.
    if (!element || element->GetPreviousSizesTime() != 0 || !RootKeepsCompressionFlag() || !element->Exists())
        return state;
    AddCompressionOf(element, state);
    return state;
}

TMainForm::TCompressionState TMainForm::ListCompressionState()
{
    TCompressionState state;
    TVirtualStringTreeEx* list = GetActiveList();
    const IViewTypeList* items = list == ExtensionsList || list == UsersList ? nullptr : ViewTypeListOf(list);
    if (!items || !RootKeepsCompressionFlag())
        return state;
    const bool greyOut = fOptions && fOptions->property("GreyOutDeletedFiles").toBool();
    for (TBaseDataHM* element : items->SelectedElements()) {
        if (greyOut && !element->Exists())
            continue;
        AddCompressionOf(element, state);
        if (state.Compress && state.Decompress)
            break;
    }
    return state;
}

void TMainForm::CompressSelectedElement(bool pDecompress)
{
    const TCompressionState state = TreeCompressionState();
    if (pDecompress ? state.Decompress : state.Compress)
        SelectedTreeNodeData()->ApplyCompression(pDecompress);
}

void TMainForm::CompressListSelection(bool pDecompress)
{
    const TCompressionState state = ListCompressionState();
    if (!(pDecompress ? state.Decompress : state.Compress))
        return;
    for (TBaseDataHM* element : ViewTypeListOf(GetActiveList())->SelectedElements())
        element->ApplyCompression(pDecompress);
}

void TMainForm::UpdateCompressionActions()
{
    const TCompressionState tree = TreeCompressionState();
    const TCompressionState list = ListCompressionState();
    const std::pair<QAction*, bool> actions[] = {{CompressAction, tree.Compress},
                                                 {DecompressAction, tree.Decompress},
                                                 {CompressListAction, list.Compress},
                                                 {DecompressListAction, list.Decompress}};
    for (const auto& [action, enabled] : actions)
        if (action)
            action->setEnabled(enabled);
    // The Details menu's own items until the window's actions took their place.
    if (fDetailsPopup) {
        fDetailsPopup->CompressAction->setEnabled(list.Compress);
        fDetailsPopup->DecompressAction->setEnabled(list.Decompress);
    }
}

void TMainForm::InstallDetailsCompression()
{
    DetailsPopup()->OnCompression = [this](bool pCompress) { CompressListSelection(!pCompress); };
}

void TMainForm::ConnectDragCompActions()
{
    InstallTreeDrops();
    if (CompressAction)
        connect(CompressAction, &QAction::triggered, this, [this] { CompressSelectedElement(false); });
    if (DecompressAction)
        connect(DecompressAction, &QAction::triggered, this, [this] { CompressSelectedElement(true); });
    // The Details, Top 100 Files and Duplicate Files lists share these: they
    // act on the selection of the list shown.
    if (CompressListAction)
        connect(CompressListAction, &QAction::triggered, this, [this] { CompressListSelection(false); });
    if (DecompressListAction)
        connect(DecompressListAction, &QAction::triggered, this, [this] { CompressListSelection(true); });
    // The tree's selection decides; the lists' follow their selection
    // (UpdateDetailsActions, UpdateListActions).
    connect(fDirTree->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &TMainForm::UpdateCompressionActions);
    UpdateCompressionActions();
}
