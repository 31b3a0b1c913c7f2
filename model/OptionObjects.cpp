/*
 * Keeps output settings per medium (screen, printer, CSV, HTML and so on) and the list columns
 * with their visibility, width and order for each medium. The medium's enum value is the index
 * throughout: it selects the settings object and a column's media item, and it ends the names of
 * the stored sections. Constructors and TColumns::Initialize set the defaults first;
 * ReadProperties then lays stored values over the objects that already exist. The column set
 * caches one sorted list of visible columns for a single medium, which BuildOrder fills on demand,
 * so code that changes columns has to call InvalidateColumnOrder afterwards.
 */
#include "OptionObjects.h"

#include "AppPaths.h"
#include "Exceptions.h"
#include "DiskSpaceGlobalOptions.h"
#include "FormatSettings.h"
#include "OptionsReaderWriter.h"
#include "Serializer.h"

#include <cmath>
#include <optional>

// ---- media ----

namespace {

// The medium becomes an array index, so a value cast from a bad number must raise here, before it
// reaches the array.
void checkMedium(TMediaType pMedium)
{
    if (int(pMedium) < 0 || int(pMedium) >= MediaTypeCount)
        throw EUnknownEnumException(QStringLiteral("TMediaType"), int(pMedium));
}

} // namespace

// For CSV the separator follows the format settings at the time of the call; TMediaSettings stores
// the result, so a later change of those settings does not reach existing objects.
QString TMediaSettings::DefaultSeparator(TMediaType pMediaType)
{
    switch (pMediaType) {
    case cmHTML:
        return QStringLiteral("</td><td>");
    case cmCSV:
        return QString(FormatSettings().ListSeparator);
    case cmXML:
        return QStringLiteral("\r\n");
    default:
        return QStringLiteral("\t");
    }
}

TMediaSettings::TMediaSettings(TMediaType pMediaType, QObject* pParent) : QObject(pParent), fMediaType(pMediaType)
{
    // Raises before any default is derived, so no settings object exists for an unknown medium.
    checkMedium(pMediaType);
    fDefaultSeperator = DefaultSeparator(pMediaType);
    fExportFullBranch = pMediaType == cmScreen || pMediaType == cmHTML || pMediaType == cmXML;
    fAppendtoExistingFiles = pMediaType == cmExcel || pMediaType == cmMail;
    fExpandableReport = pMediaType == cmHTML;
    fUseDetailsViewColumns = pMediaType != cmScreen && pMediaType != cmXML;
}

TMediaSettings::TMediaSettings(const TMediaSettings& pSource, QObject* pParent)
    : TMediaSettings(pSource.fMediaType, pParent)
{
    Assign(pSource);
}

// The medium itself is not copied: the target stays, say, the cmCSV object even when it takes over
// the values of cmHTML, including that medium's default separator.
void TMediaSettings::Assign(const TMediaSettings& pSource)
{
    if (&pSource == this)
        return;
    fDefaultSeperator = pSource.fDefaultSeperator;
    fExportFullBranch = pSource.fExportFullBranch;
    fIncludeHeader = pSource.fIncludeHeader;
    fIncludeUnits = pSource.fIncludeUnits;
    fSizeUnit = pSource.fSizeUnit;
    fIncludedObjectTypes = pSource.fIncludedObjectTypes;
    fUseHyperLinks = pSource.fUseHyperLinks;
    fAppendtoExistingFiles = pSource.fAppendtoExistingFiles;
    fExpandableReport = pSource.fExpandableReport;
    fListSeparator = pSource.fListSeparator;
    fUseDetailsViewColumns = pSource.fUseDetailsViewColumns;
    fCharts = pSource.fCharts;
}

// A fixed choice wins over the stored text; only lsDefault falls through to fDefaultSeperator.
QString TMediaSettings::GetListSeparator() const
{
    switch (fListSeparator) {
    case lsSemicolon:
        return QStringLiteral(";");
    case lsComma:
        return QStringLiteral(",");
    case lsTab:
        return QStringLiteral("\t");
    case lsDefault:
        break;
    }
    return fDefaultSeperator;
}

