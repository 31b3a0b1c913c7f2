/*
 * Implements the common node of a scanned tree: identity, parent and root links, file times,
 * comparison, display texts, tree entry and lazily read statistics. Questions about the scan, the
 * options, the tree and the shell go through TreeNodeHost(), mostly with the node's root as key,
 * so a node without a root falls back to neutral answers. The base answers for path, existence and
 * error code are empty, false and 0; overrides feed the texts, colours and selection code here.
 * Sorting runs from CompareSiblings through Compare to CompareByViewType, and the columns through
 * GetFormattedString and GetFormattedValue. A service build keeps the identity, path, date and
 * attribute parts and leaves out the GUI ones.
 */
#include "BaseDataHM.h"

#include "CustomRootData.h"
#include "HistoryCache.h"
#include "FileDataHM.h"
#include "FolderDataHM.h"
#include "NodeQueryTexts.h"
#include "DateTime.h"
#include "Exceptions.h"
#include "FormatSettings.h"
#include "Path.h"
#include "StringUtils.h"
#include "XMLParser.h"

#ifndef HARROWMERE_SERVICE
#include "Format.h"
#include "HierarchicalEnumeratorFactory.h"
#include "HierarchicalObjectData.h"
#include "PathList.h"
#include "RootKinds.h"
#include "SizeDisplaySettings.h"
#include "SysErrors.h"

#include "FormatSettings.h"

#include <QCoreApplication>
#include <QFileInfo>
#endif

const TFormatSettings& DurationFormatSettings()
{
    // The settings are built on the first call and kept for the life of the process, so a later
    // change of the system locale does not show in durations.
    static const TFormatSettings settings = [] {
        TFormatSettings s = TFormatSettings::FromSystemLocale();
        s.TimeSeparator = u':';
        return s;
    }();
    return settings;
}

// By the time this runs the derived parts are gone: a virtual call made on the node from either
// notification reaches the versions of this class, so the caches can use the address as a key but
// not ask for the path.
TBaseDataHM::~TBaseDataHM()
{
    // Caches keyed by the node forget it before anything of it goes: a
    // later node at the same address must not find this one's history.
    TreeNodeHost().NodeDestroyed(this);
#ifndef HARROWMERE_SERVICE
    THistoryCache::RemoveFromInstance(this);
#endif
}

// Copies the describing fields but not the tree entry, the weekly and monthly growth or the
// statistics arrays. A target that already holds those keeps its own, so clear the arrays if they
// must match the new sizes.
void TBaseDataHM::Assign(const TBaseDataHM* other)
{
    TSizeObject::Assign(other);
    // With a null source the base has already had its turn, and the fields of this class stay as
    // they are.
    if (!other)
        return;
    fImageIndex = other->fImageIndex;
    fElementID = other->fElementID;
    fName = other->fName;
    fOwnerName = other->fOwnerName;
    SetAttributes(other->fAttributes);
    fCreationTime = other->fCreationTime;
    fLastAccessTime = other->fLastAccessTime;
    fLastChangeTime = other->fLastChangeTime;
    fParentFolder = other->fParentFolder;
    // Written directly, not through SetRoot, so an override of SetRoot does not run on a copy.
    fRootData = other->fRootData;
}

// Asks the host anew on each call and returns a copy. Code that reads several fields should keep
// one copy, both to save the calls and to see one consistent state.
TNodeRootInfo TBaseDataHM::RootInfo() const
{
    return TreeNodeHost().RootInfo(GetRoot());
}

void TBaseDataHM::SetRoot(TCustomRootData* root)
{
    fRootData = root;
}

TCustomRootData* TBaseDataHM::GetRoot() const
{
    return fRootData;
}

// Goes up one level only; the parent's GetFullPath does the rest. The delimiter is chosen by this
// node's root, not by the parent's.
QString TBaseDataHM::GetParentPath() const
{
    if (!fParentFolder)
        return QString();
    if (fParentFolder->IsRoot() && GetRoot()) {
        const TNodeRootInfo info = RootInfo();
        // The top folder of a merged report stands for several paths.
        if (info.IsXMLReport && info.IsVirtual)
            return QString();
    }
    return IncludePathDelimiter(fParentFolder->GetFullPath());
}

QString TBaseDataHM::GetParentShortPath() const
{
    if (!fParentFolder)
        return QString();
    return IncludePathDelimiter(fParentFolder->GetShortPath());
}

// An element of this base class has no path. GetPathLength, the selection lists and the shell
// calls all go through this method, so one override serves them all.
QString TBaseDataHM::GetFullPath() const
{
    return QString();
}

QString TBaseDataHM::GetShortPath() const
{
    return QString();
}

QString TBaseDataHM::GetLocalParentPath() const
{
    QString path = GetParentPath();
    if (!TreeNodeHost().UseAlwaysUNC())
        path = TPath::ToLocal(path);
    // Two characters are what a bare drive such as "C:" comes to. On Windows that names the
    // current directory of the drive, so the delimiter is put back to make it the drive's top
    // folder.
    if (path.length() == 2)
        path += PathDelimiterOf(path);
    return path;
}

int TBaseDataHM::GetPathLength() const
{
    return int(GetFullPath().length());
}

// The base answer is false, so a class that does not override this is drawn grey and shown
// unchecked as soon as the host greys out deleted files.
bool TBaseDataHM::Exists() const
{
    return false;
}

quint32 TBaseDataHM::GetErrorCode() const
{
    return 0;
}

