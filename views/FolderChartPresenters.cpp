/*
 * Turns the loaded children of a folder into pie slices or bars. The base UpdateChart collects the
 * children in fChartFolders and settles the size format, then FillSeries of the pie or bar
 * presenter adds each child under its position in that list. Clicks, hints and key commands use
 * the same position to get back to the element, so list and chart have to be filled together. The
 * others and free space segments have indexes of their own and no element behind them. Colours
 * come from the global options, and colouring a segment writes them back there.
 */
#include "FolderChartPresenters.h"

#include "BaseDataHM.h"
#include "CustomRootData.h"
#include "FolderDataHM.h"
#include "ChartColorConversion.h"
#include "GlobalOptionsHM.h"
#include "GraphicsUtils.h"
#include "SizeData.h"

#include <QLocale>

namespace {
QString ShortName(const TBaseDataHM* pElement)
{
    return ShortenNameToWidth(pElement->DisplayName(), 100);
}

// The unit the values are given in: the one the element's own value picks
// when the options leave it to the chart.
TSizeFormat ChartSizeFormat(const IHierarchicalElement* pElement)
{
    TSizeFormat format = TGlobalOptionsHM::Instance()->SizeFormat();
    // One unit serves the whole chart, so that values can be compared: if the folder's own value
    // picks gigabytes, a child of a few megabytes is given as a fraction of a gigabyte.
    if (format.SizeUnit == suAuto && pElement) {
        // A percentage has no size unit to pick, so the amount behind the percentages is asked
        // instead.
        const TViewType viewType = TGlobalOptionsHM::Instance()->ViewType() == vt_Percent ? TGlobalOptionsHM::Instance()->fDefaultPercentViewType
                                                                         : TGlobalOptionsHM::Instance()->ViewType();
        double value = 0;
        format.SizeUnit = pElement->GetFormattedValue(viewType, format, value);
    }
    format.IncludeUnit = iuAlways;
    return format;
}

// The element's share of the shown folder's value of the view type, as the
// tree gives it; empty without a whole to share.
QString ShareOfFolder(const TBaseDataHM* pElement, const TBaseDataHM* pFolder, TViewType pViewType,
                      const TSizeFormat& pFormat)
{
    const qint64 whole = pFolder ? pFolder->GetPlainSizeValue(pViewType) : 0;
    // A missing folder counts as zero too, so this check also prevents the division by zero below.
    if (whole <= 0)
        return QString();
    // Plain values keep the rounding of formatted ones out of the share: 50 of 200 files give
    // 100.0 * 50 / 200 = 25.
    const double share = 100.0 * double(pElement->GetPlainSizeValue(pViewType)) / double(whole);
    return TSizeData::FormatPercent(share, pFormat.Decimals, pFormat.IncludeUnit);
}
// The others slice or bar: named and coloured as the options say, its
// label its value (unless the view is of percentages) and share, with its
// name in front where asked.
std::shared_ptr<TOthersSegmentProperties> OthersProperties(bool pNamed, const TSizeFormat& pFormat)
{
    const TGlobalOptionsHM* options = TGlobalOptionsHM::Instance();
    const TViewType viewType = options->ViewType();
    auto others = std::make_shared<TOthersSegmentProperties>();
    // Name, value and share each take a line of their own. Value and share go in as keywords,
    // because what ends up in this segment is not known here.
    QString label = pNamed ? QObject::tr("Others") + u'\n' : QString();
    if (viewType != vt_Percent)
        label += QString::fromLatin1(ChartKeywordValue) +
                 (viewType == vt_Files ? u' ' + QObject::tr("Files") : SizeUnitSuffix(pFormat.SizeUnit)) +
                 u'\n';
    others->LegendText = label + QString::fromLatin1(ChartKeywordPercent);
    others->Caption = QObject::tr("Others");
    others->Color = BgrToArgb(options->fChartOtherSliceColor);
    return others;
}
} // namespace

