#pragma once

#include "AssocSizeArray.h"
#include "ChartColors.h"
#include "DBExceptions.h"
#include "KovTypes.h"
#include "SizeData.h"
#include "SizeFormat.h"
#include "ViewTypes.h"

#include <QString>

#include <functional>
#include <memory>

class TDBRecordSet;

// Columns of a post-scan event-log entry.
enum TEventLogData {
    el_id,
    el_eventtime,
    el_eventid,
    el_rootid,
    el_describtion,
    el_originalpath,
    el_destinationpath,
    el_none
};

// The column of the GUI's post-scan log list shown in each list column.
TEventLogData PostScanColumnToEventLogData(int column);
// "Move Files After Scan" for event 16; empty for every other event.
QString EventIdToName(int eventId);

// One row of the EVENTLOG table.
class TEventLogEntry {
public:
    TEventLogEntry() = default;
    // Reads the first seven fields of the current row in the table's column
    // order (ID, EVENTTIME, EVENT_ID, ROOT_ID, DISCRIBTION, ORIGINALPATH,
    // DESTINATIONPATH); Null gives 0 or an empty text.
    explicit TEventLogEntry(const TDBRecordSet& recordSet);

    int Id() const { return fId; }
    TDateTime EventTime() const { return fEventTime; }
    int EventId() const { return fEventId; }
    int RootId() const { return fRootId; }
    const QString& Discribtion() const { return fDiscribtion; }
    const QString& OriginalFullPath() const { return fOriginalFullPath; }
    const QString& DestinationFullPath() const { return fDestinationFullPath; }
    // The folder parts of the full paths, with their trailing delimiter.
    QString OriginalPath() const;
    QString DestinationPath() const;

    // Ascending order by the column: numbers as numbers, event ids by their
    // names, texts ignoring case; el_none compares equal.
    int Compare(const TEventLogEntry& other, TEventLogData column) const;
    // The texts of the columns except the time, whose display format belongs
    // to the options (el_eventtime gives the stored day number here).
    QString GetText(TEventLogData column) const;

    // Moves a file that a post-scan action moved back to where it was (event
    // 16 only, and only when the destination exists): a shortcut left at the
    // source is removed, the file copied back and the moved copy deleted.
    // Returns false when nothing was restored.
    bool RestoreFile() const;
    bool DestinationExists() const;

    int fId = 0;
    TDateTime fEventTime = 0;
    int fEventId = 0;
    int fRootId = 0;
    QString fDiscribtion;
    QString fOriginalFullPath;
    QString fDestinationFullPath;
};

enum TSizeIncreaseFlag { sif_None, sif_IsSet, sif_IsCalculating, sif_CalculationFailed };

// How the product shows sizes: the options' size unit, decimals and unit
// display, and the view type that percentages relate to. The options object
// sets them; until then they hold the options' defaults.
struct TSizeDisplaySettings {
    TSizeFormat SizeFormat = TSizeFormat::Default;
    TViewType PercentViewType = vt_Alloc;
};
TSizeDisplaySettings SizeDisplaySettings();
void SetSizeDisplaySettings(const TSizeDisplaySettings& settings);

// Colours of growth values (0x00BBGGRR): growth red, shrinking green, no
// change the window-text colour of the desktop (a system colour the GUI
// resolves).
constexpr TChartColor IncreaseColorGrowth = 0x0000BB;
constexpr TChartColor IncreaseColorShrink = 0x009900;
constexpr TChartColor IncreaseColorWindowText = 0xFF000008;

// The growth of a size over a period.
class TSizeIncrease {
public:
    TSizeIncrease() = default;
    explicit TSizeIncrease(qint64 relatedSize) { fRelatedSize = relatedSize; }

    void Assign(const TSizeIncrease& other) { *this = other; }
    void Reset() { *this = TSizeIncrease(); }
    // Add and SetValues mark the value set and no longer calculating; a
    // failed calculation stays marked.
    void Add(const TSizeIncrease& other);
    void Sub(const TSizeIncrease& other);
    void SetValues(qint64 sizeChange, int fileChange);

    qint64 Size() const { return fSize; }
    int Files() const { return fFiles; }
    qint64 RelatedSize() const { return fRelatedSize; }
    void SetRelatedSize(qint64 v) { fRelatedSize = v; }
    bool IsSet() const { return fFlags.Contains(sif_IsSet); }
    bool IsCalculating() const { return fFlags.Contains(sif_IsCalculating); }
    void SetIsCalculating(bool v);
    bool CalculationFailed() const { return fFlags.Contains(sif_CalculationFailed); }
    // Setting it also ends the calculation.
    void SetCalculationFailed(bool v);
    bool CalculationNeeded() const { return !IsSet() && !IsCalculating(); }

    // The growth in percent of the earlier size (related size - change); 0
    // when there was no earlier size.
    double Percent() const;
    // The text shown while the value is not set: "(calculating...)",
    // "(calculation failed)" or "(not available)".
    QString StatusText() const;
    // Order of the size change (then the related size); a set value sorts
    // after an unset one, two unset values give -1.
    int CompareSizeChange(const TSizeIncrease& other) const;
    int ComparePercent(const TSizeIncrease& other) const;

    // vt_Size: the related size; the size-change view types: the size change;
    // vt_FilesChange: the file change; -1 for other view types.
    qint64 GetPlainSizeValue(TViewType viewType) const;
    // Order for a view type: vt_Size by related size, the size changes by
    // CompareSizeChange, vt_SizeChangePercent by ComparePercent; 0 otherwise.
    int Compare(const TSizeIncrease& other, TViewType viewType) const;

    // Stored bit values of the flags (2, 4, 8).
    quint32 FlagBits() const;