void TBaseDataHM::SetName(const QString& name)
{
    fName = name;
}

QString TBaseDataHM::GetName() const
{
    return fName;
}

// For example "report2024.txt" becomes "report~1": the extension goes and the number stays 1, so
// two siblings with the same first six characters get the same text. Do not use it as a key.
QString TBaseDataHM::GetShortName() const
{
    if (fName.length() < 9)
        return fName;
    return fName.left(6) + QStringLiteral("~1");
}

// Walks up the parent chain, one call per level, so the cost grows with the depth. A file in a
// folder directly below a top folder gets 0 + 1 + 1 = 2.
qint8 TBaseDataHM::GetDirLevel() const
{
    if (!fParentFolder)
        return 0;
    return static_cast<qint8>(fParentFolder->GetDirLevel() + 1);
}

int TBaseDataHM::GetImageIndex() const
{
    return fImageIndex;
}

int TBaseDataHM::GetCustomImageIndex() const
{
    return -1;
}

QString TBaseDataHM::GetMD5Text() const
{
    return QString();
}

QString TBaseDataHM::GetSHA256Text() const
{
    return QString();
}

// Forwards to the virtual setter, so a class that reacts to new attributes needs to override
// SetAttributes alone.
void TBaseDataHM::AssignAttributes(TAttributes attributes)
{
    SetAttributes(attributes);
}

void TBaseDataHM::SetAttributes(TAttributes attributes)
{
    fAttributes = attributes;
}

TAttributes TBaseDataHM::GetAttributes() const
{
    return fAttributes;
}

void TBaseDataHM::SetParentFolder(TBaseDataHM* folder)
{
    fParentFolder = folder;
    // A null folder detaches the node but leaves its root as it was. The folder must have its root
    // before it is passed in; a root given to it later does not reach this node from here, and
    // nodes already below this one are not updated either.
    if (folder)
        SetRoot(folder->GetRoot());
}

bool TBaseDataHM::IsXMLImport() const
{
    // A node read from a report: its root is the report's, or, without a
    // root yet, its parent folder's is.
    if (const TCustomRootData* root = GetRoot())
        return root->IsXMLImport();
    return fParentFolder && fParentFolder->IsXMLImport();
}

bool TBaseDataHM::StillExisting() const
{
    return false;
}

bool TBaseDataHM::IsRoot() const
{
    return false;
}

// IsFolder() is derived from this value, so a folder class must override it to sort before files
// and to get the folder lines in the hint.
THierachicalObjectType TBaseDataHM::GetHierarchicalObjectType() const
{
    return htFile;
}

bool TBaseDataHM::HasSubfolders()
{
    return false;
}

// Takes the amount from this node and then climbs to the top: removing a 10 byte file from A
// inside B takes 10 from A, then 10 from B. The amount must not be this node or one of its
// ancestors, because the first subtraction would change what the levels above lose.
// RemoveFromStructure therefore starts at the parent.
void TBaseDataHM::SubSize(const TSizeObject& other, bool recursive)
{
    TSizeObject::SubSize(other);
    if (recursive && fParentFolder)
        fParentFolder->SubSize(other, true);
}

QString TBaseDataHM::IncludePathDelimiter(const QString& path) const
{
    // An empty path must stay empty: a lone delimiter would read as the top of a file system.
    if (path.isEmpty())
        return path;
    // Without a root the path's own style decides (a POSIX path keeps "/").
    const QChar delimiter = GetRoot() ? RootInfo().PathDelimiter : PathDelimiterOf(path);
    if (path.endsWith(delimiter))
        return path;
    return path + delimiter;
}

// Without a root this and the two tests below answer false, so a false IsWindowsScan does not
// prove that the node comes from another system.
bool TBaseDataHM::IsSSHScan() const
{
    return GetRoot() && RootInfo().IsSSH;
}

bool TBaseDataHM::IsWindowsScan() const
{
    return GetRoot() && RootInfo().IsWindows;
}

bool TBaseDataHM::IsExchangeScan() const
{
    return GetRoot() && RootInfo().IsExchange;
}

void TBaseDataHM::SetFileDates(IHierarchicalEnumerator& enumerator)
{
    // One reading of the clock serves all three times, so times that lie in the future end up
    // equal and not a few ticks apart.
    const TKovFileTime now = TKovFileTime::CurrentUTC();
    auto notLater = [&now](TKovFileTime t) { return t > now ? now : t; };
    fCreationTime = notLater(enumerator.CreationDate());
    fLastAccessTime = notLater(enumerator.LastAccessDate());
    fLastChangeTime = notLater(enumerator.LastChangeDate());
}

// The tag names are matched with case. A true result tells the caller that the tag was consumed,
// even when its attributes gave no usable time.
bool TBaseDataHM::XMLReadStartTag(const QString& tagName, const TXMLSAXAttributes* attributes)
{
    TKovFileTime* target = nullptr;
    if (tagName == QLatin1String("LastAccessDate"))
        target = &fLastAccessTime;
    else if (tagName == QLatin1String("LastChangeDate"))
        target = &fLastChangeTime;
    else if (tagName == QLatin1String("CreationDate"))
        target = &fCreationTime;
    else
        return false;
    // The time is stored as two 32 bit halves: High 1 with Low 5 stands for 4294967296 + 5 =
    // 4294967301. A missing attribute or text that is no number counts as 0, and both halves 0
    // leave the time unset.
    const quint32 low =
        GetXMLAttributeValue(attributes, QStringLiteral("Low"), QStringLiteral("0")).toULongLong();
    const quint32 high =
        GetXMLAttributeValue(attributes, QStringLiteral("High"), QStringLiteral("0")).toULongLong();
    TKovFileTime value;
    value.dwLowDateTime = low;
    value.dwHighDateTime = high;
    // Through local time and back, as the stored times are kept.
    *target = value.Date() == 0 ? TKovFileTime() : TKovFileTime::FromDateTime(value.ToDateTime());
    return true;
}