// Any text is accepted because it replaces the default separator. The choice must go back to
// lsDefault as well, or GetListSeparator would go on returning the earlier fixed character.
void TMediaSettings::SetListSeparator(const QString& pValue)
{
    fListSeparator = lsDefault;
    fDefaultSeperator = pValue;
}

// Starts from the program-wide format, or the built-in default when there are no global options,
// and lets this medium override the unit. Example: with fSizeUnit at suDefault, fIncludeUnits off
// and a global unit of suAuto, the result is suByte and iuNoUnit; with units on, suAuto stays.
TSizeFormat TMediaSettings::GetSizeFormat() const
{
    TSizeFormat format = TSizeFormat::Default;
    if (const TKOVDiskSpaceGlobalOptions* options = TKOVDiskSpaceGlobalOptions::Instance())
        format = options->SizeFormat();
    format.IncludeUnit = fIncludeUnits ? iuSizeValues : iuNoUnit;
    if (fSizeUnit != suDefault)
        format.SizeUnit = fSizeUnit;
    else if (!fIncludeUnits && format.SizeUnit == suAuto)
        format.SizeUnit = suByte; // plain numbers need one unit for all
    return format;
}

// The second argument is the negated fExportFullBranch, so exporting the full branch passes false.
TRecursionLevel TMediaSettings::GetRecursionLevel() const
{
    return InitRecursionLevel(vt_DirLevel, !fExportFullBranch, fIncludedObjectTypes, 2147483647);
}

// Creates one settings object per medium, in enum order, so that fSettings can be indexed by
// TMediaType. Each is a QObject child of this object, which deletes it.
TMediaOptions::TMediaOptions(QObject* pParent) : QObject(pParent)
{
    for (int m = 0; m < MediaTypeCount; ++m)
        fSettings[m] = new TMediaSettings(TMediaType(m), this);
}

// Copies fresh defaults into the existing objects instead of replacing them, so references handed
// out by Settings stay valid.
void TMediaOptions::Reset()
{
    for (int m = 0; m < MediaTypeCount; ++m) {
        const TMediaSettings defaults{TMediaType(m)};
        fSettings[m]->Assign(defaults);
    }
}

void TMediaOptions::Assign(const TMediaOptions& pSource)
{
    for (int m = 0; m < MediaTypeCount; ++m)
        fSettings[m]->Assign(*pSource.fSettings[m]);
}

// Const covers only the array of pointers: the reference returned lets a caller change the
// settings even through a const TMediaOptions. An unknown medium raises.
TMediaSettings& TMediaOptions::Settings(TMediaType pMedium) const
{
    checkMedium(pMedium);
    return *fSettings[pMedium];
}

// File types without a case of their own share the plain text settings.
TMediaSettings& TMediaOptions::GetSettingsForFileType(TFileFilter pFileType) const
{
    switch (pFileType) {
    case TFileFilter::ffHtml:
        return Settings(cmHTML);
    case TFileFilter::ffCsv:
        return Settings(cmCSV);
    case TFileFilter::ffXml:
        return Settings(cmXML);
    case TFileFilter::ffExcelSave:
        return Settings(cmExcel);
    default:
        return Settings(cmText);
    }
}

TMediaType TMediaOptions::MediaTypeFromFileFilter(TFileFilter pFileFilter)
{
    return TFileFilterUtils::FileFilterToMediaType(pFileFilter);
}

void TMediaOptions::WriteProperties(IOptionsReaderWriter& pWriter, const QString& pPrefix)
{
    // The guard is optional because an empty prefix writes straight into the current section.
    // Declared at function level, it keeps the prefix section open until all items are written.
    std::optional<TSectionGuard> prefix;
    if (!pPrefix.isEmpty())
        prefix.emplace(pWriter, pPrefix, true);
    for (int m = 0; m < MediaTypeCount; ++m)
        TKOVSerializer::WriteObjectToOptions(fSettings[m], pWriter, "Items" + QString::number(m));
}

