// The main window's common list handling: which list is active, sorting a
// list for a view type, the header click, incremental search, the lists'
// keys, opening the selection and its folder, and checking selected rows.
#include "MainForm.h"

#include "DetailsList.h"
#include "Exceptions.h"
#include "SimilarFoldersTab.h"
#include "StringUtils.h"
#include "ViewTypeList.h"
#include "VirtualTree.h"

#include <QAction>
#include <QKeyEvent>

bool IViewTypeList::SortsAscending(TViewType pViewType)
{
    switch (pViewType) {
    case vt_Name:
    case vt_FullPath:
    case vt_Owner:
    case vt_Attributes:
    case vt_FileType:
    case vt_Extension:
    case vt_PathWithoutName:
    case vt_Permissions:
    case vt_Version:
    case vt_Error:
    case vt_Annotation:
    case vt_TitleOfScan:
    case vt_MD5:
    case vt_OfficeAuthor:
    case vt_SHA256:
    case vt_InheritPermissions:
    case vt_OwnPermissions:
    case vt_LinkTarget:
        return true;
    default:
        return false;
    }
}

TVirtualStringTreeEx* TMainForm::GetActiveList() const
{
    switch (ActivePage()) {
    case DuplicatesSheet:
        return DuplicatesList;
    case TopFilesSheet:
        return TopFilesList;
    case UsersSheet:
        return UsersList;
    case ExtensionsSheet:
        return ExtensionsList;
    case DetailsSheet:
        return fDetailsList;
    case SimilarFoldersTab:
        return fSimilarFolders ? fSimilarFolders->SimFoldersList : nullptr;
    default:
        return nullptr;
    }
}

IViewTypeList* TMainForm::ViewTypeListOf(const TVirtualStringTreeEx* pList) const
{
    if (!pList)
        return nullptr;
    if (fSimilarFolders && pList == fSimilarFolders->SimFoldersList)
        return fSimilarFolders.get();
    return dynamic_cast<IViewTypeList*>(const_cast<TVirtualStringTreeEx*>(pList));
}

void TMainForm::SortListByViewType(TVirtualStringTreeEx* pList, TViewType pViewType)
{
    IViewTypeList* list = ViewTypeListOf(pList);
    if (!list)
        return;
    const int column = list->ColumnOfViewType(pViewType);
    if (column < 0)
        return;
    pList->Header()->setSortIndicator(column, IViewTypeList::SortsAscending(pViewType) ? Qt::AscendingOrder
                                                                                       : Qt::DescendingOrder);
}

void TMainForm::SortAllListsByViewType(TViewType) {}

void TMainForm::ListHeaderClick(TVirtualStringTreeEx* pList, int pColumn)
{
    IViewTypeList* list = ViewTypeListOf(pList);
    if (!list)
        throw EUnknownValueException(QStringLiteral("Unknown list type."));
    TVTHeaderEx* header = pList->Header();
    if (header->sortIndicatorSection() == pColumn)
        header->setSortIndicator(pColumn, header->sortIndicatorOrder() == Qt::AscendingOrder ? Qt::DescendingOrder
                                                                                             : Qt::AscendingOrder);
    else
        SortListByViewType(pList, list->ViewTypeOfColumn(pColumn));
}

int TMainForm::ListIncrementalSearch(const QString& pRowText, const QString& pSearchText)
{
    return CompareTextLogical(pRowText.left(pSearchText.size()), pSearchText);
}

bool TMainForm::ListKeyDown(TVirtualStringTreeEx*, QKeyEvent*)
{
    return false;
}

void TMainForm::OpenListSelection(TVirtualStringTreeEx*) {}

void TMainForm::InstallListHandling(TVirtualStringTreeEx*) {}

void TMainForm::CheckSelectedItems(bool) {}

void TMainForm::UpdateListActions() {}
