#pragma once

#include "CompareValue.h"
#include "SizeData.h"
#include "SizeFormat.h"
#include "ViewTypes.h"

#ifndef HARROWMERE_SERVICE
#include "ChartColors.h"
#include "SizeIncrease.h"
#endif

#include <memory>

class TXMLFileStream;

// A size record with, in the GUI, a growth value made on first use. The root
// of every node class of the scanned tree and of the statistics rows.
class TSizeObject {
public:
    TSizeObject() = default;
    // A copy of the other's sizes and growth.
    explicit TSizeObject(const TSizeObject* other);
    // The sizes from consecutive fields of the row from start on.
    TSizeObject(const IFieldRow* row, int start);
    virtual ~TSizeObject() = default;
    TSizeObject(const TSizeObject&) = delete;
    TSizeObject& operator=(const TSizeObject&) = delete;

    const TSizeData& SizeRecord() const { return fSizeRecord; }
    TSizeData& SizeRecord() { return fSizeRecord; }

    virtual qint32 GetFileCount() const;
    virtual qint32 GetFolderCount() const;
    virtual qint64 GetCDSize() const;
    virtual qint64 GetWastedSpace() const;
    // Every value of the other's record (none resets to 0); its growth value
    // when it has one, else this one's goes.
    void Assign(const TSizeObject* other);
    // Real size, allocated size, file count, wasted space, CD sectors and hard
    // links from consecutive fields of the row.
    virtual void Assign(const IFieldRow* row, int start);
    virtual void ResetSizes();
    // Adds the fields of the row (null adds 0).
    virtual void AddSize(const IFieldRow* row, int start);
    // Sizes, counts, wasted space and CD sectors as stored; compression ORed.
    void AddSize(const TSizeObject& other);
    // An own wasted space or CD size that is not determined (-1) stays so;
    // compression flags are never cleared.
    void SubSize(const TSizeObject& other);
    virtual qint64 GetPlainSizeValue(TViewType viewType) const;

    qint64 GetRealSize() const { return fSizeRecord.Size; }
    qint64 GetAllocatedSize() const { return fSizeRecord.Allocated; }
    qint32 GetHardLinks() const { return fSizeRecord.Hardlinks; }
    bool Equals(const TSizeObject& other) const { return fSizeRecord.Equals(other.fSizeRecord); }

    // The view types whose values come from the growth value.
    static bool IsSizeChangeViewType(TViewType viewType);
    // The view types the size record holds a value for.
    static bool IsSizeRecordViewType(TViewType viewType);

#ifndef HARROWMERE_SERVICE
    // Made on first use with the current real size as related size.
    virtual TSizeIncrease* GetSizeIncrease(TViewType viewType) const;
    bool HasSizeIncrease() const
    {
        return fSizeIncrease != nullptr;
    }
    void ResetIncrease();

    // The sizes percentages refer to.
    virtual qint64 GetParentRealSize() const = 0;
    virtual qint64 GetParentAllocatedSize() const = 0;
    virtual qint64 GetParentCDSize() const = 0;
    virtual qint32 GetParentFileCount() const = 0;

    // -1, 0 or 1. No other gives 0; view types without a size value compare equal.
    virtual int Compare(const TSizeObject* other, TViewType viewType) const;
    // The element "SizeData" with the record's attributes.
    virtual void WriteSizeDataToXMLFile(TXMLFileStream& writer) const;
    // The growth value's colour for the size-change view types, else the
    // window text colour.
    virtual TChartColor GetIncreaseColor(TViewType viewType) const;
    // parentSize -1: the percent reference follows the options' percent view
    // type. View types without a size value give empty text.
    virtual QString GetFormattedString(TViewType viewType, const TSizeFormat& sizeFormat,
                                       qint64 parentSize = -1) const;
    virtual TSizeUnit GetFormattedValue(TViewType viewType, const TSizeFormat& sizeFormat,
                                        double& value) const;

protected:
    // The reference value of percentages when no parent size is given.
    double PercentReference(qint64 parentSize) const;
#endif

protected:
    // Reads a value the stored row does not hold before it is shown.
    void ReadCountFor(TViewType viewType) const;

    TSizeData fSizeRecord{qint64(0)};
#ifndef HARROWMERE_SERVICE
    mutable std::unique_ptr<TSizeIncrease> fSizeIncrease;
#endif
};