// Ranks by the column alone; Compare adds the names when this gives 0. A new view type that
// TSizeObject cannot rank needs its own case here.
int TBaseDataHM::CompareByViewType(const TBaseDataHM& other, TViewType viewType) const
{
#ifdef HARROWMERE_SERVICE
    Q_UNUSED(other);
    Q_UNUSED(viewType);
    return 0;
#else
    switch (viewType) {
    case vt_Name:
        // Folders come before files whatever their names; the names decide only between two of the
        // same kind.
        if (IsFolder() == other.IsFolder())
            return CompareValue(CompareTextLogical(GetName(), other.GetName()), 0);
        return IsFolder() ? -1 : 1;
    case vt_CDSize:
    case vt_LastChange:
    case vt_LastAccess:
    case vt_CreationDate:
    case vt_Cost:
        // These columns are compared as numbers, not by their texts, so dates sort by time and not
        // by the way the locale writes them.
        return CompareValue(GetFormattedValue(viewType), other.GetFormattedValue(viewType));
    case vt_Owner:
    case vt_MD5:
    case vt_SHA256:
        return CompareValue(QString::compare(GetFormattedString(viewType), other.GetFormattedString(viewType),
                                             Qt::CaseInsensitive),
                            0);
    case vt_DirLevel:
        return CompareValue(GetDirLevel(), other.GetDirLevel());
    case vt_Error:
        return CompareValue(GetErrorCode(), other.GetErrorCode());
    case vt_PathLength:
        return CompareValue(GetPathLength(), other.GetPathLength());
    // The value does not depend on the element within a scan, so the order is left to the name
    // tie-break.
    case vt_TitleOfScan:
    case vt_CurrentDate:
        return 0;
    default:
        return TSizeObject::Compare(&other, viewType);
    }
#endif
}

#ifndef HARROWMERE_SERVICE

int TBaseDataHM::CompareSiblings(const TBaseDataHM& pLeft, const TBaseDataHM& pRight, bool pByName,
                                 TViewType pViewType)
{
    if (pByName)
        return pLeft.GetName().compare(pRight.GetName(), Qt::CaseInsensitive);
    // The sides are swapped to get the largest value first. The swap also turns round the reversed
    // name order of Compare: for "a" and "b" of equal size, "b" compared with "a" gives -1, so "a"
    // comes first.
    return pRight.Compare(&pLeft, pViewType);
}

int TBaseDataHM::Compare(const TSizeObject* other, TViewType viewType) const
{
    if (!other)
        return 0;
    const auto* node = dynamic_cast<const TBaseDataHM*>(other);
    // An object that is not a tree node has no name or dates to compare, so only the size columns
    // of the base class can rank it.
    if (!node)
        return TSizeObject::Compare(other, viewType);
    int result = CompareByViewType(*node, viewType);
    // The name column is left out because the names have already been compared there; a second,
    // negated pass would put it partly in reverse.
    if (result == 0 && viewType != vt_Name) {
        result = -CompareValue(CompareTextLogical(GetName(), node->GetName()), 0);
        // Names that the logical comparison holds equal are separated by exact spelling. For
        // columns other than the name, a 0 thus remains only for identical names, which keeps the
        // order of a sort stable between runs.
        if (result == 0)
            result = -CompareValue(QString::compare(GetName(), node->GetName(), Qt::CaseSensitive), 0);
    }
    return result;
}

qint64 TBaseDataHM::GetPlainSizeValue(TViewType viewType) const
{
    if (viewType == vt_ADS)
        return 0;
    return TSizeObject::GetPlainSizeValue(viewType);
}

// The change columns share one object, whether shown as size, percentage or file count; last week
// and last month have their own. Any other view type throws, so check the type before calling.
TSizeIncrease* TBaseDataHM::GetSizeIncrease(TViewType viewType) const
{
    switch (viewType) {
    case vt_SizeChange:
    case vt_SizeChangePercent:
    case vt_FilesChange:
        return GetSizeChange();
    case vt_SizeChangeLastWeek:
        return GetSizeChangeLastWeek();
    case vt_SizeChangeLastMonth:
        return GetSizeChangeLastMonth();
    default:
        throw EUnknownEnumException(QStringLiteral("TViewType"), viewType, ViewTypeName(viewType));
    }
}

TSizeIncrease* TBaseDataHM::GetSizeChange() const
{
    // The base version is named on purpose: an unqualified call would reach the override above,
    // which calls this method again without end.
    return TSizeObject::GetSizeIncrease(vt_SizeChange);
}

TSizeIncrease* TBaseDataHM::GetSizeChangeLastWeek() const
{
    // Created on first request from the size at hand, although the method is const, and owned by
    // the node. The same holds for last month below.
    if (!fSizeIncreaseLastWeek)
        fSizeIncreaseLastWeek = std::make_unique<TSizeIncrease>(fSizeRecord.Size);
    return fSizeIncreaseLastWeek.get();
}

