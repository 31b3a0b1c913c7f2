/*
 * Maps the members of TFileFilter to captions, patterns and extensions, and builds from a set of
 * them the type lists that open and save dialogs show. One constant table indexed by ordinal holds
 * the facts; Info is the checked way into it, and the GetFileFilter functions turn its rows into
 * QString. The set functions walk the chosen kinds, several of them through ShownKinds, and add
 * the "All Files" and "Supported Files" entries by rules of their own. The media functions at the
 * end translate between file kinds and export media. Nothing is kept between calls.
 */
#include "FileFilters.h"

#include "Exceptions.h"
#include "PatternMatching.h"
#include "StringUtils.h"

#include <QStringList>

namespace {

// One table row. Extensions is a ";"-separated list of patterns, DefaultPattern a single pattern
// from which the default extension is cut.
struct TFileFilterInfo {
    const char* Caption;
    const char* Extensions;
    const char* DefaultPattern;
};

// The rows must stand in the order of TFileFilter, since the ordinal is the index. A misplaced row
// still compiles and gives kinds each other's patterns; a missing one leaves null pointers in the
// last row. The final row of empty strings belongs to ffUndefined.
constexpr TFileFilterInfo FileFilterInfos[FileFilterCount] = {
    {"All Files", "*.*", "*.*"},
    {"All Files", "*.*", "*.*"},
    {"Text Files", "*.txt", "*.txt"},
    {"HTML Files", "*.html;*.htm", "*.html"},
    {"SQL Script", "*.sql", "*.sql"},
    {"CSS Style Sheets", "*.css", "*.css"},
    {"Mail Files", "*.eml", "*.eml"},
    {"Mail Files", "*.eml;*.msg", "*.msg"},
    {"CSV Files", "*.csv", "*.csv"},
    {"XML Files", "*.xml", "*.xml"},
    {"XSLT Style Sheets", "*.xsl;*.xslt", "*.xslt"},
    {"Files in Rich Text Format (RTF)", "*.rtf", "*.rtf"},
    {"PNG Files", "*.png", "*.png"},
    {"JPEG Files", "*.jpg;*.jpeg", "*.jpg"},
    {"Bitmap Files", "*.bmp", "*.bmp"},
    {"GIF Files", "*.gif", "*.gif"},
    {"ZIP Files", "*.zip", "*.zip"},
    {"PDF Files", "*.pdf", "*.pdf"},
    {"Batch Files", "*.bat;*.cmd", "*.bat"},
    {"Executable Files", "*.exe;*.bat;*.cmd;*.vbs;*.ps1", "*.exe"},
    {"Microsoft Excel Files", "*.xlsx;*.xls;*.xlsm", "*.xlsx"},
    {"Microsoft Excel Files", "*.xlsx;*.xls", "*.xlsx"},
    {"Microsoft Word Documents", "*.doc;*.docx;*.dot;*.dotx", "*.doc"},
    {"Microsoft PowerPoint Documents", "*.ppt;*.pptx;*.pot;*.potx", "*.ppt"},
    {"Microsoft Publisher Documents", "*.pub;*.pubx", "*.pub"},
    {"Microsoft Access Files", "*.mdb;*.accdb", "*.mdb"},
    {"Microsoft Access Files", "*.mdb", "*.mdb"},
    {"Firebird Database Files", "*.fdb", "*.fdb"},
    {"", "", ""},
};

const TFileFilterInfo& Info(TFileFilter pKind)
{
    // An enum class can carry any int through a cast, and the loops here build kinds from ints, so
    // the range is checked before the table is touched. Valid ordinals run from 0 to 28
    // (ffUndefined).
    const int ordinal = int(pKind);
    if (ordinal < 0 || ordinal >= FileFilterCount)
        throw EUnknownEnumException(QStringLiteral("TFileFilter"), ordinal);
    return FileFilterInfos[ordinal];
}

const QString AllFilesCaption = QStringLiteral("All Files");
const QString AllFilesPattern = QStringLiteral("*.*");
const QString SupportedFilesCaption = QStringLiteral("Supported Files");

QString Entry(const QString& pCaption, const QString& pPatterns, bool pShowExtensions)
{
    // With the flag the patterns appear twice, in the caption for the user and after the bar for
    // the dialog: "HTML Files (*.html;*.htm)|*.html;*.htm". ToFileDialogFilter relies on exactly
    // this " (patterns)" suffix to take it off again.
    if (pShowExtensions)
        return QStringLiteral("%1 (%2)|%3").arg(pCaption, pPatterns, pPatterns);
    return QStringLiteral("%1|%2").arg(pCaption, pPatterns);
}

// The members that stand for kinds, in ordinal order; the open flavour of
// Excel gives way to the save flavour.
QList<TFileFilter> ShownKinds(const TFileFilters& pFilters)
{
    QList<TFileFilter> kinds;
    // Starting behind ffSupported leaves out the two members that are not kinds of their own;
    // callers add the entries for those themselves.
    for (int i = int(TFileFilter::ffSupported) + 1; i < FileFilterCount; ++i) {
        const auto kind = TFileFilter(i);
        if (!pFilters.Contains(kind))
            continue;
        if (kind == TFileFilter::ffExcelOpen && pFilters.Contains(TFileFilter::ffExcelSave))
            continue;
        kinds.append(kind);
    }
    return kinds;
}

TFileTypeItem Item(TFileFilter pKind)
{
    return {GetFileFilterCaption(pKind), GetFileFilterExtensions(pKind)};
}

} // namespace

