/*
 * Maps each view type to its fixed properties (name, captions, XML tag, default widths) and builds
 * the default column settings for each output medium. One static table, indexed by the view type,
 * feeds the caption and tag functions as well as the widths. Building a TColumn picks its
 * alignment from the view type sets, then creates a collection that runs TColumnInfo::Init once
 * per medium. The table is constant, so a column's own state is its type, its alignment and that
 * collection. View types or media that a lookup cannot serve raise EUnknownEnumException, except
 * in ViewTypeName, which the error path itself uses.
 */
#include "ViewTypes.h"

#include <QCoreApplication>

#include "Exceptions.h"

#include <cmath>

namespace {

// Decides which direction of the XML conversion accepts a view type. ViewTypeToXMLTagName returns
// the tag for ReadWrite and WrittenOnly, while GetViewTypeByXMLTagName matches ReadWrite alone:
// "SizeChange" is produced for vt_SizeChange but not recognised when read back.
enum TagUse { NoTag, ReadWrite, WrittenOnly };

// One row per view type. A row's position is its key, so a new view type needs its row at the same
// index as its enum value; a shifted row would give every later type the wrong caption, tag and
// width.
struct ViewTypeInfo {
    const char* name;
    const char* caption;     // short form; nullptr: no caption
    const char* longCaption; // nullptr: the short form serves both
    // Null exactly in the NoTag rows. The text may differ from the enum name (vt_Error uses
    // "ErrorMessage"), and reading compares against this text, so changing it stops XML with the
    // former tag from being recognised.
    const char* tag;
    TagUse tagUse;
    // Default width for cmPrinter; otherWidth serves all other media.
    int printerWidth;
    int otherWidth;
};

// Indexed by TViewType.
const ViewTypeInfo kViewTypes[ViewTypeCount] = {
    {"vt_Name", "Name", nullptr, "Name", ReadWrite, 500, 150},
    {"vt_FullPath", "Full Path", nullptr, nullptr, NoTag, 600, 300},
    {"vt_Size", "Size", "Real Size", nullptr, NoTag, 180, 100},
    {"vt_Alloc", "Allocated", "Allocated Space", nullptr, NoTag, 180, 100},
    {"vt_Percent", "% of Parent", nullptr, "Percent", ReadWrite, 160, 100},
    {"vt_Wasted", "Wasted", "Wasted Space", nullptr, NoTag, 150, 80},
    {"vt_CDSize", "Optical media size", nullptr, nullptr, NoTag, 180, 100},
    {"vt_Files", "Files", nullptr, nullptr, NoTag, 110, 60},
    {"vt_Folders", "Folders", nullptr, nullptr, NoTag, 110, 60},
    {"vt_LastChange", "Last Modified", "Last Modified Date", nullptr, NoTag, 170, 80},
    {"vt_LastAccess", "Last Accessed", "Last Accessed Date", nullptr, NoTag, 170, 80},
    {"vt_CreationDate", "Creation Date", nullptr, nullptr, NoTag, 170, 80},
    {"vt_Owner", "Owner", nullptr, "Owner", ReadWrite, 260, 100},
    {"vt_Attributes", "Attributes", nullptr, "Attributes", ReadWrite, 170, 80},
    {"vt_FileType", "File Type", nullptr, nullptr, NoTag, 170, 80},
    {"vt_Extension", "Extension", nullptr, nullptr, NoTag, 170, 100},
    {"vt_PathWithoutName", "Path", "Path (Without Name)", "PathWithoutName", ReadWrite, 600, 260},
    {"vt_CompressionRate", "Compr.", "Compression Rate", "CompressionRate", ReadWrite, 180, 100},
    {"vt_Permissions", "Permissions", nullptr, "Permissions", ReadWrite, 500, 260},
    {"vt_DirLevel", "Dir Level", nullptr, "DirLevel", ReadWrite, 110, 60},
    {"vt_AverageFileSize", "Avg. File Size", nullptr, "AverageFileSize", ReadWrite, 180, 100},
    {"vt_Version", "File Version", nullptr, nullptr, NoTag, 170, 80},
    {"vt_Error", "Error", nullptr, "ErrorMessage", ReadWrite, 600, 300},
    {"vt_Annotation", "Annotation", nullptr, "Annotation", ReadWrite, 500, 300},
    {"vt_TitleOfScan", "Title of Scan", nullptr, "TitleOfScan", ReadWrite, 170, 100},
    {"vt_CurrentDate", "Current Date", nullptr, "CurrentData", ReadWrite, 170, 80},
    {"vt_Hardlinks", "Hardlinks", nullptr, nullptr, NoTag, 110, 80},
    {"vt_ADS", "Alternate Data Streams", nullptr, nullptr, NoTag, 180, 100},
    {"vt_MD5", "MD5 Checksum", nullptr, nullptr, NoTag, 170, 100},
    {"vt_UserFullName", "Full User Name", nullptr, "UserFullName", ReadWrite, 200, 160},
    {"vt_UserComment", "User Comment", nullptr, "UserComment", ReadWrite, 200, 160},
    {"vt_OfficeAuthor", "Author", nullptr, nullptr, NoTag, 260, 100},
    {"vt_OfficeLastSaveDate", "Last Save Date", nullptr, nullptr, NoTag, 170, 80},
    {"vt_SizeChange", "Growth", nullptr, "SizeChange", WrittenOnly, 170, 100},
    {"vt_SizeChangePercent", "% Growth", nullptr, "SizeChangePercent", WrittenOnly, 170, 100},
    {"vt_SizeChangeLastWeek", "Growth last Week", nullptr, "SizeChangeLastWeek", WrittenOnly, 170, 100},
    {"vt_SizeChangeLastMonth", "Growth last Month", nullptr, "SizeChangeLastMonth", WrittenOnly, 170, 100},
    {"vt_PathLength", "Path Length", nullptr, "PathLength", ReadWrite, 170, 100},
    {"vt_SHA256", "SHA256 Checksum", nullptr, nullptr, NoTag, 170, 100},
    {"vt_InheritPermissions", "Inherited Permissions", nullptr, "InheritPermissions", ReadWrite, 400, 260},
    {"vt_OwnPermissions", "Own Permissions", nullptr, "OwnPermissions", ReadWrite, 250, 160},
    {"vt_LinkTarget", "Link Target", nullptr, "LinkTarget", ReadWrite, 170, 100},
    {"vt_FilesChange", "Files Increase", nullptr, "FileChange", WrittenOnly, 170, 100},
    {"vt_FRN", "File Reference Number", nullptr, nullptr, NoTag, 170, 100},
    {"vt_UserQuotaUsage", nullptr, nullptr, nullptr, NoTag, 170, 100},
    {"vt_UserQuotaLimit", nullptr, nullptr, nullptr, NoTag, 170, 100},
    {"vt_LongHintText", nullptr, nullptr, nullptr, NoTag, 170, 100},
    {"vt_Cost", "Cost", nullptr, "Cost", WrittenOnly, 180, 100},
    {"vt_Description", "Description", nullptr, "Description", WrittenOnly, 170, 100},
};

// Used only for the text of the exception in MediaTypeToString, and indexed by the medium's value,
// so the order must follow TMediaType.
const char* const kMediaNames[MediaTypeCount] = {"cmScreen", "cmExcel", "cmText", "cmPrinter", "cmHTML",
                                                 "cmCSV",    "cmXML",   "cmMail", "cmTouchUI", "cmPDF"};

// Range-checked access to the table. The error carries the plain number because a value outside
// the enumeration has no name.
const ViewTypeInfo& info(TViewType viewType)
{
    if (viewType < 0 || viewType >= ViewTypeCount)
        throw EUnknownEnumException("TViewType", static_cast<qint64>(viewType));
    return kViewTypes[viewType];
}

// For view types that are in range but lack what the caller needs, a caption or a tag.
// ViewTypeName does not throw, so the intended exception is the one that gets out.
[[noreturn]] void unknownViewType(TViewType viewType)
{
    throw EUnknownEnumException("TViewType", viewType, ViewTypeName(viewType));
}

} // namespace