TSizeIncrease* TBaseDataHM::GetSizeChangeLastMonth() const
{
    if (!fSizeIncreaseLastMonth)
        fSizeIncreaseLastMonth = std::make_unique<TSizeIncrease>(fSizeRecord.Size);
    return fSizeIncreaseLastMonth.get();
}

qint64 TBaseDataHM::GetParentRealSize() const
{
    // A top node acts as its own parent in these four methods, so its share of the parent works
    // out as the whole, 100 percent, and callers need no special case.
    return fParentFolder ? fParentFolder->GetRealSize() : GetRealSize();
}

qint64 TBaseDataHM::GetParentAllocatedSize() const
{
    return fParentFolder ? fParentFolder->GetAllocatedSize() : GetAllocatedSize();
}

qint64 TBaseDataHM::GetParentCDSize() const
{
    return fParentFolder ? fParentFolder->GetCDSize() : GetCDSize();
}

qint32 TBaseDataHM::GetParentFileCount() const
{
    return fParentFolder ? fParentFolder->GetFileCount() : GetFileCount();
}

namespace {

QString FileTimeText(TKovFileTime time)
{
    // An unset time gives an empty cell, not the date on which the file time count starts.
    if (time.Date() == 0)
        return QString();
    return TDateUtils::DateTimeToString(time.ToDateTime(), TreeNodeHost().DateTimeFormat(), true);
}

TDateTime FileTimeValue(TKovFileTime time)
{
    return time.Date() == 0 ? 0 : time.ToDateTime();
}

} // namespace

// Formats what belongs to a node and leaves the size columns to the base class. The given size
// format affects the cost column here only through its unit setting.
QString TBaseDataHM::GetFormattedString(TViewType viewType, const TSizeFormat& sizeFormat,
                                        qint64 parentSize) const
{
    switch (viewType) {
    case vt_Name:
        return GetName();
    case vt_LastChange:
        return FileTimeText(fLastChangeTime);
    case vt_LastAccess:
        return FileTimeText(fLastAccessTime);
    case vt_CreationDate:
        return FileTimeText(fCreationTime);
    case vt_Owner:
        return fOwnerName;
    case vt_Attributes:
        return FileAttributesToString(GetAttributes());
    case vt_Extension:
    case vt_ADS:
        return QString();
    case vt_PathWithoutName:
        return GetParentPath();
    case vt_Error: {
        // The code is read once, so the test and the message speak of the same error.
        const quint32 code = GetErrorCode();
        return code == 0 ? QString() : SysErrorMessage(code);
    }
    case vt_TitleOfScan:
        return GetRoot() ? RootInfo().Title : QString();
    case vt_CurrentDate:
        return TDateUtils::DateTimeToString(Now(), TreeNodeHost().DateTimeFormat(), true);
    case vt_MD5:
        return GetMD5Text();
    case vt_SHA256:
        return GetSHA256Text();
    case vt_PathLength:
        return QString::number(GetPathLength());
    case vt_LongHintText:
        return GetLongHintText();
    case vt_Cost: {
        const double cost = TreeNodeHost().CostOfSize(GetRoot(), GetAllocatedSize());
        // The decimals come from the program's settings, not from the format passed in; a caller
        // can turn the unit on or off but cannot change the precision.
        const int decimals = SizeDisplaySettings().SizeFormat.Decimals;
        if (sizeFormat.IncludeUnit != iuNoUnit)
            return Format(QStringLiteral("%1.*n %s"), {decimals, cost, RootInfo().CostUnit});
        return Format(QStringLiteral("%1.*f"), {decimals, cost});
    }
    default:
        return TSizeObject::GetFormattedString(viewType, sizeFormat, parentSize);
    }
}

// Gives the number behind a column, for sorting and calculation. For the columns handled here the
// returned unit is just the one passed in, since dates, levels and costs are not scaled by it.
TSizeUnit TBaseDataHM::GetFormattedValue(TViewType viewType, const TSizeFormat& sizeFormat,
                                         double& value) const
{
    switch (viewType) {
    case vt_LastChange:
        value = FileTimeValue(fLastChangeTime);
        break;
    case vt_LastAccess:
        value = FileTimeValue(fLastAccessTime);
        break;
    case vt_CreationDate:
        value = FileTimeValue(fCreationTime);
        break;
    case vt_Attributes:
        value = GetAttributes();
        break;
    case vt_DirLevel:
        value = GetDirLevel();
        break;
    case vt_Error:
    case vt_ADS:
    case vt_OfficeLastSaveDate:
        value = 0;
        break;
    case vt_CurrentDate:
        value = Now();
        break;
    case vt_PathLength:
        value = GetPathLength();
        break;
    case vt_Cost:
        value = TreeNodeHost().CostOfSize(GetRoot(), GetAllocatedSize());
        break;
    default:
        return TSizeObject::GetFormattedValue(viewType, sizeFormat, value);
    }
    return sizeFormat.SizeUnit;
}

QString TBaseDataHM::GetFormattedString(TViewType viewType) const
{
    return GetFormattedString(viewType, SizeDisplaySettings().SizeFormat, -1);
}

double TBaseDataHM::GetFormattedValue(TViewType viewType, const TSizeFormat& sizeFormat) const
{
    // The unit that the call returns is dropped, so this overload suits callers that know the
    // format they asked for.
    double value = 0;
    GetFormattedValue(viewType, sizeFormat, value);
    return value;
}

double TBaseDataHM::GetFormattedValue(TViewType viewType) const
{
    return GetFormattedValue(viewType, SizeDisplaySettings().SizeFormat);
}