// When the prefix section cannot be opened, all settings keep their present values. The item names
// carry the enum value, so renumbering TMediaType would hand stored settings to other media.
void TMediaOptions::ReadProperties(IOptionsReaderWriter& pReader, const QString& pPrefix)
{
    std::optional<TSectionGuard> prefix;
    if (!pPrefix.isEmpty()) {
        prefix.emplace(pReader, pPrefix, false);
        if (!prefix->Ok())
            return;
    }
    for (int m = 0; m < MediaTypeCount; ++m)
        TKOVSerializer::ReadObjectFromOptions(fSettings[m], pReader, "Items" + QString::number(m));
}

TDeduplicationOptions::TDeduplicationOptions(QObject* pParent)
    : QObject(pParent), fLogFilePath(AppPaths::DataDir() + QStringLiteral("/DeduplicationLog.txt"))
{
}

TExportOptionCollection::TExportOptionCollection(QObject* pParent)
    : TKovCollection(&TExportOption::staticMetaObject, pParent)
{
    // Fills the collection up front, because ApplyToMediaOptions matches items to media by
    // position.
    for (int i = 0; i < ExportOptionCount; ++i)
        Add();
}

// Item i goes to the medium with value i, and the loop ends with the shorter of the two lists. Of
// the included object types only htFile is touched; the others stay as they were.
void TExportOptionCollection::ApplyToMediaOptions(TMediaOptions& pMedia) const
{
    for (int i = 0; i < Count() && i < pMedia.Count(); ++i) {
        const TExportOption& o = *GetItem(i);
        TMediaSettings& m = pMedia.Settings(TMediaType(i));
        m.fIncludeHeader = o.fIncludeHeader;
        m.fIncludeUnits = o.fIncludeUnit;
        m.fExportFullBranch = o.fExportFullBranch;
        // suDefault hands the choice of unit back to the global options, as GetSizeFormat resolves
        // it.
        m.fSizeUnit = o.fUseByteValues ? suByte : suDefault;
        if (o.fExportSingleFiles)
            m.fIncludedObjectTypes.Include(htFile);
        else
            m.fIncludedObjectTypes.Exclude(htFile);
    }
}

// ---- columns ----

namespace {

// To the nearest integer, halves to the even neighbour.
int roundHalfEven(double pValue)
{
    // Floor also handles negative values: 2.5 gives 2, 3.5 gives 4, and -2.5 has floor -3, which
    // is odd, and so gives -2.
    const double floor = std::floor(pValue);
    const double diff = pValue - floor;
    if (diff > 0.5)
        return int(floor) + 1;
    if (diff < 0.5)
        return int(floor);
    return std::fmod(floor, 2.0) == 0 ? int(floor) : int(floor) + 1;
}

const QString ItemsSection = QStringLiteral("Items");

} // namespace

TViewTypeColumns::TViewTypeColumns(QObject* pParent) : QObject(pParent) {}

TViewTypeColumns::TViewTypeColumns(const TViewTypeColumns& pSource, QObject* pParent) : QObject(pParent)
{
    Assign(pSource);
}

// The plain set has no columns of its own; TColumns fills itself in its version of this method.
void TViewTypeColumns::Initialize(bool) {}

void TViewTypeColumns::Clear()
{
    fColumns.clear();
    InvalidateColumnOrder();
}

// A column of the same view type is replaced, so the set holds at most one per type.
void TViewTypeColumns::Add(const TColumn& pColumn)
{
    fColumns.insert_or_assign(pColumn.ViewType(), pColumn);
    InvalidateColumnOrder();
}

