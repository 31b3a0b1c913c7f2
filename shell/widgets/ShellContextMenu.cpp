/*
 * Builds the context menus for selected items and for the folder background, runs the chosen verb
 * and reports it as a string. An action carries its verb in a dynamic property; a chosen action
 * without one gives an empty result. ShowContextMenu and ShowBackgroundMenu build a menu, and
 * trackMenu shows it and hands the verb to runVerb, which InvokeContextMenuCommand reaches without
 * a menu. The selection is read from fFernwicket while the verb runs, so its MultiObjects are
 * cleared only afterwards.
 */
#include "ShellContextMenu.h"

#include "Dialog.h"
#include "ShellPropertiesDialog.h"
#include "TrashStore.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QFont>
#include <QIcon>
#include <QMenu>
#include <QMimeData>

namespace {

// The key under which an action keeps its verb; VerbOf reads it back, so captions can change
// freely.
const char* const VerbProperty = "hmShellVerb";

struct VerbDef {
    const char* Verb;
    const char* Caption;
    const char* Hint; // shown in the status bar while the entry is highlighted
};
// A verb missing from this table still gets an action from verbAction, with the bare verb as its
// text and no hint.
const VerbDef Verbs[] = {
    {"open", "&Open", "Opens the selected items with their default applications."},
    {"undelete", "&Restore", "Puts the selected items back where they were deleted."},
    {"cut", "Cu&t", "Moves the selected items to the clipboard."},
    {"copy", "&Copy", "Copies the selected items to the clipboard."},
    {"paste", "&Paste", "Inserts the items of the clipboard here."},
    {"delete", "&Delete", "Moves the selected items to the Trash."},
    {"rename", "Rena&me", "Renames the selected item."},
    {"copypath", "Copy as Pat&h", "Copies the paths of the selected items to the clipboard."},
    {"properties", "P&roperties", "Shows the properties of the selected items."},
};

QAction* verbAction(const QString& verb, QObject* owner)
{
    auto* action = new QAction(verb, owner);
    for (const VerbDef& v : Verbs)
        if (verb == QLatin1String(v.Verb)) {
            action->setText(QString::fromLatin1(v.Caption));
            action->setStatusTip(QString::fromLatin1(v.Hint));
        }
    action->setProperty(VerbProperty, verb);
    return action;
}

// The applications that open the selection, in a submenu behind "open".
QMenu* openWithMenu(const QStringList& paths, QWidget* parent)
{
    const QList<TShellVerbs::TApplicationVerb> verbs = TShellVerbs::ApplicationVerbs(paths);
    if (verbs.isEmpty())
        return nullptr;
    auto* menu = new QMenu(QStringLiteral("Open &With"), parent);
    for (const TShellVerbs::TApplicationVerb& v : verbs) {
        // A single ampersand would be taken as the mark of a shortcut letter, so it is doubled to
        // show as itself.
        QAction* action = menu->addAction(QString(v.Caption).replace(u'&', QStringLiteral("&&")));
        action->setProperty(VerbProperty, v.Verb);
        action->setStatusTip(QStringLiteral("Opens the selected items with %1.").arg(v.Caption));
        // An icon given as an absolute path is loaded from that file, any other value is looked up
        // as a name in the icon theme.
        const QIcon icon = v.Icon.startsWith(u'/') ? QIcon(v.Icon) : QIcon::fromTheme(v.Icon);
        if (!v.Icon.isEmpty() && !icon.isNull())
            action->setIcon(icon);
        if (v.IsDefault) {
            QFont font = action->font();
            font.setBold(true);
            action->setFont(font);
        }
    }
    return menu;
}

TShellVerbs::TAnswer askUser(const QString& text)
{
    // Only a clear Yes or Cancel is passed on; every other result of the dialog counts as No.
    switch (TDialog::Show(text, TKovDialogType::dtConfirmation, {dbYes, dbNo, dbCancel}, drNo)) {
    case drYes:
        return TShellVerbs::TAnswer::Yes;
    case drCancel:
        return TShellVerbs::TAnswer::Cancel;
    default:
        return TShellVerbs::TAnswer::No;
    }
}

} // namespace

