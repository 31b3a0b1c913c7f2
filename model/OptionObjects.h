#pragma once

#include "FileAge.h"
#include "FileFilters.h"
#include "FileHelpers.h"
#include "HierarchicalEnumerator.h"
#include "OptionTypes.h"
#include "RecursionLevel.h"
#include "SSHLoginInformation.h"
#include "SearchOptions.h"
#include "Serializer.h"
#include "SizeFormat.h"
#include "ViewTypes.h"

#include <QObject>

#include <array>
#include <functional>
#include <map>

// The object-valued options of the product. Most of them are filled in by
// the views and dialogs that use them; here they carry what the options file
// needs: their own section, their defaults, and reading and writing.

// Export settings of one medium, kept by older program versions.
class TExportOption : public TKovCollectionItem {
    Q_OBJECT
    Q_PROPERTY(bool IncludeHeader MEMBER fIncludeHeader)
    Q_PROPERTY(bool IncludeUnit MEMBER fIncludeUnit)
    Q_PROPERTY(bool ExportFullBranch MEMBER fExportFullBranch)
    Q_PROPERTY(bool UseByteValues MEMBER fUseByteValues)
    Q_PROPERTY(bool ExportSingleFiles MEMBER fExportSingleFiles)
public:
    Q_INVOKABLE explicit TExportOption(QObject* pParent = nullptr) : TKovCollectionItem(pParent) {}
    bool fIncludeHeader = true;
    bool fIncludeUnit = true;
    bool fExportFullBranch = false;
    bool fUseByteValues = false;
    bool fExportSingleFiles = false;
};

// How an export writes links to files.
enum THyperLinkExportType { hetNotClickable, hetClickable, hetClickableAndColorized };
// The separator of a text export: the medium's own, or a fixed one.
enum TListSeparatorType { lsDefault, lsSemicolon, lsComma, lsTab };
// The charts that accompany a report (bit i for view kind i).
using TDiskSpaceManagementViewTypes = TEnumSet<TDiskSpaceManagementViewType, 32>;

// The export settings of one output medium. The published properties are
// what the options file keeps, in this order.
class TMediaSettings : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString ListSeparator READ GetListSeparator WRITE SetListSeparator)
    Q_PROPERTY(bool ExportFullBranch READ ExportFullBranch WRITE SetExportFullBranch)
    Q_PROPERTY(bool IncludeHeader MEMBER fIncludeHeader)
    Q_PROPERTY(bool IncludeUnits MEMBER fIncludeUnits)
    Q_PROPERTY(TSizeUnit SizeUnit MEMBER fSizeUnit)
    Q_PROPERTY(int IncludedObjectTypes READ IncludedObjectTypesMask WRITE SetIncludedObjectTypesMask)
    Q_PROPERTY(THyperLinkExportType UseHyperLinks MEMBER fUseHyperLinks)
    Q_PROPERTY(bool AppendtoFiles MEMBER fAppendtoExistingFiles)
    Q_PROPERTY(bool ExpandableReport MEMBER fExpandableReport)
    Q_PROPERTY(TListSeparatorType ListSeparatorEnum MEMBER fListSeparator)
    Q_PROPERTY(bool UseDetailsViewColumns MEMBER fUseDetailsViewColumns)
    Q_PROPERTY(int Charts READ ChartsMask WRITE SetChartsMask)
