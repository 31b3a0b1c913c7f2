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
#include <QEvent>

#include <functional>

namespace {

const QString TreeMapColors2D = QStringLiteral("TreeMap.Colors2D");
const QString TreeMapColors3D = QStringLiteral("TreeMap.Colors3D");
const QString SimilarFoldersBottomPanelHeight = QStringLiteral("SimilarFoldersBottomPanelHeight");

// Calls its function once, at the first show or resize of the watched
// widget that finds it visible (a hidden tab page is resized only when it
// is shown), then goes.
class TOnFirstLayout : public QObject {
public:
    TOnFirstLayout(QWidget* pWatched, std::function<void()> pApply)
        : QObject(pWatched), fWatched(pWatched), fApply(std::move(pApply))
    {
    }

protected:
    bool eventFilter(QObject* pObject, QEvent* pEvent) override
    {
        if (pObject == fWatched && (pEvent->type() == QEvent::Resize || pEvent->type() == QEvent::Show) &&
            fWatched->isVisible() && fApply) {
            fWatched->removeEventFilter(this);
            const std::function<void()> apply = std::move(fApply);
            fApply = nullptr;
            deleteLater();
            apply();
        }
        return false;
    }

private:
    QWidget* fWatched;
    std::function<void()> fApply;
};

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
    // Applied once, when the splitter is first shown with its laid-out
    // size: whether its page is the one shown from the start or is opened
    // later.
    fSimilarFolders->Splitter->installEventFilter(new TOnFirstLayout(fSimilarFolders->Splitter, apply));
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