// Built on the first call and shared afterwards, as are the sets below. The growth types counted
// in bytes belong here; vt_SizeChangePercent is in PercentViewTypes.
const TViewTypes& SizeViewTypes()
{
    static const TViewTypes set{vt_Size,
                                vt_Alloc,
                                vt_Wasted,
                                vt_CDSize,
                                vt_AverageFileSize,
                                vt_ADS,
                                vt_SizeChange,
                                vt_SizeChangeLastWeek,
                                vt_SizeChangeLastMonth};
    return set;
}

const TViewTypes& DateViewTypes()
{
    static const TViewTypes set{vt_LastChange, vt_LastAccess, vt_CreationDate, vt_CurrentDate,
                                vt_OfficeLastSaveDate};
    return set;
}

const TViewTypes& PercentViewTypes()
{
    static const TViewTypes set{vt_Percent, vt_CompressionRate, vt_SizeChangePercent};
    return set;
}

// Consulted by TColumn::InitViewType. A view type in neither this set nor PercentViewTypes ends up
// right-justified.
const TViewTypes& LeftAlignedViewTypes()
{
    static const TViewTypes set{vt_Name,
                                vt_FullPath,
                                vt_Owner,
                                vt_Attributes,
                                vt_FileType,
                                vt_Extension,
                                vt_PathWithoutName,
                                vt_Permissions,
                                vt_Version,
                                vt_Error,
                                vt_Annotation,
                                vt_TitleOfScan,
                                vt_MD5,
                                vt_OfficeAuthor,
                                vt_SHA256,
                                vt_InheritPermissions,
                                vt_OwnPermissions,
                                vt_LinkTarget};
    return set;
}

