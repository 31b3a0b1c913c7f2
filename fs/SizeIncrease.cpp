/*
 * Tracks how far a size grew or shrank and turns that into numbers, texts, sort orders and
 * colours. fRelatedSize is the size after the change and fSize the change itself, so the earlier
 * size is their difference. Texts and the change and percent comparisons look at IsSet first,
 * whereas the plain and numeric getters return the fields whatever the flags say.
 * TSizeDataWithIncrease attaches such a record to the basic sizes, creates it on first use, and
 * sends growth view types to it and other view types to its base class.
 */
#include "SizeIncrease.h"

#include "CompareValue.h"
#include "Format.h"
#include "SizeDisplaySettings.h"

void TSizeIncrease::Add(const TSizeIncrease& o)
{
    fSize += o.fSize;
    fRelatedSize += o.fRelatedSize;
    fFlags.Include(sif_IsSet).Exclude(sif_IsCalculating);
}

// Unlike Add, this leaves the flags as they are.
void TSizeIncrease::Sub(const TSizeIncrease& o)
{
    fSize -= o.fSize;
    fRelatedSize -= o.fRelatedSize;
}

// fRelatedSize is not touched here, so it must already hold the size after the change for Percent
// to fit the new values.
void TSizeIncrease::SetValues(qint64 sizeChange, int fileChange)
{
    fSize = sizeChange;
    fFiles = fileChange;
    fFlags.Include(sif_IsSet).Exclude(sif_IsCalculating);
}

void TSizeIncrease::SetIsCalculating(bool v)
{
    v ? fFlags.Include(sif_IsCalculating) : fFlags.Exclude(sif_IsCalculating);
}

void TSizeIncrease::SetCalculationFailed(bool v)
{
    // A failure also ends the calculating state; clearing the failure does not bring that state
    // back.
    if (v)
        fFlags.Include(sif_CalculationFailed).Exclude(sif_IsCalculating);
    else
        fFlags.Exclude(sif_CalculationFailed);
}

double TSizeIncrease::Percent() const
{
    // With fRelatedSize 150 and fSize 50 the earlier size is 100 and the result 50. An earlier
    // size of zero or less has no meaningful ratio and gives 0, which also avoids dividing by
    // zero.
    const qint64 earlier = fRelatedSize - fSize;
    if (earlier <= 0)
        return 0;
    return 100.0 / static_cast<double>(earlier) * static_cast<double>(fRelatedSize) - 100.0;
}

QString TSizeIncrease::StatusText() const
{
    // Calculating is tested first because SetIsCalculating does not clear an earlier failure: with
    // both flags set, the running calculation is what shows.
    if (IsCalculating())
        return QStringLiteral("(calculating...)");
    if (CalculationFailed())
        return QStringLiteral("(calculation failed)");
    return QStringLiteral("(not available)");
}

int TSizeIncrease::CompareSizeChange(const TSizeIncrease& o) const
{
    if (!IsSet() || !o.IsSet())
        return IsSet() ? 1 : -1;
    const int c = CompareValue(fSize, o.fSize);
    // Equal changes are ordered by the size they led to.
    return c != 0 ? c : CompareValue(fRelatedSize, o.fRelatedSize);
}

int TSizeIncrease::ComparePercent(const TSizeIncrease& o) const
{
    if (!IsSet() || !o.IsSet())
        return IsSet() ? 1 : -1;
    const int c = CompareValue(Percent(), o.Percent());
    // Equal percentages fall back to the change in bytes: growth from 100 to 150 sorts below
    // growth from 200 to 300, both being 50 percent.
    return c != 0 ? c : CompareValue(fSize, o.fSize);
}

quint32 TSizeIncrease::FlagBits() const
{
    // The states combine as separate bits, so a value that is set and also marked failed gives 2 +
    // 8 = 10.
    quint32 bits = 0;
    if (IsSet())
        bits |= 2;
    if (IsCalculating())
        bits |= 4;
    if (CalculationFailed())
        bits |= 8;
    return bits;
}

qint64 TSizeIncrease::GetPlainSizeValue(TViewType viewType) const
{
    switch (viewType) {
    case vt_Size:
        return fRelatedSize;
    case vt_SizeChange:
    // The percent view type yields the change in bytes here; the percentage itself comes from
    // Percent.
    case vt_SizeChangePercent:
    case vt_SizeChangeLastWeek:
    case vt_SizeChangeLastMonth:
        return fSize;
    case vt_FilesChange:
        return fFiles;
    default:
        return -1;
    }
}

int TSizeIncrease::Compare(const TSizeIncrease& other, TViewType viewType) const
{
    switch (viewType) {
    case vt_Size:
        return CompareValue(fRelatedSize, other.fRelatedSize);
    case vt_SizeChange:
    case vt_SizeChangeLastWeek:
    case vt_SizeChangeLastMonth:
        return CompareSizeChange(other);
    case vt_SizeChangePercent:
        return ComparePercent(other);
    default:
        return 0;
    }
}