    // The display number in the current size display settings.
    double GetFormattedValue(TViewType viewType) const;
    // vt_SizeChangePercent: the percent (and the format's unit); vt_Size and
    // the size changes: the value scaled by the format and the unit it chose;
    // vt_FilesChange: the file change (suDefault); others -1 (suDefault).
    TSizeUnit GetFormattedValue(TViewType viewType, const TSizeFormat& format, double& value) const;
    // When set: the size changes as sizes, the percent with the settings'
    // decimals, the file change as a number, other view types empty. When not
    // set: StatusText.
    QString GetFormattedString(TViewType viewType, const TSizeFormat& format) const;
    // By the file change for vt_FilesChange, else by the size change.
    TChartColor GetIncreaseColor(TViewType viewType) const;

private:
    qint64 fSize = 0;
    qint64 fRelatedSize = 0;
    int fFiles = 0;
    TEnumSet<TSizeIncreaseFlag, 8> fFlags;
};

// The error returned to automation clients.
class EHarrowmereOLEException : public EOleException {
public:
    EHarrowmereOLEException(const QString& message, qint64 errorCode) : EOleException(message, errorCode) {}
};

// The four view types of a size's growth.
bool IsSizeGrowthViewType(TViewType viewType);

// A size record that carries the growth of its size.
class TSizeDataWithIncrease : public TBasicSizeData {
public:
    explicit TSizeDataWithIncrease(qint64 initialValue = 0) : TBasicSizeData(initialValue) {}
    TSizeDataWithIncrease(const TSizeDataWithIncrease& other);
    TSizeDataWithIncrease& operator=(const TSizeDataWithIncrease& other);

    // Created on first use with the record's real size as related size.
    TSizeIncrease& GetSizeIncrease();
    bool HasSizeIncrease() const { return fSizeIncrease != nullptr; }

    // The growth view types come from the growth value, the rest from the sizes.
    qint64 GetPlainValue(TViewType viewType) const override;
    QString GetFormattedString(TViewType viewType, const TSizeFormat& format, double relativeValue,
                               TViewType defaultPercentViewType) const override;

    using TBasicSizeData::Add;
    using TBasicSizeData::Sub;
    // The sizes, the file count and the growth (Add marks the growth set).
    void Add(const TSizeDataWithIncrease& other);
    void Sub(const TSizeDataWithIncrease& other);

private:
    const TSizeIncrease& Increase() const;
    mutable std::unique_ptr<TSizeIncrease> fSizeIncrease;
};

// Size totals of the list views whose entries carry growth values.
class TAssocSizeArray : public TCustomAssocSizeArray {
public:
    explicit TAssocSizeArray(bool caseSensitive = true) : TCustomAssocSizeArray(caseSensitive) {}

    using TCustomAssocSizeArray::GetFormattedString;
    using TCustomAssocSizeArray::GetFormattedValue;
    // The growth view types from the key's record; the others as the base
    // formats them, empty text where the base has no rule.
    QString GetFormattedString(const QString& key, TViewType viewType, const TSizeFormat& format,
                               TViewType defaultPercentViewType,
                               const TCustomAssocSizeArray* baseSizeArray) override;
    // In the size display settings' percent view type.
    QString GetFormattedString(const QString& key, TViewType viewType, const TSizeFormat& format);
    // The base's number; 0 where the base has no rule.
    double GetFormattedValue(const QString& key, TViewType viewType, const TSizeFormat& format);
    // Resets the growth value of every key.
    void ResetAllSizeGrowth();

protected:
    std::unique_ptr<TBasicSizeData> CreateNewValue(const QString& key) const override;
};

// Size totals per file extension: keys are the lower-case extension with its
// "." ("." for a file without one).
class TExtensionSizeArray : public TAssocSizeArray {
public:
    TExtensionSizeArray() : TAssocSizeArray(true) {}

    static QString ExtensionKey(const QString& filePath);
    void AddByFilename(const QString& filePath, const TBasicSizeData& size) override;
    // The key without its leading ".".
    QString GetPattern(const QString& key) const override;
    using TAssocSizeArray::GetFormattedString;
    // vt_Name: the key ("(none)" for "." and empty keys); vt_FileType: the
    // type name of the extension; others as TAssocSizeArray.
    QString GetFormattedString(const QString& key, TViewType viewType, const TSizeFormat& format,
                               TViewType defaultPercentViewType,
                               const TCustomAssocSizeArray* baseSizeArray) override;

protected:
    QString XMLElementName() const override { return QStringLiteral("TExtensionSizeArray"); }
};

// Size totals per owner.
class TUserSizeArray : public TAssocSizeArray {
public:
    // The owner account of a file; empty when none is found.
    using TOwnerLookup = std::function<QString(const QString& filePath)>;
    // The full name and the comment of an account.
    using TAccountInfoLookup =
        std::function<void(const QString& account, QString& fullName, QString& comment)>;

    TUserSizeArray() : TAssocSizeArray(true) {}

    // The key is the file's owner, "(None)" when none is found.
    void AddByFilename(const QString& filePath, const TBasicSizeData& size) override;
    using TAssocSizeArray::GetFormattedString;
    // vt_Owner: the key; vt_UserFullName, vt_UserComment: the account's full
    // name and comment; others as TAssocSizeArray.
    QString GetFormattedString(const QString& key, TViewType viewType, const TSizeFormat& format,
                               TViewType defaultPercentViewType,
                               const TCustomAssocSizeArray* baseSizeArray) override;

    // Replace the defaults: the file's owner name, and the account's full
    // name and comment from the user accounts.
    static void SetOwnerLookup(TOwnerLookup lookup);
    static void SetAccountInfoLookup(TAccountInfoLookup lookup);

protected:
    QString XMLElementName() const override { return QStringLiteral("TUserSizeArray"); }
};
