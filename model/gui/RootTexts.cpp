// The texts and sort order of a root in the scans list.
#include "CustomRootData.h"

#include "DateUtils.h"
#include "Exceptions.h"
#include "Format.h"
#include "Path.h"
#include "PatternMatching.h"
#include "RootKinds.h"
#include "SizeData.h"
#include "SizeIncrease.h"
#include "StringUtils.h"
#include "SystemUtils.h"

#include <QCoreApplication>

#include <cmath>

namespace {

// The context name is part of the lookup key, so changing it loses the translations. Qt then
// returns the English text it was given.
QString RootTextTr(const char* pText)
{
    return QCoreApplication::translate("TCustomRootData", pText);
}

// Quotes stay outside the translated pieces, and the second piece brings its own leading space,
// which gives "Scan Now" activated.
QString ScanNowText()
{
    return "\"" + RootTextTr("Scan Now") + "\"" + RootTextTr(" activated");
}

struct TViewTypePair {
    TRootViewType Root;
    TViewType View;
};
// Read in both directions by the two lookups below, where the first match wins, so a root type or
// view type must not appear twice. Root types without a row, such as rt_Free, make the lookup
// throw.
constexpr TViewTypePair ViewTypePairs[] = {{rt_Path, vt_Name},
                                           {rt_LocalPath, vt_FullPath},
                                           {rt_Alloc, vt_Alloc},
                                           {rt_Files, vt_Files},
                                           {rt_SizeChange, vt_SizeChange},
                                           {rt_SizeChangePercent, vt_SizeChangePercent},
                                           {rt_SizeChangeLastWeek, vt_SizeChangeLastWeek},
                                           {rt_SizeChangeLastMonth, vt_SizeChangeLastMonth}};

QString WithoutEndDelimiter(QString pText)
{
    while (pText.size() > 1 && (pText.endsWith('/') || pText.endsWith('\\')))
        pText.chop(1);
    return pText;
}

} // namespace

// Throws for a type without a pair, so a case below that calls this needs its type in
// ViewTypePairs.
TViewType TCustomRootData::RootViewTypeToViewType(TRootViewType pViewType)
{
    for (const TViewTypePair& pair : ViewTypePairs)
        if (pair.Root == pViewType)
            return pair.View;
    throw EUnknownEnumException(QStringLiteral("TRootViewType"), pViewType);
}

TRootViewType TCustomRootData::ViewTypeToRootViewType(TViewType pViewType)
{
    for (const TViewTypePair& pair : ViewTypePairs)
        if (pair.View == pViewType)
            return pair.Root;
    throw EUnknownEnumException(QStringLiteral("TViewType"), pViewType);
}