// Builds the hint from the error, if there is one, and then the columns chosen in the options,
// less those that say nothing for this kind of node.
QString TBaseDataHM::GetLongHintText() const
{
    ITreeNodeHost& host = TreeNodeHost();
    QString text;
    const quint32 error = GetErrorCode();
    if (error != 0)
        text += TBaseHierarchicalObjectData::FormatHintLine(QStringLiteral("Error").toUpper(),
                                                            SysErrorMessage(error));

    TViewTypes skipped{vt_Wasted, vt_FileType, vt_Extension, vt_PathWithoutName, vt_Version, vt_Error,
                       // The hint is this column's text: listing it would format the hint within itself.
                       vt_LongHintText};
    // This loop and the ones below skip whole stretches of the TViewType order. A view type
    // inserted within such a stretch disappears from the hint without any change here.
    for (int v = vt_TitleOfScan; v <= vt_SizeChangeLastMonth; ++v)
        skipped.Include(TViewType(v));
    for (int v = vt_SHA256; v <= vt_FRN; ++v)
        skipped.Include(TViewType(v));
    if (!IsFolder())
        skipped = skipped + TViewTypes{vt_Folders, vt_Permissions, vt_AverageFileSize, vt_Annotation};
    if (IsRoot())
        skipped = skipped + TViewTypes{vt_FullPath, vt_Percent, vt_Attributes, vt_DirLevel, vt_Annotation};
    // Until the root has been scanned there are no sizes to take percentages or ratios from, so
    // those lines and the stretch from vt_Folders to vt_Attributes are left out.
    if (GetRoot() && !RootInfo().HasBeenScanned) {
        skipped = skipped + TViewTypes{vt_Percent, vt_CompressionRate};
        for (int v = vt_Folders; v <= vt_Attributes; ++v)
            skipped.Include(TViewType(v));
    }

    const TViewTypes columns = host.Columns();
    const TSizeFormat screenFormat = host.ScreenSizeFormat();
    // The lines follow the order of the enumeration, not the order in which the user arranged the
    // columns.
    for (int v = vt_Name; v <= vt_Description; ++v) {
        const TViewType viewType = TViewType(v);
        if (!columns.Contains(viewType) || skipped.Contains(viewType))
            continue;
        text += TBaseHierarchicalObjectData::FormatHintLine(
            ViewTypeCaption(viewType, false), FileNames::ForDisplay(GetFormattedString(viewType, screenFormat)));
    }
    // Takes the line end off the last hint line, so it depends on FormatHintLine ending its lines
    // with two characters. An empty text stays empty.
    text.chop(2);
    return text;
}

int TBaseDataHM::GetOverlayImageIndex() const
{
    // The tests run from the strongest state to the weakest: an error on the node itself wins over
    // anything the scan has to say.
    if (GetErrorCode() != 0)
        return 61;
    if (!GetRoot())
        return -1;
    const TNodeRootInfo info = RootInfo();
    if (info.HasBeenScanned)
        return -1;
    // A node without any size yet gets the root's own overlay, even while the scan runs. The
    // paused, running and failed overlays below are for nodes that already have sizes.
    if (GetRealSize() <= 0)
        return info.NotScannedOverlayIndex;
    if (info.ScanPaused)
        return 99;
    if (info.InScanProgress)
        return 97;
    if (!info.ErrorText.isEmpty())
        return 98;
    return -1;
}

bool TBaseDataHM::ShowGreyedOut() const
{
    if (IsSSHScan() || IsExchangeScan())
        return false;
    return TreeNodeHost().GreyOutDeletedFiles() && !Exists();
}

// The first rule that applies decides the colour: growth comparison, then grey for deleted
// elements, then compression. If none applies, the caller's colour is left alone, while bold is
// set or cleared in any case.
void TBaseDataHM::ApplyFormattingToFont(QFont& font, QColor& color, bool colorForTree) const
{
    ITreeNodeHost& host = TreeNodeHost();
    if (colorForTree && host.ShowCompareInTreeView()) {
        color = host.ToColor(GetIncreaseColor(host.CurrentViewType()));
    } else if (ShowGreyedOut() && !(IsRoot() && GetRoot() && RootInfo().IsVirtual)) {
        color = host.GrayTextColor();
    } else if (host.ColorForCompressed()) {
        const quint8 flags = fSizeRecord.Compression;
        // The combination is tested before the single bits. Flags 3 give the first colour, 2 and 6
        // the second, 4 the third, and 1 alone changes nothing.
        if ((flags & 2) && (flags & 1))
            color = host.ToColor(0xA00000);
        else if (flags & 2)
            color = host.ToColor(0xFF2020);
        else if (flags & 4)
            color = host.ToColor(0x306090);
    }
    font.setBold(ShowFileBold());
}

bool TBaseDataHM::ShowFileBold() const
{
    ITreeNodeHost& host = TreeNodeHost();
    if (!GetRoot() || !host.HasOptions())
        return false;
    const qint64 rootSize = RootInfo().RealSize;
    // An empty root has no share to measure against, and with the file count on show a limit on
    // sizes would mark the wrong rows.
    if (rootSize == 0 || host.OptionsViewType() == vt_Files)
        return false;
    const double boldValue = host.BoldValue();
    // Means "more than boldValue percent of the root", with the divisions spread over both sides.
    // With a root of 1000 and a limit of 10, a size of 150 gives 10 < 15 and is bold; 100 gives 10
    // < 10 and is not.
    if (host.PercentBoldMode())
        return rootSize / 100.0 < GetRealSize() / boldValue;
    // Outside percent mode the limit is in units of 1048576 bytes: a limit of 5 makes a node bold
    // from 5242881 bytes on.
    return GetRealSize() > boldValue * 1048576.0;
}