// Raises when the set lacks the column; ask Contains first where that can happen. After changing
// Visible or Order through the reference, the cached order has to be invalidated.
TColumn& TViewTypeColumns::Column(TViewType pViewType)
{
    auto it = fColumns.find(pViewType);
    if (it == fColumns.end())
        throw EInvalidArgumentValue(QStringLiteral("pViewType"), ViewTypeName(pViewType),
                                    QStringLiteral("The column set has no such column."));
    return it->second;
}

// The other overload only looks the column up, so dropping const here changes nothing in the set.
const TColumn& TViewTypeColumns::Column(TViewType pViewType) const
{
    return const_cast<TViewTypeColumns*>(this)->Column(pViewType);
}

// The pointers lead into the set itself, hidden columns included, and dangle once Clear or Assign
// replaces its contents.
QList<TColumn*> TViewTypeColumns::AllColumns()
{
    QList<TColumn*> all;
    for (auto& entry : fColumns)
        all.append(&entry.second);
    return all;
}

void TViewTypeColumns::Assign(const TViewTypeColumns& pSource)
{
    if (&pSource == this)
        return;
    fColumns = pSource.fColumns;
    HiddenAtStartup = pSource.HiddenAtStartup;
    ViewTypesWithRelatedValue = pSource.ViewTypesWithRelatedValue;
    InvalidateColumnOrder();
}

// Falls back to the screen both when there are no global options and when fetching them raises
// EInvalidOperation.
TMediaType TViewTypeColumns::CurrentMediaType()
{
    try {
        if (const TKOVDiskSpaceGlobalOptions* options = TKOVDiskSpaceGlobalOptions::Instance())
            return options->fDefaultScreenMediaType;
    } catch (const EInvalidOperation&) {
        // options of another program: its lists use the screen
    }
    return cmScreen;
}

// Rebuilds the list of visible columns unless it already belongs to this medium. There is one
// cache for all media, so switching between two media sorts again each time; a medium without
// visible columns leaves the list empty and is rebuilt on every call.
void TViewTypeColumns::BuildOrder(TMediaType pMedium)
{
    if (!fColumnOrder.isEmpty() && fCurrentColumnOrderMediaType == pMedium)
        return;
    fColumnOrder.clear();
    fCurrentColumnOrderMediaType = pMedium;
    for (const auto& [viewType, column] : fColumns)
        if (column.Media().GetItem(pMedium).Visible)
            fColumnOrder.append(viewType);
    // Equal orders keep the set's own sequence.
    std::stable_sort(fColumnOrder.begin(), fColumnOrder.end(), [&](TViewType a, TViewType b) {
        return fColumns.at(a).Media().GetItem(pMedium).Order < fColumns.at(b).Media().GetItem(pMedium).Order;
    });
}

int TViewTypeColumns::GetColumnCount(TMediaType pMedium)
{
    BuildOrder(pMedium);
    return int(fColumnOrder.size());
}

// The position counts visible columns only, from 0 to GetColumnCount - 1 of the same medium;
// anything else raises. It differs from the stored Order as soon as a column before it is hidden.
TViewType TViewTypeColumns::GetColumnPosition(TMediaType pMedium, int pPosition)
{
    BuildOrder(pMedium);
    if (pPosition < 0 || pPosition >= fColumnOrder.size())
        throw EInvalidArgumentValue(QStringLiteral("pPosition"), QString::number(pPosition),
                                    QStringLiteral("There is no visible column at this position."));
    return fColumnOrder.at(pPosition);
}

TColumnInfo& TViewTypeColumns::GetColumnInfo(TMediaType pMedium, int pPosition)
{
    return Column(GetColumnPosition(pMedium, pPosition)).Media().GetItem(pMedium);
}

// Compares with the stored Order, so hidden columns are found too. vt_Name is the answer when no
// column has that index, and cannot be told from a real match.
TViewType TViewTypeColumns::GetViewTypeByColumnIndex(int pColumnIndex) const
{
    const TMediaType medium = CurrentMediaType();
    for (const auto& [viewType, column] : fColumns)
        if (column.Media().GetItem(medium).Order == pColumnIndex)
            return viewType;
    return vt_Name;
}