// An out-of-range value gives its number as text, for example "-1", instead of raising.
QString ViewTypeName(TViewType viewType)
{
    if (viewType < 0 || viewType >= ViewTypeCount)
        return QString::number(static_cast<int>(viewType));
    return QString::fromLatin1(kViewTypes[viewType].name);
}

// The untranslated caption. Where no long form exists the short one is returned: vt_Size gives
// "Real Size" when long, vt_Owner gives "Owner" either way. Types without a caption, such as
// vt_LongHintText, raise.
QString ViewTypeCaption(TViewType viewType, bool longCaption)
{
    const ViewTypeInfo& i = info(viewType);
    if (!i.caption)
        unknownViewType(viewType);
    return QString::fromLatin1(longCaption && i.longCaption ? i.longCaption : i.caption);
}

// Same choice as ViewTypeCaption, but looked up in the installed translations. The English caption
// is the lookup key under the context "TViewTypes", so rewording a caption in the table also
// detaches its translations.
QString ShownViewTypeCaption(TViewType viewType, bool longCaption)
{
    const ViewTypeInfo& i = info(viewType);
    if (!i.caption)
        unknownViewType(viewType);
    return QCoreApplication::translate("TViewTypes", longCaption && i.longCaption ? i.longCaption : i.caption);
}

QString MediaTypeToString(TMediaType mediaType)
{
    switch (mediaType) {
    // The screen has no label, so an empty result is a valid answer and not an error.
    case cmScreen:
        return QString();
    case cmExcel:
        return "Excel";
    case cmText:
        return "Text";
    case cmPrinter:
        return "Printer";
    case cmHTML:
        return "HTML";
    case cmCSV:
        return "CSV";
    case cmXML:
        return "XML";
    case cmMail:
        return "Email";
    case cmPDF:
        return "PDF";
    // Leaves the switch to reach the throw below, together with values outside the enumeration.
    case cmTouchUI:
        break;
    }
    // Guards the index into kMediaNames: cmTouchUI is reported by name, an out-of-range value by
    // its number.
    const bool known = mediaType >= 0 && mediaType < MediaTypeCount;
    throw EUnknownEnumException("TMediaType", mediaType,
                                known ? QString::fromLatin1(kMediaNames[mediaType])
                                      : QString::number(mediaType));
}

// Sets the defaults of one view type on one medium.
void TColumnInfo::Init(TViewType viewType, TMediaType medium)
{
    // The enum value doubles as the initial position, so default columns follow the order of
    // TViewType.
    Order = static_cast<int>(viewType);
    switch (viewType) {
    case vt_Size:
    case vt_Alloc:
    case vt_Percent:
    case vt_Files:
    case vt_LastChange:
    case vt_CreationDate:
    case vt_Owner:
    case vt_Attributes:
        Visible = true;
        break;
    // vt_Name and vt_FullPath complement each other: screen and printer start with the name, all
    // other media with the full path, so exactly one of the two is visible by default.
    case vt_Name:
        Visible = medium == cmScreen || medium == cmPrinter;
        break;
    case vt_FullPath:
        Visible = medium != cmScreen && medium != cmPrinter;
        break;
    case vt_Annotation:
        Visible = medium == cmScreen;
        break;
    case vt_Folders:
    case vt_LastAccess:
    case vt_Error:
        Visible = medium == cmXML;
        break;
    default:
        Visible = false;
    }
    // Raises for a view type outside the table. For vt_Name the width becomes 500 on the printer
    // and 150 elsewhere.
    const ViewTypeInfo& i = info(viewType);
    Width = medium == cmPrinter ? i.printerWidth : i.otherWidth;
}

