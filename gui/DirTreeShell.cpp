/*
 * Carries out shell actions on paths from the directory tree: a single verb, the context menu and
 * a drop into a folder. Each call builds its own browser and menu helper and keeps nothing
 * afterwards. The two menu functions load the paths through Select and answer false for an empty
 * list or an EFernwicketError, while Drop returns the paths that were done.
 */
#include "DirTreeShell.h"

#include "Dialog.h"
#include "Fernwicket.h"
#include "ShellContextMenu.h"
#include "ShellDrop.h"

namespace {

// A browser whose selection is the paths: the first as its object, all of
// them as its several objects.
void Select(TFernwicket& pBrowser, const QStringList& pPaths, bool pShowErrors)
{
    // first() needs a list that is not empty; both callers test that before they come here.
    pBrowser.SetObjectName(pPaths.first());
    if (pPaths.size() > 1)
        pBrowser.MultiObjects = pPaths;
    pBrowser.ShowErrorMessages = pShowErrors;
}

} // namespace

bool TDirTreeShell::InvokeVerb(const QStringList& pPaths, const QString& pVerb, bool pShowErrors,
                               QWidget* pParent)
{
    if (pPaths.isEmpty())
        return false;
    try {
        TFernwicket browser;
        Select(browser, pPaths, pShowErrors);
        TShellContextMenu menu(browser, pParent);
        return menu.InvokeContextMenuCommand(pVerb);
    } catch (const EFernwicketError&) {
        return false;
    }
}

bool TDirTreeShell::ShowContextMenu(const QStringList& pPaths, const QPoint& pPosition, QWidget* pParent,
                                    QMenu* pOwnMenu, QString* pVerb, bool pShowErrors,
                                    const std::function<void()>& pOnRename, QAction* pAnchor,
                                    QStringList* pDone)
{
    if (pPaths.isEmpty())
        return false;
    try {
        TFernwicket browser;
        Select(browser, pPaths, pShowErrors);
        if (pOnRename)
            browser.OnRename = [pOnRename](TFernwicket*) { pOnRename(); };
        TShellContextMenu menu(browser, pParent);
        const QString verb = menu.ShowContextMenu(pPosition, pOwnMenu, pAnchor);
        // Handed out before the error check, so the caller also receives the "__ERROR__" text when
        // the result is false.
        if (pVerb)
            *pVerb = verb;
        if (pDone)
            *pDone = menu.LastResult().Done;
        return verb != QStringLiteral("__ERROR__");
    } catch (const EFernwicketError&) {
        return false;
    }
}

QStringList TDirTreeShell::Drop(const QStringList& pPaths, Qt::DropAction pAction, const QString& pTargetFolder,
                                QWidget* pParent)
{
    TFernwicket browser;
    // The paste verb's question about a name that is taken.
    const TShellContextMenu verbs(browser, pParent);
    const TShellVerbs::TResult result = TShellDrop::Execute(pPaths, pAction, pTargetFolder, verbs.ConfirmKeepBoth);
    // The error is shown only when nothing was done. If two of three paths went through, no dialog
    // appears here and those two are returned.
    if (result.Done.isEmpty() && result.Error)
        TDialog::ShowError(result.Error, pTargetFolder);
    return result.Done;
}
