/*
 * Copies or saves the rows of a tree view, with one shared course for both actions. ExecuteTarget
 * picks the tree, runs DialogStep, which may change the options or cancel, and then ExportStep.
 * The export steps gather the options, hand them to TTreeViewExport with the view's state from
 * StateOf, and close the progress display afterwards. The options are public fields of the action,
 * so what the save dialog changes stays in force for the next run.
 */
#include "VirtualStringTreeActions.h"

#include "CheckBoxFileDialog.h"
#include "Dialog.h"
#include "GuiClipboard.h"
#include "ProgressDialog.h"
#include "TreeViewExport.h"

#include <QFileInfo>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QProcess>
#include <QTreeView>

// ---- TVirtualStringTreeExport ----

TVirtualStringTreeExport::TVirtualStringTreeExport(QObject* pParent) : QAction(pParent)
{
    // A triggered action passes no target, so it does nothing unless Tree is set.
    connect(this, &QAction::triggered, this, [this] { ExecuteTarget(nullptr); });
}

// Defined here because the header only declares TProgressDialog, and unique_ptr needs the complete
// type to delete it.
TVirtualStringTreeExport::~TVirtualStringTreeExport() = default;

IKovProgressControl* TVirtualStringTreeExport::ProgressForm()
{
    // A display given through SetProgressForm is used as it is and stays the caller's; only a
    // dialog made here belongs to the action.
    if (!fProgress) {
        fOwnProgress = std::make_unique<TProgressDialog>();
        fProgress = fOwnProgress.get();
    }
    return fProgress;
}

void TVirtualStringTreeExport::ExecuteTarget(QTreeView* pTarget)
{
    // Tree, when set and still alive, wins over the target passed in.
    QTreeView* tree = Tree ? Tree.data() : pTarget;
    if (!tree || !tree->model())
        return;
    if (!DialogStep(tree))
        return;
    ExportStep(tree);
}

bool TVirtualStringTreeExport::DialogStep(QTreeView*)
{
    return true;
}

TTreeViewState TVirtualStringTreeExport::StateOf(QTreeView* pView)
{
    TTreeViewState state;
    state.Model = pView->model();
    QHeaderView* header = pView->header();
    for (int visual = 0; visual < header->count(); ++visual) {
        // Columns receives model column numbers in display order: when the user has dragged column
        // 2 to the front, the list starts with 2.
        const int logical = header->logicalIndex(visual);
        if (!header->isSectionHidden(logical))
            state.Columns.append(logical);
    }
    // Both functions keep the plain view pointer and ask the view when called, so the state must
    // not be used after the view is gone.
    state.IsExpanded = [pView](const QModelIndex& pIndex) { return pView->isExpanded(pIndex); };
    state.IsSelected = [pView](const QModelIndex& pIndex) {
        return pView->selectionModel() &&
               pView->selectionModel()->isRowSelected(pIndex.row(), pIndex.parent());
    };
    return state;
}

bool TVirtualStringTreeExport::SeveralRowsSelected(QTreeView* pView)
{
    // selectedRows counts a row only when all its columns are selected. With a single selected row
    // the export steps ignore SelectedOnly and take the whole list.
    return pView->selectionModel() && pView->selectionModel()->selectedRows().size() > 1;
}

// ---- TVirtualStringTreeCopy ----

TVirtualStringTreeCopy::TVirtualStringTreeCopy(QObject* pParent) : TVirtualStringTreeExport(pParent)
{
    setText(QStringLiteral("&Copy to Clipboard"));
    setToolTip(QStringLiteral("Copy the content to the clipboard"));
}

void TVirtualStringTreeCopy::ExportStep(QTreeView* pTree)
{
    IKovProgressControl* progress = ProgressForm();
    progress->SetCaption(QStringLiteral("Copy list to clipboard"));
    TTreeExportOptions options;
    options.SelectedOnly = SelectedOnly && SeveralRowsSelected(pTree);
    options.IncludeHeader = IncludeHeader;
    options.Quote = Quote;
    options.Separator = Separator;
    options.ExpandedOnly = ExpandedOnly;
    options.IndentText = QStringLiteral("  ");
    options.Progress = progress;
    const QString text = TTreeViewExport::ExportTreeToText(StateOf(pTree), options);
    // The progress display is closed before the text goes to the clipboard.
    progress->Close();
    TGuiClipboard::SetTextWithRetry(text);
}

// ---- TVirtualStringTreeSave ----

TVirtualStringTreeSave::TVirtualStringTreeSave(QObject* pParent) : TVirtualStringTreeExport(pParent)
{
    setText(QStringLiteral("&Save List..."));
    setToolTip(QStringLiteral("Save the contents of the list to a file"));
    Separator = QStringLiteral(";");
}

