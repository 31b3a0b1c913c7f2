/*
 * Supplies a treemap with folders only and, while a pair is set and colouring is on, replaces the
 * colour and area of each folder item. GetChildData finds the element asked for by walking folder
 * siblings and passes it to FillFolderItem, which starts from the base class's item and then
 * overrides it. The pair, the colouring switch, the scale factor and the colour scheme are plain
 * state set beforehand and read on each fill.
 */
#include "SimilarFolderTreeMapPresenter.h"

#include "BaseDataHM.h"
#include "FolderDataHM.h"
#include "GlobalOptionsHM.h"
#include "TreemapChart.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>

TSimilarFolderTreeMapPresenter::TSimilarFolderTreeMapPresenter(TCustomTreemapChart* pChart,
                                                               TBaseDataEvent pGetRootOfTreeMapEvent,
                                                               TDBAccessEvent pDBAccess)
    : TTreeMapPresenter(pChart, std::move(pGetRootOfTreeMapEvent), std::move(pDBAccess))
{
    fChart->SetShowLeafs(false);
    fChart->SetLegend(false);
}

void TSimilarFolderTreeMapPresenter::SetSimFolderColorize(bool pColorizeSimFolders)
{
    fColorizeSimiliarFolders = pColorizeSimFolders;
    // Only switching on touches the selection colouring; switching off does not restore it.
    if (pColorizeSimFolders)
        SetColorize(false, 0xC0C0C0);
}

void TSimilarFolderTreeMapPresenter::ApplyUserSettings()
{
    TTreeMapPresenter::ApplyUserSettings();
    fChart->SetLegend(false);
}

QString TSimilarFolderTreeMapPresenter::ComparablePath(const QString& pPath)
{
    QString path = pPath;
    // "/a//" and "/a" both become "/a/", and an empty path becomes "/". The closing slash makes
    // the prefix test in FillFolderItem stop at whole folder names.
    while (path.endsWith(u'/'))
        path.chop(1);
    return path + u'/';
}

TBaseDataHM* TSimilarFolderTreeMapPresenter::FolderFrom(TBaseDataHM* pNode)
{
    while (pNode && !pNode->IsFolder())
        pNode = pNode->GetNextSibling();
    return pNode;
}

void TSimilarFolderTreeMapPresenter::GetChildCount(TCustomTreemapChart* pSender, qint64 pParentID, int& pChildCount)
{
    pChildCount = 0;
    if (!fCurrent || QCoreApplication::closingDown() || pParentID < 0)
        return;
    TBaseDataHM* element = ElementOf(pParentID);
    if (!element || ShowsExtensions(element))
        return;
    TTreeMapPresenter::GetChildCount(pSender, pParentID, pChildCount);
}

void TSimilarFolderTreeMapPresenter::GetChildData(TCustomTreemapChart*, qint64 pParentID, int pIndex,
                                                  qint64 pPreviousElementID, TTreemapItem& pTreemapData)
{
    // Set first so that every early return below reports that there is no item.
    pTreemapData.ID = TreemapNoItem;
    if (QCoreApplication::closingDown())
        return;
    TBaseDataHM* top = TopElement();
    if (!top || top->GetPlainSizeValue(vt_Size) < 0 || !top->IsFolder())
        return;
    // N: the top's range in tree order, the measure the distances use
    // (both count deleted folders), so no folder below the top falls below 1.
    const qint64 reference = qint64(static_cast<TFolderDataHM*>(top)->GetTotalSubFoldersByNesteSets()) + 1;
    // An ID of zero or less stands for the top element.
    TBaseDataHM* parent = pParentID > 0 ? TBaseDataHM::TreeMapIDToBaseData(pParentID) : top;
    if (!parent)
        return;
    // Index -1 asks for the parent itself rather than one of its children.
    if (pIndex == -1) {
        FillFolderItem(parent, reference, pTreemapData);
        return;
    }
    if (!parent->IsFolder() || ShowsExtensions(parent))
        return;
    TBaseDataHM* child = nullptr;
    // Children are found from the previous element, not by index, so they have to be requested in
    // sibling order, starting with -1.
    if (pPreviousElementID == -1) {
        child = FolderFrom(parent->GetFirstChild());
    } else if (TBaseDataHM* previous = TBaseDataHM::TreeMapIDToBaseData(pPreviousElementID)) {
        child = FolderFrom(previous->GetNextSibling());
    }
    if (child)
        FillFolderItem(child, reference, pTreemapData);
}

void TSimilarFolderTreeMapPresenter::FillFolderItem(TBaseDataHM* pElement, qint64 pReference,
                                                    TTreemapItem& pItem) const
{
    FillNodeItem(pElement, pItem);
    // Without colouring or a pair, the item keeps what FillNodeItem gave it.
    if (!fColorizeSimiliarFolders || !fFoldersToColorize || !pElement->IsFolder())
        return;
    const TSimFolderPair& pair = *fFoldersToColorize;
    const auto* folder = static_cast<const TFolderDataHM*>(pElement);
    const qint64 left = folder->GetNSLeft();
    // The nearer pair folder counts. With pair numbers 10 and 400, a folder at 390 has distances
    // 380 and 10, so 10 is used; a reference of 1000 then gives the value 990.
    const qint64 distance = std::min(std::abs(qint64(pair.Folder1NSLeft) - left), std::abs(qint64(pair.Folder2NSLeft) - left));
    // Folders near the pair in tree order get larger areas; none vanishes.
    qint64 value = std::max<qint64>(pReference - distance, 1);
    const QString path = ComparablePath(pElement->GetFullPath());
    const QString path1 = ComparablePath(pair.Folder1Path);
    const QString path2 = ComparablePath(pair.Folder2Path);
    // Exact and case-sensitive: a pair folder strictly below the element.
    const bool above1 = path1.size() > path.size() && path1.startsWith(path);
    const bool above2 = path2.size() > path.size() && path2.startsWith(path);
    // For a reference of 1000 and a scale factor of 5, the pair factor is 1 + 10 = 11 and the
    // ancestor factor 1 + 5 = 6. Rounding up keeps both at 1 or more when the scale factor is 0.
    const qint64 pairFactor = qint64(std::ceil(pReference * 0.0005)) + 2 * qint64(fSimFolderScaleFactor);
    const qint64 ancestorFactor = qint64(std::ceil(pReference * 0.0001)) + fSimFolderScaleFactor;
    // Equality is tested before ancestry, so a pair folder that contains the other one keeps its
    // own pair colour and factor.
    if (path == path1) {
        pItem.Color = fColorScheme.SimilarFolder1Color;
        value *= pairFactor;
    } else if (path == path2) {
        pItem.Color = fColorScheme.SimilarFolder2Color;
        value *= pairFactor;
    } else if (above1 || above2) {
        // A root above the pair takes the neutral colour, but its area is still multiplied below.
        if (pElement->IsRoot()) {
            pItem.Color = fColorScheme.MiscFolderColor;
        } else if (above1 && above2) {
            // A common ancestor shows both parent colours, one as the pattern and the other as its
            // background.
            pItem.Color = fColorScheme.SimilarFolder2ParentColor;
            pItem.BrushStyle = Qt::DiagCrossPattern;
            pItem.BrushBkColor = fColorScheme.SimilarFolder1ParentColor;
        } else {
            pItem.Color = above1 ? fColorScheme.SimilarFolder1ParentColor : fColorScheme.SimilarFolder2ParentColor;
        }
        value *= ancestorFactor;
    } else {
        pItem.Color = fColorScheme.MiscFolderColor;
    }
    pItem.Value = std::max<qint64>(value, 1);
}
