/*
 * Sorts files into classes by age in days or by size in bytes and keeps a size total for each
 * class. The border lists supply labels, colours and SQL conditions, and TFileAgeDistribution
 * holds the totals. A file's date or a stored attribute becomes a class index through ClassOf, and
 * that index selects the total. Totals and borders are paired by position alone, so the
 * distribution needs a Reset after its shared border list changes, before more is added or
 * written.
 */
#include "FileAge.h"

#include "Exceptions.h"
#include "HierarchicalEnumerator.h"
#include "SizeFormat.h"
#include "StringUtils.h"
#include "WindowsEventLog.h"
#include "XMLFileStream.h"
#include "XMLParser.h"

#include <QCoreApplication>
#include <algorithm>
#include <cmath>

namespace {

constexpr quint32 EventTypeError = 1;

// Green to red, as red, green, blue.
constexpr int ClassColors[21][3] = {
    {0, 208, 0},   {32, 208, 0},  {64, 208, 0},  {87, 208, 0},  {112, 208, 0}, {128, 208, 0}, {144, 208, 0},
    {160, 216, 0}, {176, 224, 0}, {200, 224, 0}, {224, 224, 0}, {224, 200, 0}, {224, 176, 0}, {224, 152, 0},
    {224, 128, 0}, {224, 112, 0}, {224, 96, 0},  {224, 80, 0},  {224, 64, 0},  {224, 32, 0},  {224, 0, 0},
};

[[noreturn]] void IndexError(int pIndex)
{
    throw Exception(QStringLiteral("List index out of bounds (%1)").arg(pIndex));
}

// Rounding to the nearest integer, halves to even.
qint64 RoundEven(double pValue)
{
    return qint64(std::nearbyint(pValue));
}

bool StartsWithName(const QString& pName, const char* pPrefix)
{
    return pName.startsWith(QLatin1String(pPrefix), Qt::CaseInsensitive);
}

} // namespace

// Picks the first border that is not below the value, so the borders must be ascending. With
// borders 1, 7 and 30, a value of 7 gives class 1, 7.5 gives class 2, and 40 falls through to the
// last class, also 2.
int IFileAges::ClassOf(double pValue) const
{
    const int count = GetCount();
    if (count == 0)
        IndexError(0);
    for (int i = 0; i < count; ++i)
        if (double(GetItem(i)) >= pValue)
            return i;
    return count - 1;
}

// ---------------------------------------------------------------------------

void TIntegerList::SetSorted(bool pValue)
{
    // The flag is only remembered: Add does not look at it, so values added later stay in the
    // order they come.
    fSorted = pValue;
    if (pValue)
        std::sort(Items.begin(), Items.end());
}

void TIntegerList::SetAllowDuplicates(bool pValue)
{
    fAllowDuplicates = pValue;
    if (!pValue) {
        // std::unique drops only neighbouring repeats, so the list has to be sorted first: 7, 1, 7
        // becomes 1, 7, 7 and then 1, 7.
        std::sort(Items.begin(), Items.end());
        Items.erase(std::unique(Items.begin(), Items.end()), Items.end());
    }
}

void TIntegerList::Assign(const IFileAges& pOther)
{
    SetAsString(pOther.GetAsString());
}

void TIntegerList::Add(qint64 pValue)
{
    if (!fAllowDuplicates && Items.contains(pValue))
        return;
    Items.append(pValue);
}

qint64 TIntegerList::GetItem(int pIndex) const
{
    if (pIndex < 0 || pIndex >= Items.size())
        IndexError(pIndex);
    return Items.at(pIndex);
}

bool TIntegerList::Equals(const IFileAges* pOther) const
{
    if (!pOther || pOther->GetCount() != GetCount())
        return false;
    for (int i = 0; i < GetCount(); ++i)
        if (pOther->GetItem(i) != Items.at(i))
            return false;
    return true;
}