// pUseOriginalSizes matters only for rt_Alloc and rt_Files. A type without a case yields an empty
// string.
QString TCustomRootData::GetFormattedString(TRootViewType pViewType, const TSizeFormat& pSizeFormat,
                                            bool pUseOriginalSizes)
{
    switch (pViewType) {
    case rt_Path:
        return fFullPath;
    case rt_LocalPath:
        return GetPlainPath();
    case rt_SizeChange:
    case rt_SizeChangePercent:
    case rt_SizeChangeLastWeek:
    case rt_SizeChangeLastMonth: {
        const TViewType viewType = RootViewTypeToViewType(pViewType);
        return GetSizeIncrease(viewType).GetFormattedString(viewType, pSizeFormat);
    }
    case rt_Free:
    case rt_FreePercent:
        // The query call comes before its state is read. State 2 is tested ahead of the -1 check,
        // so a running query reads "calculating..." and not "(not available)".
        QueryVolumeInformation();
        if (fVolumeQueryState == 2)
            return RootTextTr("calculating...");
        if (GetFreeSpaceBytes() == -1)
            return RootTextTr("(not available)");
        if (pViewType == rt_Free)
            return pSizeFormat.Format(GetFreeSpaceBytes());
        return TSizeData::FormatPercent(GetFreePercent(), pSizeFormat.Decimals, pSizeFormat.IncludeUnit);
    case rt_ScanSchedule:
        return GetScheduleText();
    case rt_FirstScan:
        return GetFirstScanText();
    case rt_LastScan:
        return GetLastScanText();
    case rt_NextScan:
        return GetNextScanText();
    case rt_LastDuration:
        return GetLastDurationText();
    case rt_State: {
        if (fErrorText.isEmpty() && fErrorCode == 0)
            return GetStatusText();
        QString error = fErrorText;
        // The prefix goes onto a local copy and is not doubled: "disk full" becomes "Error: disk
        // full", while "Error: disk full" stays. fErrorText itself is unchanged, which matters to
        // GetStateImageIndex, as that searches it for "Error".
        if (!error.isEmpty() && !error.startsWith(QLatin1String("Error: ")))
            error = "Error: " + error;
        // An error code without a text leaves error empty, so the hint is not added to nothing.
        if (fErrorCode == 5 && !error.isEmpty())
            error +=
                " (" + RootTextTr("In order to resolve this issue please refer to ") + "\"Help > F.A.Q. > Scans\")";
        return JoinWithSeparator(error, GetStatusText(), QStringLiteral(" State: "));
    }
    case rt_ObservingServer: {
        const QString servers = GetServerNames();
        if (servers.isEmpty())
            return RootTextTr("Any Server");
        // Only a value equal to the computer name as a whole becomes "This Server". A longer text
        // that merely contains the name is shown as it is.
        if (servers.compare(TSystem::GetComputerName(), Qt::CaseInsensitive) == 0)
            return RootTextTr("This Server");
        return servers;
    }
    case rt_Database: {
        const QString database = GetRemoteDatabase();
        return database.isEmpty() ? RootTextTr("Connected database") : database;
    }
    case rt_Alloc:
    case rt_Files: {
        const TViewType viewType = RootViewTypeToViewType(pViewType);
        const TSizeData& sizes = pUseOriginalSizes ? GetOriginalSizeData() : SizeData();
        // In the original sizes -1 marks a value that is not there yet. Current sizes skip this
        // test and go straight to formatting.
        if (pUseOriginalSizes && sizes.GetPlainValue(viewType) == -1)
            return RootTextTr("calculating...");
        return sizes.GetFormattedString(viewType, pSizeFormat, -1, vt_Size);
    }
    }
    return QString();
}

// A negative result puts this root before pData, and a null pData counts as equal. Types with a
// number or time of their own compare these raw values, since formatted texts would sort "10"
// before "9".
int TCustomRootData::Compare(TCustomRootData* pData, TRootViewType pCompareType, bool pUseOriginalSizes)
{
    if (!pData)
        return 0;
    int result = 0;
    // Times are fractions of days, so their difference can't simply be converted to int: 0.25
    // would become 0 and look equal, whereas this gives 1.
    const auto sign = [](double value) { return value < 0 ? -1 : (value > 0 ? 1 : 0); };
    switch (pCompareType) {
    case rt_Path:
    case rt_LocalPath:
        // Virtual roots come before the others whatever their paths are, and this returns at once,
        // past the tie-break at the end.
        if (IsVirtualRoot() != pData->IsVirtualRoot())
            return IsVirtualRoot() ? -1 : 1;
        result = CompareTextLogical(
            WithoutEndDelimiter(GetFormattedString(pCompareType, TSizeFormat::Default, false)),
            WithoutEndDelimiter(pData->GetFormattedString(pCompareType, TSizeFormat::Default, false)));
        break;
    case rt_Alloc:
    case rt_Files: {
        const TViewType viewType = RootViewTypeToViewType(pCompareType);
        const TSizeData& own = pUseOriginalSizes ? GetOriginalSizeData() : SizeData();
        const TSizeData& other = pUseOriginalSizes ? pData->GetOriginalSizeData() : pData->SizeData();
        result = own.Compare(other, viewType);
        break;
    }
    case rt_SizeChange:
    case rt_SizeChangePercent:
    case rt_SizeChangeLastWeek:
    case rt_SizeChangeLastMonth: {
        const TViewType viewType = RootViewTypeToViewType(pCompareType);
        result = GetSizeIncrease(viewType).Compare(pData->GetSizeIncrease(viewType), viewType);
        break;
    }
    case rt_Free:
    case rt_FreePercent:
        // Unknown free space is -1 and therefore sorts below a full volume with 0 bytes.
        result = sign(static_cast<double>(GetFreeSpaceBytes() - pData->GetFreeSpaceBytes()));
        break;
    // A time of 0 means no scan, so in the time comparisons such roots come before the dated ones.
    case rt_FirstScan:
        result = sign(fFirstScanTime - pData->fFirstScanTime);
        break;
    case rt_LastScan:
        result = sign(fLastScanTime - pData->fLastScanTime);
        break;
    case rt_NextScan:
        result = sign(GetNextScanTime() - pData->GetNextScanTime());
        break;
    case rt_LastDuration:
        result = sign(GetLastDuration() - pData->GetLastDuration());
        break;
    default:
        // Relies on the order of the enum: types up to rt_Database without a case above compare by
        // their shown text, ignoring case. Later ones keep result 0 and are ordered by path alone.
        if (pCompareType <= rt_Database)
            result = GetFormattedString(pCompareType, TSizeFormat::Default, false)
                         .compare(pData->GetFormattedString(pCompareType, TSizeFormat::Default, false),
                                  Qt::CaseInsensitive);
        break;
    }
    // Equal values are settled by local path with the sign reversed: if C:\a compares as less than
    // C:\b, the result for C:\a is positive and it comes second.
    if (result == 0)
        result = -CompareTextLogical(GetLocalPath(), pData->GetLocalPath());
    return result;
}

