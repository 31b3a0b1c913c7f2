#pragma once

#include "KovTypes.h"
#include "ViewTypes.h"

#include <QList>
#include <QString>

// The closed list of file kinds that open and save dialogs offer and that
// exports derive a format from. ffAllFiles and ffSupported are not kinds of
// their own: in a set they ask for the "All Files" and the combined
// "Supported Files" entries.
enum class TFileFilter {
    ffAllFiles,
    ffSupported,
    ffText,
    ffHtml,
    ffSQL,
    ffCSS,
    ffEml,
    ffMsg,
    ffCsv,
    ffXml,
    ffXslt,
    ffRtf,
    ffPng,
    ffJpeg,
    ffBmp,
    ffGif,
    ffZip,
    ffPdf,
    ffBatch,
    ffExec,
    ffExcelOpen,
    ffExcelSave,
    ffWord,
    ffPowerPoint,
    ffPublisher,
    ffAccess,
    ffMdb,
    ffFireBird,
    ffUndefined
};
constexpr int FileFilterCount = int(TFileFilter::ffUndefined) + 1;
using TFileFilters = TEnumSet<TFileFilter, 32>;

// One entry of a file dialog's type list: what it shows and the patterns
// (";"-separated) it filters with.
struct TFileTypeItem {
    QString DisplayName;
    QString FileMask;
    bool operator==(const TFileTypeItem&) const = default;
};
using TFileTypeItems = QList<TFileTypeItem>;

// Per-kind facts. An ordinal above ffUndefined raises EUnknownEnumException.
QString GetFileFilterCaption(TFileFilter pKind);
QString GetFileFilterExtensions(TFileFilter pKind);
QString GetFileFilterDefaultPattern(TFileFilter pKind);
// The default pattern without its leading "*." ("txt"; "*" for the "*.*"
// kinds; empty for ffUndefined).
QString GetFileFilterDefaultExt(TFileFilter pKind);

class TFileFilterUtils {
public:
    TFileFilterUtils() = delete;

    static QString GetDefaultExt(TFileFilter pKind) { return GetFileFilterDefaultExt(pKind); }
    // The default extension of the member with the lowest ordinal; empty for
    // an empty set.
    static QString GetDefaultExt(const TFileFilters& pFilters);
    // The kind a file name belongs to; ffUndefined when none fits. Shared
    // extensions go to the lower ordinal, except that a name both Excel
    // flavours take is ffExcelSave.
    static TFileFilter GetFileType(const QString& pFileName);

    // "Caption|patterns|Caption|patterns..." as classic file dialogs take it.
    static QString GetFilterString(const TFileFilters& pFilters, bool pShowExtensions);
    // The selected kind's entry first, then those of the other members.
    static QString GetFilterString(const TFileFilters& pFilters, TFileFilter pSelected);
    // The same filter string in the form QFileDialog takes:
    // "Caption (*.a *.b);;..." with "*.*" written as "*".
    static QString ToFileDialogFilter(const QString& pFilterString);

    // Items of the newer dialogs in their fixed order; the flag is accepted
    // and not used (items show the caption alone).
    static void ApplyFileTypeItems(TFileTypeItems& pItems, const TFileFilters& pFilters,
                                   bool pShowExtensions);
    static void FillFileTypeItems(const TFileFilters& pFilters, TFileTypeItems& pItems);
    static void FillFileTypeItemsDefaultFirst(const TFileFilters& pFilters, TFileTypeItems& pItems,
                                              TFileFilter pDefault);

    // Raises EUnknownEnumException for kinds without a medium.
    static TMediaType FileFilterToMediaType(TFileFilter pKind);
    // The default kind of the medium; sets pFilters, or leaves them as they
    // were and answers ffUndefined for media without a file kind.
    static TFileFilter MediaTypeToFileFilters(TMediaType pMedia, TFileFilters& pFilters);
    // The union of the members' sets; the default kind of the last member
    // visited (ordinal order).
    static TFileFilter MediaTypesToFileFilters(const TMediaTypes& pMedia, TFileFilters& pFilters);
};
