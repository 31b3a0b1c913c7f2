#pragma once

#include "KovTypes.h"

#include <QString>

#include <array>
#include <memory>

// The column vocabulary: every value the system can show about a file-system
// object. The ordinals are stored in option files and databases.
enum TViewType {
    vt_Name,
    vt_FullPath,
    vt_Size,
    vt_Alloc,
    vt_Percent,
    vt_Wasted,
    vt_CDSize,
    vt_Files,
    vt_Folders,
    vt_LastChange,
    vt_LastAccess,
    vt_CreationDate,
    vt_Owner,
    vt_Attributes,
    vt_FileType,
    vt_Extension,
    vt_PathWithoutName,
    vt_CompressionRate,
    vt_Permissions,
    vt_DirLevel,
    vt_AverageFileSize,
    vt_Version,
    vt_Error,
    vt_Annotation,
    vt_TitleOfScan,
    vt_CurrentDate,
    vt_Hardlinks,
    vt_ADS,
    vt_MD5,
    vt_UserFullName,
    vt_UserComment,
    vt_OfficeAuthor,
    vt_OfficeLastSaveDate,
    vt_SizeChange,
    vt_SizeChangePercent,
    vt_SizeChangeLastWeek,
    vt_SizeChangeLastMonth,
    vt_PathLength,
    vt_SHA256,
    vt_InheritPermissions,
    vt_OwnPermissions,
    vt_LinkTarget,
    vt_FilesChange,
    vt_FRN,
    vt_UserQuotaUsage,
    vt_UserQuotaLimit,
    vt_LongHintText,
    vt_Cost,
    vt_Description,
};
constexpr int ViewTypeCount = vt_Description + 1;
using TViewTypes = TEnumSet<TViewType, ViewTypeCount>;

// The output media, in their stored order.
enum TMediaType { cmScreen, cmExcel, cmText, cmPrinter, cmHTML, cmCSV, cmXML, cmMail, cmTouchUI, cmPDF };
constexpr int MediaTypeCount = cmPDF + 1;
using TMediaTypes = TEnumSet<TMediaType, MediaTypeCount>;

enum class TColumnAlignment { taLeftJustify, taRightJustify, taCenter };

// Classification sets shared by lists, exports and the size formatting.
const TViewTypes& SizeViewTypes();
const TViewTypes& DateViewTypes();
const TViewTypes& PercentViewTypes();
const TViewTypes& LeftAlignedViewTypes();

QString ViewTypeName(TViewType viewType); // "vt_Name"
QString ViewTypeCaption(TViewType viewType, bool longCaption);
// The caption as the window shows it, in the program's language; reports
// keep ViewTypeCaption's own words.
QString ShownViewTypeCaption(TViewType viewType, bool longCaption);
QString MediaTypeToString(TMediaType mediaType);

// The settings of one column on one medium.
class TColumnInfo {
public:
    TColumnInfo() = default;
    void Init(TViewType viewType, TMediaType medium);
    void Assign(const TColumnInfo& source);
    bool IsEqual(const TColumnInfo& other) const;
    // The width the printed-report engine uses.
    int FastReportWidth() const;

    bool Visible = false;
    int Width = 0;
    int Order = 0;
};

// Exactly one TColumnInfo per medium, indexed by TMediaType.
class TColumnInfoCollection {
public:
    explicit TColumnInfoCollection(TViewType viewType);
    TColumnInfoCollection(const TColumnInfoCollection& source) = default;
    TColumnInfoCollection& operator=(const TColumnInfoCollection& source) = default;

    void Assign(const TColumnInfoCollection& source) { *this = source; }
    int Count() const { return MediaTypeCount; }
    const TColumnInfo& GetItem(TMediaType medium) const { return FItems[medium]; }
    TColumnInfo& GetItem(TMediaType medium) { return FItems[medium]; }
    void SetItem(TMediaType medium, const TColumnInfo& info) { FItems[medium].Assign(info); }
    bool IsEqual(const TColumnInfoCollection& other) const;
    bool IsEqual(const TColumnInfoCollection& other, TMediaType medium) const;

private:
    std::array<TColumnInfo, MediaTypeCount> FItems;
};

// One column of the list vocabulary with its settings on every medium.
class TColumn {
public:
    explicit TColumn(TViewType viewType);
    TColumn(const TColumn& other);
    TColumn& operator=(const TColumn& other);

    void InitViewType(TViewType viewType);
    void Assign(const TColumn& source);

    TColumnAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TColumnAlignment alignment) { FAlignment = alignment; }
    TViewType ViewType() const { return FViewType; }
    void SetViewType(TViewType viewType) { FViewType = viewType; }
    const TColumnInfoCollection& Media() const { return *FMedia; }
    TColumnInfoCollection& Media() { return *FMedia; }
    QString Header() const { return ViewTypeCaption(FViewType, false); }
    QString Hint() const { return ViewTypeCaption(FViewType, true); }

    static QString ViewTypeToXMLTagName(TViewType viewType);
    // True and the view type for a tag that is read back; false and vt_Name
    // for anything else. Never raises.
    static bool GetViewTypeByXMLTagName(const QString& tag, TViewType& viewType);

private:
    TColumnAlignment FAlignment = TColumnAlignment::taLeftJustify;
    std::unique_ptr<TColumnInfoCollection> FMedia;
    TViewType FViewType = vt_Name;
};
