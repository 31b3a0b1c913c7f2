/*
 * Holds, adds up, scales, formats and stores the sizes and counts of files and folders.
 * TBasicSizeData keeps Size, Allocated and Files; TSizeData adds wasted space, CD sectors,
 * folders, compression bits and hard links. Values pass through three stages: GetPlainValue gives
 * the raw number, GetFormattedValue turns it into a unit or a ratio, and GetFormattedString makes
 * the text. In Wasted and CDSectors, -1 means not computed, and GetPlainValue reports it as 0.
 * Rows are read by position from a start index, XML by attribute name.
 */
#include "SizeData.h"

#include "CompareValue.h"
#include "Exceptions.h"
#include "Format.h"
#include "StringUtils.h"
#include "SystemUtils.h"
#include "XMLFileStream.h"
#include "XMLParser.h"

#include <QDomDocument>
#include <QDomElement>
#include <QXmlStreamAttributes>
#include <QXmlStreamWriter>

#include <cmath>
#include <limits>

namespace {

[[noreturn]] void RaiseUnknownSizeViewType(TViewType viewType)
{
    // TAssocSizeArray catches this type and shows an empty text or 0 instead.
    throw EUnknownEnumException("TViewType", viewType, ViewTypeName(viewType));
}

// Round to nearest, halves to even (the default rounding mode).
qint64 SizeRoundEven(double value)
{
    // Both 1.5 and 2.5 give 2, so repeated scaling does not drift upwards on halves.
    return static_cast<qint64>(std::nearbyint(value));
}

int Sign(qint64 value)
{
    // Reduces a 64-bit difference to its sign; a plain cast to int would turn a difference of
    // 4294967296 into 0, that is, equal.
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

// The size in kilobytes as file managers show it: rounded up, grouped, " KB".
QString KilobyteText(qint64 size)
{
    if (size == -1)
        return QString();
    // 1 and 1024 bytes give 1 KB, 1025 give 2, and 0 stays 0. Negative sizes are cut towards zero:
    // -1500 gives -1.
    const qint64 kb = size <= 0 ? size / 1024 : (size + 1023) / 1024;
    return Format(QStringLiteral("%.0n KB"), {kb});
}

qint64 FieldInt64(const IFieldRow* row, int index, qint64 nullValue)
{
    return TVariant::ToInt64(row->Field(index), nullValue);
}

qint32 FieldInt(const IFieldRow* row, int index, qint32 nullValue)
{
    return TVariant::ToInt(row->Field(index), nullValue);
}

// An unknown (-1) on either side makes the sum unknown.
template <typename T> T AddKnown(T own, T other)
{
    // The marker has to be tested before adding, or 100 and -1 would give a believable 99.
    return own == -1 || other == -1 ? T(-1) : T(own + other);
}

} // namespace

// ---------------------------------------------------------------------------
// TBasicSizeData

TBasicSizeData::TBasicSizeData(const IBasicSizeData* source)
{
    TBasicSizeData::Reset(0);
    Assign(source, TViewTypes());
}

void TBasicSizeData::Assign(const IFieldRow* row, int start)
{
    // Without a record the current values stay, whereas a null source object in the other
    // overloads resets them to 0.
    if (!row || !row->HasRecord())
        return;
    // The order of the fields is fixed: size, allocated, files; TSizeData reads on from start + 3.
    Size = FieldInt64(row, start, 0);
    Allocated = FieldInt64(row, start + 1, 0);
    Files = FieldInt(row, start + 2, 0);
}

void TBasicSizeData::Assign(const ISizeData* source, const TViewTypes& excluded)
{
    // The cast selects the overload for basic data; without it this method would call itself
    // without end.
    Assign(static_cast<const IBasicSizeData*>(source), excluded);
}

void TBasicSizeData::Assign(const IBasicSizeData* source, const TViewTypes& excluded)
{
    if (!source) {
        Reset(0);
        return;
    }
    // An excluded column keeps the value it had; it is not cleared.
    if (!excluded.Contains(vt_Size))
        Size = source->GetSize();
    if (!excluded.Contains(vt_Alloc))
        Allocated = source->GetAllocated();
    if (!excluded.Contains(vt_Files))
        Files = source->GetFiles();
}

TXMLAttributeList TBasicSizeData::GetXMLAttributes(const TViewTypes& /*optionalColumns*/,
                                                   const QString& name) const
{
    TXMLAttributeList list;
    list.reserve(8);
    if (!name.isEmpty())
        list.append({QStringLiteral("name"), name});
    list.append({QStringLiteral("Size"), QString::number(Size)});
    list.append({QStringLiteral("Allocated"), QString::number(Allocated)});
    list.append({QStringLiteral("Files"), QString::number(Files)});
    return list;
}

void TBasicSizeData::WriteToXMLFile(QXmlStreamWriter& writer, const QString& tagName,
                                    const TViewTypes& optionalColumns, const QString& name) const
{
    // The attributes must follow directly, as the stream writer accepts them only while the
    // element's start tag is open.
    writer.writeEmptyElement(tagName);
    for (const auto& [attribute, value] : GetXMLAttributes(optionalColumns, name))
        writer.writeAttribute(attribute, value);
}

void TBasicSizeData::WriteToXMLFile(TXMLFileStream& writer, const QString& tagName,
                                    const TViewTypes& optionalColumns, const QString& name) const
{
    TXMLAttributes attributes;
    for (const auto& [attribute, value] : GetXMLAttributes(optionalColumns, name))
        attributes.AddAttribute(attribute, value);
    writer.AddElement(tagName, &attributes);
}

void TBasicSizeData::Reset(qint64 value)
{
    // One value fills every field, including the count; TSizeData passes -1 on in the same way to
    // mark its optional values as not computed.
    Size = value;
    Allocated = value;
    Files = static_cast<qint32>(value);
}

void TBasicSizeData::Multiply(qint32 factor)
{
    Size *= factor;
    Allocated *= factor;
    Files *= factor;
}

void TBasicSizeData::Multiply(double factor)
{
    // Each field is rounded on its own, so scaled parts need not add up exactly to a scaled total:
    // two sizes of 3 halved give 2 each, their sum 6 gives 3.
    Size = SizeRoundEven(static_cast<double>(Size) * factor);
    Allocated = SizeRoundEven(static_cast<double>(Allocated) * factor);
    Files = static_cast<qint32>(SizeRoundEven(static_cast<double>(Files) * factor));
}

bool TBasicSizeData::IsZero() const
{
    return Size == 0 && Allocated == 0 && Files == 0;
}

qint64 TBasicSizeData::GetPlainValue(TViewType viewType) const
{
    switch (viewType) {
    case vt_Size:
    case vt_Percent:
        return Size;
    case vt_Alloc:
        return Allocated;
    case vt_Wasted:
        // Compressed or sparse files can occupy less than their size: 5000 bytes in 4096 allocated
        // count as 0 wasted, not -904.
        return qMax<qint64>(Allocated - Size, 0);
    // The count is widened before the multiplication, since 2097152 files times 1024 no longer fit
    // in 32 bits.
    case vt_CDSize:
        // Half a 2048-byte sector per file on average.
        return Size + static_cast<qint64>(Files) * 1024;
    case vt_Files:
        return Files;
    case vt_Folders:
        // Folders are not kept at this level; TSizeData returns its own count.
        return 0;
    case vt_AverageFileSize:
        // Without files the average is 0, which also avoids dividing by zero.
        return Files <= 0 ? 0 : SizeRoundEven(static_cast<double>(Size) / Files);
    default:
        RaiseUnknownSizeViewType(viewType);
    }
}

QString TBasicSizeData::GetFormattedString(TViewType viewType, const TSizeFormat& format,
                                           double relativeValue, TViewType defaultPercentViewType) const
{
    switch (viewType) {
    case vt_Size:
    case vt_Alloc:
    case vt_Wasted:
    case vt_CDSize:
    case vt_AverageFileSize:
        return format.Format(GetPlainValue(viewType));
    case vt_Percent:
    case vt_CompressionRate: {
        TSizeUnit unit = suDefault;
        const double v = GetFormattedValue(viewType, format, relativeValue, defaultPercentViewType, unit);
        // A ratio outside 0 to 1 has no meaning as a share and shows as blank. With the total -1,
        // meaning none, a size of 500 gives about -500 and so no text.
        if (v < 0 || v > 1)
            return QString();
        return TSizeData::FormatPercent(v * 100, format.Decimals, format.IncludeUnit);
    }
    case vt_Files:
    case vt_Folders: {
        // As "%.0n", without parsing a pattern for every value.
        const QString count = FormatFixed(double(GetPlainValue(viewType)), 0, FormatSettings(), true);
        if (format.IncludeUnit == iuAlways || format.IncludeUnit == iuExtended)
            return count + u' ' + ViewTypeCaption(viewType, false);
        return count + u' ';
    }
    default:
        return TSizeData::FormatNumber(static_cast<qint32>(GetPlainValue(viewType)), QString());
    }
}

bool TBasicSizeData::Equals(const TBasicSizeData& other) const
{
    return Size == other.Size && Allocated == other.Allocated && Files == other.Files;
}

void TBasicSizeData::WriteToXMLNode(QDomNode& parent) const
{
    QDomDocument doc = parent.ownerDocument();
    // The parent may be the document itself; if it reports no owner, it is used directly, because
    // elements have to be created by a document.
    if (doc.isNull() && parent.isDocument())
        doc = parent.toDocument();
    QDomElement e = doc.createElement(QStringLiteral("SizeData"));
    e.setAttribute(QStringLiteral("Size"), Size);
    e.setAttribute(QStringLiteral("Allocated"), Allocated);
    e.setAttribute(QStringLiteral("Files"), Files);
    parent.appendChild(e);
}

void TBasicSizeData::Add(const TBasicSizeData& other)
{
    Size += other.Size;
    Allocated += other.Allocated;
    Files += other.Files;
}

void TBasicSizeData::Sub(const TBasicSizeData& other)
{
    Size -= other.Size;
    Allocated -= other.Allocated;
    Files -= other.Files;
}

int TBasicSizeData::Compare(const TBasicSizeData& other, TViewType viewType) const
{
    switch (viewType) {
    case vt_Percent:
        // Shares of one common total rank as the sizes do, so no total is needed here.
        return Sign(GetPlainValue(vt_Size) - other.GetPlainValue(vt_Size));
    case vt_CompressionRate: {
        // The rates are fractions from 0 to 1, which a difference of whole numbers could not tell
        // apart, so they are compared as doubles.
        const double a = GetFormattedValue(vt_CompressionRate, TSizeFormat::Default, vt_Size);
        const double b = other.GetFormattedValue(vt_CompressionRate, TSizeFormat::Default, vt_Size);
        return CompareValue(a, b);
    }
    default:
        return Sign(GetPlainValue(viewType) - other.GetPlainValue(viewType));
    }
}

// The two ratio branches return without setting unitUsed, so a caller has to initialise it, as the
// callers here do with suDefault.
double TBasicSizeData::GetFormattedValue(TViewType viewType, const TSizeFormat& format, double relativeValue,
                                         TViewType defaultPercentViewType, TSizeUnit& unitUsed) const
{
    if (viewType == vt_Percent) {
        // The small addend prevents a division by zero for an empty total and hardly moves the
        // result: 500 of 1000 gives 0.49999995, and a full share stays just below 1.
        double p = static_cast<double>(GetPlainValue(defaultPercentViewType)) / (relativeValue + 0.0001);
        // Held within 0 to 1, so GetFormattedString shows these two at their limits, where it
        // would leave an out-of-range share blank.
        if (defaultPercentViewType == vt_Wasted || defaultPercentViewType == vt_CDSize) {
            if (p > 1)
                p = 1;
            if (p <= 0)
                p = 0;
        }
        return p;
    }
    if (viewType == vt_CompressionRate) {
        // Compression is the part saved: 600 allocated for a size of 1000 gives 0.4. Data that
        // takes as much room as its size, or more, counts as 0.
        if (Allocated >= Size || Size == 0)
            return 0;
        return 1.0 - static_cast<double>(Allocated) / static_cast<double>(Size);
    }
    // Sizes are scaled by the format, which reports the unit chosen; counts fall through and are
    // returned unscaled.
    if (SizeViewTypes().Contains(viewType))
        return format.FormatValue(GetPlainValue(viewType), unitUsed);
    unitUsed = suDefault;
    return static_cast<double>(GetPlainValue(viewType));
}

double TBasicSizeData::GetFormattedValue(TViewType viewType, const TSizeFormat& format,
                                         TViewType defaultPercentViewType) const
{
    TSizeUnit unit = suDefault;
    return GetFormattedValue(viewType, format, -1, defaultPercentViewType, unit);
}

QString TBasicSizeData::ToString() const
{
    return Format(QStringLiteral("%s: %s    %s: %s    %s: %d"),
                  {QStringLiteral("Size"), KilobyteText(Size), QStringLiteral("Allocated"),
                   KilobyteText(Allocated), QStringLiteral("Files"), Files});
}

// ---------------------------------------------------------------------------
// TSizeData

TSizeData::TSizeData(const ISizeData* source) : TBasicSizeData(qint64(0))
{
    TSizeData::Reset(0);
    if (source) {
        Assign(source, TViewTypes());
        // Assign leaves the hard links alone, so they are copied separately here.
        Hardlinks = source->GetHardlinks();
    }
}

void TSizeData::Assign(const IFieldRow* row, int start)
{
    if (!row || !row->HasRecord())
        return;
    TBasicSizeData::Assign(row, start);
    Wasted = FieldInt64(row, start + 3, 0);
    CDSectors = FieldInt(row, start + 4, 0);
    // A missing link count means 1, the same as after Reset. Folders and Compression are not part
    // of a row and keep their values.
    Hardlinks = FieldInt(row, start + 5, 1);
}

void TSizeData::Assign(const ISizeData* source, const TViewTypes& excluded)
{
    if (!source) {
        Reset(0);
        return;
    }
    // These three are copied whatever is excluded, unlike in the basic class; the exclusions apply
    // only to the extra fields below.
    Size = source->GetSize();
    Allocated = source->GetAllocated();
    Files = source->GetFiles();
    if (!excluded.Contains(vt_Wasted))
        Wasted = source->GetWasted();
    if (!excluded.Contains(vt_CDSize))
        CDSectors = source->GetCDSectors();
    if (!excluded.Contains(vt_Folders))
        Folders = source->GetFolders();
    if (!excluded.Contains(vt_CompressionRate))
        Compression = source->GetCompression();
}

TXMLAttributeList TSizeData::GetXMLAttributes(const TViewTypes& optionalColumns, const QString& name) const
{
    TXMLAttributeList list;
    list.reserve(8);
    if (!name.isEmpty())
        list.append({QStringLiteral("name"), name});
    list.append({QStringLiteral("Size"), QString::number(Size)});
    list.append({QStringLiteral("Allocated"), QString::number(Allocated)});
    if (optionalColumns.Contains(vt_Wasted))
        list.append({QStringLiteral("Wasted"), QString::number(Wasted)});
    // Written in bytes and divided by 2048 again on reading: 3 sectors become 6144 and return as
    // 3. The marker -1 becomes -2048 and also returns as -1.
    if (optionalColumns.Contains(vt_CDSize))
        list.append({QStringLiteral("CDRom"), QString::number(static_cast<qint64>(CDSectors) * 2048)});
    list.append({QStringLiteral("Files"), QString::number(Files)});
    list.append({QStringLiteral("Folders"), QString::number(Folders)});
    list.append({QStringLiteral("Compression"), QString::number(Compression)});
    return list;
}

void TSizeData::Reset(qint64 value)
{
    TBasicSizeData::Reset(value);
    Wasted = value;
    CDSectors = static_cast<qint32>(value);
    Folders = static_cast<qint32>(value);
    // These two do not follow the value: no compression bits are set, and a file has at least its
    // one name.
    Compression = 0;
    Hardlinks = 1;
}

void TSizeData::Multiply(qint32 factor)
{
    // Goes through the floating-point version because that one leaves the -1 markers untouched.
    TSizeData::Multiply(static_cast<double>(factor));
}

void TSizeData::Multiply(double factor)
{
    TBasicSizeData::Multiply(factor);
    // A value that was not computed stays not computed.
    if (Wasted != -1)
        Wasted = SizeRoundEven(static_cast<double>(Wasted) * factor);
    if (CDSectors != -1)
        CDSectors = static_cast<qint32>(SizeRoundEven(static_cast<double>(CDSectors) * factor));
    // Folders has no marker and is scaled like the file count; Compression and Hardlinks are not
    // amounts and stay.
    Folders = static_cast<qint32>(SizeRoundEven(static_cast<double>(Folders) * factor));
}

bool TSizeData::IsZero() const
{
    return TBasicSizeData::IsZero() && Folders == 0;
}

qint64 TSizeData::GetPlainValue(TViewType viewType) const
{
    switch (viewType) {
    case vt_Wasted:
        // A value not computed counts as 0 here, so display and comparison do not see the marker.
        return Wasted == -1 ? 0 : Wasted;
    case vt_CDSize:
        return CDSectors == -1 ? 0 : static_cast<qint64>(CDSectors) * 2048;
    case vt_Folders:
        return Folders;
    case vt_Hardlinks:
        return Hardlinks;
    default:
        return TBasicSizeData::GetPlainValue(viewType);
    }
}

bool TSizeData::Equals(const TBasicSizeData& other) const
{
    // Against plain basic data only the three shared fields can be compared. Wasted and CDSectors
    // take no part in either case.
    const auto* o = dynamic_cast<const TSizeData*>(&other);
    if (!o)
        return TBasicSizeData::Equals(other);
    return TBasicSizeData::Equals(other) && Folders == o->Folders && Compression == o->Compression &&
           Hardlinks == o->Hardlinks;
}

void TSizeData::Add(const IFieldRow* row, int start)
{
    if (!row || !row->HasRecord())
        return;
    Size += FieldInt64(row, start, 0);
    Allocated += FieldInt64(row, start + 1, 0);
    Files += FieldInt(row, start + 2, 0);
    Wasted += FieldInt64(row, start + 3, 0);
    CDSectors += FieldInt(row, start + 4, 0);
    // A missing count adds nothing here, while Assign takes it as 1.
    Hardlinks += FieldInt(row, start + 5, 0);
}

void TSizeData::Add(const TSizeData& other)
{
    TBasicSizeData::Add(other);
    // Once one part is unknown the sum stays unknown through further additions, until Reset or an
    // assignment sets it anew.
    Wasted = AddKnown(Wasted, other.Wasted);
    CDSectors = AddKnown(CDSectors, other.CDSectors);
    Folders += other.Folders;
    // The bits are merged, so a total shows each kind of compression found among its parts.
    Compression |= other.Compression;
}

void TSizeData::Sub(const TSizeData& other)
{
    TBasicSizeData::Sub(other);
    if (Wasted != -1)
        Wasted -= other.Wasted;
    if (CDSectors != -1)
        CDSectors -= other.CDSectors;
    Folders -= other.Folders;
    // Merged here as well: the parts that remain may still carry a bit, so subtracting does not
    // clear it.
    Compression |= other.Compression;
}

TSizeData TSizeData::FromXMLAttributes(const QXmlStreamAttributes& attributes)
{
    TSizeData result(qint64(0));
    for (const QXmlStreamAttribute& a : attributes) {
        const QString name = a.name().toString();
        const QString value = a.value().toString().trimmed();
        auto is = [&](const char* attr) {
            return name.compare(QLatin1String(attr), Qt::CaseInsensitive) == 0;
        };
        // Stays true for a name matched by no branch, so unknown attributes are skipped; an
        // attribute that is absent leaves its field at 0.
        bool ok = true;
        if (is("Size"))
            result.Size = value.toLongLong(&ok);
        else if (is("Allocated"))
            result.Allocated = value.toLongLong(&ok);
        else if (is("Wasted"))
            result.Wasted = value.toLongLong(&ok);
        else if (is("CDRom"))
            result.CDSectors =
                static_cast<qint32>(SizeRoundEven(static_cast<double>(value.toLongLong(&ok)) / 2048.0));
        else if (is("Files"))
            result.Files = value.toInt(&ok);
        else if (is("Folders"))
            result.Folders = value.toInt(&ok);
        else if (is("Compression"))
            result.Compression = static_cast<quint8>(value.toUInt(&ok));
        // An empty value also fails the conversion and raises, rather than being read as 0.
        if (!ok)
            throw EConvertError(QStringLiteral("'%1' is not a valid integer value for the attribute \"%2\"")
                                    .arg(value, name));
    }
    return result;
}

TSizeData TSizeData::FromXMLAttributes(const TXMLSAXAttributes& attributes)
{
    TSizeData result(qint64(0));
    ReadSizeDataFromXMLAttributes(result, attributes);
    return result;
}

qint64 TSizeData::ToWholeClusters(qint64 size, qint64 clusterSize)
{
    // A cluster size of 0 means no rounding and must be tested before the modulo. With clusters of
    // 4096, 5000 becomes 8192, while 0 and 8192 stay.
    if (clusterSize == 0 || size % clusterSize == 0)
        return size;
    return (size / clusterSize + 1) * clusterSize;
}

QString TSizeData::FormatNumber(qint32 number, const QString& unitText)
{
    const QString text = FormatFixed(number, 0, FormatSettings(), true);
    return unitText.isEmpty() ? text : JoinWithSeparator(text, unitText, QStringLiteral(" "));
}

// Expects percent, not a fraction: the caller turns 0.25 into 25 first.
QString TSizeData::FormatPercent(double percent, int decimals, TIncludeUnit includeUnit)
{
    QString text = FormatFixed(percent, decimals, FormatSettings(), true);
    if (includeUnit != iuNoUnit)
        text += QStringLiteral(" %");
    return text;
}

QString TSizeData::GetUnitString(TSizeUnit unit, TViewType viewType)
{
    switch (viewType) {
    case vt_Size:
    case vt_Alloc:
    case vt_Wasted:
    case vt_CDSize:
    case vt_AverageFileSize:
        return SizeUnitSuffix(unit);
    case vt_Percent:
    case vt_CompressionRate:
        return QStringLiteral(" %");
    case vt_Files:
        return QStringLiteral(" Files");
    default:
        return QString();
    }
}

QString TSizeData::GetFormattedSizeGrowthPercentString(double currentSize, double growth, int decimals)
{
    // Growth equal to the current size means the earlier size was 0, from which no percentage can
    // be taken.
    if (currentSize == growth)
        return QStringLiteral("n/a");
    // The earlier size is the current one less the growth: 1500 with a growth of 500 gives 1500 /
    // 1000 - 1, about 0.5, shown as "+50 %" with no decimals. A shrinking size brings its own
    // minus sign, so only the plus is added.
    const double ratio = currentSize / (currentSize - growth + 0.0001) - 1;
    return Format(QStringLiteral("%s%1.*n %%"),
                  {ratio > 0 ? QStringLiteral("+") : QString(), decimals, ratio * 100});
}