TArgbColor THRMFoldersBaseChartPresenter::FolderColor(int pIndex)
{
    const TGlobalOptionsHM* options = TGlobalOptionsHM::Instance();
    const QList<quint32>& colors = options->fChartColors;
    if (colors.isEmpty())
        return ChartColorAuto;
    // The palette repeats: with 8 colours, index 10 takes entry 10 % 8 = 2. The modulo relies on
    // the check for an empty palette above.
    const TArgbColor own = BgrToArgb(colors[pIndex % colors.size()]);
    if (own == ChartColorAuto)
        return own;
    const QList<TArgbColor> reserved = {BgrToArgb(options->fChartOtherSliceColor),
                                        BgrToArgb(options->fChartFreeSpaceColor)};
    // Colours this close look the same on a pie.
    const auto near = [&](TArgbColor pColor) {
        // Each channel is compared by itself: a red that differs by 24 with equal green and blue
        // counts as near, while a difference of 25 in one channel is enough to tell the colours
        // apart. A reserved colour left automatic has no fixed value and is skipped.
        const QRgb c = QRgb(pColor);
        for (TArgbColor reservedColor : reserved) {
            const QRgb r = QRgb(reservedColor);
            if (reservedColor != ChartColorAuto && qAbs(qRed(c) - qRed(r)) <= 24 &&
                qAbs(qGreen(c) - qGreen(r)) <= 24 && qAbs(qBlue(c) - qBlue(r)) <= 24)
                return true;
        }
        return false;
    };
    if (!near(own))
        return own;
    // A saturated colour of the same brightness, its hue by the place.
    const int value = qBound(90, QColor::fromRgb(QRgb(own)).value(), 220);
    // The starting hue depends on the index and each try turns it by 45 degrees: index 3 tries 3 *
    // 47 = 141, then 186, then 231. Eight tries go once round the circle; if all of them clash,
    // the automatic colour is returned. The brightness is held between 90 and 220, so a black
    // palette entry is replaced by a colour of brightness 90.
    for (int step = 0; step < 8; ++step) {
        const TArgbColor other = TArgbColor(QColor::fromHsv((pIndex * 47 + step * 45) % 360, 170, value).rgb());
        if (!near(other))
            return other;
    }
    return ChartColorAuto;
}

TBaseDataHM* THRMFoldersBaseChartPresenter::Folder() const
{
    // Gives null both when nothing is shown and when the shown element is of another class, so
    // callers need to test only this result.
    return dynamic_cast<TBaseDataHM*>(fCurrent);
}

QString THRMFoldersBaseChartPresenter::ChartTitle() const
{
    if (!fCurrent || TGlobalOptionsHM::Instance()->fChartTitle.isEmpty())
        return TKovChartBasePresenter::ChartTitle();
    return TGlobalOptionsHM::Instance()->GenerateChartTitle(ElementTitle());
}

void THRMFoldersBaseChartPresenter::UpdateChart(IHierarchicalElement* pFolder)
{
    TKovChartBasePresenter::UpdateChart(pFolder);
    // The list holds plain pointers to children the folder owns. It is emptied before the early
    // return, so that showing no folder leaves no pointers to the previous one's children.
    fChartFolders.clear();
    ConnectEvents();
    auto* folder = dynamic_cast<TFolderDataHM*>(pFolder);
    if (!pFolder)
        return;
    ApplyChartTitle();
    FillInEdit([&] {
        // The order matters: FillSeries formats its values and labels with this format, and
        // sorting needs the values to be in the chart. An element that is not a TFolderDataHM
        // leaves the list empty.
        fSizeFormat = ChartSizeFormat(pFolder);
        // The loaded children: the sub-folders, then the files node.
        if (folder)
            for (const auto& child : folder->LoadedChildren())
                fChartFolders.append(child.get());
        FillSeries();
        SortBySortType();
    });
}

void THRMFoldersBaseChartPresenter::ColorizeSegment(int pIndex)
{
    // The pending colour serves for one segment: it is reset at the end, and an invalid colour
    // means that none is pending.
    if (!fColorizeColor.isValid())
        return;
    // The options hold BGR values. The chart gets its colour converted back from that same value,
    // so it matches what a later fill reads from the options.
    const quint32 bgr = ColorToBgr(fColorizeColor);
    fChart->SetSegmentColor(pIndex, BgrToArgb(bgr));
    // The colour goes into the options too, or the next fill would undo it. Palette entries are
    // shared: with 8 colours, painting segment 10 changes entry 2, which segments 2 and 18 also
    // take.
    if (pIndex == ChartFreeSpaceSegmentIndex)
        TGlobalOptionsHM::Instance()->fChartFreeSpaceColor = bgr;
    else if (pIndex == ChartOthersSegmentIndex) {
        TGlobalOptionsHM::Instance()->fChartOtherSliceColor = bgr;
        // The others segment carries its colour in its own properties, which have to be built
        // again from the changed option.
        ApplyUserSettings();
    } else if (!TGlobalOptionsHM::Instance()->fChartColors.isEmpty())
        TGlobalOptionsHM::Instance()->fChartColors[pIndex % TGlobalOptionsHM::Instance()->fChartColors.size()] = bgr;
    fColorizeColor = QColor();
}

