#pragma once

#include "SizeFormat.h"
#include "ViewTypes.h"

#include <QString>
#include <QVariant>

#include <QList>
#include <QPair>

class QDomNode;
class QXmlStreamAttributes;
class QXmlStreamWriter;
class TXMLFileStream;
class TXMLSAXAttributes;

// Attribute names and values of one XML element, in writing order.
using TXMLAttributeList = QList<QPair<QString, QString>>;

// A row of values read by position, such as the current record of a database
// query. The database layer adapts its record sets to this.
class IFieldRow {
public:
    virtual ~IFieldRow() = default;
    // True while positioned on a record (neither before the first nor past
    // the last).
    virtual bool HasRecord() const = 0;
    // The field at that position; a null QVariant for a database NULL.
    virtual QVariant Field(int index) const = 0;
    // How many fields the row has; -1 when the source does not tell.
    virtual int FieldCount() const { return -1; }
};

// Access to the three basic sizes. Interface references never govern the
// lifetime of the objects behind them: their owners free them.
class IBasicSizeData {
public:
    virtual ~IBasicSizeData() = default;
    virtual void SetSize(qint64 value) = 0;
    virtual qint64 GetSize() const = 0;
    virtual void SetAllocated(qint64 value) = 0;
    virtual qint64 GetAllocated() const = 0;
    virtual void SetFiles(qint32 value) = 0;
    virtual qint32 GetFiles() const = 0;
};

// What enumerators fill while they scan.
class ISizeData : public virtual IBasicSizeData {
public:
    virtual void SetFolders(qint32 value) = 0;
    virtual qint32 GetFolders() const = 0;
    virtual void SetCDSectors(qint32 value) = 0;
    virtual qint32 GetCDSectors() const = 0;
    virtual void SetCompression(quint8 value) = 0;
    virtual quint8 GetCompression() const = 0;
    virtual void SetHardlinks(qint32 value) = 0;
    virtual qint32 GetHardlinks() const = 0;
    virtual void SetWasted(qint64 value) = 0;
    virtual qint64 GetWasted() const = 0;
    virtual void Reset(qint64 value) = 0;
};

// Real size, allocated size and file count of a file or of everything below
// a folder. A value reset with -1 stands for "no data".
class TBasicSizeData : public virtual IBasicSizeData {
public:
    explicit TBasicSizeData(qint64 initialValue = 0) { TBasicSizeData::Reset(initialValue); }
    // A copy; a missing source gives all fields 0.
    explicit TBasicSizeData(const IBasicSizeData* source);
    TBasicSizeData(const TBasicSizeData& other) = default;
    TBasicSizeData& operator=(const TBasicSizeData& other) = default;
    ~TBasicSizeData() override = default;

    void SetSize(qint64 value) override { Size = value; }
    qint64 GetSize() const override { return Size; }
    void SetAllocated(qint64 value) override { Allocated = value; }
    qint64 GetAllocated() const override { return Allocated; }
    void SetFiles(qint32 value) override { Files = value; }
    qint32 GetFiles() const override { return Files; }

    // Reads Size, Allocated and Files from the fields start..start+2 of the
    // row when it is on a record (null gives 0); otherwise nothing changes.
    virtual void Assign(const IFieldRow* row, int start);
    // No source resets to 0; else copies the basic fields not excluded
    // (vt_Size, vt_Alloc, vt_Files).
    virtual void Assign(const ISizeData* source, const TViewTypes& excluded);
    void Assign(const IBasicSizeData* source, const TViewTypes& excluded);
    // The attributes of the value in XML: "name" (when not empty), "Size",
    // "Allocated" and "Files".
    virtual TXMLAttributeList GetXMLAttributes(const TViewTypes& optionalColumns, const QString& name) const;
    // One empty element named by the tag with GetXMLAttributes.
    void WriteToXMLFile(QXmlStreamWriter& writer, const QString& tagName, const TViewTypes& optionalColumns,
                        const QString& name) const;
    void WriteToXMLFile(TXMLFileStream& writer, const QString& tagName, const TViewTypes& optionalColumns,
                        const QString& name) const;
    virtual void Reset(qint64 value);
    virtual void Multiply(qint32 factor);
    // Each field multiplied and rounded to the nearest integer, halves to even.
    virtual void Multiply(double factor);
    virtual bool IsZero() const;
    // The value of a view type; raises EUnknownEnumException for view types
    // that are not size values of this class.
    virtual qint64 GetPlainValue(TViewType viewType) const;
    virtual QString GetFormattedString(TViewType viewType, const TSizeFormat& format, double relativeValue,
                                       TViewType defaultPercentViewType) const;
    // For a TBasicSizeData: equal Size, Allocated and Files.
    virtual bool Equals(const TBasicSizeData& other) const;