QList<TColumn*> TViewTypeColumns::Columns(TMediaType pMedium, bool pEnabledOnly)
{
    QList<TColumn*> result;
    if (pEnabledOnly) {
        BuildOrder(pMedium);
        // The pointers come in display order and lead into the set, so they last only as long as
        // its contents.
        for (TViewType vt : std::as_const(fColumnOrder))
            result.append(&fColumns.at(vt));
    } else {
        for (int i = 0; i < Count(); ++i) {
            // The lookup may answer with its vt_Name fallback, which a set need not contain, hence
            // the check before use.
            auto it = fColumns.find(GetViewTypeByColumnIndex(i));
            if (it != fColumns.end())
                result.append(&it->second);
        }
    }
    return result;
}

// Turns both growth columns on for a medium where neither is visible; if one is already shown,
// that choice stays. An empty pMedia means every medium, and a set lacking either column is left
// alone.
void TViewTypeColumns::EnsureSizeGrowthColumns(const TMediaTypes& pMedia)
{
    if (!Contains(vt_SizeChange) || !Contains(vt_SizeChangePercent))
        return;
    for (int m = 0; m < MediaTypeCount; ++m) {
        if (!pMedia.IsEmpty() && !pMedia.Contains(TMediaType(m)))
            continue;
        TColumnInfo& change = Column(vt_SizeChange).Media().GetItem(TMediaType(m));
        TColumnInfo& percent = Column(vt_SizeChangePercent).Media().GetItem(TMediaType(m));
        if (!change.Visible && !percent.Visible)
            change.Visible = percent.Visible = true;
    }
    InvalidateColumnOrder();
}

// Renumbers each medium's orders to 0 up to n - 1 without gaps or duplicates, keeping the sequence
// as far as possible. Example: 0, 0, 3 becomes 0, 1, 3 at place 0; place 2 is then empty, so 3
// moves down to 2.
void TViewTypeColumns::NormalizeOrders()
{
    const int n = Count();
    for (int m = 0; m < MediaTypeCount; ++m) {
        const TMediaType medium = TMediaType(m);
        auto order = [&](TColumn& c) -> int& { return c.Media().GetItem(medium).Order; };
        // A negative order (a damaged file) counts as the first place.
        for (auto& entry : fColumns)
            order(entry.second) = std::max(0, order(entry.second));
        for (int k = 0; k <= n;) {
            QList<TColumn*> at; // in view-type order
            bool later = false;
            for (auto& entry : fColumns) {
                if (order(entry.second) == k)
                    at.append(&entry.second);
                else if (order(entry.second) > k)
                    later = true;
            }
            if (at.size() > 1) {
                // The first column keeps the place and the rest move one on. They may now share k
                // + 1 with others, which the next round sorts out.
                for (int i = 1; i < at.size(); ++i)
                    order(*at[i]) = k + 1;
                ++k;
            } else if (at.isEmpty() && later) {
                // Closes the gap by one and stays at the same k, because the place may still be
                // empty after a single step.
                for (auto& entry : fColumns)
                    if (order(entry.second) > k)
                        --order(entry.second);
            } else {
                ++k;
            }
        }
    }
    InvalidateColumnOrder();
}