// Spreads the classes over the colour table by index / count. With 7 classes, index 3 gives slot 9
// and index 6 gives slot 18, so the last of 7 is not yet pure red.
TChartColor TIntegerList::GetColor(int pIndex) const
{
    if (pIndex < 0 || pIndex >= Items.size())
        IndexError(pIndex);
    // Lists of 43 or more classes would step past the table.
    const int slot = int(qMin<qint64>(20, RoundEven(double(pIndex) / double(Items.size()) * 21.0)));
    const int* rgb = ClassColors[slot];
    return TChartColor(rgb[0] | (rgb[1] << 8) | (rgb[2] << 16));
}

QString TIntegerList::GetAsString() const
{
    QStringList parts;
    for (qint64 value : Items)
        parts << QString::number(value);
    return parts.join(QLatin1Char(';'));
}

// Replaces the old content, and a part that fails to parse does not stop the rest: "1;x;30" gives
// 1 and 30 and one event-log entry.
void TIntegerList::SetAsString(const QString& pText)
{
    Clear();
    if (pText.isEmpty())
        return;
    QStringList parts;
    SplitDelimitedQuoted(pText, parts, QLatin1Char(';'), false, false);
    for (const QString& part : parts) {
        bool ok = false;
        const qint64 value = part.toLongLong(&ok);
        if (ok)
            Add(value);
        else
            TWindowsEventLog::LogError(QStringLiteral("'%1' is not a valid integer value").arg(part),
                                       EventTypeError);
    }
}

// ---------------------------------------------------------------------------

TDistributionList::TDistributionList(QObject* pParent) : TIntegerList(pParent)
{
    SetSorted(true);
    SetAllowDuplicates(false);
}

void TDistributionList::Assign(const IFileAges& pOther)
{
    // Copies the numbers without going through text. Add drops repeats but keeps the source's
    // order, so the source has to be ascending for ClassOf to work.
    Clear();
    for (int i = 0; i < pOther.GetCount(); ++i)
        Add(pOther.GetItem(i));
}

namespace {

QWidget* MakeEditor(const TDistributionEditorMaker& pMaker, const IFileAges& pList, QWidget* pOwner,
                    const char* pKind)
{
    if (!pMaker)
        throw ENotImplemented(QStringLiteral("No editor is registered for %1.").arg(QLatin1String(pKind)));
    return pMaker(pList, pOwner);
}

} // namespace

QWidget* TDistributionList::CreateEditor(QWidget* pOwner) const
{
    // The plain list passes an empty maker, so this version raises ENotImplemented with the
    // runtime class name unless a subclass overrides it.
    return MakeEditor({}, *this, pOwner, metaObject()->className());
}

TDistributionEditorMaker TFileAges::EditorMaker;

QWidget* TFileAges::CreateEditor(QWidget* pOwner) const
{
    return MakeEditor(EditorMaker, *this, pOwner, "TFileAges");
}

TDistributionEditorMaker TSizeDistribution::EditorMaker;

QWidget* TSizeDistribution::CreateEditor(QWidget* pOwner) const
{
    return MakeEditor(EditorMaker, *this, pOwner, "TSizeDistribution");
}

// ---------------------------------------------------------------------------

TFileAges::TFileAges(bool pWithDefaults, QObject* pParent) : TDistributionList(pParent)
{
    if (pWithDefaults)
        Reset();
}

void TFileAges::Reset()
{
    // Bypasses Add, so the numbers must be written here in ascending order without repeats. The
    // last border is not shown in the last class's label or SQL condition; both use the border
    // before it.
    Items = {1, 7, 30, 182, 365, 730, 2147483647};
}

// Takes the borders from the attribute names alone: Days_30="12" adds 30, and the 12 is left for
// AssignFromXML. The order follows the attributes.
IFileAgesPtr TFileAges::CreateFromXML(const TXMLSAXAttributes& pAttributes)
{
    auto ages = std::make_shared<TFileAges>(false, nullptr);
    for (int i = 0; i < pAttributes.getLength(); ++i) {
        const QString name = pAttributes.getQName(i);
        if (!StartsWithName(name, "Days_"))
            continue;
        const QString number = name.mid(name.indexOf(QLatin1Char('_')) + 1);
        bool ok = false;
        const qint64 days = number.toLongLong(&ok);
        if (!ok)
            throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(number));
        ages->Add(days);
    }
    return ages;
}