// The numeric counterpart of GetFormattedString: the number goes into pValue and its unit is
// returned, so the two belong together.
TSizeUnit TCustomRootData::GetFormattedSizeValueAndUnit(TRootViewType pViewType,
                                                        const TSizeFormat& pSizeFormat, double& pValue)
{
    switch (pViewType) {
    case rt_SizeChange:
    case rt_SizeChangePercent:
    case rt_SizeChangeLastWeek:
    case rt_SizeChangeLastMonth: {
        const TViewType viewType = RootViewTypeToViewType(pViewType);
        return GetSizeIncrease(viewType).GetFormattedValue(viewType, pSizeFormat, pValue);
    }
    case rt_Free: {
        TSizeUnit unit = pSizeFormat.SizeUnit;
        // Unknown free space bypasses the conversion, which would turn -1 into a fraction of a
        // larger unit that callers could no longer recognise.
        pValue = GetFreeSpaceBytes() == -1 ? -1 : pSizeFormat.FormatValue(GetFreeSpaceBytes(), unit);
        return unit;
    }
    case rt_FreePercent:
        pValue = GetFreePercent();
        return suDefault;
    default: {
        TSizeUnit unit = suDefault;
        // Types with no size of their own fall back to vt_Size. Only the two tested here go
        // through the lookup, because it would throw for one like rt_State.
        TViewType viewType = vt_Size;
        if (pViewType == rt_Alloc || pViewType == rt_Files)
            viewType = RootViewTypeToViewType(pViewType);
        pValue = SizeData().GetFormattedValue(viewType, pSizeFormat, -1, vt_Size, unit);
        return unit;
    }
    }
}

// Drops the unit, so values are comparable only if the format leads to the same unit for each.
double TCustomRootData::GetFormattedSizeValue(TRootViewType pViewType, const TSizeFormat& pSizeFormat)
{
    double value = 0;
    GetFormattedSizeValueAndUnit(pViewType, pSizeFormat, value);
    return value;
}

quint32 TCustomRootData::GetIncreaseColor(TRootViewType pViewType)
{
    switch (pViewType) {
    case rt_SizeChange:
    case rt_SizeChangePercent:
    case rt_SizeChangeLastWeek:
    case rt_SizeChangeLastMonth: {
        const TViewType viewType = RootViewTypeToViewType(pViewType);
        return GetSizeIncrease(viewType).GetIncreaseColor(viewType);
    }
    default:
        return IncreaseColorWindowText;
    }
}

// The order is a ranking: a trigger hides the change journal, and both hide an activated Scan Now.
QString TCustomRootData::GetScheduleText()
{
    if (const TCustomScheduleTrigger* trigger = GetScheduleTrigger())
        return trigger->ToString();
    if (GetChangeJournalActive())
        return RootTextTr("By Change Journal");
    if (fScanNow)
        return ScanNowText();
    return RootTextTr("(None)");
}

