/*
 * Answers requests for sizes by view type from a stored size record and, outside the service
 * build, from a growth object created on demand. The size-change types go to the growth object and
 * the size-record types to the record. For other types the formatting methods give empty text or
 * 0, and Compare treats objects as equal except in the two user text columns. The folder count may
 * be read late, so value requests call ReadCountFor before they use the record.
 */
#include "SizeObject.h"

#ifndef HARROWMERE_SERVICE
#include "SizeDisplaySettings.h"
#include "XMLFileStream.h"
#endif

TSizeObject::TSizeObject(const TSizeObject* other)
{
    Assign(other);
}

TSizeObject::TSizeObject(const IFieldRow* row, int start)
{
    // Not virtual here: a subclass's own reading is not yet in place.
    fSizeRecord.Assign(row, start);
}

qint32 TSizeObject::GetFileCount() const
{
    return fSizeRecord.Files;
}

qint32 TSizeObject::GetFolderCount() const
{
    return fSizeRecord.Folders;
}

// Called for its side effect: the returned count is dropped and the callers then use fSizeRecord.
// An override of GetFolderCount that reads the count has to store it there for it to be shown.
void TSizeObject::ReadCountFor(TViewType viewType) const
{
    // The folder count is not in the stored row: a folder reads it when it
    // is first shown, instead of showing the -1 that stands for "not read".
    if (viewType == vt_Folders)
        GetFolderCount();
}

qint64 TSizeObject::GetCDSize() const
{
    // The cast precedes the multiplication to make it 64 bits wide: 1048576 sectors are already
    // 2147483648 bytes, one more than a signed 32-bit value holds.
    return static_cast<qint64>(fSizeRecord.CDSectors) * 2048;
}

qint64 TSizeObject::GetWastedSpace() const
{
    return fSizeRecord.Wasted;
}

void TSizeObject::Assign(const TSizeObject* other)
{
    if (!other) {
        fSizeRecord.Reset(0);
#ifndef HARROWMERE_SERVICE
        fSizeIncrease.reset();
#endif
        return;
    }
    fSizeRecord = other->fSizeRecord;
#ifndef HARROWMERE_SERVICE
    // The growth object is copied, not shared, because each object owns its own. An existing one
    // is reused, so pointers obtained from GetSizeIncrease stay valid in this branch.
    if (other->fSizeIncrease) {
        if (!fSizeIncrease)
            fSizeIncrease = std::make_unique<TSizeIncrease>();
        fSizeIncrease->Assign(*other->fSizeIncrease);
    } else {
        fSizeIncrease.reset();
    }
#endif
}

// Replaces the record alone; a growth object made earlier is left as it is.
void TSizeObject::Assign(const IFieldRow* row, int start)
{
    fSizeRecord.Assign(row, start);
}

void TSizeObject::ResetSizes()
{
    fSizeRecord.Reset(0);
}

void TSizeObject::AddSize(const IFieldRow* row, int start)
{
    fSizeRecord.Add(row, start);
}

void TSizeObject::AddSize(const TSizeObject& other)
{
    // Uses the record's fields directly, not the virtual getters, so summing does not set off a
    // late read of the folder count.
    const TSizeData& o = other.fSizeRecord;
    fSizeRecord.Size += o.Size;
    fSizeRecord.Allocated += o.Allocated;
    fSizeRecord.Files += o.Files;
    fSizeRecord.Wasted += o.Wasted;
    fSizeRecord.CDSectors += o.CDSectors;
    fSizeRecord.Folders += o.Folders;
    // Compression holds flags, so they are merged: 1 and 1 remain 1, where a sum would give a
    // different flag.
    fSizeRecord.Compression |= o.Compression;
}

void TSizeObject::SubSize(const TSizeObject& other)
{
    fSizeRecord.Sub(other.fSizeRecord);
}

bool TSizeObject::IsSizeChangeViewType(TViewType viewType)
{
    switch (viewType) {
    case vt_SizeChange:
    case vt_SizeChangePercent:
    case vt_SizeChangeLastWeek:
    case vt_SizeChangeLastMonth:
    case vt_FilesChange:
        return true;
    default:
        return false;
    }
}

// A new view type has to be added here or to IsSizeChangeViewType. In neither, GetFormattedString
// returns empty text for it and sorting by it changes nothing.
bool TSizeObject::IsSizeRecordViewType(TViewType viewType)
{
    switch (viewType) {
    case vt_Size:
    case vt_Alloc:
    case vt_Percent:
    case vt_Wasted:
    case vt_CDSize:
    case vt_Files:
    case vt_Folders:
    case vt_AverageFileSize:
    case vt_CompressionRate:
    case vt_Hardlinks:
        return true;
    default:
        return false;
    }
}