// The order of the tests decides the unit. With the default borders, 7 gives 1 week, 30 gives 1
// month, 182 gives 6 months, 365 gives 1 year and 730 gives 2 years.
int TFileAges::FileAgeFromDays(qint64 pDays, TDateValue& pDateValue)
{
    // A month counts as 30.4 days and may be missed by less than 2: 60 days is 0.8 away from 60.8
    // and gives 2 months, where the later tests would give 9 weeks. Leaving out 12 and ending at
    // 23 lets 365 and 730 days reach the test for years.
    for (int m = 2; m <= 23; ++m)
        if (m != 12 && std::fabs(m * 30.4 - double(pDays)) < 2) {
            pDateValue = dvMonths;
            return m;
        }
    pDateValue = dvDays;
    if (pDays == 1)
        return 1;
    // Below 30 days only multiples of 7 go on to weeks: 10 stays 10 days, while 14 gives 2 weeks
    // further down. Zero and negative numbers also leave here as days.
    if (pDays < 7 || (pDays < 30 && pDays % 7 != 0))
        return int(pDays);
    if (pDays == 7) {
        pDateValue = dvWeeks;
        return 1;
    }
    if (pDays == 30 || pDays == 31) {
        pDateValue = dvMonths;
        return 1;
    }
    if (pDays <= 100) {
        pDateValue = dvWeeks;
        return int(RoundEven(double(pDays) / 7.0));
    }
    if (pDays < 365) {
        pDateValue = dvMonths;
        return int(RoundEven(double(pDays) / 30.4));
    }
    // Leap days are tolerated: three days plus one per four years.
    if (pDays % 365 < pDays / 1460 + 3) {
        // For 1461 days the remainder is 1 and the limit 1 + 3, which gives 4 years. For 400 days
        // the remainder 35 is too large, so the result is 13 months.
        pDateValue = dvYears;
        return int(pDays / 365);
    }
    pDateValue = dvMonths;
    return int(RoundEven(double(pDays) / 30.4));
}

QString TFileAges::FileAgeLabelFromDays(qint64 pDays)
{
    // The unit serves as the index into both word tables, so their order must follow TDateValue.
    // Only the number 1 takes the singular; 0 takes the plural.
    TDateValue unit = dvDays;
    const int number = FileAgeFromDays(pDays, unit);
    // Only the distribution chart shows these labels: in the program's language.
    static const char* const singular[] = {QT_TRANSLATE_NOOP("TFileAges", "Day"), QT_TRANSLATE_NOOP("TFileAges", "Week"),
                                           QT_TRANSLATE_NOOP("TFileAges", "Month"),
                                           QT_TRANSLATE_NOOP("TFileAges", "Year")};
    static const char* const plural[] = {QT_TRANSLATE_NOOP("TFileAges", "Days"), QT_TRANSLATE_NOOP("TFileAges", "Weeks"),
                                         QT_TRANSLATE_NOOP("TFileAges", "Months"),
                                         QT_TRANSLATE_NOOP("TFileAges", "Years")};
    return QStringLiteral("%1 %2").arg(number).arg(
        QCoreApplication::translate("TFileAges", number == 1 ? singular[unit] : plural[unit]));
}

QString TFileAges::DateTypeToStr(TDateType pDateType)
{
    switch (pDateType) {
    case TDateType::dtLastAccess:
        return QStringLiteral("Last Accessed Date");
    case TDateType::dtLastChange:
        return QStringLiteral("Last Modified Date");
    case TDateType::dtCreation:
        return QStringLiteral("Creation Date");
    case TDateType::dtLastSave:
        return QStringLiteral("Last Save Date");
    default:
        return QString();
    }
}

