/*
 * Answers what the tree nodes ask of their surroundings out of the main window: options, current
 * root, node tree, fonts and colours, and carries out shell, checksum and compression requests for
 * them. The getters ask fForm anew on each call and keep no copy, so a changed option counts from
 * the next call on. Where the window has no options yet, they fall back to TDefaultTreeNodeHost or
 * to a fixed neutral value. Renaming reports its failure before it returns, while compression is
 * handed to a work item, and its outcome reaches the log or the window's rows later.
 */
#include "MainTreeNodeHost.h"

#include "ApplyNTFSCompressionWorkItem.h"
#include "BaseDataHM.h"
#include "CommonGlobalOptions.h"
#include "CustomRootData.h"
#include "Dialog.h"
#include "DirTreeShell.h"
#include "Fernwicket.h"
#include "GUIDataBase.h"
#include "GlobalOptionsHM.h"
#include "MainForm.h"
#include "MainThread.h"
#include "NodeReads.h"
#include "OptionObjects.h"
#include "StatisticsCollections.h"
#include "StatisticsRow.h"
#include "SysErrors.h"
#include "ThreadUtils.h"
#include "WindowsEventLog.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QPalette>
#include <QPointer>

bool TMainTreeNodeHost::HasOptions()
{
    return fForm.Options() != nullptr;
}

TDateFormat TMainTreeNodeHost::DateTimeFormat()
{
    return fForm.Options() ? fForm.Options()->DateTimeFormat() : TDefaultTreeNodeHost::DateTimeFormat();
}

bool TMainTreeNodeHost::GreyOutDeletedFiles()
{
    // The option is read by its property name; an unknown name gives an invalid QVariant, which
    // toBool() turns into false.
    return fForm.Options() && fForm.Options()->property("GreyOutDeletedFiles").toBool();
}

TCheckState TMainTreeNodeHost::CheckStateByPath(const QString& pPath)
{
    return fForm.Options() ? fForm.Options()->GetCheckStateByPath(pPath) : TCheckState::csUncheckedNormal;
}

TCheckedPathList* TMainTreeNodeHost::GlobalCheckedPaths()
{
    // Points at the options' own list, not at a copy: the caller must not delete it or keep it
    // longer than the options live.
    return fForm.Options() ? &fForm.Options()->CheckedPaths() : nullptr;
}

TSizeFormat TMainTreeNodeHost::ScreenSizeFormat()
{
    return fForm.Options() ? fForm.Options()->SizeFormat() : TDefaultTreeNodeHost::ScreenSizeFormat();
}

bool TMainTreeNodeHost::ShowDetailsPlain()
{
    return fForm.ShowDetailsPlain();
}

bool TMainTreeNodeHost::ForceSyncCalculationOfMetaData()
{
    return fForm.ForceSyncCalculationOfMetaData();
}

TNodeRootInfo TMainTreeNodeHost::RootInfo(const TCustomRootData* pRoot)
{
    // The cast is needed because NodeRootInfoOf() is given a non-const root, while this interface
    // promises a const one.
    return NodeRootInfoOf(const_cast<TCustomRootData*>(pRoot));
}

TViewType TMainTreeNodeHost::OptionsViewType()
{
    return fForm.Options() ? fForm.Options()->ViewType() : vt_Size;
}

TViewType TMainTreeNodeHost::CurrentViewType()
{
    return fForm.CurrentViewType();
}

bool TMainTreeNodeHost::ShowCompareInTreeView()
{
    return fForm.ShowCompareInTreeView;
}

bool TMainTreeNodeHost::CurrentRootIsVirtual()
{
    TCustomRootData* root = fForm.CurrentRoot();
    // Without a current root the answer is false, the same as for an ordinary root.
    return root && root->StateBits().Contains(rsIsContainer);
}

int TMainTreeNodeHost::SpaceWidth()
{
    // Measured in the window's font, as in TextWidth(), so the two widths can be combined, for
    // example to pad a text with spaces up to a given width.
    return QFontMetrics(fForm.font()).horizontalAdvance(u' ');
}

int TMainTreeNodeHost::TextWidth(const QString& pText)
{
    return QFontMetrics(fForm.font()).horizontalAdvance(pText);
}

bool TMainTreeNodeHost::IsAutomationServer()
{
    return TKOVCommonGlobalOptions::AutomatedStart();
}

QColor TMainTreeNodeHost::WindowTextColor()
{
    return fForm.palette().color(QPalette::WindowText);
}

QColor TMainTreeNodeHost::GrayTextColor()
{
    return fForm.palette().color(QPalette::Disabled, QPalette::WindowText);
}

INodeTree* TMainTreeNodeHost::RootTree(const TCustomRootData*)
{
    // The root passed in is ignored: whichever root is asked for, the answer is the window's one
    // node tree.
    return fForm.NodeTree();
}

const TSearchOptionCollectionHM* TMainTreeNodeHost::SearchFilter()
{
    // Null stands for no filter, which is also the answer while no source has been set.
    return fForm.SearchFilterSource ? fForm.SearchFilterSource() : nullptr;
}

bool TMainTreeNodeHost::TryReConnect()
{
    return fForm.TryReConnect();
}

bool TMainTreeNodeHost::ShellInvokeVerbOnObjects(const QStringList& pPaths, const QString& pVerb,
                                                 bool pShowErrors)
{
    return TDirTreeShell::InvokeVerb(pPaths, pVerb, pShowErrors, &fForm);
}