void THRMFoldersBaseChartPresenter::Click(IKovMouseEvent& pEvent)
{
    TBaseDataHM* folder = Folder();
    if (!folder)
        return;
    fLastClickedIndex = pEvent.ValueHit ? pEvent.Index : -1;
    if (pEvent.Button == TChartMouseButton::Right) {
        // A right click beside the values is meant for the shown folder itself. The position is
        // turned into screen coordinates because the event gives it relative to the chart.
        if (fChart->GetPopupMenu() && fOnContextMenu)
            fOnContextMenu(pEvent.ValueHit ? GetClickedElements(pEvent) : QList<TBaseDataHM*>{folder},
                           fChart->ClientToScreen(pEvent.Position));
        return;
    }
    if (pEvent.Button != TChartMouseButton::Left)
        return;
    if (pEvent.ValueHit && fColorizeColor.isValid())
        ColorizeSegment(pEvent.Index);
    // A double click on a value opens that child, and one beside the values goes up to the parent
    // folder. Both need an index of at least 0, and a value index past the end of the list opens
    // nothing.
    if (pEvent.Index >= 0 && pEvent.DoubleClick && fOnOpen) {
        if (!pEvent.ValueHit)
            fOnOpen(folder->GetParentFolder());
        else if (pEvent.Index < fChartFolders.size())
            fOnOpen(fChartFolders[pEvent.Index]);
    }
}

void THRMFoldersBaseChartPresenter::ChartHint(IKovHintEvent& pEvent)
{
    const bool percent = TGlobalOptionsHM::Instance()->ViewType() == vt_Percent;
    const QString unit = TGlobalOptionsHM::Instance()->ViewType() == vt_Files ? u' ' + QObject::tr("Files")
                                                           : SizeUnitSuffix(fSizeFormat.SizeUnit);
    const QString share = QLocale().toString(pEvent.Percentage, 'f', 0) + QStringLiteral(" %");
    // These two have to be dealt with before the range check below, which is for indexes into
    // fChartFolders. Their text comes from the event's own value, since no element can supply it.
    if (pEvent.Index == ChartOthersSegmentIndex || pEvent.Index == ChartFreeSpaceSegmentIndex) {
        QString hint = (pEvent.Index == ChartOthersSegmentIndex ? QObject::tr("Others") : QObject::tr("Free Space")) +
                       u'\n';
        if (!percent)
            hint += QLocale().toString(pEvent.Value, 'f', 0) + unit + u'\n';
        pEvent.HintText = hint + share;
        return;
    }
    if (pEvent.Index < 0 || pEvent.Index >= fChartFolders.size())
        return;
    TBaseDataHM* element = fChartFolders[pEvent.Index];
    // The long text replaces the whole hint, including what the chart had put in.
    if (TGlobalOptionsHM::Instance()->fChartShowLongTooltips) {
        pEvent.HintText = element->GetFormattedString(vt_LongHintText);
        return;
    }
    // The text already in the event stays as the first line. The value line is left out in a
    // percent view, where the share says it already.
    QString hint = pEvent.HintText + u'\n';
    if (!percent)
        hint += element->GetFormattedString(TGlobalOptionsHM::Instance()->ViewType(), fSizeFormat) + u'\n';
    pEvent.HintText = hint + share;
}

// ---- pie ----

void THRMFolderPieChartPresenter::FillSeries()
{
    const TViewType viewType = TGlobalOptionsHM::Instance()->ViewType();
    const bool percent = viewType == vt_Percent;
    const bool legend = TGlobalOptionsHM::Instance()->fChartShowLegend;
    for (int n = 0; n < fChartFolders.size(); ++n) {
        TBaseDataHM* element = fChartFolders[n];
        // A percent view still draws amounts, in plain format, and leaves the shares to the
        // chart's percent keyword.
        const double value = percent ? element->GetFormattedValue(TGlobalOptionsHM::Instance()->fDefaultPercentViewType,
                                                                  TSizeFormat::Plain)
                                     : element->GetFormattedValue(viewType, fSizeFormat);
        QString label;
        if (!legend)
            label = ShortName(element) + u'\n';
        if (!percent)
            label += element->GetFormattedString(viewType, fSizeFormat) + u'\n';
        label += QString::fromLatin1(ChartKeywordPercent) + u'\n';
        fChart->AddValueWithLabel(n, value, ShortName(element), FolderColor(n), label);
    }
    TBaseDataHM* folder = Folder();
    TCustomRootData* root = folder ? folder->GetRoot() : nullptr;
    // Free space is comparable only with a whole drive, so the shown folder has to be the root
    // folder of a drive. A count of files cannot be set against bytes, so that view leaves it out.
    if (TGlobalOptionsHM::Instance()->fChartShowFreeSpace && root && root->GetState().Contains(rsIsDrive) && viewType != vt_Files &&
        folder == root->GetRootFolder()) {
        const qint64 free = root->GetFreeSpaceBytes();
        QString label = legend ? QString() : QObject::tr("Free Space") + u'\n';
        if (!percent)
            label += fSizeFormat.Format(free) + u'\n';
        label += QString::fromLatin1(ChartKeywordPercent);
        // Has to be in the same measure as the slices above: plain in a percent view, otherwise in
        // the chart's unit. Bytes next to slices given in gigabytes would fill nearly the whole
        // pie.
        const double value = percent ? double(free) : fSizeFormat.FormatValue(free);
        fChart->AddValueWithLabel(ChartFreeSpaceSegmentIndex, value, QObject::tr("Free Space"),
                                  BgrToArgb(TGlobalOptionsHM::Instance()->fChartFreeSpaceColor), label);
    }
}