// With the default borders and English texts, index 0 reads "1 Day", index 1 "1 Day - 1 Week" and
// index 6 "> 2 Years". A single class has no border before it and shows its own.
QString TFileAges::GetLabel(int pIndex) const
{
    const int count = GetCount();
    if (pIndex == count - 1 && pIndex > 0)
        return QStringLiteral("> ") + FileAgeLabelFromDays(GetItem(pIndex - 1));
    if (pIndex > 0)
        return FileAgeLabelFromDays(GetItem(pIndex - 1)) + QStringLiteral(" - ") +
               FileAgeLabelFromDays(GetItem(pIndex));
    return FileAgeLabelFromDays(GetItem(pIndex));
}

TDateTime TFileAges::FileAgeFromNow(int pIndex) const
{
    if (pIndex < 0)
        return Now();
    // Counts back from midnight today; a border that reaches further back than day 0 is cut to 0.
    return qMax<TDateTime>(0, Today() - double(GetItem(pIndex)));
}

// A greater age is an earlier date, so the comparisons run the other way round than in ClassOf.
// With the default borders, index 2 selects dates before today minus 7 days but not before today
// minus 30. Index 0 sets no upper limit, so future dates count there, as they do in ClassOf.
QString TFileAges::SQLFilter(int pIndex, const QString& pColumnName) const
{
    QString filter;
    if (pIndex > 0)
        filter = QStringLiteral(" (%1 < %2) ")
                     .arg(pColumnName, TDateUtils::ToSQLString(FileAgeFromNow(pIndex - 1)));
    if (pIndex == GetCount() - 1 && pIndex > 0)
        return filter;
    if (!filter.isEmpty())
        filter += QStringLiteral("and");
    return filter +
           QStringLiteral(" (%1 >= %2) ").arg(pColumnName, TDateUtils::ToSQLString(FileAgeFromNow(pIndex)));
}

// ---------------------------------------------------------------------------

TSizeDistribution::TSizeDistribution(bool pWithDefaults, QObject* pParent) : TDistributionList(pParent)
{
    if (pWithDefaults)
        Reset();
}

void TSizeDistribution::Reset()
{
    Items = {512, 1024, 2048, 4096, 8192, 16384, 32768, 1048576, 2097152, 10485760, 2147483647};
}

// Takes a larger unit only when nothing is lost: 1536 stays 1536 bytes, 2048 gives 2 with unit 1,
// and 10485760 gives 10 with unit 2.
qint64 TSizeDistribution::FormatedSizeFromByteSize(qint64 pSize, int& pSizeUnit)
{
    pSizeUnit = 0;
    if (pSize < 1024 || pSize % 1024 != 0)
        return pSize;
    pSizeUnit = 1;
    if (pSize > 1048575 && pSize % 1048576 == 0) {
        pSizeUnit = 2;
        if (pSize > 1073741823 && pSize % 1073741824 == 0)
            pSizeUnit = 3;
    }
    return RoundEven(double(pSize) / double(qint64(1) << (10 * pSizeUnit)));
}

QString TSizeDistribution::LabelFromPlainSize(qint64 pSize)
{
    int unit = 0;
    const qint64 number = FormatedSizeFromByteSize(pSize, unit);
    static const TSizeUnit units[] = {suByte, suKilo, suMega, suGiga};
    const QString suffix = unit == 0 ? SizeUnitSuffix(suByte) : SizeUnitSuffix(units[unit]).trimmed();
    return QString::number(number) + suffix;
}

QString TSizeDistribution::GetLabel(int pIndex) const
{
    const int count = GetCount();
    // Testing index 0 first makes a single class read as an upper limit and keeps the last-class
    // branch from asking for item -1.
    if (pIndex == 0)
        return QStringLiteral("<= ") + LabelFromPlainSize(GetItem(0));
    if (pIndex == count - 1)
        return QStringLiteral("> ") + LabelFromPlainSize(GetItem(pIndex - 1));
    return LabelFromPlainSize(GetItem(pIndex - 1)) + QStringLiteral(" - ") +
           LabelFromPlainSize(GetItem(pIndex));
}

