#pragma once

#include "ChartBasePresenter.h"
#include "FileAge.h"
#include "SearchOptions.h"

#include <QVector>

#include <functional>

// One condition of a distribution drill-down: the column (a date or size
// view type), the comparison and the border (bytes, or a date as days).
struct TDistributionCondition {
    TViewType Column = vt_Size;
    TSearchOperator Operator = soEqual;
    double Value = 0;
    bool operator==(const TDistributionCondition&) const = default;
};

// The age-of-files or size-of-files histogram of a folder: one bar per class
// of the options' definition, labelled with the class's count or size and its
// share of the folder, the same as text and CSV, and a drill-down that
// searches exactly the files a bar counts.
class THRMDistributionChartPresenter : public TKovChartBasePresenter {
public:
    // Loads the distribution of the folder before it is drawn.
    using TFillDistributionEvent = std::function<void(IHierarchicalElement*)>;
    // Starts a search in the folder for the conditions; pShowAll: list the
    // files instead of limiting the tree.
    using TSearchEvent =
        std::function<void(IHierarchicalElement*, const QVector<TDistributionCondition>&, bool pShowAll)>;

    THRMDistributionChartPresenter(IKovChartControl* pChart, TDiskSpaceManagementViewType pChartType,
                                   TFillDistributionEvent pOnQueryDistribution);

    void UpdateChart(IHierarchicalElement* pFolder) override;
    void ApplyUserSettings() override;
    bool Export(const TExportOptions& pExportOptions) override;

    // Draws the distribution: pFolderFiles and pFolderSize (bytes, or
    // allocated bytes for that view) are the folder's totals the shares
    // refer to; a total of 0 leaves the share out.
    void FillHistogram(const QString& pTitle, TFileAgeDistribution& pDistribution, qint64 pFolderFiles,
                       qint64 pFolderSize, TViewType pViewType);

    // The conditions that select exactly the files of class pClass.
    QVector<TDistributionCondition> ClassConditions(int pClass) const;
    // The drill-down of the pop-up actions and of a double click: the limit
    // action limits the tree, the others list the files.
    void ShowFilesOfFileAge(QObject* pSender);

    bool CanCopyTextToClipBoard() const { return !fRows.isEmpty(); }
    void CopyTextToClipboard() const;
    // The chart as tab-separated lines (title first), and as CSV with the
    // separator given, every field quoted where it needs it.
    QString AsText() const;
    QString AsCsv(const QString& pSeparator) const;

    void SetSearchEvent(TSearchEvent pEvent) { fOnSearch = std::move(pEvent); }
    void SetClasses(IFileAgesPtr pClasses) { fClasses = std::move(pClasses); }
    void SetDateColumn(TViewType pColumn) { fDateColumn = pColumn; }
    void SetSizeColumn(TViewType pColumn) { fSizeColumn = pColumn; }
    TDiskSpaceManagementViewType ChartType() const { return fChartType; }
    int LastClickedIndex() const { return fLastClickedIndex; }

    int ZoomMin() const override { return 2; }
    int ZoomMax() const override { return 1000; }
    int GetDefaultExportWidth() const override;

protected:
    void Click(IKovMouseEvent& pEvent) override;

private:
    TDiskSpaceManagementViewType fChartType;
    TFillDistributionEvent fOnQueryDistribution;
    // Counts the updates: the window answers while the classes are read,
    // and an update that starts meanwhile is the one that draws.
    quint64 fUpdates = 0;
    TSearchEvent fOnSearch;
    IFileAgesPtr fClasses;
    TViewType fDateColumn = vt_LastChange;
    TViewType fSizeColumn = vt_Size;
    QString fTitle;
    QVector<QPair<QString, QString>> fRows; // caption, label
};
