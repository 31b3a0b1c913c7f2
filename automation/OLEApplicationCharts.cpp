// The charts of the main window as the automation members take them: the
// presenter of a view, filled with what the window shows, and its images
// for reports.
#include "OLEApplication.h"

#include "AutomationViewNames.h"
#include "DirTree.h"
#include "DirTreeModel.h"
#include "DiskSpaceManagementController.h"
#include "DistributionChartPresenter.h"
#include "FolderDataHM.h"
#include "GlobalOptionsHM.h"
#include "MainForm.h"
#include "OptionObjects.h"
#include "ViewContracts.h"

#include <QFile>
#include <QFileInfo>

using namespace AutomationViewNames;

IPresenterPtr TOLEApplication::ChartPresenter(TDiskSpaceManagementViewType pView, const QString& pMember) const
{
    TMainForm* form = Host()->Form();
    IDiskSpaceManagementController* controller = form ? form->Controller() : nullptr;
    IPresenterPtr presenter = controller ? controller->GetPresenter(pView) : nullptr;
    if (!dynamic_cast<IExportable*>(presenter.get()))
        Lacks(NameOfView(pView) + QStringLiteral(" chart"), pMember);
    return presenter;
}

IExportable& TOLEApplication::FilledChart(TDiskSpaceManagementViewType pView, IPresenter& pPresenter)
{
    TBaseDataHM* element = ShownElement();
    // The folder charts draw the loaded children.
    if (pView == dvtPieChart || pView == dvtBarChart)
        LoadChildLevel(element);
    // The distributions count by the columns the options choose, as their page does.
    if (auto* distribution = dynamic_cast<THRMDistributionChartPresenter*>(&pPresenter)) {
        distribution->SetDateColumn(Options().FileAgesDateType());
        distribution->SetSizeColumn(Options().SizeDistributionSizeType());
    }
    if (auto* chart = dynamic_cast<IChartPresenter*>(&pPresenter))
        chart->UpdateChart(element);
    return dynamic_cast<IExportable&>(pPresenter);
}

QStringList TOLEApplication::ReportChartImages(const QString& pReportFile,
                                               const QList<TDiskSpaceManagementViewType>& pViews)
{
    // Beside the report, named as the window's HTML export names them, so
    // that the report refers to them by their names alone.
    const QFileInfo report(pReportFile);
    const QString base = report.absolutePath() + u'/' + report.completeBaseName() + QStringLiteral(".jpg");
    QStringList images;
    try {
        for (const TDiskSpaceManagementViewType view : pViews) {
            const IPresenterPtr presenter = ChartPresenter(view, QStringLiteral("HTMLExport"));
            const QString image = TDiskSpaceManagementController::AddViewTypeToFileName(base, view);
            if (!FilledChart(view, *presenter).Export(TExportOptions::Create(image)))
                Fail(0, QStringLiteral("Error while exporting chart to file \"%1\".").arg(image));
            images << image;
        }
    } catch (...) {
        RemoveFiles(images);
        throw;
    }
    return images;
}

void TOLEApplication::RemoveFiles(const QStringList& pFiles)
{
    for (const QString& file : pFiles)
        QFile::remove(file);
}