// The limits match ClassOf: a size equal to a border belongs to the class that ends there. With
// the default borders, index 1 asks for sizes above 512 and up to 1024.
QString TSizeDistribution::SQLFilter(int pIndex, const QString& pColumnName) const
{
    QString filter;
    if (pIndex > 0)
        filter = QStringLiteral(" (%1 > %2) ").arg(pColumnName).arg(GetItem(pIndex - 1));
    if (pIndex == GetCount() - 1 && pIndex > 0)
        return filter;
    if (!filter.isEmpty())
        filter += QStringLiteral("and");
    return filter + QStringLiteral(" (%1 <= %2) ").arg(pColumnName).arg(GetItem(pIndex));
}

TDateTime TSizeDistribution::FileAgeFromNow(int) const
{
    throw ENotImplemented(QStringLiteral("Can not call FileAgeFromNow() on TSizeDistribution."));
}

// ---------------------------------------------------------------------------

TFileAgeDistribution::TFileAgeDistribution(IFileAgesPtr pFileAges) : fFileAges(std::move(pFileAges))
{
    Reset();
}

// Adding the other's totals to fresh zeros amounts to a copy. The border list itself stays shared,
// so a change to it reaches both objects.
TFileAgeDistribution::TFileAgeDistribution(const TFileAgeDistribution& pOther)
    : TFileAgeDistribution(pOther.fFileAges)
{
    SumUp(&pOther);
}

TFileAgeDistribution::TFileAgeDistribution(IFileAgesPtr pFileAges, const TXMLSAXAttributes& pAttributes)
    : TFileAgeDistribution(std::move(pFileAges))
{
    AssignFromXML(pAttributes);
}

void TFileAgeDistribution::Reset()
{
    // This discards the sums too, and references handed out by GetFileAge are no longer valid
    // afterwards.
    fTotals.assign(fFileAges ? size_t(fFileAges->GetCount()) : 0, TBasicSizeData(qint64(0)));
}

bool TFileAgeDistribution::IsEmpty() const
{
    return std::all_of(fTotals.begin(), fTotals.end(), [](const TBasicSizeData& t) {
        return t.Size == 0 && t.Allocated == 0 && t.Files == 0;
    });
}

void TFileAgeDistribution::Assign(const TFileAgeDistribution& pOther)
{
    fFileAges = pOther.fFileAges;
    Reset();
    for (size_t i = 0; i < fTotals.size() && i < pOther.fTotals.size(); ++i)
        fTotals[i] = pOther.fTotals[i];
}

// Adds position by position without comparing borders, so both sides need the same borders for the
// sums to make sense. Null adds nothing.
void TFileAgeDistribution::SumUp(const TFileAgeDistribution* pOther)
{
    if (!pOther)
        return;
    for (size_t i = 0; i < fTotals.size() && i < pOther->fTotals.size(); ++i) {
        fTotals[i].Size += pOther->fTotals[i].Size;
        fTotals[i].Allocated += pOther->fTotals[i].Allocated;
        fTotals[i].Files += pOther->fTotals[i].Files;
    }
}

void TFileAgeDistribution::Sub(const TFileAgeDistribution* pOther)
{
    if (!pOther)
        return;
    for (size_t i = 0; i < fTotals.size() && i < pOther->fTotals.size(); ++i) {
        fTotals[i].Size -= pOther->fTotals[i].Size;
        fTotals[i].Allocated -= pOther->fTotals[i].Allocated;
        fTotals[i].Files -= pOther->fTotals[i].Files;
    }
}

TBasicSizeData& TFileAgeDistribution::GetFileAge(int pIndex)
{
    if (pIndex < 0 || size_t(pIndex) >= fTotals.size())
        IndexError(pIndex);
    return fTotals[size_t(pIndex)];
}

