/*
 * Keeps size data per string key and turns it into numbers, display text, chart colors and XML. A
 * map holds the values for lookup, while the key list beside it remembers insertion order, which
 * indexing and XML output follow; both must always change together. Lookups through Items create a
 * missing entry, and the comparing and formatting methods go that way too, so merely showing an
 * unknown key adds it. Find and ContainsKey leave the array as it is.
 */
#include "AssocSizeArray.h"

#include "Exceptions.h"
#include "XMLFileStream.h"
#include "XMLParser.h"

#include <QXmlStreamAttributes>
#include <QXmlStreamWriter>

#include <limits>

// Defined here rather than in the class, so the constructor and destructor have to stay in this
// file, where the type is complete. The values sit behind pointers, so a rehash of the map does
// not move them.
struct TCustomAssocSizeArray::TEntries {
    explicit TEntries(IEqualityComparerPtr<QString> comparer)
        : Map(MakeComparerMap<QString, std::unique_ptr<TBasicSizeData>>(0, std::move(comparer)))
    {
    }
    TComparerMap<QString, std::unique_ptr<TBasicSizeData>> Map;
};

namespace {

// Marked noreturn so that the switch defaults below can end in this call without returning a
// value.
[[noreturn]] void RaiseUnknownViewType(TViewType viewType)
{
    throw EUnknownEnumException("TViewType", viewType, ViewTypeName(viewType));
}

} // namespace

// The comparer chosen here decides what counts as the same key. Without case sensitivity "TXT"
// finds the entry made for "txt", and the key list keeps the first spelling.
TCustomAssocSizeArray::TCustomAssocSizeArray(bool caseSensitive)
    : fEntries(std::make_unique<TEntries>(caseSensitive ? TEqualityComparer<QString>::Default()
                                                        : TCaseInSensitiveStringComparer::GetInstance()))
{
}

TCustomAssocSizeArray::~TCustomAssocSizeArray() = default;

std::unique_ptr<TBasicSizeData> TCustomAssocSizeArray::CreateNewValue(const QString& /*key*/) const
{
    return std::make_unique<TBasicSizeData>(qint64(0));
}

// The returned reference survives later insertions because the value lives on the heap, but not
// Clear.
TBasicSizeData& TCustomAssocSizeArray::Items(const QString& key)
{
    auto it = fEntries->Map.find(key);
    if (it != fEntries->Map.end())
        return *it->second;
    // Created before either container is touched, so an exception here leaves the array unchanged.
    auto value = CreateNewValue(key);
    TBasicSizeData& result = *value;
    fEntries->Map.emplace(key, std::move(value));
    fKeys.append(key);
    return result;
}

bool TCustomAssocSizeArray::ContainsKey(const QString& key) const
{
    return fEntries->Map.contains(key);
}

const TBasicSizeData* TCustomAssocSizeArray::Find(const QString& key) const
{
    auto it = fEntries->Map.find(key);
    return it == fEntries->Map.end() ? nullptr : it->second.get();
}

// Ends the life of every value, so references and pointers obtained from Items or Find must not be
// used afterwards.
void TCustomAssocSizeArray::Clear()
{
    fEntries->Map.clear();
    fKeys.clear();
}

// Takes ownership of the value. Unlike Items, a key that already exists under the array's comparer
// raises EInvalidArgumentValue.
void TCustomAssocSizeArray::Add(const QString& key, std::unique_ptr<TBasicSizeData> value)
{
    if (ContainsKey(key))
        throw EInvalidArgumentValue(QStringLiteral("Key"), key, QStringLiteral("Duplicates not allowed"));
    fEntries->Map.emplace(key, std::move(value));
    fKeys.append(key);
}

QString TCustomAssocSizeArray::GetPattern(const QString& key) const
{
    return key;
}

// Also the source of the color index, so keys with the same first 16 characters share one chart
// color, as do the empty key and ".".
QString TCustomAssocSizeArray::GetChartCaption(const QString& key) const
{
    const QString caption = key.left(16);
    if (caption.isEmpty() || caption == QLatin1String("."))
        return QStringLiteral("(none)");
    return caption;
}

// A null source just empties the array. The entries are created by this array and then filled, so
// its own comparer applies: "A" and "a" from a case-sensitive source land in one entry of an
// insensitive array.
void TCustomAssocSizeArray::Assign(const TCustomAssocSizeArray* source)
{
    Clear();
    if (!source || source == this)
        return;
    for (const QString& key : source->fKeys)
        Items(key).Assign(static_cast<const IBasicSizeData*>(source->Find(key)), TViewTypes());
}

void TCustomAssocSizeArray::SumUp(const TCustomAssocSizeArray& other)
{
    const QStringList keys = other.fKeys;
    // Keys missing here start from a new value. The qualified call runs the base class version
    // whatever the entry's actual type is.
    for (const QString& key : keys)
        Items(key).TBasicSizeData::Add(*other.Find(key));
}

void TCustomAssocSizeArray::Sub(const TCustomAssocSizeArray& other)
{
    const QStringList keys = other.fKeys;
    // An entry is kept even when nothing remains of it, and a key found only in the other array is
    // added here.
    for (const QString& key : keys)
        Items(key).TBasicSizeData::Sub(*other.Find(key));
}

void TCustomAssocSizeArray::AddFromXML(const QXmlStreamAttributes& attributes)
{
    // Only a missing attribute skips the element; an empty name is added under the empty key, and
    // a repeated one raises through Add.
    if (!attributes.hasAttribute(QStringLiteral("name")))
        return;
    const QString name = attributes.value(QStringLiteral("name")).toString();
    Add(name, std::make_unique<TSizeData>(TSizeData::FromXMLAttributes(attributes)));
}