// A column is kept as its published values: its view type and alignment,
// and one item per medium with visibility, width and order.
void TViewTypeColumns::WriteProperties(IOptionsReaderWriter& pWriter, const QString& pPrefix)
{
    TSectionGuard prefix(pWriter, pPrefix, true);
    // Erasing first removes the sections of columns that are no longer in the set.
    pWriter.EraseCurrentSection();
    pWriter.WriteObjectType(QString::fromLatin1(metaObject()->className()));
    for (const auto& [viewType, column] : fColumns) {
        TSectionGuard section(pWriter, ItemsSection + QString::number(int(viewType)), true);
        pWriter.WriteObjectType(QStringLiteral("TColumn"));
        pWriter.WriteInteger(QStringLiteral("ViewType"), int(viewType));
        pWriter.WriteInteger(QStringLiteral("Alignment"), int(column.Alignment()));
        // Writes go to the innermost open section, so the column's own values must be written
        // before this guard opens. The guards close in reverse order at the end of each round,
        // which leads back to the prefix section.
        TSectionGuard media(pWriter, QStringLiteral("Media"), true);
        pWriter.WriteObjectType(QStringLiteral("TColumnInfoCollection"));
        for (int m = 0; m < MediaTypeCount; ++m) {
            const TColumnInfo& info = column.Media().GetItem(TMediaType(m));
            TSectionGuard item(pWriter, "CollectionItem" + QString::number(m), true);
            pWriter.WriteObjectType(QStringLiteral("TColumnInfo"));
            pWriter.WriteBool(QStringLiteral("Visible"), info.Visible);
            pWriter.WriteInteger(QStringLiteral("Width"), info.Width);
            pWriter.WriteInteger(QStringLiteral("Order"), info.Order);
        }
    }
}

// Overlays stored values on the columns already in the set. Stored columns the set does not know
// are ignored, and columns without a section keep their defaults, so the set must be filled before
// reading.
void TViewTypeColumns::ReadProperties(IOptionsReaderWriter& pReader, const QString& pPrefix)
{
    TSectionGuard prefix(pReader, pPrefix, false);
    if (!prefix.Ok())
        return;
    const TMediaType current = CurrentMediaType();
    for (auto& [viewType, column] : fColumns) {
        TSectionGuard section(pReader, ItemsSection + QString::number(int(viewType)), false);
        if (!section.Ok())
            continue;
        int alignment = 0;
        // A number outside 0 to 2 is dropped before the cast, leaving the alignment as it was.
        if (pReader.ReadInteger(QStringLiteral("Alignment"), alignment) && alignment >= 0 && alignment <= 2)
            column.SetAlignment(TColumnAlignment(alignment));
        TSectionGuard media(pReader, QStringLiteral("Media"), false);
        for (int m = 0; media.Ok() && m < MediaTypeCount; ++m) {
            TSectionGuard item(pReader, "CollectionItem" + QString::number(m), false);
            if (!item.Ok())
                continue;
            TColumnInfo& info = column.Media().GetItem(TMediaType(m));
            pReader.ReadBool(QStringLiteral("Visible"), info.Visible);
            pReader.ReadInteger(QStringLiteral("Width"), info.Width);
            pReader.ReadInteger(QStringLiteral("Order"), info.Order);
        }
        // Has to follow the media loop, which would otherwise bring the stored visibility back.
        // Only the current medium is affected.
        if (HiddenAtStartup.Contains(viewType))
            column.Media().GetItem(current).Visible = false;
    }
    // Stored orders can collide with the defaults of columns that had no section, so the places
    // are made unique again; this also drops the cached order.
    NormalizeOrders();
}

// ---- the program's columns ----

std::function<int()> TColumns::PixelsPerInch = [] { return 96; };

// The base constructor cannot reach this class's Initialize, so the columns are filled here.
TColumns::TColumns(QObject* pParent) : TViewTypeColumns(pParent)
{
    Initialize(false);
}