QString GetFileFilterCaption(TFileFilter pKind)
{
    return QString::fromLatin1(Info(pKind).Caption);
}

QString GetFileFilterExtensions(TFileFilter pKind)
{
    return QString::fromLatin1(Info(pKind).Extensions);
}

QString GetFileFilterDefaultPattern(TFileFilter pKind)
{
    return QString::fromLatin1(Info(pKind).DefaultPattern);
}

QString GetFileFilterDefaultExt(TFileFilter pKind)
{
    QString pattern = GetFileFilterDefaultPattern(pKind);
    if (pattern.startsWith(QLatin1String("*.")))
        pattern.remove(0, 2);
    return pattern;
}

QString TFileFilterUtils::GetDefaultExt(const TFileFilters& pFilters)
{
    for (int i = 0; i < FileFilterCount; ++i)
        if (pFilters.Contains(TFileFilter(i)))
            return GetFileFilterDefaultExt(TFileFilter(i));
    return QString();
}

TFileFilter TFileFilterUtils::GetFileType(const QString& pFileName)
{
    // "a.xls" and "a.xlsx" fit both flavours and would stop at ffExcelOpen in the loop below,
    // whose ordinal is lower. "a.xlsm" fits the open flavour alone and is left to the loop.
    if (TPathPatterns::MatchesGivenPattern(pFileName, GetFileFilterExtensions(TFileFilter::ffExcelOpen)) &&
        TPathPatterns::MatchesGivenPattern(pFileName, GetFileFilterExtensions(TFileFilter::ffExcelSave)))
        return TFileFilter::ffExcelSave;
    // The first match wins: "a.bat" is ffBatch although ffExec lists *.bat too, and "a.mdb" is
    // ffAccess, not ffMdb. The "*.*" members in front of ffText stay out of the search.
    for (int i = int(TFileFilter::ffText); i <= int(TFileFilter::ffFireBird); ++i)
        if (TPathPatterns::MatchesGivenPattern(pFileName, GetFileFilterExtensions(TFileFilter(i))))
            return TFileFilter(i);
    return TFileFilter::ffUndefined;
}

QString TFileFilterUtils::GetFilterString(const TFileFilters& pFilters, bool pShowExtensions)
{
    QString result;
    QString collected;
    for (TFileFilter kind : ShownKinds(pFilters)) {
        const QString patterns = GetFileFilterExtensions(kind);
        result = JoinWithSeparator(result, Entry(GetFileFilterCaption(kind), patterns, pShowExtensions),
                                   QStringLiteral("|"));
        collected = JoinWithSeparator(collected, patterns, QStringLiteral(";"));
    }
    const bool all = pFilters.Contains(TFileFilter::ffAllFiles);
    const bool supported = pFilters.Contains(TFileFilter::ffSupported);
    // ffAllFiles takes precedence: with both members in the set, "All Files" is added at the end
    // and no combined entry is made. ffSupported without any real kind has nothing to combine and
    // gives "All Files" as well. Otherwise the combined entry goes in front, without patterns in
    // its caption whatever the flag says.
    if (all || (collected.isEmpty() && supported))
        result = JoinWithSeparator(result, Entry(AllFilesCaption, AllFilesPattern, pShowExtensions),
                                   QStringLiteral("|"));
    else if (supported)
        result =
            JoinWithSeparator(Entry(SupportedFilesCaption, collected, false), result, QStringLiteral("|"));
    return result;
}

QString TFileFilterUtils::GetFilterString(const TFileFilters& pFilters, TFileFilter pSelected)
{
    TFileFilters others = pFilters;
    others.Exclude(pSelected);
    return JoinWithSeparator(GetFilterString(TFileFilters{pSelected}, true), GetFilterString(others, true),
                             QStringLiteral("|"));
}

