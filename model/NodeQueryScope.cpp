// How folder and file nodes fill their query scope from their root and the
// options. Kept apart from the texts: the options' header and the search
// criteria's header cannot meet in one unit.
#include "NodeQueryTexts.h"

#include "CustomDataBase.h"
#include "CustomRootData.h"
#include "FileDataHM.h"
#include "FolderDataHM.h"
#include "NodeReads.h"
#include "SchemaSQL.h"
#ifndef HARROWMERE_SERVICE
#include "GlobalOptionsHM.h"
#endif

// ---- scopes of nodes -------------------------------------------------------------------

QString RootFullDataTablePrefix(TCustomRootData* root)
{
    if (!root)
        return QString();
#ifndef HARROWMERE_SERVICE
    return root->FullDataTablePreFix();
#endif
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
    }
#ifndef HARROWMERE_SERVICE
    TGlobalOptionsHM* options = TGlobalOptionsHM::Instance();
    scope.HasGlobalOptions = options != nullptr;
    if (options) {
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
    return pRoot ? dynamic_cast<INodeReads*>(pRoot->GetDataBase()) : nullptr;
}