// Puts the size in front, padded with blanks so that the values line up in a proportional font,
// and the state of the scan behind. The suffix is added only for nodes without a parent.
QString TBaseDataHM::GetCaption(bool includeSizeValue, bool includeSuffix) const
{
    ITreeNodeHost& host = TreeNodeHost();
    QString prefix;
    if (includeSizeValue) {
        TViewType viewType = host.CurrentViewType();
        // Percentages need a finished scan, so the size stands in for them until then.
        if (viewType == vt_Percent && GetRoot() && !RootInfo().HasBeenScanned)
            viewType = vt_Size;
        const TSizeFormat options = SizeDisplaySettings().SizeFormat;
        const TSizeFormat format(options.SizeUnit, options.Decimals, iuAlways);
        const QString value = GetFormattedString(viewType, format, -1);
        // Without a main form there is no font to measure with, and a fixed width takes the place
        // of the real one.
        const int w = host.HasMainForm() ? host.TextWidth(value) : 100;
        // At least 1, because the width of a space is the divisor in the blank counts below.
        const int s = qMax(1, host.SpaceWidth());
        const int W = 12 * s;
        const int d = format.Decimals;
        int blanks;
        if (viewType == vt_Percent) {
            blanks = ((2 * d + 2) * s + W - s - w) / s;
        } else if (viewType == vt_Files) {
            blanks = (3 * s + W - w) / s;
        } else {
            // The number of extra spaces grows as the unit shrinks, since the same size written in
            // bytes has more digits than in gigabytes.
            int n = 5;
            switch (format.SizeUnit) {
            case suByte:
                n = 12;
                break;
            case suKilo:
                n = 8;
                break;
            case suMega:
                n = 6;
                break;
            case suGiga:
                n = 3;
                break;
            case suTera:
                n = 2;
                break;
            default:
                n = 5;
                break;
            }
            // Column width less text width, in spaces. With s = 4, one decimal and suMega the
            // column is 24 + 48 + 24 = 96 wide: a value 40 wide gets 56 / 4 = 14 blanks, one 60
            // wide gets 9, and both end at 96.
            blanks = ((2 * d + 4) * s + W + n * s - w) / s;
        }
        // A value wider than its column gives a negative count; it then starts at the left edge
        // without padding.
        prefix = QString(qMax(0, blanks), u' ') + value + QStringLiteral("  ");
    }
    QString suffix;
    if (includeSuffix && !fParentFolder) {
        const TNodeRootInfo info = RootInfo();
        if (GetRoot() && !info.HasBeenScanned && info.IsScanning) {
            suffix = QStringLiteral("   [") + QStringLiteral("Scanning") + QStringLiteral("...]");
        } else {
            if (host.SearchMode() && !host.WebClientMode())
                suffix = QStringLiteral("   [") + host.SearchInformation() + u']';
            // Appended and not assigned, so the search text and the time of the compared sizes can
            // both stand in the caption.
            if (info.PreviousSizesTime != 0)
                suffix += QStringLiteral("   [") +
                          FormatDateTime(FormatSettings().LongDateFormat, info.PreviousSizesTime) + u']';
        }
        // A report read from a file shows the path of the root it was made
        // of, often beside that root itself: its row says which report it is.
        if (const auto* report = dynamic_cast<const TXMLRootData*>(GetRoot()))
            suffix += QStringLiteral("   [") + QCoreApplication::translate("TBaseDataHM", "XML Import") +
                      QStringLiteral(": ") + QFileInfo(report->FileName()).fileName() + u']';
    }
    return prefix + DisplayName() + suffix;
}

// Empty without a root or after a finished scan. Otherwise the first state that fits is named, and
// a root that has no last scan time reads "not scanned yet" even if a scan is running.
QString TBaseDataHM::GetScanAddOn() const
{
    if (!GetRoot())
        return QString();
    const TNodeRootInfo info = RootInfo();
    if (info.HasBeenScanned)
        return QString();
    QString text;
    if (!info.HasLastScanTime)
        text = QStringLiteral("not scanned yet");
    else if (info.ScanPaused)
        text = QStringLiteral("scan paused");
    else if (info.IsScanning)
        text = QStringLiteral("scan in progress");
    else
        text = info.ErrorText;
    return QStringLiteral("  [") + text + u']';
}

PVirtualNode TBaseDataHM::AddToTree(INodeTree& tree, bool selectIfRoot)
{
    // The entry hangs below the parent's own entry, so a folder must be added before its children;
    // otherwise they are passed in with no parent entry, like a root.
    fVirtualNode = tree.AddChild(fParentFolder ? fParentFolder->fVirtualNode : nullptr, this);
    tree.SetCheckType(fVirtualNode, GetCheckType());
    if (selectIfRoot && IsRoot())
        tree.Select(fVirtualNode);
    return fVirtualNode;
}

// The sizes leave the ancestors even if the node was never shown in the tree. The parent link
// stays, so a second call would subtract them again: call this once per node.
void TBaseDataHM::RemoveFromStructure(INodeTree& tree)
{
    if (fParentFolder)
        fParentFolder->SubSize(*this, true);
    if (!fVirtualNode)
        return;
    tree.BeginUpdate();
    tree.DeleteNode(fVirtualNode);
    // Forgetting the entry makes later tree calls on this node return early and not use a deleted
    // entry.
    fVirtualNode = nullptr;
    tree.EndUpdate();
}

