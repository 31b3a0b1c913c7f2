#pragma once

#include "ChartColors.h"
#include "Generics.h"
#include "SizeData.h"

#include <QStringList>

#include <memory>

class QXmlStreamAttributes;
class QXmlStreamWriter;
class TXMLFileStream;
class TXMLSAXAttributes;

// Size totals keyed by a text (an extension, a user, a group, a pattern).
// Reading a missing key creates its entry; the array owns its entries. Keys
// enumerate in the order they were first added.
class TCustomAssocSizeArray {
public:
    // Keys compare exactly, or ignoring the case of "A".."Z".
    explicit TCustomAssocSizeArray(bool caseSensitive);
    virtual ~TCustomAssocSizeArray();
    TCustomAssocSizeArray(const TCustomAssocSizeArray&) = delete;
    TCustomAssocSizeArray& operator=(const TCustomAssocSizeArray&) = delete;

    // The entry of a key, created when missing.
    TBasicSizeData& Items(const QString& key);
    bool ContainsKey(const QString& key) const;
    // The entry of a key, or null when missing (nothing is created).
    const TBasicSizeData* Find(const QString& key) const;
    int Count() const { return int(fKeys.size()); }
    const QStringList& Keys() const { return fKeys; }
    void Clear();
    // Stores a new entry; raises EInvalidArgumentValue when the key exists.
    void Add(const QString& key, std::unique_ptr<TBasicSizeData> value);

    // Decides the key of a file and adds its sizes into that key's total.
    virtual void AddByFilename(const QString& filePath, const TBasicSizeData& size) = 0;
    // The key itself.
    virtual QString GetPattern(const QString& key) const;
    // vt_Name: the key; vt_Size, vt_Alloc, vt_CDSize, vt_Files: the entry's
    // text; vt_Percent: the percentage of RelativeValue, unit always shown.
    // Other view types raise EUnknownEnumException.
    virtual QString GetFormattedString(const QString& key, TViewType viewType, const TSizeFormat& format,
                                       TViewType defaultPercentViewType,
                                       const TCustomAssocSizeArray* baseSizeArray);
    // The first 16 characters of the key; "(none)" for an empty key or ".".
    virtual QString GetChartCaption(const QString& key) const;

    // Clears, then copies Size, Allocated and Files of every key of the source.
    void Assign(const TCustomAssocSizeArray* source);
    // Adds (subtracts) Size, Allocated and Files of every key of the other array.
    void SumUp(const TCustomAssocSizeArray& other);
    void Sub(const TCustomAssocSizeArray& other);
    // Adds the size data of one "Item" element under its "name" attribute; an
    // element without a name is skipped. A name already present raises.
    void AddFromXML(const QXmlStreamAttributes& attributes);
    void AddFromXML(const TXMLSAXAttributes& attributes);
    // Empty text for an index out of range.
    QString KeyFromIndex(int index) const;
    bool IsEmpty() const { return fKeys.isEmpty(); }
    static bool IsEmpty(const TCustomAssocSizeArray* array) { return !array || array->IsEmpty(); }
    int Compare(const QString& key1, const QString& key2, TViewType viewType);
    // The colour slot of the key's chart caption in the current chart colours;
    // ChartColorNone without options.
    TChartColor GetChartColor(const QString& key) const;
    void SetChartColor(const QString& key, TChartColor color) const;
    // The display number of a key (see GetFormattedString). vt_SizeChangePercent
    // compares with the same key of the base array, which must be given
    // (EArgumentNilException otherwise).
    double GetFormattedValue(const QString& key, TViewType viewType, const TSizeFormat& format,
                             TViewType defaultPercentViewType, const TCustomAssocSizeArray* baseSizeArray);
    // Nothing for an empty array; else an element named by XMLElementName
    // holding one "Item" per key.
    void WriteToXMLFile(QXmlStreamWriter& writer) const;
    void WriteToXMLFile(TXMLFileStream& writer) const;

    // The total that percentages relate to; borrowed, not owned.
    const TBasicSizeData* RelativeValue = nullptr;

protected:
    // The entry made for a new key.
    virtual std::unique_ptr<TBasicSizeData> CreateNewValue(const QString& key) const;
    // The element name of the totals in XML: the concrete class's name.
    virtual QString XMLElementName() const = 0;

private:
    struct TEntries;
    std::unique_ptr<TEntries> fEntries;
    QStringList fKeys;
};