TShellContextMenu::TShellContextMenu(TFernwicket& fernwicket, QWidget* parent)
    : fFernwicket(fernwicket), fParent(parent)
{
    // runVerb passes this question to Delete and the next one to Paste, as callbacks that get the
    // path concerned.
    ConfirmPermanentDelete = [](const QString& path) {
        return askUser(QStringLiteral("\"%1\" cannot be moved to the Trash. Delete it for good?").arg(path));
    };
    ConfirmKeepBoth = [](const QString& path) {
        return askUser(
            QStringLiteral("\"%1\" exists already. Keep both (the copy gets a new name)?").arg(path));
    };
}

QString TShellContextMenu::VerbOf(const QAction* action)
{
    return action ? action->property(VerbProperty).toString() : QString();
}

QStringList TShellContextMenu::verbsForSelection() const
{
    const TKovPathList paths = fFernwicket.GetSelectedPaths();
    // Starts false for an empty selection, which the loop would otherwise leave as "all in the
    // Trash".
    bool inTrash = !paths.IsEmpty();
    bool oneFolder = paths.Count() == 1;
    for (const QString& p : paths.Strings()) {
        // Every path has to lie in the Trash, and a trash folder itself does not count. One path
        // outside gives the whole selection the ordinary verbs.
        inTrash = inTrash && TTrashStore::IsInTrash(p) && !TTrashStore::TrashFolders().contains(p);
        oneFolder = oneFolder && QFileInfo(p).isDir();
    }
    QStringList verbs;
    if (inTrash)
        return {QStringLiteral("undelete"), QStringLiteral("delete"), QStringLiteral("copypath"),
                QStringLiteral("properties")};
    verbs << QStringLiteral("open") << QStringLiteral("cut") << QStringLiteral("copy");
    // Pasting needs one target, so it is offered only for a single selected folder.
    if (oneFolder)
        verbs << QStringLiteral("paste");
    verbs << QStringLiteral("delete") << QStringLiteral("rename") << QStringLiteral("copypath")
          << QStringLiteral("properties");
    return verbs;
}

QMenu* TShellContextMenu::BuildMenu(QMenu* ownMenu, QAction* anchor)
{
    auto* menu = new QMenu(fParent);
    // These actions stay the property of their owner: adding them to another menu does not hand
    // them over, so deleting the built menu leaves them alive.
    QList<QAction*> own = ownMenu ? ownMenu->actions() : QList<QAction*>();
    QList<QAction*> ours;
    const QStringList verbs = verbsForSelection();
    for (const QString& verb : verbs) {
        QAction* action = verbAction(verb, menu);
        action->setEnabled(
            !(fFernwicket.ReadOnly && (verb == u"delete" || verb == u"cut" || verb == u"paste")));
        // OnRename is called once for the whole selection, so several objects turn the entry off.
        if (verb == u"rename" && fFernwicket.MultiObjects.size() > 1)
            action->setEnabled(false);
        ours << action;
        // The submenu follows "open" directly, and is left out when no application is found for
        // the selection.
        if (verb == u"open")
            if (QMenu* openWith = openWithMenu(fFernwicket.GetSelectedPaths().Strings(), menu))
                ours << openWith->menuAction();
    }
    // An anchor that opens a submenu takes the verbs as its items, in place
    // of the placeholders it holds.
    if (anchor && anchor->menu() && own.contains(anchor) && !fFernwicket.ShowContextMenuOnTop) {
        // A new submenu stands in for the anchor's own, with its text and object name. Its parent
        // is the built menu, so both go together.
        auto* verbsMenu = new QMenu(anchor->text(), menu);
        verbsMenu->setObjectName(anchor->objectName());
        verbsMenu->addActions(ours);
        for (QAction* item : own)
            menu->addAction(item == anchor ? verbsMenu->menuAction() : item);
        return menu;
    }
    // The place of the verbs among the own items; the default is behind them all. With three own
    // items and the anchor at index 1, at is 2: items 0 and 1, a separator, the verbs, a
    // separator, item 2.
    int at = int(own.size());
    if (fFernwicket.ShowContextMenuOnTop)
        at = 0;
    else if (anchor && own.contains(anchor))
        at = int(own.indexOf(anchor)) + 1;
    for (int i = 0; i < at; ++i)
        menu->addAction(own[i]);
    // Separators are set only where own items stand on that side, so the menu neither starts nor
    // ends with one.
    if (at > 0 && !own.isEmpty())
        menu->addSeparator();
    menu->addActions(ours);
    if (at < own.size())
        menu->addSeparator();
    for (int i = at; i < own.size(); ++i)
        menu->addAction(own[i]);
    return menu;
}