    // Adds a child element "SizeData" with "Size", "Allocated" and "Files".
    void WriteToXMLNode(QDomNode& parent) const;
    void Add(const TBasicSizeData& other);
    void Sub(const TBasicSizeData& other);
    // -1, 0 or 1: the order of the plain values of the view type (vt_Percent
    // by vt_Size, vt_CompressionRate by the compression rates).
    int Compare(const TBasicSizeData& other, TViewType viewType) const;
    // The display number of a view type: a fraction for vt_Percent and
    // vt_CompressionRate, the value in the format's unit for size values
    // (unitUsed tells which; suDefault for counts).
    double GetFormattedValue(TViewType viewType, const TSizeFormat& format, double relativeValue,
                             TViewType defaultPercentViewType, TSizeUnit& unitUsed) const;
    double GetFormattedValue(TViewType viewType, const TSizeFormat& format,
                             TViewType defaultPercentViewType) const;
    // "Size: ...    Allocated: ...    Files: n" with the sizes in kilobytes.
    QString ToString() const;

    qint64 Size = 0;
    qint64 Allocated = 0;
    qint32 Files = 0;
};

// The basic sizes plus folder count, compression state, wasted space and CD
// size (both -1 when not computed) and the hard-link count.
class TSizeData : public TBasicSizeData, public ISizeData {
public:
    explicit TSizeData(qint64 initialValue = 0) : TBasicSizeData(initialValue)
    {
        TSizeData::Reset(initialValue);
    }
    // A copy (Hardlinks included); a missing source gives a value reset to 0.
    explicit TSizeData(const ISizeData* source);
    TSizeData(const TSizeData& other) = default;
    TSizeData& operator=(const TSizeData& other) = default;

    void SetFolders(qint32 value) override { Folders = value; }
    qint32 GetFolders() const override { return Folders; }
    void SetCDSectors(qint32 value) override { CDSectors = value; }
    qint32 GetCDSectors() const override { return CDSectors; }
    void SetCompression(quint8 value) override { Compression = value; }
    quint8 GetCompression() const override { return Compression; }
    void SetHardlinks(qint32 value) override { Hardlinks = value; }
    qint32 GetHardlinks() const override { return Hardlinks; }
    void SetWasted(qint64 value) override { Wasted = value; }
    qint64 GetWasted() const override { return Wasted; }

    using TBasicSizeData::Assign;
    // Also Wasted (start+3), CDSectors (start+4) and Hardlinks (start+5; null
    // gives 1).
    void Assign(const IFieldRow* row, int start) override;
    // Copies Size, Allocated and Files always, then Wasted, CDSectors, Folders
    // and Compression unless vt_Wasted, vt_CDSize, vt_Folders or
    // vt_CompressionRate is excluded. Hardlinks are not copied.
    void Assign(const ISizeData* source, const TViewTypes& excluded) override;
    // Adds "Wasted" (vt_Wasted in the optional columns), "CDRom" (vt_CDSize),
    // "Folders" and "Compression".
    TXMLAttributeList GetXMLAttributes(const TViewTypes& optionalColumns, const QString& name) const override;
    // Also Wasted, CDSectors and Folders; Compression 0 and Hardlinks 1.
    void Reset(qint64 value) override;
    void Multiply(qint32 factor) override;
    void Multiply(double factor) override;
    bool IsZero() const override;
    qint64 GetPlainValue(TViewType viewType) const override;
    // With a TSizeData also equal Folders, Compression and Hardlinks.
    bool Equals(const TBasicSizeData& other) const override;

    using TBasicSizeData::Add;
    using TBasicSizeData::Sub;
    // Adds the fields of the row (null adds 0).
    void Add(const IFieldRow* row, int start);
    // Adds every count; a wasted or CD size that is not computed (-1) on
    // either side leaves the sum not computed. Compression bits are ORed.
    void Add(const TSizeData& other);
    // Subtracts; an own wasted or CD size of -1 stays -1. Compression bits are
    // ORed (a subtraction never clears one).
    void Sub(const TSizeData& other);

    // A value built from the size attributes of an XML element, read in any
    // order and case; missing attributes are 0, "CDRom" bytes become sectors.
    static TSizeData FromXMLAttributes(const QXmlStreamAttributes& attributes);
    static TSizeData FromXMLAttributes(const TXMLSAXAttributes& attributes);

    // Rounds a size up to whole clusters (a cluster size of 0 changes nothing).
    static qint64 ToWholeClusters(qint64 size, qint64 clusterSize);
    // The number with thousands separators, a non-empty unit text after a blank.
    static QString FormatNumber(qint32 number, const QString& unitText);
    // The percent value with the decimals, " %" unless iuNoUnit.
    static QString FormatPercent(double percent, int decimals, TIncludeUnit includeUnit);
    // The unit suffix for size values, " %" for vt_Percent and
    // vt_CompressionRate, " Files" for vt_Files, else empty.
    static QString GetUnitString(TSizeUnit unit, TViewType viewType);
    // "+50.0 %" style growth of a size; "n/a" when the size grew from nothing.
    static QString GetFormattedSizeGrowthPercentString(double currentSize, double growth, int decimals);

    qint32 Folders = 0;
    quint8 Compression = 0;
    qint64 Wasted = 0;
    qint32 CDSectors = 0;
    qint32 Hardlinks = 1;
};
