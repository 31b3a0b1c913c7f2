// The members that write the lists of the main window (Details, Extensions,
// Users, Top 100 Files, Duplicate Files, scans) to files, and show or hide
// their columns.
#include "OLEApplication.h"

#include "AutomationViewNames.h"
#include "DetailsList.h"
#include "DirTree.h"
#include "DirTreeModel.h"
#include "FolderDataHM.h"
#include "GlobalOptionsHM.h"
#include "MainForm.h"
#include "OptionObjects.h"
#include "ScansList.h"
#include "SysErrors.h"
#include "TreeViewExport.h"
#include "ViewTypeList.h"
#include "VirtualStringTreeActions.h"
#include "VirtualTree.h"

#include <QFileInfo>
#include <QHeaderView>
#include <QTreeView>

#include <algorithm>

using namespace AutomationViewNames;

namespace {

const QString UnknownListType =
    QStringLiteral("Unknown List Type: Expected Types are: \"detailslist\", \"extensionslist\", \"userslist\", "
                   "\"topfileslist\", \"dupfileslist\", \"scanslist\")");

// ListOfView and ShownList each have a case for these six views. A view added only here would pass
// ListExport's name check and then fail with 87 in ShownList, possibly after other lists of the
// same call were written.
bool IsListView(TDiskSpaceManagementViewType pView)
{
    return pView == dvtTop100Files || pView == dvtDetails || pView == dvtExtensionStats ||
           pView == dvtUserStats || pView == dvtDrivesList || pView == dvtDuplicates;
}

} // namespace

bool TOLEApplication::IsListExportView(TDiskSpaceManagementViewType pView)
{
    return IsListView(pView);
}

// Null stands for three cases: no window, a view that is not a list, and a list the window has not
// got. Nothing is shown or filled here; ShownList does that.
QTreeView* TOLEApplication::ListOfView(TDiskSpaceManagementViewType pView) const
{
    TMainForm* form = Host()->Form();
    if (!form)
        return nullptr;
    switch (pView) {
    case dvtDetails:
        return form->DetailsList();
    case dvtExtensionStats:
        return form->ExtensionsList;
    case dvtUserStats:
        return form->UsersList;
    case dvtTop100Files:
        return form->TopFilesList;
    case dvtDuplicates:
        return form->DuplicatesList;
    case dvtDrivesList:
        return form->ScansList;
    default:
        return nullptr;
    }
}

void TOLEApplication::LoadChildLevel(TBaseDataHM* pElement)
{
    // The cast of a null element is null too, so a call with nothing selected ends here.
    if (!dynamic_cast<TFolderDataHM*>(pElement))
        return;
    TDirTree* tree = ShownForm().DirectoryTree();
    // The last argument is one more than the folder's own level: a folder at level 2 passes 3,
    // which takes in its direct children.
    if (const PVirtualNode node = pElement->GetVirtualNode())
        tree->ExpandNode(node, false, 0, tree->Model()->Level(node) + 1);
}

// The order matters: children are loaded and the per-folder options set before the page is shown
// or refilled, because that step fills the list from them. The list returned is never null and has
// a model.
QTreeView* TOLEApplication::ShownList(TDiskSpaceManagementViewType pView)
{
    TMainForm& form = ShownForm();
    // The lists show the loaded children of the selection.
    LoadChildLevel(ShownElement());
    TGlobalOptionsHM& options = Options();
    // Stays -1 for the list of scans, which has no page to activate.
    int page = -1;
    switch (pView) {
    case dvtTop100Files:
        options.fTopFilesLoadPerDirectory = true;
        page = TMainForm::TopFilesSheet;
        break;
    case dvtDetails:
        page = TMainForm::DetailsSheet;
        break;
    case dvtExtensionStats:
        page = TMainForm::ExtensionsSheet;
        break;
    case dvtUserStats:
        page = TMainForm::UsersSheet;
        break;
    case dvtDuplicates:
        options.fDuplicatesLoadPerDirectory = true;
        page = TMainForm::DuplicatesSheet;
        break;
    case dvtDrivesList:
        // Shown and filled as "Show List of Scans" does.
        if (!options.fShowDrivesPanel)
            form.SetScansListShown(true);
        break;
    default:
        Fail(87, UnknownListType);
    }
    if (page >= 0) {
        // Shown afresh, so that a changed option or selection is filled in.
        if (form.ActivePage() == page)
            form.RefillSelectedSheet();
        else
            form.SetActivePage(page);
    }
    QTreeView* list = ListOfView(pView);
    // A list without a model counts as one the window does not offer.
    if (!list || !list->model())
        Lacks(NameOfView(pView), QStringLiteral("ListExport"));
    return list;
}