QMenu* TShellContextMenu::BuildBackgroundMenu(QMenu* ownMenu)
{
    auto* menu = new QMenu(fParent);
    QList<QAction*> own = ownMenu ? ownMenu->actions() : QList<QAction*>();
    if (!fFernwicket.ShowContextMenuOnTop)
        menu->addActions(own);
    if (!own.isEmpty() && !fFernwicket.ShowContextMenuOnTop)
        menu->addSeparator();
    auto* refresh = new QAction(QStringLiteral("&Refresh"), menu);
    refresh->setProperty(VerbProperty, QStringLiteral("refresh"));
    refresh->setStatusTip(QStringLiteral("Reads the folder again."));
    auto* thumbnails = new QAction(QStringLiteral("&Thumbnails"), menu);
    thumbnails->setProperty(VerbProperty, QStringLiteral("thumbnails"));
    thumbnails->setStatusTip(QStringLiteral("Shows the items as thumbnails."));
    QAction* paste = verbAction(QStringLiteral("paste"), menu);
    // Pasting is on only when the clipboard holds paths at this moment; the state is not updated
    // while the menu is open.
    paste->setEnabled(!fFernwicket.ReadOnly &&
                      !TShellVerbs::PathsFromClipboardData(QApplication::clipboard()->mimeData()).isEmpty());
    menu->addActions({refresh, thumbnails, paste});
    if (fFernwicket.ShowContextMenuOnTop && !own.isEmpty()) {
        menu->addSeparator();
        menu->addActions(own);
    }
    return menu;
}

QString TShellContextMenu::trackMenu(QMenu* menu, const QPoint& pos, bool background)
{
    // exec blocks until the menu closes and gives null when nothing was chosen, which VerbOf turns
    // into an empty verb.
    QAction* chosen = menu->exec(pos);
    const QString verb = VerbOf(chosen);
    QString result;
    if (!verb.isEmpty())
        result = runVerb(verb, background);
    // Deleted only here because chosen may belong to the menu; the verb was copied out before.
    delete menu;
    return result;
}

QString TShellContextMenu::ShowContextMenu(const QPoint& pos, QMenu* ownMenu, QAction* anchor)
{
    if (!fFernwicket.CheckIfValid(false) || fFernwicket.GetSelectedPaths().IsEmpty()) {
        // With nothing valid selected the own menu is still shown by itself, and the caller gets a
        // marker in place of a verb.
        if (ownMenu)
            ownMenu->exec(pos);
        return QStringLiteral("__ERROR__");
    }
    // The own items update themselves as if their menu were shown.
    if (ownMenu)
        emit ownMenu->aboutToShow();
    const QString verb = trackMenu(BuildMenu(ownMenu, anchor), pos, false);
    // The selection is used up whether or not a verb was chosen, so the next call does not act on
    // old objects.
    fFernwicket.MultiObjects.clear();
    return verb;
}

QString TShellContextMenu::ShowBackgroundMenu(const QPoint& pos, QMenu* ownMenu)
{
    if (!fFernwicket.CheckIfValid(true))
        return QString();
    if (ownMenu)
        emit ownMenu->aboutToShow();
    return trackMenu(BuildBackgroundMenu(ownMenu), pos, true);
}