bool TMainTreeNodeHost::CanRename(const TCustomRootData* pRoot, const QString& pPath)
{
    return pRoot && pRoot->CanRename(pPath);
}

bool TMainTreeNodeHost::ShellRename(const QString& pPath, QString& pNewName)
{
    TFernwicket object(pPath);
    object.ShowErrorMessages = !IsAutomationServer();
    // RenameObject() takes the name by a reference it may change, so the typed name is copied
    // first for the message.
    const QString typed = pNewName;
    quint32 error = 0;
    try {
        if (object.RenameObject(pNewName))
            return true;
        // Failure comes in two ways, a false result with its own error code or an exception, which
        // is reported as file not found. Both go on to the same message below.
        error = object.LastError();
    } catch (const std::exception&) {
        error = WinError::FILE_NOT_FOUND;
    }
    // The reason and both names: a refused name is never taken silently.
    const QString message = QObject::tr("\"%1\" was not renamed to \"%2\".").arg(pPath, typed);
    // An automation server may have nobody at the screen to close a dialog, so its failures go to
    // the Windows event log instead.
    if (object.ShowErrorMessages)
        TDialog::ShowError(error, message);
    else
        TWindowsEventLog::LogError(SysErrorMessage(error) + QLatin1Char(' ') + message, 1);
    return false;
}

bool TMainTreeNodeHost::ShowShellContextMenu(const QStringList& pPaths, const QPoint& pPosition)
{
    return TDirTreeShell::ShowContextMenu(pPaths, pPosition, &fForm);
}

TViewTypes TMainTreeNodeHost::Columns()
{
    TGlobalOptionsHM* options = fForm.Options();
    // Options may exist before their column collection does, so both are tested before the loop
    // uses them.
    if (!options || !options->fColumns)
        return TDefaultTreeNodeHost::Columns();
    TViewTypes columns;
    for (TColumn* column : options->fColumns->Columns(cmScreen, true))
        columns.Include(column->ViewType());
    return columns;
}

QString TMainTreeNodeHost::StoredMD5CheckSum(const TBaseDataHM* pNode)
{
    // The gateway's connection belongs to the main thread.
    if (!pNode || !MainThread::IsMainThread())
        return QString();
    TCustomRootData* root = pNode->GetRoot();
    TDatabaseConnection* database = fForm.Database();
    // The tests run from left to right, each guarding the next: DBAccess() is asked only of an
    // existing database, and a root that calculates no checksums costs no query. Each failed test
    // gives an empty string, just as a call from another thread does.
    if (!root || !root->GetCalcMD5CheckSums() || !database || !database->DBAccess())
        return QString();
    return database->DBAccess()->QueryMD5CheckSum(pNode->GetElementID(), root->FilesTable(true));
}

TNodeTotals TMainTreeNodeHost::QueryExtensionTotals(const TBaseDataHM* pNode)
{
    // Shares ReadNodeTotals() with QueryOwnerTotals(); the flag alone chooses between extensions
    // (false) and owners (true). The filter is fetched at the time of the call.
    return ReadNodeTotals(pNode, false, SearchFilter());
}

TNodeTotals TMainTreeNodeHost::QueryOwnerTotals(const TBaseDataHM* pNode)
{
    return ReadNodeTotals(pNode, true, SearchFilter());
}

namespace {

// Switches the path on disk; every path that failed is logged as a warning.
void WalkCompression(TApplyNTFSCompressionWorkItem& pWalk, bool pDecompress)
{
    // The walk has to finish first, since the errors read below are collected by it.
    pWalk.DoWork();
    const QString text = pDecompress ? QCoreApplication::translate("MainTreeNodeHost", "Could not decompress %1")
                                     : QCoreApplication::translate("MainTreeNodeHost", "Could not compress %1");
    // arg() returns a new string and leaves the pattern's %1 in place, so one pattern serves every
    // path.
    for (const QString& error : pWalk.Errors())
        LogNodeWarning(text.arg(error));
}

} // namespace

void TMainTreeNodeHost::QueueCompression(const QString& pPath, bool pDecompress)
{
    // Path and flag are captured by value, as the caller's references may be gone when the work
    // runs. No completion function is given: failures are logged, but the window's rows are not
    // told.
    TProcedureWorkItem::Create([pPath, pDecompress] {
        TApplyNTFSCompressionWorkItem walk(pPath, pDecompress);
        WalkCompression(walk, pDecompress);
    });
}

void TMainTreeNodeHost::QueueElementCompression(const TCompressionTarget& pTarget)
{
    // Shared because two functions need the same walk: the first fills it, the second reads its
    // errors and changed paths. It is freed when the last of them is.
    auto walk = std::make_shared<TApplyNTFSCompressionWorkItem>(pTarget.Path, pTarget.Decompress);
    // The window may close while the walk runs: its rows are left to the next scan then.
    QPointer<TMainForm> form(&fForm);
    TProcedureWorkItem::Create([walk, pTarget] { WalkCompression(*walk, pTarget.Decompress); },
                               [walk, pTarget, form] {
                                   // The QPointer turns null once the window is destroyed. Success
                                   // needs an empty error list, while the last argument looks at
                                   // the target alone: if one file below a folder fails but the
                                   // folder itself is among the changed paths, the window gets
                                   // false and then true.
                                   if (form)
                                       form->RecordCompression(pTarget, walk->Errors().isEmpty(),
                                                               walk->Changed().contains(pTarget.Path));
                               });
}