QString TCustomRootData::GetFirstScanText()
{
    if (fFirstScanTime == 0)
        return "[" + RootTextTr("not scanned yet") + "]";
    return TDateUtils::DateTimeToString(fFirstScanTime, true);
}

QString TCustomRootData::GetLastScanText()
{
    // Empty when there is no last scan, unlike GetFirstScanText, which returns a bracketed text in
    // that case.
    return fLastScanTime == 0 ? QString() : TDateUtils::DateTimeToString(fLastScanTime, true);
}

// A running scan outranks an activated Scan Now, which outranks the planned date.
QString TCustomRootData::GetNextScanText()
{
    if (InScanProgress()) {
        // Progress is shown only for a root that was scanned before. GetPercentOfScan gives a
        // fraction, so 0.42 is passed on as 42, without decimals.
        if (HasBeenScanned())
            return Format("%s: %s",
                          {RootTextTr("Scanning"), TSizeData::FormatPercent(GetPercentOfScan() * 100, 0, iuAlways)});
        return Format("[%s]", {RootTextTr("scan in progress")});
    }
    if (fScanNow)
        return ScanNowText();
    const TDateTime next = GetNextScanTime();
    return next == 0 ? QString() : TDateUtils::DateTimeToString(next, true);
}

QString TCustomRootData::GetLastDurationText() const
{
    const TDateTime duration = GetLastDuration();
    if (duration == 0)
        return RootTextTr("[unknown]");
    // The duration is in days. Rounding to whole seconds before splitting carries properly into
    // minutes, hours and days: 1.5 gives 129600 seconds, so 1 day and a rest of 43200, shown as "1
    // Days / 12:00:00". A nonzero duration under half a second shows 00:00:00, not "[unknown]".
    const qint64 seconds = std::llround(duration * 86400.0);
    const qint64 days = seconds / 86400;
    const qint64 rest = seconds % 86400;
    // Each part is padded to two digits: a rest of 3725 seconds becomes 01:02:05.
    const QString time = QStringLiteral("%1:%2:%3")
                             .arg(rest / 3600, 2, 10, QLatin1Char('0'))
                             .arg((rest / 60) % 60, 2, 10, QLatin1Char('0'))
                             .arg(rest % 60, 2, 10, QLatin1Char('0'));
    if (days < 1)
        return time;
    return QString::number(days) + " " + RootTextTr("Days") + " / " + time;
}

// The parts come in this fixed order, whatever order the caller put them into the set.
QString TCustomRootData::GetTitleString(const TTitleInfoTypes& pIncludeTitleInfo)
{
    QString text;
    if (pIncludeTitleInfo.Contains(itPath))
        text = ExpandEnvironmentStrings(GetTitle());
    if (pIncludeTitleInfo.Contains(itDriveInfo))
        text += GetDriveInformation(TSizeFormat::Default, QStringLiteral("    "));
    if (pIncludeTitleInfo.Contains(itScanSettings)) {
        // The conditional yields a temporary list, which the const reference keeps alive to the
        // end of the block. A root without a pattern object is treated like one with an empty
        // list.
        const QStringList& patterns = GetExcludePatterns() ? GetExcludePatterns()->Items() : QStringList();
        if (!patterns.isEmpty())
            text += "  " + RootTextTr("Exclude filter") + ": " + patterns.join(QStringLiteral(", "));
    }
    return text;
}

QString TCustomRootData::GetRemoveMessage()
{
    return Format("Remove %s \"%s\" from the database?", {RootTextTr("directory"), RootLocalForm(fFullPath)}) + "\n" +
           RootTextTr("In this case all archived information about the directory will be deleted.");
}

// The first match wins, so a paused root shows 5 even with an error. Only the error text counts
// here; fErrorCode alone changes nothing. The last value is reached with a first scan time but no
// last one.
int TCustomRootData::GetStateImageIndex() const
{
    if (fScanPaused)
        return 5;
    if (!fErrorText.isEmpty())
        return fErrorText.contains(QLatin1String("Error")) ? 2 : 3;
    if (fFirstScanTime == 0)
        return 6;
    if (fLastScanTime != 0)
        return 1;
    return 4;
}
