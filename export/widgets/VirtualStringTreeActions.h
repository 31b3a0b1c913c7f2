#pragma once

#include "FileFilters.h"
#include "TreeViewExport.h"

#include <QAction>
#include <QPointer>

#include <functional>
#include <memory>

class IKovProgressControl;
class QTreeView;
class TKOVCheckBoxSaveDialog;
class TProgressDialog;

// What the list and tree actions share: the tree they work on (the one
// given to the action, else the target of ExecuteTarget), the row filters,
// the separator and quote, and a progress display.
class TVirtualStringTreeExport : public QAction {
    Q_OBJECT
public:
    explicit TVirtualStringTreeExport(QObject* pParent = nullptr);
    ~TVirtualStringTreeExport() override;

    bool IncludeHeader = true;
    bool SelectedOnly = false;
    bool ExpandedOnly = false;
    QString Separator = QStringLiteral("\t");
    QString Quote;
    QPointer<QTreeView> Tree;

    // A progress dialog of the action's own is made on first use.
    IKovProgressControl* ProgressForm();
    void SetProgressForm(IKovProgressControl* pProgress) { fProgress = pProgress; }

    // Runs the dialog step (when it says no, nothing else) and the export step.
    void ExecuteTarget(QTreeView* pTarget);

    // The view's model, visible columns in display order, expanded and
    // selected rows.
    static TTreeViewState StateOf(QTreeView* pView);
    // More than one row selected: only then does SelectedOnly count.
    static bool SeveralRowsSelected(QTreeView* pView);

protected:
    virtual bool DialogStep(QTreeView* pTree);
    virtual void ExportStep(QTreeView* pTree) = 0;

private:
    IKovProgressControl* fProgress = nullptr;
    std::unique_ptr<TProgressDialog> fOwnProgress;
};

// Copies the rows as delimited text to the clipboard.
class TVirtualStringTreeCopy : public TVirtualStringTreeExport {
    Q_OBJECT
public:
    explicit TVirtualStringTreeCopy(QObject* pParent = nullptr);

protected:
    void ExportStep(QTreeView* pTree) override;
};

// Saves the rows to a file whose extension chooses the format.
class TVirtualStringTreeSave : public TVirtualStringTreeExport {
    Q_OBJECT
public:
    explicit TVirtualStringTreeSave(QObject* pParent = nullptr);
    ~TVirtualStringTreeSave() override;

    TKOVCheckBoxSaveDialog* Dialog();
    // May change the chosen name; also called for the given name when no
    // dialog is shown.
    std::function<void(QString& pFileName)> OnFileNameSelected;
    bool AppendToFile = false;
    bool OpenFileAfterSaving = false;
    TFileFilters FileTypes{TFileFilter::ffAllFiles, TFileFilter::ffText, TFileFilter::ffHtml,
                           TFileFilter::ffCsv,      TFileFilter::ffRtf,  TFileFilter::ffExcelSave};
    bool ShowDialog = true;
    QString FileName;
    // The result of the last export step: 0 or the error's number.
    int LastResult() const { return fLastResult; }

protected:
    bool DialogStep(QTreeView* pTree) override;
    void ExportStep(QTreeView* pTree) override;

private:
    std::unique_ptr<TKOVCheckBoxSaveDialog> fDialog;
    int fLastResult = 0;
};