bool IsSizeGrowthViewType(TViewType viewType)
{
    return viewType == vt_SizeChange || viewType == vt_SizeChangePercent ||
           viewType == vt_SizeChangeLastWeek || viewType == vt_SizeChangeLastMonth;
}

double TSizeIncrease::GetFormattedValue(TViewType viewType) const
{
    double value = 0;
    GetFormattedValue(viewType, SizeDisplaySettings().SizeFormat, value);
    return value;
}

TSizeUnit TSizeIncrease::GetFormattedValue(TViewType viewType, const TSizeFormat& format, double& value) const
{
    switch (viewType) {
    case vt_SizeChangePercent:
        value = Percent();
        // A percentage is not scaled, so the format's own unit is passed back, even suAuto.
        return format.SizeUnit;
    case vt_Size:
    case vt_SizeChange:
    case vt_SizeChangeLastWeek:
    case vt_SizeChangeLastMonth: {
        TSizeUnit unit = suDefault;
        value = format.FormatValue(GetPlainSizeValue(viewType), unit);
        return unit;
    }
    case vt_FilesChange:
        value = fFiles;
        return suDefault;
    default:
        value = -1;
        return suDefault;
    }
}

QString TSizeIncrease::GetFormattedString(TViewType viewType, const TSizeFormat& format) const
{
    if (!IsSet())
        return StatusText();
    switch (viewType) {
    case vt_SizeChange:
    case vt_SizeChangeLastWeek:
    case vt_SizeChangeLastMonth:
        return format.Format(fSize);
    case vt_SizeChangePercent:
        return TSizeData::FormatPercent(Percent(), SizeDisplaySettings().SizeFormat.Decimals,
                                        format.IncludeUnit);
    case vt_FilesChange:
        return Format(QStringLiteral("%.0n"), {fFiles});
    default:
        return QString();
    }
}

TChartColor TSizeIncrease::GetIncreaseColor(TViewType viewType) const
{
    // Only vt_FilesChange is coloured by the file count; other view types, percent included, go by
    // the sign of the byte change.
    const qint64 change = viewType == vt_FilesChange ? fFiles : fSize;
    if (change == 0)
        return IncreaseColorWindowText;
    return change > 0 ? IncreaseColorGrowth : IncreaseColorShrink;
}

// ---------------------------------------------------------------------------

TSizeDataWithIncrease::TSizeDataWithIncrease(const TSizeDataWithIncrease& other) : TBasicSizeData(other)
{
    // The record is owned through a unique pointer, so it is duplicated; two values never share
    // one.
    if (other.fSizeIncrease)
        fSizeIncrease = std::make_unique<TSizeIncrease>(*other.fSizeIncrease);
}

TSizeDataWithIncrease& TSizeDataWithIncrease::operator=(const TSizeDataWithIncrease& other)
{
    if (this != &other) {
        TBasicSizeData::operator=(other);
        // A source without a record drops the one held here, and a later call to Increase creates
        // a new one. References obtained earlier from Increase or GetSizeIncrease end with this
        // assignment.
        fSizeIncrease = other.fSizeIncrease ? std::make_unique<TSizeIncrease>(*other.fSizeIncrease) : nullptr;
    }
    return *this;
}

const TSizeIncrease& TSizeDataWithIncrease::Increase() const
{
    // Creation is delayed until growth is asked for, even through a const object. The record
    // receives Size as it is at that moment; later changes to Size do not reach it.
    if (!fSizeIncrease)
        fSizeIncrease = std::make_unique<TSizeIncrease>(Size);
    return *fSizeIncrease;
}

TSizeIncrease& TSizeDataWithIncrease::GetSizeIncrease()
{
    // Called for its side effect: afterwards the pointer is certain to be set.
    Increase();
    return *fSizeIncrease;
}

qint64 TSizeDataWithIncrease::GetPlainValue(TViewType viewType) const
{
    if (IsSizeGrowthViewType(viewType))
        return Increase().GetPlainSizeValue(viewType);
    return TBasicSizeData::GetPlainValue(viewType);
}

QString TSizeDataWithIncrease::GetFormattedString(TViewType viewType, const TSizeFormat& format,
                                                  double relativeValue,
                                                  TViewType defaultPercentViewType) const
{
    // Growth texts need neither relativeValue nor defaultPercentViewType, since the record holds
    // its own reference size.
    if (IsSizeGrowthViewType(viewType))
        return Increase().GetFormattedString(viewType, format);
    return TBasicSizeData::GetFormattedString(viewType, format, relativeValue, defaultPercentViewType);
}

void TSizeDataWithIncrease::Add(const TSizeDataWithIncrease& other)
{
    TBasicSizeData::Add(other);
    GetSizeIncrease().Add(other.Increase());
}

void TSizeDataWithIncrease::Sub(const TSizeDataWithIncrease& other)
{
    TBasicSizeData::Sub(other);
    GetSizeIncrease().Sub(other.Increase());
}