void TColumnInfo::Assign(const TColumnInfo& source)
{
    Visible = source.Visible;
    Width = source.Width;
    Order = source.Order;
}

// Compares the same three fields that Assign copies, so the two must be extended together.
bool TColumnInfo::IsEqual(const TColumnInfo& other) const
{
    return Order == other.Order && Visible == other.Visible && Width == other.Width;
}

// Scales by 0.425 and rounds under the default floating-point mode: 100 gives 42.5 and becomes 42,
// 300 gives 127.5 and becomes 128.
int TColumnInfo::FastReportWidth() const
{
    // Halves go to the even neighbour.
    return static_cast<int>(std::nearbyint(Width * 0.425));
}

TColumnInfoCollection::TColumnInfoCollection(TViewType viewType)
{
    for (int m = 0; m < MediaTypeCount; ++m)
        FItems[m].Init(viewType, static_cast<TMediaType>(m));
}

bool TColumnInfoCollection::IsEqual(const TColumnInfoCollection& other) const
{
    if (Count() != other.Count())
        return false;
    for (int m = 0; m < MediaTypeCount; ++m)
        if (!IsEqual(other, static_cast<TMediaType>(m)))
            return false;
    return true;
}

// The medium indexes the items directly and must lie below MediaTypeCount.
bool TColumnInfoCollection::IsEqual(const TColumnInfoCollection& other, TMediaType medium) const
{
    return FItems[medium].IsEqual(other.FItems[medium]);
}

TColumn::TColumn(TViewType viewType)
{
    InitViewType(viewType);
}

TColumn::TColumn(const TColumn& other)
{
    Assign(other);
}

TColumn& TColumn::operator=(const TColumn& other)
{
    if (this != &other)
        Assign(other);
    return *this;
}

// Resets the column to the defaults of the type. The collection is replaced, so changed widths,
// positions and visibility are lost and references into the former one become invalid.
void TColumn::InitViewType(TViewType viewType)
{
    FViewType = viewType;
    if (LeftAlignedViewTypes().Contains(viewType))
        FAlignment = TColumnAlignment::taLeftJustify;
    else if (PercentViewTypes().Contains(viewType))
        FAlignment = TColumnAlignment::taCenter;
    else
        FAlignment = TColumnAlignment::taRightJustify;
    FMedia = std::make_unique<TColumnInfoCollection>(viewType);
}

// Deep copy: each column keeps a collection of its own. A column that has none yet, as during copy
// construction, gets a new one; otherwise the existing one is overwritten in place and references
// to it stay valid. The source must have a collection.
void TColumn::Assign(const TColumn& source)
{
    FAlignment = source.FAlignment;
    FViewType = source.FViewType;
    if (!FMedia)
        FMedia = std::make_unique<TColumnInfoCollection>(*source.FMedia);
    else
        FMedia->Assign(*source.FMedia);
}

QString TColumn::ViewTypeToXMLTagName(TViewType viewType)
{
    const ViewTypeInfo& i = info(viewType);
    if (i.tagUse == NoTag)
        unknownViewType(viewType);
    return QString::fromLatin1(i.tag);
}

// Finds the first readable view type with this tag, ignoring case, so "owner" gives vt_Owner. An
// unknown tag sets vt_Name and returns false; since the tag "Name" gives vt_Name too, only the
// result tells the two apart.
bool TColumn::GetViewTypeByXMLTagName(const QString& tag, TViewType& viewType)
{
    for (int v = 0; v < ViewTypeCount; ++v) {
        const ViewTypeInfo& i = kViewTypes[v];
        if (i.tagUse == ReadWrite && tag.compare(QLatin1String(i.tag), Qt::CaseInsensitive) == 0) {
            viewType = static_cast<TViewType>(v);
            return true;
        }
    }
    viewType = vt_Name;
    return false;
}