// Without pForce a set that already has columns keeps them, along with any user changes; with it
// they are discarded and rebuilt from the defaults.
void TColumns::Initialize(bool pForce)
{
    ViewTypesWithRelatedValue = TViewTypes{vt_Percent};
    if (Count() > 0) {
        if (!pForce)
            return;
        Clear();
    }
    using M = TMediaType;
    const TMediaTypes A{cmExcel, cmText, cmHTML, cmCSV};
    const TMediaTypes B{cmScreen, cmPrinter};
    const TMediaTypes C{};
    const TMediaTypes D{cmScreen, cmExcel, cmText, cmPrinter, cmHTML, cmCSV};
    const TMediaTypes E{cmExcel, cmText, cmPrinter, cmHTML, cmCSV};
    constexpr auto L = TColumnAlignment::taLeftJustify;
    constexpr auto R = TColumnAlignment::taRightJustify;
    constexpr auto Z = TColumnAlignment::taCenter;
    // The last field names the media where a column starts hidden, so C means visible everywhere.
    // Media in none of the sets, such as cmXML and cmMail, start with every column visible. The
    // row's position becomes the column's order, so moving a row moves the column.
    const struct {
        TViewType viewType;
        int width;
        TColumnAlignment alignment;
        const TMediaTypes& hidden;
    } defaults[] = {
        {vt_Name, 150, L, A},
        {vt_FullPath, 180, L, B},
        {vt_Size, 90, R, C},
        {vt_Alloc, 90, R, C},
        {vt_Percent, 80, Z, C},
        {vt_Wasted, 80, R, D},
        {vt_CDSize, 85, R, D},
        {vt_Files, 50, R, C},
        {vt_Folders, 50, R, C},
        {vt_LastChange, 96, L, C},
        {vt_LastAccess, 96, L, C},
        {vt_CreationDate, 85, L, D},
        {vt_Owner, 125, L, E},
        {vt_Attributes, 70, L, D},
        {vt_FileType, 140, L, D},
        {vt_Extension, 600, L, D},
        {vt_PathWithoutName, 180, L, D},
        {vt_CompressionRate, 45, Z, D},
        {vt_Permissions, 500, L, D},
        {vt_DirLevel, 50, R, D},
        {vt_AverageFileSize, 90, R, D},
        {vt_Version, 115, L, D},
        {vt_Error, 160, L, D},
        {vt_Annotation, 160, L, E},
        {vt_Cost, 100, R, D},
        {vt_TitleOfScan, 160, L, D},
        {vt_CurrentDate, 90, R, D},
        {vt_Hardlinks, 90, R, D},
        {vt_ADS, 80, R, D},
        {vt_MD5, 120, L, D},
        {vt_UserFullName, 160, L, D},
        {vt_UserComment, 160, L, D},
        {vt_OfficeAuthor, 160, L, D},
        {vt_OfficeLastSaveDate, 96, L, D},
        {vt_SizeChange, 90, R, D},
        {vt_SizeChangePercent, 80, Z, D},
        {vt_SizeChangeLastWeek, 90, R, D},
        {vt_SizeChangeLastMonth, 90, R, D},
        {vt_FilesChange, 50, R, D},
        {vt_PathLength, 100, R, D},
        {vt_SHA256, 180, L, D},
        {vt_InheritPermissions, 400, L, D},
        {vt_OwnPermissions, 300, L, D},
        {vt_LinkTarget, 180, L, D},
    };
    // Read once per fill: a later change of resolution reaches the widths only through
    // Initialize(true). An empty function counts as 96.
    const double ppi = PixelsPerInch ? PixelsPerInch() : 96;
    int order = 0;
    for (const auto& d : defaults) {
        TColumn column(d.viewType);
        column.SetAlignment(d.alignment);
        for (int m = 0; m < MediaTypeCount; ++m) {
            TColumnInfo& info = column.Media().GetItem(M(m));
            info.Visible = !d.hidden.Contains(M(m));
            info.Order = order;
            if (m == cmPrinter) {
                // Printer widths ignore the screen resolution: vt_Name gets 150 * 4 = 600, vt_Size
                // 90 * 2 = 180.
                const bool wide = d.viewType == vt_Name || d.viewType == vt_FullPath || d.viewType == vt_PathWithoutName;
                info.Width = d.width * (wide ? 4 : 2);
            } else if (m == cmTouchUI) {
                info.Width = roundHalfEven(d.width * 1.6);
            } else {
                // At 120 pixels per inch a width of 90 gives 112.5 and so 112, while 150 gives
                // 187.5 and so 188.
                info.Width = roundHalfEven(d.width * ppi / 96.0);
            }
        }
        Add(column);
        ++order;
    }
}
