/*
 * Decides whether a folder entry passes a set of file search criteria. The setters turn input into
 * a form that is easy to compare: the filter text becomes a sorted list of patterns, and a local
 * date is kept together with its UTC file time. Matches then checks name, kind, patterns, size and
 * hidden bit and leaves the date ranges to MatchesDates. An empty pattern list and an unset bound
 * let an entry through.
 */
#include "KovSearchOptions.h"

#include "DateTime.h"
#include "FilterMask.h"
#include "FolderReader.h"

#include <QDateTime>

void SplitText(const QString& text, const QString& separator, QStringList& list)
{
    QString rest = text;
    int at;
    while ((at = rest.indexOf(separator)) >= 0) {
        list << rest.left(at).trimmed();
        rest = rest.mid(at + separator.size(), 10000).trimmed();
    }
    rest = rest.trimmed();
    if (!rest.isEmpty())
        list << rest;
}

quint64 DateTimeToUtcFileTime(double localDateTime)
{
    // The date is first read as if it were UTC, only to get its wall-clock parts, and these are
    // then taken as local time. So the zone offset in force on that date applies, not today's. The
    // constant is the milliseconds from 1601 to 1970: Unix time 0 becomes 116444736000000000.
    QDateTime wall = QDateTime::fromMSecsSinceEpoch(DateTimeToUnixMSecs(localDateTime), Qt::UTC);
    const QDateTime local(wall.date(), wall.time(), Qt::LocalTime);
    return quint64(local.toMSecsSinceEpoch() + 11644473600000LL) * 10000ULL;
}

TKovSearchOptions::TKovSearchOptions()
{
    Reset();
}

void TKovSearchOptions::Reset()
{
    RecursiveSearch = true;
    IncludeHidden = false;
    MaxFileSize = -1;
    MinFileSize = 0;
    fSplittedFilter.clear();
    fFilter = QStringLiteral("*");
    fFilesAndFolders = TFilesFolders::ffFilesAndFolders;
    fAutoWildcard = true;
    UseFullPathWhenComparing = false;
    for (Bound& b : fDates)
        b = Bound();
}

void TKovSearchOptions::Assign(const TKovSearchOptions& source)
{
    for (int i = 0; i < 6; ++i)
        fDates[i] = source.fDates[i];
    RecursiveSearch = source.RecursiveSearch;
    fFilesAndFolders = source.GetFilesAndFolders();
    MaxFileSize = source.MaxFileSize;
    MinFileSize = source.MinFileSize;
    // The wildcard flag goes first, so that SetFilter splits the copied text under the new rule.
    SetAutoWildcard(source.fAutoWildcard);
    SetFilter(source.fFilter);
    IncludeHidden = source.IncludeHidden;
    UseFullPathWhenComparing = source.UseFullPathWhenComparing;
}

void TKovSearchOptions::splitFilter()
{
    QStringList parts;
    SplitText(fFilter, QStringLiteral(";"), parts);
    fSplittedFilter.clear();
    // With the automatic wildcard "doc;*.txt" becomes "*doc*" and "*.txt"; a part with its own
    // wildcard stays as typed.
    for (QString p : parts) {
        if (fAutoWildcard && !p.contains(u'*') && !p.contains(u'?'))
            p = u'*' + p + u'*';
        if (!fSplittedFilter.contains(p))
            fSplittedFilter << p;
    }
    fSplittedFilter.sort();
}

void TKovSearchOptions::SetFilter(const QString& value)
{
    if (value.isEmpty()) {
        fFilter = QStringLiteral("*");
        fSplittedFilter.clear();
        return;
    }
    fFilter = value;
    splitFilter();
}

void TKovSearchOptions::SetAutoWildcard(bool value)
{
    fAutoWildcard = value;
    // The state after Reset, "*" with no patterns, already accepts every name, so it is not split.
    if (fFilter != u"*" || !fSplittedFilter.isEmpty())
        splitFilter();
}

#define HM_DATE_SETTER(name, index)                                                                          \
    void TKovSearchOptions::name(double value)                                                               \
    {                                                                                                        \
        fDates[index] = Bound{value, DateTimeToUtcFileTime(value)};                                          \
    }
HM_DATE_SETTER(SetCreationDateMax, 0)
HM_DATE_SETTER(SetCreationDateMin, 1)
HM_DATE_SETTER(SetAccessDateMax, 2)
HM_DATE_SETTER(SetAccessDateMin, 3)
HM_DATE_SETTER(SetLastWriteDateMax, 4)
HM_DATE_SETTER(SetLastWriteDateMin, 5)
#undef HM_DATE_SETTER

bool TKovSearchOptions::MatchesDates(const TFolderEntry& entry) const
{
    const quint64 times[3] = {entry.CreationTime, entry.AccessTime, entry.WriteTime};
    for (int i = 0; i < 3; ++i) {
        // Slots come in pairs, maximum first: i = 1 reads slots 2 and 3, the access dates.
        const Bound& max = fDates[2 * i];
        const Bound& min = fDates[2 * i + 1];
        // The local value tells whether a bound is set, as even a date of 0 gets a converted file
        // time. Both ends are inclusive: a time equal to a bound passes.
        if (max.Local > 1.0 && times[i] > max.Utc)
            return false;
        if (min.Local > 1.0 && times[i] < min.Utc)
            return false;
    }
    return true;
}

bool TKovSearchOptions::Matches(const TFolderEntry& entry, const QString& folderPath) const
{
    const QString name = entry.Name();
    if (name == u"." || name == u"..")
        return false;
    const bool folder = entry.IsDirectory();
    const TFilesFolders kind = GetFilesAndFolders();
    if ((kind == TFilesFolders::ffFilesOnly && folder) || (kind == TFilesFolders::ffFoldersOnly && !folder))
        return false;
    if (!fSplittedFilter.isEmpty()) {
        bool any = false;
        for (const QString& pattern : fSplittedFilter) {
            if (MatchesFilterMask(name, pattern) ||
                (UseFullPathWhenComparing && MatchesFilterMask(folderPath + name, pattern))) {
                any = true;
                break;
            }
        }
        if (!any)
            return false;
    }
    if (entry.Size < MinFileSize || (MaxFileSize >= 0 && entry.Size > MaxFileSize))
        return false;
    if ((entry.Attributes & FileAttr::Hidden) && !IncludeHidden)
        return false;
    return MatchesDates(entry);
}
