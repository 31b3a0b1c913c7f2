// How folder and file nodes fill their query scope from their root and the
// options. Kept apart from the texts: the options' header and the search
// criteria's header cannot meet in one unit.
#include "NodeQueryTexts.h"

#include "CustomDataBase.h"
#include "CustomRootData.h"
#include "FileDataHM.h"
#include "FolderDataHM.h"
#include "NodeReads.h"
#include "RootGateway.h"
#include "SchemaSQL.h"
#include "TreeNodeHost.h"
#ifndef HARROWMERE_SERVICE
#include "GlobalOptionsHM.h"
#endif

// ---- scopes of nodes -------------------------------------------------------------------

QString RootFullDataTablePrefix(TCustomRootData* root)
{
    if (!root)
        return QString();
    const QString prefix = root->GetDataTablePrefix();
    const QString database = root->GetRemoteDatabase();
    TCustomDataBase* db = root->GetDataBase();
    if (!database.isEmpty() && db && db->GetCurrentDB() == MY_SQL)
        return '`' + database + "`." + prefix;
    return prefix;
}

namespace {

TNodeQueryScope ScopeOfElement(const TElementDataHM& element)
{
    TNodeQueryScope scope;
    scope.Id = element.GetElementID();
    scope.NSLeft = element.GetNSLeft();
    scope.CaseSensitive = SearchIsCaseSensitive();
    if (TCustomRootData* root = element.GetRoot()) {
        if (TCustomDataBase* db = root->GetDataBase())
            scope.Dialect = db->GetCurrentDB();
        scope.Prefix = RootFullDataTablePrefix(root);
        scope.ClusterSize = root->GetClusterSize();
        scope.OnUpdateScan = root->InScanProgress();
        scope.MergedRoot = root->IsVirtualRoot() && !root->IsXMLImport();
    }
#ifndef HARROWMERE_SERVICE
    // The host answers for the options: the program runs with options
    // whenever it has a host of its own.
    scope.HasGlobalOptions = TreeNodeHost().HasOptions();
    if (TGlobalOptionsHM* options = TGlobalOptionsHM::Instance()) {
        scope.DuplicatesCriteria = options->DuplicatesCriteria();
        scope.DuplicatesExcludeSystemFiles = options->property("DuplicatesExcludeSystemFiles").toBool();
        scope.DuplicatesExcludeHardLinks = options->property("DuplicatesExcludeHardLinks").toBool();
        scope.DuplicatesMinValue = options->property("DuplicatesMinValue").toLongLong();
        scope.DuplicatesExcludePattern = options->property("DuplicatesExcludePattern").toString();
    }
#endif
    return scope;
}

} // namespace

TNodeQueryScope NodeQueryScope(const TFolderDataHM& folder)
{
    TNodeQueryScope scope = ScopeOfElement(folder);
    scope.NSRight = folder.GetNSRight();
    scope.VirtualRootFolder = folder.IsVirtualRootFolder();
    return scope;
}

TNodeQueryScope NodeQueryScope(const TFileDataHM& file)
{
    return ScopeOfElement(file);
}

INodeReads* NodeReadsOf(TCustomRootData* pRoot)
{
    IRootGateway* gateway = pRoot ? pRoot->DataGateway() : nullptr;
    return gateway ? gateway->NodeReads() : nullptr;
}

TNodeRootInfo NodeRootInfoOf(TCustomRootData* pRoot)
{
    TNodeRootInfo info;
    if (!pRoot)
        return info;
    const QString delimiter = pRoot->GetPathDelimiter();
    // A local root on this system has a POSIX path whatever its kind says.
    info.PathDelimiter =
        delimiter.isEmpty() || pRoot->FullPath().startsWith(u'/') ? QChar(u'/') : delimiter.at(0);
    info.HasBeenScanned = pRoot->HasBeenScanned();
    info.ScanPaused = pRoot->ScanPaused();
    info.InScanProgress = pRoot->InScanProgress();
    info.ErrorText = pRoot->ErrorText();
    info.HasLastScanTime = pRoot->LastScanTime() != 0;
    info.IsWindows = pRoot->IsWindowsScan();
    info.IsSSH = pRoot->IsSSHScan();
    info.IsExchange = pRoot->IsExchangeScan();
    info.IsVirtual = pRoot->IsVirtualRoot();
    info.IsXMLReport = pRoot->IsXMLImport();
    info.RealSize = pRoot->SizeData().Size;
#ifndef HARROWMERE_SERVICE
    info.PreviousSizesTime = pRoot->PreviousSizesTime();
#endif
    return info;
}