public:
    // The medium's defaults. Raises EUnknownEnumException for a medium
    // outside TMediaType.
    explicit TMediaSettings(TMediaType pMediaType, QObject* pParent = nullptr);
    TMediaSettings(const TMediaSettings& pSource, QObject* pParent);
    // Every published value of the source.
    void Assign(const TMediaSettings& pSource);

    TMediaType MediaType() const { return fMediaType; }
    // ";", ",", a tab, or (lsDefault) the medium's own separator.
    QString GetListSeparator() const;
    // The text becomes the medium's own separator, and the choice lsDefault.
    void SetListSeparator(const QString& pValue);
    bool ExportFullBranch() const { return fExportFullBranch; }
    void SetExportFullBranch(bool pValue) { fExportFullBranch = pValue; }
    bool UsePlainByteValues() const { return fSizeUnit == suByte && !fIncludeUnits; }
    // The program's size format with this medium's unit and unit display.
    TSizeFormat GetSizeFormat() const;
    // What an export of this medium walks: every level, only the expanded
    // ones unless the full branch goes out, and the included kinds.
    TRecursionLevel GetRecursionLevel() const;

    int IncludedObjectTypesMask() const { return int(fIncludedObjectTypes.ToMask()); }
    void SetIncludedObjectTypesMask(int pValue)
    {
        fIncludedObjectTypes = THierachicalObjectTypes::FromMask(quint64(pValue) & 7);
    }
    // Only chart views (the first ten kinds and similar folders) go with a
    // report; other bits in a stored mask are dropped.
    static constexpr quint32 ChartViewsMask = 0x403FF;
    int ChartsMask() const { return int(fCharts.ToMask() & ChartViewsMask); }
    void SetChartsMask(int pValue)
    {
        fCharts = TDiskSpaceManagementViewTypes::FromMask(quint32(pValue) & ChartViewsMask);
    }

    // The default separator of a medium (HTML cells, the locale's list
    // separator for CSV, lines for XML, else a tab).
    static QString DefaultSeparator(TMediaType pMediaType);

    QString fDefaultSeperator;
    bool fExportFullBranch = false;
    bool fIncludeHeader = true;
    bool fIncludeUnits = true;
    TSizeUnit fSizeUnit = suDefault;
    THierachicalObjectTypes fIncludedObjectTypes{htFolder, htFileCollection};
    THyperLinkExportType fUseHyperLinks = hetClickableAndColorized;
    bool fAppendtoExistingFiles = false;
    bool fExpandableReport = false;
    TListSeparatorType fListSeparator = lsDefault;
    bool fUseDetailsViewColumns = true;
    TDiskSpaceManagementViewTypes fCharts{dvtPieChart};

private:
    TMediaType fMediaType;
};

// One TMediaSettings per medium. Stored as "Items" + the medium's ordinal
// inside the given section.
class TMediaOptions : public QObject, public IKOVSerializable {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TMediaOptions(QObject* pParent = nullptr);
    // Raises EUnknownEnumException for a medium outside TMediaType.
    TMediaSettings& Settings(TMediaType pMedium) const;
    int Count() const { return MediaTypeCount; }
    // Every medium back to its defaults.
    void Reset();
    void Assign(const TMediaOptions& pSource);
    // HTML, CSV, XML and Excel files have their medium; any other file the
    // text medium's.
    TMediaSettings& GetSettingsForFileType(TFileFilter pFileType) const;
    static TMediaType MediaTypeFromFileFilter(TFileFilter pFileFilter);

    void WriteProperties(IOptionsReaderWriter& pWriter, const QString& pPrefix) override;
    void ReadProperties(IOptionsReaderWriter& pReader, const QString& pPrefix) override;

private:
    std::array<TMediaSettings*, MediaTypeCount> fSettings{};
};

// One TExportOption per media type 0 to 7.
class TExportOptionCollection : public TKovCollection {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TExportOptionCollection(QObject* pParent = nullptr);
    static constexpr int ExportOptionCount = 8;
    TExportOption* GetItem(int pIndex) const { return ItemAs<TExportOption>(pIndex); }
    // Copies every item into the media settings of the same type.
    void ApplyToMediaOptions(TMediaOptions& pMedia) const;
};

