/*
 * Fills pie and stacked bar charts with the disk space that extensions or users take in the shown
 * folder. An update runs Prepare, which resets the chart and loads the array, its keys and the
 * unit, and then AddValues, which turns them into chart values. The position of a key in fKeys is
 * also the index of its value in the chart, and hints and clicks use it to get from a segment back
 * to its key. So fKeys must stay unchanged between filling the chart and handling its events.
 */
#include "SizeArrayChartPresenters.h"

#include "AssocSizeArray.h"
#include "BaseDataHM.h"
#include "Exceptions.h"
#include "ChartColorConversion.h"
#include "GlobalOptionsHM.h"
#include "SizeArrays.h"

namespace {
bool IsExtensions(TDiskSpaceManagementViewType pType)
{
    return pType == dvtExtensionsPieChart || pType == dvtExtensionsBarChart;
}
} // namespace

TSizeArrayBaseChartPresenter::TSizeArrayBaseChartPresenter(IKovChartControl* pChart,
                                                           TDiskSpaceManagementViewType pType)
    : TKovChartBasePresenter(pChart), fType(pType)
{
    // Any other type has to be refused here, because SizeArray and ChartTitle handle whatever is
    // not an extensions chart as a users chart.
    if (pType != dvtExtensionsPieChart && pType != dvtExtensionsBarChart && pType != dvtUsersPieChart &&
        pType != dvtUsersBarChart)
        throw EUnknownEnumException(QStringLiteral("TDiskSpaceManagementViewType"), int(pType));
}

TCustomAssocSizeArray* TSizeArrayBaseChartPresenter::SizeArray() const
{
    auto* folder = dynamic_cast<TBaseDataHM*>(fCurrent);
    if (!folder)
        return nullptr;
    if (IsExtensions(fType))
        return folder->GetExtensionSizeArray();
    return folder->GetUserSizeArray();
}

bool TSizeArrayBaseChartPresenter::Prepare()
{
    fChart->Reset();
    fArray = SizeArray();
    // Without an array the list is empty, so AddValues has nothing to loop over and the index
    // checks fail for every index.
    fKeys = fArray ? fArray->Keys() : QStringList();
    // One unit has to hold for all values, since the chart compares bare numbers: 900 for KB
    // beside 2 for MB would turn the sizes round. The automatic setting is therefore replaced by
    // suMega.
    fUnit = TSizeFormat(TGlobalOptionsHM::Instance()->SizeUnit() == suAuto ? suMega : TGlobalOptionsHM::Instance()->SizeUnit());
    return fArray != nullptr;
}

QString TSizeArrayBaseChartPresenter::ChartTitle() const
{
    const QString base = TKovChartBasePresenter::ChartTitle();
    return base + u'\n' + (IsExtensions(fType) ? QObject::tr("Extensions") : QObject::tr("Users"));
}

void TSizeArrayBaseChartPresenter::AddValues(bool pCaptionAsLabel)
{
    const bool legend = TGlobalOptionsHM::Instance()->fChartShowLegend;
    for (int i = 0; i < fKeys.size(); ++i) {
        const QString& key = fKeys[i];
        const QString caption = fArray->GetChartCaption(key);
        const double value =
            fArray->GetFormattedValue(key, TGlobalOptionsHM::Instance()->fDefaultPercentViewType, fUnit, vt_Alloc, nullptr);
        QString label = caption;
        // With the legend on, the legend names the slice and the label is just the percentage;
        // with it off, the caption stands on a line above the percentage.
        if (!pCaptionAsLabel)
            label = (legend ? QString() : caption + u'\n') + QString::fromLatin1(ChartKeywordPercent);
        fChart->AddValueWithLabel(i, value, caption, BgrToArgb(fArray->GetChartColor(key)), label);
    }
}

void TSizeArrayBaseChartPresenter::ChartHint(IKovHintEvent& pEvent)
{
    if (pEvent.Index >= 0 && pEvent.Index < fKeys.size() && fArray)
        pEvent.HintText = fArray->GetChartCaption(fKeys[pEvent.Index]) + u'\n' + pEvent.HintText;
}

