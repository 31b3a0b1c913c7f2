// The window's settings that the options keep by registration: the
// treemap's colour sets and the height of the similar folders' bottom panel.
#include "MainForm.h"

#include "ChartTabs.h"
#include "GlobalOptionsHM.h"
#include "RegisteredViewSettings.h"
#include "SimilarFoldersTab.h"
#include "TreemapChart.h"

#include <QSplitter>
#include <QTabWidget>
#include <QTimer>

#include <memory>

namespace {

const QString TreeMapColors2D = QStringLiteral("TreeMap.Colors2D");
const QString TreeMapColors3D = QStringLiteral("TreeMap.Colors3D");
const QString SimilarFoldersBottomPanelHeight = QStringLiteral("SimilarFoldersBottomPanelHeight");

QList<qint64> ColorsOf(const TChartColorList& pList)
{
    QList<qint64> colors;
    for (int i = 0; i < pList.Count(); ++i)
        colors << qint64(pList.GetItem(i));
    return colors;
}

TChartColorList ListOf(const QList<qint64>& pColors)
{
    QList<TChartColor> colors;
    for (const qint64 color : pColors)
        colors << TChartColor(color);
    return TChartColorList(colors);
}

} // namespace

void TMainForm::RegisterTreemapColors()
{
    TTreemapChart* treemap = fChartTabs ? fChartTabs->TreeMap : nullptr;
    if (!fOptions || !treemap)
        return;
    using RegisteredViewSettings::ColorSet;
    const RegisteredViewSettings::TColorSet& colors2D =
        ColorSet(*fOptions, TreeMapColors2D, ColorsOf(treemap->Colors2D()));
    const RegisteredViewSettings::TColorSet& colors3D =
        ColorSet(*fOptions, TreeMapColors3D, ColorsOf(treemap->Colors3D()));
    // A stored set without colours would leave every level uncoloured.
    if (!colors2D.Items.isEmpty())
        treemap->Colors2D() = ListOf(colors2D.Items);
    if (!colors3D.Items.isEmpty())
        treemap->Colors3D() = ListOf(colors3D.Items);
}

void TMainForm::RegisterSimilarFoldersPanelHeight()
{
    if (!fOptions || !fSimilarFolders || !fSimilarFolders->Splitter)
        return;
    const int height = RegisteredViewSettings::Number(*fOptions, SimilarFoldersBottomPanelHeight).Value;
    if (height < 0)
        return;
    // The splitter is sized once its page is laid out, which a tab page is
    // first when it is shown.
    auto apply = [this, height] {
        QSplitter* splitter = fSimilarFolders ? fSimilarFolders->Splitter : nullptr;
        if (!splitter || splitter->count() < 2)
            return;
        const int room = splitter->height() - splitter->handleWidth();
        const int bottom = std::clamp(height, 0, std::max(0, room));
        // The list above takes what the window gains or loses later; the
        // panel keeps its height.
        splitter->setStretchFactor(0, 1);
        splitter->setStretchFactor(1, 0);
        splitter->setSizes({room - bottom, bottom});
    };
    auto once = std::make_shared<QMetaObject::Connection>();
    auto laidOut = [this] {
        return fSimilarFolders && fSimilarFolders->Page && fSimilarFolders->Page->isVisible() &&
               fSimilarFolders->Splitter->testAttribute(Qt::WA_Resized);
    };
    auto tryApply = [apply, once, laidOut] {
        if (*once && laidOut()) {
            QObject::disconnect(*once);
            *once = QMetaObject::Connection();
            apply();
        }
    };
    *once = connect(MainPageControl, &QTabWidget::currentChanged, this,
                    [this, tryApply](int) { QTimer::singleShot(0, this, tryApply); });
    // The page may be the one shown from the start: it is laid out once the
    // window is shown, a moment after this.
    for (int ms : {0, 100, 500, 2000})
        QTimer::singleShot(ms, this, tryApply);
}

void TMainForm::StoreRegisteredViewSettings()
{
    if (!fOptions)
        return;
    if (TTreemapChart* treemap = fChartTabs ? fChartTabs->TreeMap : nullptr) {
        RegisteredViewSettings::ColorSet(*fOptions, TreeMapColors2D, {}).Items = ColorsOf(treemap->Colors2D());
        RegisteredViewSettings::ColorSet(*fOptions, TreeMapColors3D, {}).Items = ColorsOf(treemap->Colors3D());
    }
    // The panel's height as the user left it: only a panel that was laid out.
    if (fShown && fSimilarFolders && fSimilarFolders->SimilarFoldersBottomPanel &&
        !fSimilarFolders->SimilarFoldersBottomPanel->isHidden() && fSimilarFolders->Splitter &&
        fSimilarFolders->Splitter->testAttribute(Qt::WA_Resized))
        RegisteredViewSettings::Number(*fOptions, SimilarFoldersBottomPanelHeight).Value =
            fSimilarFolders->SimilarFoldersBottomPanel->height();
}