QString TShellContextMenu::runVerb(const QString& verb, bool background)
{
    // Reset first, so a verb that sets no result does not leave that of the command before.
    fLastResult = TShellVerbs::TResult();
    // A refusal here returns the verb, so the caller sees it as dealt with; a refusal by
    // DoContextMenuSelect below returns an empty string, meaning nothing ran.
    if (!fFernwicket.DoBeforeShellCommand(verb))
        return verb;
    const QString lower = verb.toLower();
    // The read-only test is repeated here because InvokeContextMenuCommand comes without a menu
    // whose entries could be disabled.
    if (!fFernwicket.DoContextMenuSelect(verb) ||
        (fFernwicket.ReadOnly && (lower == u"delete" || lower == u"cut" || lower == u"paste")))
        return QString();
    // For the background the open folder itself is the only path, which makes it the target of
    // "paste".
    const QStringList paths = background ? QStringList{fFernwicket.FolderIdList()->Path()}
                                         : fFernwicket.GetSelectedPaths().Strings();
    // Nothing is done for these two here: the returned verb leaves the work to the caller.
    if (lower == u"refresh" || lower == u"thumbnails")
        return lower;
    if (lower == u"rename") {
        if (!fFernwicket.OnRename)
            return QString();
        fFernwicket.OnRename(&fFernwicket);
        return lower;
    }
    if (lower == u"open" || lower == u"default")
        return InvokeDefaultContextMenuCommand(paths) ? QStringLiteral("open") : QString();
    // Tested and run with the verb as it was given, not in lower case.
    if (TShellVerbs::IsApplicationVerb(verb)) {
        fLastResult = TShellVerbs::OpenWith(verb, paths);
        return fLastResult.Verb;
    }
    if (lower == u"delete") {
        fLastResult = TShellVerbs::Delete(paths, ConfirmPermanentDelete);
        return fLastResult.Verb;
    }
    if (lower == u"undelete") {
        fLastResult = TShellVerbs::Undelete(paths);
        return fLastResult.Verb;
    }
    if (lower == u"cut" || lower == u"copy") {
        // The clipboard takes ownership of the data object.
        QApplication::clipboard()->setMimeData(TShellVerbs::CreateClipboardData(paths, lower == u"cut"));
        return lower;
    }
    if (lower == u"paste") {
        bool cut = false;
        const QStringList sources =
            TShellVerbs::PathsFromClipboardData(QApplication::clipboard()->mimeData(), &cut);
        if (paths.isEmpty() || sources.isEmpty())
            return QString();
        fLastResult = TShellVerbs::Paste(sources, cut, paths.first(), ConfirmKeepBoth);
        // After a cut the sources have moved, so the clipboard is emptied once at least one item
        // is done. If none is, it stays as it was for another try.
        if (cut && !fLastResult.Done.isEmpty())
            QApplication::clipboard()->clear();
        return fLastResult.Verb;
    }
    if (lower == u"copypath") {
        QApplication::clipboard()->setText(TShellVerbs::CopyPathText(paths));
        return lower;
    }
    if (lower == u"properties") {
        auto* dialog = new TShellPropertiesDialog(paths, fParent);
        // show does not wait, so the verb is returned while the dialog is still open.
        dialog->show();
        return lower;
    }
    return QString();
}

bool TShellContextMenu::InvokeContextMenuCommand(const QString& verb)
{
    // An empty verb becomes "default", which runVerb treats as "open".
    QString v = verb.isEmpty() ? QStringLiteral("default") : verb;
    // A single object that may not be deleted is refused before runVerb; with MultiObjects filled
    // this test is passed over.
    if (v.compare(QLatin1String("delete"), Qt::CaseInsensitive) == 0 && fFernwicket.MultiObjects.isEmpty() &&
        !fFernwicket.GetAttributes(ShellAttr::SFGAO_CANDELETE)) {
        fFernwicket.MultiObjects.clear();
        return false;
    }
    const QString ran = runVerb(v, false);
    fFernwicket.MultiObjects.clear();
    return !ran.isEmpty();
}

bool TShellContextMenu::InvokeDefaultContextMenuCommand(const QStringList& paths)
{
    bool any = false;
    // Open stands before the "or", so it is called for every path even after one has succeeded.
    // The result is true when at least one opened, and false for an empty list.
    for (const QString& p : paths)
        any = TShellVerbs::Open(p) || any;
    return any;
}