void TCustomAssocSizeArray::AddFromXML(const TXMLSAXAttributes& attributes)
{
    bool hasName = false;
    // Looks for the attribute itself, so that an empty name can be told from an absent one.
    for (int i = 0; i < attributes.getLength(); ++i)
        hasName = hasName || attributes.getQName(i) == QLatin1String("name");
    if (!hasName)
        return;
    Add(attributes.getValueFromQName(QStringLiteral("name")),
        std::make_unique<TSizeData>(TSizeData::FromXMLAttributes(attributes)));
}

QString TCustomAssocSizeArray::KeyFromIndex(int index) const
{
    // The index is the position in insertion order; outside the range the result is a null string.
    return index >= 0 && index < fKeys.size() ? fKeys.at(index) : QString();
}

int TCustomAssocSizeArray::Compare(const QString& key1, const QString& key2, TViewType viewType)
{
    // Holding this reference across the second Items call is fine, even if that call inserts an
    // entry.
    TBasicSizeData& a = Items(key1);
    return a.Compare(Items(key2), viewType);
}

TChartColor TCustomAssocSizeArray::GetChartColor(const QString& key) const
{
    const TChartColorListPtr list = TChartColors::List();
    if (!list)
        return ChartColorNone;
    return list->GetItem(TChartColors::IndexOf(GetChartCaption(key)));
}

void TCustomAssocSizeArray::SetChartColor(const QString& key, TChartColor color) const
{
    const TChartColorListPtr list = TChartColors::List();
    if (list)
        list->SetItem(TChartColors::IndexOf(GetChartCaption(key)), color);
}

double TCustomAssocSizeArray::GetFormattedValue(const QString& key, TViewType viewType,
                                                const TSizeFormat& format, TViewType defaultPercentViewType,
                                                const TCustomAssocSizeArray* baseSizeArray)
{
    switch (viewType) {
    case vt_Size:
    case vt_Alloc:
    case vt_Wasted:
    case vt_CDSize:
    case vt_Files:
    case vt_Folders:
    case vt_CompressionRate:
    case vt_AverageFileSize: {
        TSizeUnit unit = suDefault;
        return Items(key).GetFormattedValue(viewType, format, -1, vt_Size, unit);
    }
    case vt_Percent: {
        // Without a reference value there is no share to compute, so the result is 0.
        if (!RelativeValue)
            return 0;
        TSizeUnit unit = suDefault;
        const double relative = static_cast<double>(RelativeValue->GetPlainValue(defaultPercentViewType));
        return Items(key).GetFormattedValue(vt_Percent, format, relative, defaultPercentViewType, unit);
    }
    case vt_SizeChangePercent: {
        const qint64 v = Items(key).GetPlainValue(defaultPercentViewType);
        // Tested before the base array, so a null base raises only for a non-zero value.
        if (v == 0)
            return 0;
        if (!baseSizeArray)
            throw EArgumentNilException(QStringLiteral("pBaseSizeArray"));
        // Find keeps the base array unchanged; a key unknown there counts as 0.
        const TBasicSizeData* baseEntry = baseSizeArray->Find(key);
        const qint64 b = baseEntry ? baseEntry->GetPlainValue(defaultPercentViewType) : 0;
        // No base, or a value equal to its base: the ratio has no finite value.
        if (b == 0 || b == v)
            return v > 0 ? std::numeric_limits<double>::max() : -1;
        return static_cast<double>(b + v) / static_cast<double>(b - v);
    }
    default:
        RaiseUnknownViewType(viewType);
    }
}

QString TCustomAssocSizeArray::GetFormattedString(const QString& key, TViewType viewType,
                                                  const TSizeFormat& format, TViewType defaultPercentViewType,
                                                  const TCustomAssocSizeArray* baseSizeArray)
{
    // Accepts fewer view types than GetFormattedValue: vt_Wasted, vt_Folders and
    // vt_SizeChangePercent, for example, raise here.
    switch (viewType) {
    case vt_Name:
        return key;
    case vt_Size:
    case vt_Alloc:
    case vt_CDSize:
    case vt_Files:
        return Items(key).GetFormattedString(viewType, format, -1, defaultPercentViewType);
    case vt_Percent:
        // The value is a fraction, so 0.25 is passed on as 25.
        return TSizeData::FormatPercent(
            GetFormattedValue(key, vt_Percent, format, defaultPercentViewType, baseSizeArray) * 100,
            format.Decimals, iuAlways);
    default:
        RaiseUnknownViewType(viewType);
    }
}

void TCustomAssocSizeArray::WriteToXMLFile(QXmlStreamWriter& writer) const
{
    // An empty array writes no element at all, not an empty one.
    if (IsEmpty())
        return;
    writer.writeStartElement(XMLElementName());
    for (const QString& key : fKeys)
        Find(key)->WriteToXMLFile(writer, QStringLiteral("Item"), TViewTypes(), key);
    writer.writeEndElement();
}

void TCustomAssocSizeArray::WriteToXMLFile(TXMLFileStream& writer) const
{
    if (IsEmpty())
        return;
    writer.StartElement(XMLElementName());
    // Find cannot return null here, since each listed key has its map entry.
    for (const QString& key : fKeys)
        Find(key)->WriteToXMLFile(writer, QStringLiteral("Item"), TViewTypes(), key);
    writer.EndElement(XMLElementName());
}