TVirtualStringTreeSave::~TVirtualStringTreeSave() = default;

TKOVCheckBoxSaveDialog* TVirtualStringTreeSave::Dialog()
{
    if (!fDialog)
        fDialog = std::make_unique<TKOVCheckBoxSaveDialog>();
    return fDialog.get();
}

bool TVirtualStringTreeSave::DialogStep(QTreeView* pTree)
{
    // Without a dialog the options stay as the caller set them, and only the callback may still
    // change the name.
    if (!ShowDialog) {
        if (OnFileNameSelected)
            OnFileNameSelected(FileName);
        return true;
    }
    bool collapsed = false;
    const QAbstractItemModel* model = pTree->model();
    // Looks for a node that has children but is not expanded. The search goes down only into
    // expanded nodes and ends at the first hit, since one is enough to choose the check box
    // offered below.
    std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& pParent) {
        for (int r = 0; r < model->rowCount(pParent) && !collapsed; ++r) {
            const QModelIndex index = model->index(r, 0, pParent);
            if (model->hasChildren(index)) {
                if (!pTree->isExpanded(index))
                    collapsed = true;
                else
                    walk(index);
            }
        }
    };
    walk(QModelIndex());
    TKOVCheckBoxSaveDialog* dialog = Dialog();
    // The first check box has two meanings: with a collapsed node it offers the hidden subitems,
    // otherwise the limit to selected rows. Reading it back below must follow the same case.
    if (collapsed)
        dialog->InitCheckBoxes(QStringLiteral("&Export also non-expanded subitems"), !ExpandedOnly,
                               QStringLiteral("O&pen File after Saving"), OpenFileAfterSaving);
    else
        dialog->InitCheckBoxes(QStringLiteral("Export &selected only"), SelectedOnly,
                               QStringLiteral("O&pen File after Saving"), OpenFileAfterSaving);
    dialog->Title = QStringLiteral("Save Dialog");
    dialog->SetFileFilters(FileTypes);
    dialog->DefaultExtension = QStringLiteral("txt");
    dialog->FileName = FileName;
    // Cancelling here leaves all options and the file name untouched.
    if (!dialog->Execute())
        return false;
    FileName = dialog->FileName;
    const QFileInfo chosen(FileName);
    const QString suffix = chosen.suffix().toLower();
    // The suffix is lowered first, so "XLSX" skips the question about appending just as "xlsx"
    // does.
    if (chosen.exists() && suffix != u"xlsx" && suffix != u"xls") {
        AppendToFile = false;
        const TKovDialogResult answer = TDialog::Show(
            QStringLiteral("A file named \"%1\" already exists.").arg(chosen.fileName()),
            QStringLiteral(
                "Would you like to append to this file?\r\n\r\nPress \"No\" to replace this file.\r\nPress "
                "\"Yes\" to append to this file.\r\nPress \"Cancel\" to abort this operation."),
            TKovDialogType::dtConfirmation, {dbYes, dbNo, dbCancel}, drYes);
        if (answer == drCancel)
            return false;
        AppendToFile = answer == drYes;
    }
    if (collapsed) {
        // The box offers the non-expanded items too, the opposite of ExpandedOnly, so its value is
        // negated here as it was when shown. The limit to selected rows was not offered in this
        // case and is switched off.
        ExpandedOnly = !dialog->Checked1;
        SelectedOnly = false;
    } else {
        SelectedOnly = dialog->Checked1;
    }
    OpenFileAfterSaving = dialog->Checked2;
    if (OnFileNameSelected)
        OnFileNameSelected(FileName);
    return true;
}

void TVirtualStringTreeSave::ExportStep(QTreeView* pTree)
{
    IKovProgressControl* progress = ProgressForm();
    progress->SetCaption(QStringLiteral("Save list to file"));
    TTreeExportOptions options;
    options.Append = AppendToFile;
    // A view without a window title, as is usual for one embedded in a window, gives its
    // accessible name instead.
    options.Title = pTree->windowTitle().isEmpty() ? pTree->accessibleName() : pTree->windowTitle();
    options.IndentText = QStringLiteral(" ");
    options.ExpandedOnly = ExpandedOnly;
    options.SelectedOnly = SelectedOnly && SeveralRowsSelected(pTree);
    options.Separator = Separator;
    options.IncludeHeader = true;
    options.Progress = progress;
    // The result is kept for LastResult, and the file is opened only when it is 0.
    fLastResult = TTreeViewExport::ExportTreeToFile(StateOf(pTree), FileName, options);
    progress->Close();
    // Opened with the desktop's handler, never run, whatever the file is.
    if (fLastResult == 0 && OpenFileAfterSaving)
        QProcess::startDetached(QStringLiteral("xdg-open"), {FileName});
}