TCheckState TBaseDataHM::GetCheckState() const
{
    ITreeNodeHost& host = TreeNodeHost();
    if (!host.HasOptions())
        return TCheckState::csUncheckedNormal;
    // A path that is gone is shown unchecked, even if its path is still in the list the host
    // checks against.
    if (host.GreyOutDeletedFiles() && !Exists())
        return TCheckState::csUncheckedNormal;
    return host.CheckStateByPath(GetFullPath());
}

void TBaseDataHM::SetTreeCheckType(TCheckType checkType, INodeTree& tree)
{
    if (!fVirtualNode)
        return;
    tree.SetCheckType(fVirtualNode, checkType);
    if (!Exists())
        tree.InvalidateNode(fVirtualNode);
}

// Child and sibling links are kept in the tree and not in the nodes. Children that have not been
// added to the tree are not found here, and a node without root or entry has none.
TBaseDataHM* TBaseDataHM::GetFirstChild() const
{
    INodeTree* tree = GetRoot() ? TreeNodeHost().RootTree(GetRoot()) : nullptr;
    if (!tree || !fVirtualNode)
        return nullptr;
    PVirtualNode child = tree->FirstChild(fVirtualNode);
    return child ? tree->NodeData(child) : nullptr;
}

TBaseDataHM* TBaseDataHM::GetNextSibling() const
{
    INodeTree* tree = GetRoot() ? TreeNodeHost().RootTree(GetRoot()) : nullptr;
    if (!tree || !fVirtualNode)
        return nullptr;
    PVirtualNode sibling = tree->NextSibling(fVirtualNode);
    return sibling ? tree->NodeData(sibling) : nullptr;
}

bool TBaseDataHM::HasChildren() const
{
    INodeTree* tree = GetRoot() ? TreeNodeHost().RootTree(GetRoot()) : nullptr;
    return tree && fVirtualNode && tree->HasChildren(fVirtualNode);
}

int TBaseDataHM::GetChildCount() const
{
    INodeTree* tree = GetRoot() ? TreeNodeHost().RootTree(GetRoot()) : nullptr;
    return tree && fVirtualNode ? tree->ChildCount(fVirtualNode) : 0;
}

int TBaseDataHM::NumberOfTreeNodes() const
{
    INodeTree* tree = GetRoot() ? TreeNodeHost().RootTree(GetRoot()) : nullptr;
    return tree && fVirtualNode ? tree->TotalCount(fVirtualNode) : 0;
}

qint64 TBaseDataHM::GetNodeID() const
{
    // The number comes from the tree's map, not from the node's address: a
    // number kept past its node must not reach whatever took the place.
    INodeTree* tree = fVirtualNode ? TreeNodeHost().RootTree(GetRoot()) : nullptr;
    const qint64 id = tree ? tree->NodeID(fVirtualNode) : 0;
    // The value for "no number" is negative, which TreeMapIDToBaseData turns down, so the result
    // can be handed back to it unchecked.
    return id > 0 ? id : -2;
}

// Reverse of GetNodeID. The lookup may come back empty once the node has gone, so test the result
// each time and do not keep the pointer in place of the number.
TBaseDataHM* TBaseDataHM::TreeMapIDToBaseData(qint64 pID)
{
    if (pID <= 0)
        return nullptr;
    // Every root is shown in the one tree the host gives.
    INodeTree* tree = TreeNodeHost().RootTree(nullptr);
    const PVirtualNode node = tree ? tree->NodeOfID(pID) : nullptr;
    return node ? tree->NodeData(node) : nullptr;
}

void TBaseDataHM::Open()
{
    INodeTree* tree = GetRoot() ? TreeNodeHost().RootTree(GetRoot()) : nullptr;
    if (!tree || !fVirtualNode)
        return;
    tree->Expand(fVirtualNode);
    tree->Select(fVirtualNode);
}

// With UNC paths switched on, a path on a mapped drive goes into the list in both forms, so that a
// lookup by either finds it. A path that is already UNC is added once.
void TBaseDataHM::AddToSelectionList(TKovPathList& list) const
{
    const QString path = GetFullPath();
    if (TreeNodeHost().UseAlwaysUNC()) {
        const QString unc = TPath::ToUNC(path);
        list.Add(unc);
        if (QString::compare(unc, path, Qt::CaseInsensitive) == 0)
            return;
    }
    list.Add(path);
}

// Mirrors AddToSelectionList and must take out the same forms it put in; a change to one belongs
// in the other too.
void TBaseDataHM::RemoveFromSelectionList(TKovPathList& list) const
{
    const QString path = GetFullPath();
    if (TreeNodeHost().UseAlwaysUNC()) {
        const QString unc = TPath::ToUNC(path);
        list.Remove(unc);
        if (QString::compare(unc, path, Qt::CaseInsensitive) == 0)
            return;
    }
    list.Remove(path);
}

bool TBaseDataHM::CanRename() const
{
    return TreeNodeHost().CanRename(GetRoot(), GetFullPath());
}

bool TBaseDataHM::Rename(const QString& newName)
{
    // The comparison is exact, so changing only the case of a name still goes through. False means
    // "nothing changed": the caller cannot tell an equal name from a refused rename.
    if (newName == GetName())
        return false;
    QString name = newName;
    if (!TreeNodeHost().ShellRename(GetFullPath(), name))
        return false;
    // The stored name follows only after the host has reported success, so a failed rename leaves
    // the node matching the disk.
    SetName(name);
    return true;
}

