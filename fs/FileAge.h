#pragma once

#include "ChartColors.h"
#include "DateTime.h"
#include "DateUtils.h"
#include "Serializer.h"
#include "SizeData.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class IHierarchicalEnumerator;
class TXMLFileStream;
class TXMLSAXAttributes;
class QWidget;

enum TDateValue { dvDays, dvWeeks, dvMonths, dvYears };

// The class borders of a distribution: ages in days or sizes in bytes.
// Class i holds the values above border i-1 and at most border i; the last
// class also holds everything above the border before it.
class IFileAges {
public:
    virtual ~IFileAges() = default;
    virtual void Clear() = 0;
    virtual void Assign(const IFileAges& pOther) = 0;
    virtual void Add(qint64 pValue) = 0;
    virtual int GetCount() const = 0;
    virtual qint64 GetItem(int pIndex) const = 0;
    virtual bool Equals(const IFileAges* pOther) const = 0;
    virtual QString GetLabel(int pIndex) const = 0;
    // Green to red (0x00BBGGRR); raises for an index outside the list.
    virtual TChartColor GetColor(int pIndex) const = 0;
    virtual TDateTime FileAgeFromNow(int pIndex) const = 0;
    virtual QString GetAsString() const = 0;
    virtual void SetAsString(const QString& pText) = 0;
    // The SQL condition on the column that selects the class.
    virtual QString SQLFilter(int pIndex, const QString& pColumnName) const = 0;
    // The class a value (age in days, or size) falls into; raises when
    // there are no classes.
    int ClassOf(double pValue) const;
};
using IFileAgesPtr = std::shared_ptr<IFileAges>;

// A list of 64-bit numbers (stored by the options as a list of items).
class TIntegerList : public TKovList, public IFileAges {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TIntegerList(QObject* pParent = nullptr) : TKovList(pParent) {}

    bool Sorted() const { return fSorted; }
    // True sorts the list.
    void SetSorted(bool pValue);
    bool AllowDuplicates() const { return fAllowDuplicates; }
    // False sorts the list and removes repeated values.
    void SetAllowDuplicates(bool pValue);

    void Clear() override { Items.clear(); }
    void Assign(const IFileAges& pOther) override;
    // Appended unless duplicates are not allowed and it is present; adding
    // does not sort.
    void Add(qint64 pValue) override;
    int GetCount() const override { return int(Items.size()); }
    qint64 GetItem(int pIndex) const override;
    bool Equals(const IFileAges* pOther) const override;
    QString GetLabel(int) const override { return QString(); }
    TChartColor GetColor(int pIndex) const override;
    TDateTime FileAgeFromNow(int) const override { return 0; }
    // Values joined with ";".
    QString GetAsString() const override;
    // Parts that are no numbers are skipped and reported to the event log.
    void SetAsString(const QString& pText) override;
    QString SQLFilter(int, const QString&) const override { return QString(); }

private:
    bool fSorted = false;
    bool fAllowDuplicates = true;
};

// Makes the on-screen editor of a border list, a working copy of the list
// owned by pOwner. The widget library registers the makers when the GUI
// starts: this layer links no widgets.
using TDistributionEditorMaker = std::function<QWidget*(const IFileAges& pList, QWidget* pOwner)>;

// An ascending list of class borders without duplicates.
class TDistributionList : public TIntegerList {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TDistributionList(QObject* pParent = nullptr);
    void Assign(const IFileAges& pOther) override;
    // The editor of this list's kind; raises ENotImplemented while no maker
    // for the kind is registered.
    virtual QWidget* CreateEditor(QWidget* pOwner) const;
};

// Borders in days.
class TFileAges : public TDistributionList {
    Q_OBJECT
public:
    // With the default borders (the options' list).
    Q_INVOKABLE explicit TFileAges(QObject* pParent = nullptr) : TFileAges(true, pParent) {}
    TFileAges(bool pWithDefaults, QObject* pParent);
    // Back to the default borders.
    void Reset();

    // A new empty list receiving the number after "Days_" of every
    // attribute so named (any case). Raises EConvertError for a bad number.
    static IFileAgesPtr CreateFromXML(const TXMLSAXAttributes& pAttributes);
    // Days rounded to days, weeks, months or years.
    static int FileAgeFromDays(qint64 pDays, TDateValue& pDateValue);
    static QString FileAgeLabelFromDays(qint64 pDays);
    static QString DateTypeToStr(TDateType pDateType);

    QString GetLabel(int pIndex) const override;
    QString SQLFilter(int pIndex, const QString& pColumnName) const override;
    TDateTime FileAgeFromNow(int pIndex) const override;

    static TDistributionEditorMaker EditorMaker;
    QWidget* CreateEditor(QWidget* pOwner) const override;
};

// Borders in bytes.
class TSizeDistribution : public TDistributionList {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TSizeDistribution(QObject* pParent = nullptr) : TSizeDistribution(true, pParent) {}
    TSizeDistribution(bool pWithDefaults, QObject* pParent);
    void Reset();

    // The number in bytes (0), KB (1), MB (2) or GB (3) when the size is a
    // whole multiple of that unit.
    static qint64 FormatedSizeFromByteSize(qint64 pSize, int& pSizeUnit);
    static QString LabelFromPlainSize(qint64 pSize);

    QString GetLabel(int pIndex) const override;
    QString SQLFilter(int pIndex, const QString& pColumnName) const override;
    // Raises ENotImplemented.
    TDateTime FileAgeFromNow(int pIndex) const override;

    static TDistributionEditorMaker EditorMaker;
    QWidget* CreateEditor(QWidget* pOwner) const override;
};

// One size total per class of a distribution.
class TFileAgeDistribution {
public:
    explicit TFileAgeDistribution(IFileAgesPtr pFileAges);
    explicit TFileAgeDistribution(const TFileAgeDistribution& pOther);
    TFileAgeDistribution(IFileAgesPtr pFileAges, const TXMLSAXAttributes& pAttributes);
    TFileAgeDistribution& operator=(const TFileAgeDistribution&) = delete;

    const IFileAgesPtr& FileAges() const { return fFileAges; }
    // One zero total per class (the classes may have changed).
    void Reset();
    bool IsEmpty() const;
    void Assign(const TFileAgeDistribution& pOther);
    void SumUp(const TFileAgeDistribution* pOther);
    void Sub(const TFileAgeDistribution* pOther);
    int Count() const { return int(fTotals.size()); }
    // Raises for an index outside the classes.
    TBasicSizeData& GetFileAge(int pIndex);
    // Adds to the class of the age (today at midnight - the time) in days.
    void IncrementOne(const IBasicSizeData& pSizeData, TDateTime pDateTime);
    // The same with the enumerator's current object's time of that type.
    void IncrementOne(IHierarchicalEnumerator& pEnumerator, TDateType pDateType,
                      const IBasicSizeData& pSizeData);
    // One empty "FileAgeDistribution" element: per class "Days_", "Size_"
    // and "Allocated_" + border. Nothing without classes.
    void WriteToXMLFile(TXMLFileStream& pWriter) const;
    // Values of other borders are folded into this list's classes by their
    // borders; classes that several borders land in add up.
    void AssignFromXML(const TXMLSAXAttributes& pAttributes);

private:
    IFileAgesPtr fFileAges;
    std::vector<TBasicSizeData> fTotals;
};