QString TFileFilterUtils::ToFileDialogFilter(const QString& pFilterString)
{
    const QStringList parts = pFilterString.split(QLatin1Char('|'));
    QStringList filters;
    // Captions and patterns alternate, so the loop steps by two and skips a last part that has no
    // partner. "HTML Files (*.html;*.htm)|*.html;*.htm" ends as "HTML Files (*.html *.htm)".
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        const QString& patterns = parts[i + 1];
        QString caption = parts[i];
        // A caption that already shows its patterns shows them once.
        const QString shown = QStringLiteral(" (%1)").arg(patterns);
        if (caption.endsWith(shown))
            caption.chop(shown.size());
        QStringList masks = patterns.split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QString& mask : masks)
            if (mask == AllFilesPattern)
                mask = QStringLiteral("*");
        filters.append(QStringLiteral("%1 (%2)").arg(caption, masks.join(QLatin1Char(' '))));
    }
    return filters.join(QLatin1String(";;"));
}

void TFileFilterUtils::ApplyFileTypeItems(TFileTypeItems& pItems, const TFileFilters& pFilters,
                                          bool /*pShowExtensions*/)
{
    using enum TFileFilter;
    pItems.clear();
    const auto add = [&](TFileFilter kind) {
        if (pFilters.Contains(kind))
            pItems.append(Item(kind));
    };
    add(ffText);
    add(ffHtml);
    add(ffRtf);
    // One Excel entry at most. Here the open flavour wins when the set holds both, whereas
    // ShownKinds prefers the save flavour. With neither in the set, add appends nothing.
    add(pFilters.Contains(ffExcelOpen) ? ffExcelOpen : ffExcelSave);
    for (TFileFilter kind : {ffCsv,   ffXml,  ffXslt, ffEml,        ffMsg,       ffZip,    ffPng,
                             ffBmp,   ffJpeg, ffGif,  ffMdb,        ffPdf,       ffSQL,    ffCSS,
                             ffBatch, ffExec, ffWord, ffPowerPoint, ffPublisher, ffAccess, ffFireBird})
        add(kind);
    if (pFilters.Contains(ffAllFiles) || pItems.isEmpty())
        pItems.append({AllFilesCaption, AllFilesPattern});
    if (pFilters.Contains(ffSupported))
        pItems.append({AllFilesCaption, AllFilesPattern});
}

void TFileFilterUtils::FillFileTypeItems(const TFileFilters& pFilters, TFileTypeItems& pItems)
{
    pItems.clear();
    for (TFileFilter kind : ShownKinds(pFilters))
        pItems.append(Item(kind));
    if (pFilters.Contains(TFileFilter::ffAllFiles))
        pItems.append({AllFilesCaption, AllFilesPattern});
}

void TFileFilterUtils::FillFileTypeItemsDefaultFirst(const TFileFilters& pFilters, TFileTypeItems& pItems,
                                                     TFileFilter pDefault)
{
    TFileFilters others = pFilters;
    others.Exclude(pDefault);
    FillFileTypeItems(others, pItems);
    // The default goes in front even when pFilters does not contain it; excluding it above keeps
    // it from being listed twice.
    pItems.prepend(Item(pDefault));
}

TMediaType TFileFilterUtils::FileFilterToMediaType(TFileFilter pKind)
{
    using enum TFileFilter;
    switch (pKind) {
    case ffText:
    case ffRtf:
        return cmText;
    case ffHtml:
        return cmHTML;
    case ffCsv:
        return cmCSV;
    case ffXml:
        return cmXML;
    case ffXslt:
    case ffExcelOpen:
    case ffExcelSave:
        return cmExcel;
    case ffPdf:
        return cmPDF;
    default:
        throw EUnknownEnumException(QStringLiteral("TFileFilter"), int(pKind));
    }
}

TFileFilter TFileFilterUtils::MediaTypeToFileFilters(TMediaType pMedia, TFileFilters& pFilters)
{
    using enum TFileFilter;
    TFileFilter kind;
    switch (pMedia) {
    case cmExcel:
        kind = ffExcelSave;
        break;
    case cmText:
        kind = ffText;
        break;
    case cmHTML:
        kind = ffHtml;
        break;
    case cmCSV:
        kind = ffCsv;
        break;
    case cmXML:
        kind = ffXml;
        break;
    case cmPDF:
        pFilters = TFileFilters{ffPdf};
        return ffPdf;
    default:
        return ffUndefined;
    }
    pFilters = TFileFilters{ffAllFiles, kind};
    return kind;
}

TFileFilter TFileFilterUtils::MediaTypesToFileFilters(const TMediaTypes& pMedia, TFileFilters& pFilters)
{
    pFilters = TFileFilters();
    TFileFilter result = TFileFilter::ffUndefined;
    for (int i = cmScreen; i <= cmPDF; ++i) {
        if (!pMedia.Contains(TMediaType(i)))
            continue;
        // A fresh set for each medium: MediaTypeToFileFilters leaves it empty for media without a
        // file kind, so the union gains nothing from them, while result becomes ffUndefined until
        // a later member replaces it.
        TFileFilters set;
        result = MediaTypeToFileFilters(TMediaType(i), set);
        pFilters = pFilters + set;
    }
    return result;
}