qint64 TSizeObject::GetPlainSizeValue(TViewType viewType) const
{
    // Has to come before the record is read, or a folder count not yet fetched would be returned
    // as -1.
    ReadCountFor(viewType);
#ifndef HARROWMERE_SERVICE
    if (IsSizeChangeViewType(viewType))
        return GetSizeIncrease(viewType)->GetPlainSizeValue(viewType);
#endif
    return fSizeRecord.GetPlainValue(viewType);
}

#ifndef HARROWMERE_SERVICE

TSizeIncrease* TSizeObject::GetSizeIncrease(TViewType) const
{
    // Created inside a const method, hence the mutable member. The real size at the first request
    // becomes the related size, and one object serves all the change columns here.
    if (!fSizeIncrease)
        fSizeIncrease = std::make_unique<TSizeIncrease>(fSizeRecord.Size);
    return fSizeIncrease.get();
}

void TSizeObject::ResetIncrease()
{
    // Resets an existing object but keeps it, so HasSizeIncrease still returns true; none is
    // created just to be reset.
    if (fSizeIncrease)
        fSizeIncrease->Reset();
}

int TSizeObject::Compare(const TSizeObject* other, TViewType viewType) const
{
    if (!other)
        return 0;
    switch (viewType) {
    // Handled before the size test below, which would report these text columns as equal.
    case vt_UserFullName:
    case vt_UserComment: {
        const TSizeFormat f = SizeDisplaySettings().SizeFormat;
        const int r = QString::compare(GetFormattedString(viewType, f),
                                       other->GetFormattedString(viewType, f), Qt::CaseInsensitive);
        // QString::compare promises only a sign, so its result is brought to -1, 0 or 1.
        return CompareValue(r, 0);
    }
    default:
        break;
    }
    if (IsSizeChangeViewType(viewType))
        return GetSizeIncrease(viewType)->Compare(*other->GetSizeIncrease(viewType), viewType);
    // A column without size value must not fail the sort of a whole list.
    if (!IsSizeRecordViewType(viewType))
        return 0;
    return fSizeRecord.Compare(other->fSizeRecord, viewType);
}

void TSizeObject::WriteSizeDataToXMLFile(TXMLFileStream& writer) const
{
    fSizeRecord.WriteToXMLFile(writer, QStringLiteral("SizeData"), TViewTypes{vt_Wasted, vt_CDSize},
                               QString());
}

TChartColor TSizeObject::GetIncreaseColor(TViewType viewType) const
{
    if (IsSizeChangeViewType(viewType))
        return GetSizeIncrease(viewType)->GetIncreaseColor(viewType);
    return IncreaseColorWindowText;
}

double TSizeObject::PercentReference(qint64 parentSize) const
{
    if (parentSize != -1)
        return static_cast<double>(parentSize);
    // The reference has to measure the same thing as the percentage: 25 files in a parent of 100
    // files are 25 percent only when divided by the file count, not by bytes.
    switch (SizeDisplaySettings().PercentViewType) {
    case vt_Alloc:
        return static_cast<double>(GetParentAllocatedSize());
    case vt_CDSize:
        return static_cast<double>(GetParentCDSize());
    case vt_Files:
        return GetParentFileCount();
    default:
        return static_cast<double>(GetParentRealSize());
    }
}

QString TSizeObject::GetFormattedString(TViewType viewType, const TSizeFormat& sizeFormat,
                                        qint64 parentSize) const
{
    if (IsSizeChangeViewType(viewType))
        return GetSizeIncrease(viewType)->GetFormattedString(viewType, sizeFormat);
    // Nodes are asked for every column on every repaint; one without a size
    // value shows nothing instead of failing the paint.
    if (!IsSizeRecordViewType(viewType))
        return QString();
    ReadCountFor(viewType);
    return fSizeRecord.GetFormattedString(viewType, sizeFormat, PercentReference(parentSize),
                                          SizeDisplaySettings().PercentViewType);
}

TSizeUnit TSizeObject::GetFormattedValue(TViewType viewType, const TSizeFormat& sizeFormat,
                                         double& value) const
{
    if (IsSizeChangeViewType(viewType))
        return GetSizeIncrease(viewType)->GetFormattedValue(viewType, sizeFormat, value);
    if (!IsSizeRecordViewType(viewType)) {
        value = 0;
        return sizeFormat.SizeUnit;
    }
    ReadCountFor(viewType);
    TSizeUnit unit = sizeFormat.SizeUnit;
    // This method takes no parent size, so -1 makes the reference follow the percent view type in
    // the options.
    value = fSizeRecord.GetFormattedValue(viewType, sizeFormat, PercentReference(-1),
                                          SizeDisplaySettings().PercentViewType, unit);
    return unit;
}

#endif