// A chosen colour serves for one click: it is dropped at the end even when the click hit no value.
void TSizeArrayBaseChartPresenter::Click(IKovMouseEvent& pEvent)
{
    if (pEvent.ValueHit && fColorizeColor.isValid() && fArray) {
        // Red goes into the lowest byte and blue into the third, so red 255, green 128, blue 0
        // becomes 0x0080FF. The array takes this form, the chart the converted one.
        const quint32 bgr = quint32(fColorizeColor.red()) | (quint32(fColorizeColor.green()) << 8) |
                            (quint32(fColorizeColor.blue()) << 16);
        fChart->SetSegmentColor(pEvent.Index, BgrToArgb(bgr));
        if (pEvent.Index >= 0 && pEvent.Index < fKeys.size())
            fArray->SetChartColor(fKeys[pEvent.Index], bgr);
    }
    fColorizeColor = QColor();
}

void THRMSizeArrayPieChartPresenter::UpdateChart(IHierarchicalElement* pFolder)
{
    TKovChartBasePresenter::UpdateChart(pFolder);
    FillInEdit([&] {
        if (pFolder && Prepare()) {
            ApplyChartTitle();
            ConnectEvents();
            AddValues(false);
            SortBySortType();
        }
    });
}

void THRMSizeArrayPieChartPresenter::ApplyUserSettings()
{
    TKovChartBasePresenter::ApplyUserSettings();
    if (!fCurrent)
        return;
    auto others = std::make_shared<TOthersSegmentProperties>();
    others->Threshold = TGlobalOptionsHM::Instance()->fChartOtherSliceValue;
    others->LegendText = (TGlobalOptionsHM::Instance()->fChartShowLegend ? QString() : QObject::tr("Others") + u'\n') +
                         QString::fromLatin1(ChartKeywordPercent);
    others->Caption = QObject::tr("Others");
    others->Color = BgrToArgb(TGlobalOptionsHM::Instance()->fChartOtherSliceColor);
    others->ExceedMaxValuesErrorCaption = QObject::tr("Pie chart can not be drawn");
    // The limit and its message are set together, and the 1000 in the text must match
    // MaxVisibleValues. Under automation neither is set here.
    if (!TGlobalOptionsHM::Instance()->StartedAsAutomationServer()) {
        others->ExceedMaxValuesErrorText =
            QObject::tr("Folder \"%1\" can not be displayed as pie chart because it contains more than %2 values.")
                .arg(fCurrent->GetFullPath())
                .arg(1000);
        others->MaxVisibleValues = 1000;
    }
    fChart->SetOthersSegmentProperties(others);
}

THRMSizeArrayStackedBarChartPresenter::THRMSizeArrayStackedBarChartPresenter(IKovChartControl* pChart,
                                                                             TDiskSpaceManagementViewType pType)
    : TSizeArrayBaseChartPresenter(pChart, pType)
{
    if (IBarChart* bar = fChart->BarChart())
        bar->SetOrientation(TBarOrientation::HorizontalStacked);
}

void THRMSizeArrayStackedBarChartPresenter::ApplyUserSettings()
{
    TKovChartBasePresenter::ApplyUserSettings();
    auto others = std::make_shared<TOthersSegmentProperties>();
    others->Threshold = TGlobalOptionsHM::Instance()->fChartOtherSliceValue;
    others->Caption = QObject::tr("Others");
    if (IBarChart* bar = fChart->BarChart()) {
        bar->SetOrientation(TBarOrientation::HorizontalStacked);
        bar->SetStyle(TBarStyle::Gradient);
    }
    // These options are fixed for this chart, so they are set after the base class has applied the
    // user's settings and override them.
    fChart->setOption(int(TChartOption::ShowValueAxis), false);
    fChart->setOption(int(TChartOption::ShowLegend), false);
    fChart->setOption(int(TChartOption::ThreeD), true);
    fChart->setOption(int(TChartOption::ShowPointLabels), true);
    fChart->setOption(int(TChartOption::LabelsInside), true);
    fChart->SetOthersSegmentProperties(others);
}

void THRMSizeArrayStackedBarChartPresenter::UpdateChart(IHierarchicalElement* pFolder)
{
    TKovChartBasePresenter::UpdateChart(pFolder);
    if (!pFolder) {
        // Dropped so that later hints and clicks cannot reach the array of the folder shown
        // before.
        fArray = nullptr;
        fKeys.clear();
        return;
    }
    Prepare();
    ApplyUserSettings();
    fChart->BeginEdit();
    // Each BeginEdit needs its EndEdit, also when adding a value throws.
    try {
        if (fArray)
            AddValues(true);
    } catch (...) {
        fChart->EndEdit();
        throw;
    }
    fChart->EndEdit();
    ApplyUserSettings();
}