bool TBaseDataHM::InvokeContextMenuCommand(const QString& verb)
{
    if (IsSSHScan() || IsExchangeScan())
        return false;
    return TreeNodeHost().ShellInvokeVerb(GetFullPath(), verb);
}

// Describes the element by plain values before queueing it, then marks the root once if its
// clean-collect flag is not yet set.
void TBaseDataHM::ApplyCompression(bool decompress)
{
    ITreeNodeHost& host = TreeNodeHost();
    TCompressionTarget target;
    target.Path = GetFullPath();
    target.Decompress = decompress;
    target.IsFolder = IsFolder();
    target.ElementID = GetElementID();
    target.Attributes = GetAttributes();
    if (const auto* folder = dynamic_cast<const TFolderDataHM*>(this)) {
        target.NSLeft = folder->GetNSLeft();
        target.NSRight = folder->GetNSRight();
    } else if (const auto* file = dynamic_cast<const TFileDataHM*>(this)) {
        // A file has no range of its own and is given its folder's left value for both ends; a
        // folder gives its real left and right.
        target.NSLeft = target.NSRight = file->GetParentNSLeft();
    }
    if (GetRoot())
        target.TablePrefix = RootFullDataTablePrefix(GetRoot());
    host.QueueElementCompression(target);
    if (GetRoot() && !RootInfo().CleanCollect)
        host.SetRootCleanCollect(GetRoot());
}

TDateTime TBaseDataHM::GetPreviousSizesTime() const
{
    return GetRoot() ? RootInfo().PreviousSizesTime : 0;
}

bool TBaseDataHM::StatisticsReadable() const
{
    // A node without a root counts as readable, so the two totals getters still ask the host for
    // it.
    if (!GetRoot())
        return true;
    const TNodeRootInfo info = TreeNodeHost().RootInfo(GetRoot());
    return info.HasBeenScanned && !info.IsXMLReport;
}

// Reads the totals on the first call and keeps them. If the root is not readable yet, an empty
// array is kept and counts as loaded, so ClearExtensionSizeArray must run after a scan before real
// figures can appear. The pointer belongs to the node and ends with the next clear or set.
TExtensionSizeArray* TBaseDataHM::GetExtensionSizeArray() const
{
    if (fExtensionSizeArray)
        return fExtensionSizeArray.get();
    const_cast<TBaseDataHM*>(this)->SetExtensionTotals(StatisticsReadable()
                                                           ? TreeNodeHost().QueryExtensionTotals(this)
                                                           : TNodeTotals());
    return fExtensionSizeArray.get();
}

void TBaseDataHM::SetExtensionTotals(const TNodeTotals& pTotals)
{
    fExtensionSizeArray = std::make_unique<TExtensionSizeArray>();
    for (const auto& row : pTotals) {
        // An empty extension is filed under "." and "txt" under ".txt", so keys have one form
        // whether or not the query gave the dot.
        const QString key =
            row.first.isEmpty() ? QStringLiteral(".") : EnsurePrefix(row.first, QStringLiteral("."));
        fExtensionSizeArray->Items(key).Add(row.second);
    }
    // The array refers to this node's own size record, which lives in the base class and so
    // outlasts it. Do not hand the array to another node: its shares would still be measured
    // against this one.
    fExtensionSizeArray->RelativeValue = &fSizeRecord;
}

// Works like GetExtensionSizeArray, including the empty array kept for an unreadable root, which
// ClearUserSizeArray removes.
TUserSizeArray* TBaseDataHM::GetUserSizeArray() const
{
    if (fUserSizeArray)
        return fUserSizeArray.get();
    const_cast<TBaseDataHM*>(this)->SetOwnerTotals(StatisticsReadable() ? TreeNodeHost().QueryOwnerTotals(this)
                                                                        : TNodeTotals());
    return fUserSizeArray.get();
}

void TBaseDataHM::SetOwnerTotals(const TNodeTotals& pTotals)
{
    fUserSizeArray = std::make_unique<TUserSizeArray>();
    for (const auto& row : pTotals) {
        // Rows without an owner get a visible name, so their sizes are not lost from the list.
        const QString key = row.first.isEmpty() ? QStringLiteral("(None)") : row.first;
        fUserSizeArray->Items(key).Add(row.second);
    }
    fUserSizeArray->RelativeValue = &fSizeRecord;
}

void TBaseDataHM::ResetExtensionSizeArraySizeGrowth()
{
    // Only an array already loaded is reset; going through the getter would start a query just to
    // clear its result.
    if (fExtensionSizeArray)
        fExtensionSizeArray->ResetAllSizeGrowth();
}

void TBaseDataHM::ResetUserSizeArraySizeGrowth()
{
    if (fUserSizeArray)
        fUserSizeArray->ResetAllSizeGrowth();
}

// Enumerates from the path at the time of the call, so a class that leaves GetFullPath empty has
// no usable starting point.
IHierarchicalEnumeratorPtr TBaseDataHM::GetHierarchicalEnumerator(const THierarchicalEnumeratorFlags& flags)
{
    return THierarchicalEnumeratorFactory::CreateForPath(GetFullPath(),
                                                         THierarchicalEnumeratorOptions::Create(flags, 0));
}

IHierarchicalRoot* TBaseDataHM::GetHierarchicalRoot() const
{
    return GetRoot() ? TreeNodeHost().HierarchicalRoot(GetRoot()) : nullptr;
}

#endif