void THRMFolderPieChartPresenter::ApplyUserSettings()
{
    TKovChartBasePresenter::ApplyUserSettings();
    TBaseDataHM* folder = Folder();
    if (!folder)
        return;
    // The segment is named in its label only when no legend does it, the same rule FillSeries
    // follows for the slices.
    auto others = OthersProperties(!TGlobalOptionsHM::Instance()->fChartShowLegend, fSizeFormat);
    others->Threshold = TGlobalOptionsHM::Instance()->fChartOtherSliceValue;
    fChart->SetOthersSegmentProperties(others);
    // A folder with neither files nor sub-folders leaves the pie's threshold as it was.
    if (IPieChart* pie = fChart->PieChart();
        pie && (folder->GetFormattedValue(vt_Files, TSizeFormat::Plain) > 0 || folder->HasSubfolders()))
        pie->SetThreshold(TGlobalOptionsHM::Instance()->fChartOtherSliceValue);
}

QList<TBaseDataHM*> THRMFolderPieChartPresenter::GetClickedElements(const IKovMouseEvent&) const
{
    QList<TBaseDataHM*> elements;
    // Goes by the selection instead of the event, so that a command can act on several slices at
    // once. Selected indexes outside the list have no element and are dropped.
    if (IPieChart* pie = fChart->PieChart())
        for (const int index : pie->GetSelected())
            if (index >= 0 && index < fChartFolders.size())
                elements.append(fChartFolders[index]);
    return elements;
}

void THRMFolderPieChartPresenter::ChartKey(IKovKeyEvent& pEvent)
{
    QString verb;
    // The modifiers are compared for equality, so copy, paste and cut need exactly these two; one
    // more modifier held down rules them out.
    const int shortcut = ChartKeyShift | ChartKeyControl;
    // The order of the tests matters: code 13 with Alt alone is caught early, and the last branch
    // takes 13 with whatever other modifiers there are.
    if (pEvent.KeyCode == 46)
        verb = QStringLiteral("DELETE");
    else if (pEvent.KeyCode == 13 && pEvent.Modifiers == ChartKeyAlt)
        verb = QStringLiteral("PROPERTIES");
    else if (pEvent.KeyCode == 67 && pEvent.Modifiers == shortcut)
        verb = QStringLiteral("COPY");
    else if (pEvent.KeyCode == 86 && pEvent.Modifiers == shortcut)
        verb = QStringLiteral("PASTE");
    else if (pEvent.KeyCode == 88 && pEvent.Modifiers == shortcut)
        verb = QStringLiteral("CUT");
    else if (pEvent.KeyCode == 13)
        verb = QStringLiteral("EXPLORE");
    TBaseDataHM* folder = Folder();
    if (verb.isEmpty() || !folder || !folder->GetRoot())
        return;
    // An empty event will do, because the pie's GetClickedElements ignores it and reads the
    // selection. With nothing selected the key has no effect.
    const QList<TBaseDataHM*> elements = GetClickedElements(IKovMouseEvent());
    if (!elements.isEmpty())
        folder->GetRoot()->InvokeContextMenuCommand(elements, verb);
}

// ---- bar ----

void THRMFolderBarChartPresenter::UpdateChart(IHierarchicalElement* pFolder)
{
    // Drawn once, with its title and axis.
    fChart->BeginEdit();
    try {
        THRMFoldersBaseChartPresenter::UpdateChart(pFolder);
        fChart->SetSeriesTitle(ShownViewTypeCaption(TGlobalOptionsHM::Instance()->ViewType(), false));
        fChart->setOption(int(TChartOption::ShowCategoryAxis), true);
    } catch (...) {
        // Every BeginEdit needs its EndEdit, so a failed update closes the edit before the
        // exception goes on to the caller.
        fChart->EndEdit();
        throw;
    }
    fChart->EndEdit();
}