// The age is counted in fractions of a day up to midnight today. With the default borders, a file
// from noon two days ago is 1.5 days old and lands in class 1; one from today has an age of zero
// or less and lands in class 0.
void TFileAgeDistribution::IncrementOne(const IBasicSizeData& pSizeData, TDateTime pDateTime)
{
    if (!fFileAges)
        IndexError(0);
    TBasicSizeData& total = GetFileAge(fFileAges->ClassOf(Today() - pDateTime));
    total.Size += pSizeData.GetSize();
    total.Allocated += pSizeData.GetAllocated();
    total.Files += pSizeData.GetFiles();
}

void TFileAgeDistribution::IncrementOne(IHierarchicalEnumerator& pEnumerator, TDateType pDateType,
                                        const IBasicSizeData& pSizeData)
{
    TKovFileTime time;
    switch (pDateType) {
    case TDateType::dtLastAccess:
        time = pEnumerator.LastAccessDate();
        break;
    case TDateType::dtLastChange:
        time = pEnumerator.LastChangeDate();
        break;
    case TDateType::dtCreation:
        time = pEnumerator.CreationDate();
        break;
    default:
        throw EUnknownEnumException(QStringLiteral("TDateType"), int(pDateType));
    }
    IncrementOne(pSizeData, time.ToDateTime());
}

void TFileAgeDistribution::WriteToXMLFile(TXMLFileStream& pWriter) const
{
    if (!fFileAges || fFileAges->GetCount() == 0)
        return;
    TXMLAttributes attributes;
    for (int i = 0; i < fFileAges->GetCount(); ++i) {
        const QString border = QString::number(fFileAges->GetItem(i));
        const TBasicSizeData& total = fTotals[size_t(i)];
        // The value under Days_ is the number of files, not of days. It has to come before the
        // other two, because AssignFromXML uses it to select the class.
        attributes.AddAttribute(QStringLiteral("Days_") + border, qint64(total.Files));
        attributes.AddAttribute(QStringLiteral("Size_") + border, qint64(total.Size));
        attributes.AddAttribute(QStringLiteral("Allocated_") + border, qint64(total.Allocated));
    }
    pWriter.AddElement(QStringLiteral("FileAgeDistribution"), &attributes);
}

// Adds to the totals already there. Only a Days_ name chooses a class; the Size_ and Allocated_
// that follow go to that class whatever number their own names carry. With the default borders,
// Days_45 falls into class 3, which ends at 182.
void TFileAgeDistribution::AssignFromXML(const TXMLSAXAttributes& pAttributes)
{
    int current = 0;
    // What a "Size_" attribute put into Allocated while no "Allocated_" of
    // the same border has come.
    qint64 provisional = 0;
    for (int i = 0; i < pAttributes.getLength(); ++i) {
        const QString name = pAttributes.getQName(i);
        // A value that is no number counts as 0, whereas a bad border in a Days_ name raises.
        const qint64 value = pAttributes.getValue(i).toLongLong();
        if (StartsWithName(name, "Days_")) {
            bool ok = false;
            const qint64 border = name.mid(5).toLongLong(&ok);
            if (!ok)
                throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(name.mid(5)));
            current = fFileAges ? fFileAges->ClassOf(double(border)) : 0;
            GetFileAge(current).Files += qint32(value);
            provisional = 0;
        } else if (StartsWithName(name, "Size_")) {
            TBasicSizeData& total = GetFileAge(current);
            total.Size += value;
            total.Allocated += value;
            provisional = value;
        } else if (StartsWithName(name, "Allocated_")) {
            TBasicSizeData& total = GetFileAge(current);
            // Takes the provisional amount out again: Size_ 100 followed by Allocated_ 128 adds
            // 100 and then 28, so 128 in all. Without an Allocated_ the 100 stays.
            total.Allocated += value - provisional;
            provisional = 0;
        }
    }
}