void TOLEApplication::ExportList(TDiskSpaceManagementViewType pView, const QString& pFile, bool pTitle,
                                 bool pDateInTitle, bool pAppend, bool pIncludeHeader)
{
    TGlobalOptionsHM& options = Options();
    TMainForm& form = ShownForm();
    // The flag is the client's for this export only.
    struct TRestore {
        // A reference to the live option beside a copy of its value on entry; the destructor
        // writes the copy back on an early exit by exception as well.
        bool& Flag;
        bool Value;
        ~TRestore() { Flag = Value; }
    } restore{options.fOLEListExportExpandedOnly, options.fOLEListExportExpandedOnly};
    QTreeView* list = ShownList(pView);
    // Declared after ShownList, so a failure there does not run FinishListExport. Locals are
    // destroyed in reverse order, so it runs before the flag above is put back.
    struct TFinish {
        TMainForm& Form;
        ~TFinish() { Form.FinishListExport(); }
    } finish{form};
    // Everything the list can show is loaded and computed before it is
    // written: growth columns, every group's files.
    form.PrepareListExport(list, false, pView == dvtDuplicates ? false : options.fOLEListExportExpandedOnly);
    if (pView == dvtDuplicates)
        list->expandAll();
    TTreeExportOptions settings;
    settings.Append = pAppend;
    settings.IncludeHeader = pIncludeHeader;
    settings.ExpandedOnly = options.fOLEListExportExpandedOnly;
    // "list.CSV" gets a semicolon whatever the options say; "list.txt" gets the text medium's
    // separator.
    settings.Separator = QFileInfo(pFile).suffix().compare(QLatin1String("csv"), Qt::CaseInsensitive) == 0
                            ? QStringLiteral(";")
                            : (options.fMedia ? options.fMedia->Settings(cmText).GetListSeparator() : QString());
    // The caption is built in the list's window title and read back from there.
    if (pTitle) {
        form.ModifyListCaptionForExport(list, pFile, pDateInTitle);
        settings.Title = list->windowTitle();
    }
    list->setWindowTitle(settings.Title);
    // The code is a system error number with 0 for success; it becomes both the number of the
    // automation error and, as text, part of its message.
    const int code = TTreeViewExport::ExportTreeToFile(TVirtualStringTreeExport::StateOf(list), pFile, settings);
    if (code != 0)
        Fail(quint32(code), QStringLiteral("Error while exporting to file \"%1\": %2")
                                .arg(pFile, SysErrorMessage(quint32(code))));
}

void TOLEApplication::ListExport(const QString& ExportPath, const QString& ListType, bool IncludeHeader,
                                 bool AppendToFile, bool IncludeTitle)
{
    Guard([&] {
        // Every name is checked before anything is written; the lists go
        // out in the views' order, whatever the order of the names.
        QList<TDiskSpaceManagementViewType> views;
        for (const QString& part : NameParts(ListType)) {
            // Set by ViewOfName; the short circuit below keeps it from being read when the name is
            // unknown.
            TDiskSpaceManagementViewType view;
            if (!ViewOfName(part, view) || !IsListView(view))
                Fail(87, UnknownListType);
            // A name given twice is exported once.
            if (!views.contains(view))
                views << view;
        }
        if (views.isEmpty())
            Fail(87, UnknownListType);
        std::sort(views.begin(), views.end());
        const QString file = ExportFile(ExportPath);
        for (const TDiskSpaceManagementViewType view : views) {
            // With AppendToFile false and two lists, the first call passes false and the second
            // true. If a later list fails, those before it stay in the file.
            ExportList(view, file, IncludeTitle, true, AppendToFile, IncludeHeader);
            // The lists of one call follow one another in the file.
            AppendToFile = true;
        }
    });
}

// The caller must pass an export code from 6 to 10, as it is not checked before it indexes the
// table: 6 gives the extensions list, 8 the top files, 10 the scans. pList is set even when the
// result is -1.
int TOLEApplication::ListColumn(int pExportType, int pInfoType, QTreeView*& pList) const
{
    static const TDiskSpaceManagementViewType lists[] = {dvtExtensionStats, dvtUserStats, dvtTop100Files,
                                                         dvtDuplicates, dvtDrivesList};
    pList = ListOfView(lists[pExportType - 6]);
    // Checked before the number is cast to TViewType for either kind of list.
    if (pInfoType < 0 || pInfoType >= ViewTypeCount)
        return -1;
    // The scans list's rows are roots: their values have view types of their own.
    if (pList && qobject_cast<TScansList*>(pList))
        return TScansList::ColumnOfViewType(TViewType(pInfoType));
    TMainForm* form = Host()->Form();
    const IViewTypeList* typed = form ? form->ViewTypeListOf(qobject_cast<TVirtualStringTreeEx*>(pList)) : nullptr;
    if (!typed || pInfoType < 0 || pInfoType >= ViewTypeCount)
        return -1;
    return typed->ColumnOfViewType(TViewType(pInfoType));
}