void THRMFolderBarChartPresenter::ApplyUserSettings()
{
    TKovChartBasePresenter::ApplyUserSettings();
    if (IBarChart* bar = fChart->BarChart()) {
        bar->SetOrientation(TBarOrientation::Horizontal);
        bar->SetStyle(TBarStyle::Flat);
    }
    // Bars lie on their side: the grid options swap.
    fChart->setOption(int(TChartOption::HorizontalGrid), TGlobalOptionsHM::Instance()->fChartHorizontalGrid);
    fChart->setOption(int(TChartOption::VerticalGrid), TGlobalOptionsHM::Instance()->fChartVerticalGrid);
    fChart->setOption(int(TChartOption::ShowPointLabels), false);
    // The bars the view has no room for make one, named and coloured as the
    // pie's others slice; none is merged for its share alone.
    auto others = OthersProperties(true, fSizeFormat);
    // With labels off only the text is cleared; caption and colour still apply to the merged bar.
    if (!TGlobalOptionsHM::Instance()->fChartShowLabels)
        others->LegendText.clear();
    fChart->SetOthersSegmentProperties(others);
    SortBySortType();
}

void THRMFolderBarChartPresenter::FillSeries()
{
    const TViewType viewType = TGlobalOptionsHM::Instance()->ViewType();
    const bool percent = viewType == vt_Percent;
    const bool labels = TGlobalOptionsHM::Instance()->fChartShowLabels;
    TBaseDataHM* folder = Folder();
    // In a compared tree the bars show changes instead of amounts, whichever view type is chosen.
    const bool compared = folder && folder->GetRoot() && folder->GetRoot()->GetState().Contains(rsCompared);
    for (int n = 0; n < fChartFolders.size(); ++n) {
        TBaseDataHM* element = fChartFolders[n];
        const QString name = element->DisplayName();
        double value;
        QString label, legend;
        if (compared) {
            // The view type only decides between relative and absolute change here, so a view of
            // file counts also draws the change in size.
            const TViewType changeType = percent ? vt_SizeChangePercent : vt_SizeChange;
            value = element->GetFormattedValue(changeType, fSizeFormat);
            if (labels) {
                label = name + u'\n' + element->GetFormattedString(vt_SizeChange, fSizeFormat) + u'\n' +
                        element->GetFormattedString(vt_SizeChangePercent, fSizeFormat);
                // The label already carries the name, so the legend text is just a blank; without
                // labels the short name goes there instead.
                legend = QStringLiteral(" ");
            } else
                legend = ShortName(element);
        } else {
            value = percent ? element->GetFormattedValue(TGlobalOptionsHM::Instance()->fDefaultPercentViewType, fSizeFormat)
                            : element->GetFormattedValue(viewType, fSizeFormat);
            if (labels) {
                label = name + u'\n' + element->GetFormattedString(viewType, fSizeFormat);
                // A count of files goes with its share of the folder's
                // files; a size with the share the percent column gives.
                const QString share = percent            ? QString()
                                      : viewType == vt_Files ? ShareOfFolder(element, folder, vt_Files, fSizeFormat)
                                                             : element->GetFormattedString(vt_Percent, fSizeFormat);
                // The share is empty in a percent view and for a folder whose file count is zero;
                // the label then gets no brackets.
                if (!share.isEmpty())
                    label = QStringLiteral("%1 (%2)").arg(label, share);
            }
            legend = ShortName(element);
        }
        // Each bar in its folder's colour, as on the pie, so the legend
        // tells the bars apart.
        fChart->AddValueWithLabel(n, value, legend, FolderColor(n), label);
    }
}

void THRMFolderBarChartPresenter::ColorizeSegment(int pIndex)
{
    // Tested before the base call, which resets the colour and so leaves nothing to test
    // afterwards. Without a pending colour the refill is skipped.
    if (!fColorizeColor.isValid())
        return;
    THRMFoldersBaseChartPresenter::ColorizeSegment(pIndex);
    // Several bars can share the changed palette entry, and filling the chart again gives each of
    // them its new colour.
    UpdateChart(fCurrent);
}

QList<TBaseDataHM*> THRMFolderBarChartPresenter::GetClickedElements(const IKovMouseEvent& pEvent) const
{
    // Takes the bar under the pointer, not a selection as the pie does. An index outside the list,
    // which has no element, gives an empty result.
    if (pEvent.Index >= 0 && pEvent.Index < fChartFolders.size())
        return {fChartFolders[pEvent.Index]};
    return {};
}