// How duplicates are replaced by links, and where that is logged.
class TDeduplicationOptions : public QObject {
    Q_OBJECT
    Q_PROPERTY(TLinkType LinkType MEMBER fLinkType)
    Q_PROPERTY(bool HoldPermissions MEMBER fHoldPermissions)
    Q_PROPERTY(QString LogFilePath MEMBER fLogFilePath)
    Q_PROPERTY(bool LoggingActive MEMBER fLoggingActive)
    Q_PROPERTY(bool UseSymLinksForOtherDrives MEMBER fUseSymLinksForOtherDrives)
public:
    Q_INVOKABLE explicit TDeduplicationOptions(QObject* pParent = nullptr);
    TLinkType fLinkType = ltHardLink;
    bool fHoldPermissions = true;
    // The data folder's "DeduplicationLog.txt" until set.
    QString fLogFilePath;
    bool fLoggingActive = true;
    bool fUseSymLinksForOtherDrives = true;
};

// A column set: one TColumn per view type with its visibility, width and
// order on every medium. Stored as "Items" + the view type's ordinal inside
// the given section; orders read back are made gap-free per medium.
class TViewTypeColumns : public QObject, public IKOVSerializable {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TViewTypeColumns(QObject* pParent = nullptr);
    TViewTypeColumns(const TViewTypeColumns& pSource, QObject* pParent);

    // Fills the default columns; the base set has none.
    virtual void Initialize(bool pForce);
    void Assign(const TViewTypeColumns& pSource);
    void Clear();
    void Add(const TColumn& pColumn);
    int Count() const { return int(fColumns.size()); }
    bool Contains(TViewType pViewType) const { return fColumns.count(pViewType) > 0; }
    // Raises EInvalidArgumentValue for a view type without a column.
    TColumn& Column(TViewType pViewType);
    const TColumn& Column(TViewType pViewType) const;
    // Every column in view-type order.
    QList<TColumn*> AllColumns();

    // The medium lists and exports use now: the options' screen medium, or
    // the screen without options.
    static TMediaType CurrentMediaType();
    void InvalidateColumnOrder() { fColumnOrder.clear(); }
    // The visible columns of a medium in display order.
    int GetColumnCount(TMediaType pMedium);
    TViewType GetColumnPosition(TMediaType pMedium, int pPosition);
    TColumnInfo& GetColumnInfo(TMediaType pMedium, int pPosition);
    // The column whose order on the current medium is the index; vt_Name
    // when none is.
    TViewType GetViewTypeByColumnIndex(int pColumnIndex) const;
    // With pEnabledOnly the visible columns in display order; otherwise, for
    // every index, the column of that order on the medium.
    QList<TColumn*> Columns(TMediaType pMedium, bool pEnabledOnly);
    // Both growth columns visible on every medium of the set (all for an
    // empty set) where neither is.
    void EnsureSizeGrowthColumns(const TMediaTypes& pMedia);
    // Makes the orders of every medium 0..n-1: a shared order goes to the
    // smaller view type, the others move up; gaps close.
    void NormalizeOrders();

    TViewTypes HiddenAtStartup;
    TViewTypes ViewTypesWithRelatedValue{vt_Percent, vt_SizeChange, vt_SizeChangePercent,
                                         vt_SizeChangeLastWeek, vt_SizeChangeLastMonth};

    void WriteProperties(IOptionsReaderWriter& pWriter, const QString& pPrefix) override;
    void ReadProperties(IOptionsReaderWriter& pReader, const QString& pPrefix) override;

private:
    void BuildOrder(TMediaType pMedium);

    std::map<TViewType, TColumn> fColumns;
    TMediaType fCurrentColumnOrderMediaType = cmScreen;
    QList<TViewType> fColumnOrder;
};

// The program's column set with its default columns.
class TColumns : public TViewTypeColumns {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TColumns(QObject* pParent = nullptr);
    void Initialize(bool pForce) override;

    // The screen's pixels per inch that default widths scale by (96 until
    // the GUI sets it from its screen).
    static std::function<int()> PixelsPerInch;
};
