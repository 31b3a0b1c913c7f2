/*
 * Turns the text of a long folder listing into entry records, and compares or prints such records.
 * ParseListing splits the output into lines, may take the block total itself, and hands the other
 * lines to ParseLine. That method strips colour codes, matches the fixed columns first, then the
 * time stamp and the name behind it, and separates a link's destination from its name. A line that
 * fits no pattern leaves through Unreadable as an exception, so one bad line ends the whole
 * listing.
 */
#include "UnixFileAttributes.h"

#include "FileSystemCalls.h"
#include "UnixCommunicatorError.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QTimeZone>

// Attributes stays empty here, so IsFolder and IsLink answer false until the caller sets it;
// LinkCount keeps its default of 1.
TUnixFileAttributes TUnixFileAttributes::Create(const QString& pObjectName, const QString& pOwner,
                                                qint64 pFileSize, const QString& pGroup,
                                                const QString& pLinkDestination)
{
    TUnixFileAttributes result;
    result.ObjectName = pObjectName;
    result.Owner = pOwner;
    result.FileSize = pFileSize;
    result.Group = pGroup;
    result.LinkDestination = pLinkDestination;
    return result;
}

bool TUnixFileAttributes::Equals(const TUnixFileAttributes& pValue) const
{
    // Both dates become signed, so the difference may be negative before qAbs takes its size.
    const qint64 a = static_cast<qint64>(CreationDate.Date());
    const qint64 b = static_cast<qint64>(pValue.CreationDate.Date());
    return FileSize == pValue.FileSize && LinkCount == pValue.LinkCount && qAbs(a - b) < 20000000 &&
           ObjectName == pValue.ObjectName && Owner == pValue.Owner && Attributes == pValue.Attributes &&
           LinkDestination == pValue.LinkDestination && Group == pValue.Group;
}

QString TUnixFileAttributes::ToString() const
{
    QString text = QStringLiteral("Name: %1; Owner: %2; Size: %3; Attributes: %4")
                       .arg(ObjectName, Owner)
                       .arg(FileSize)
                       .arg(Attributes);
    if (CreationDate.Date() != 0) {
        const timespec t = FileSystemCalls::FromFileTime(CreationDate.Date());
        text += ";Created: " + QDateTime::fromSecsSinceEpoch(t.tv_sec).toLocalTime().toString(Qt::ISODate);
    }
    if (LinkCount != 1)
        text += QStringLiteral(";LinkCount: %1").arg(LinkCount);
    if (!LinkDestination.isEmpty())
        text += ";Destination: " + LinkDestination;
    if (!Group.isEmpty())
        text += ";Group: " + Group;
    return text;
}

namespace {

// Takes the line as it was received, colour codes included. The two-argument arg() replaces both
// markers in one pass, so a "%2" inside the line stays text.
[[noreturn]] void Unreadable(const QString& pLine, const QString& pWhat)
{
    throw EKOVCommunicatorError(
        QStringLiteral("The listing line \"%1\" cannot be read: %2.").arg(pLine, pWhat));
}

// Colour codes of an "ls --color" that an override may ask for.
QString WithoutColours(const QString& pLine)
{
    static const QRegularExpression colour(QStringLiteral("\\x1b\\[[0-9;]*[A-Za-z]"));
    if (!pLine.contains(QChar(27)))
        return pLine;
    QString line = pLine;
    line.remove(colour);
    return line;
}

} // namespace

bool TUnixListingParser::ParseLine(const QString& pLine, TUnixFileAttributes& pEntry)
{
    // Groups: 1 type, 2 permissions, 3 link count, 4 owner, 5 group, 6 size, 7 the rest. A device
    // shows "8, 0" in place of a size; the line still matches, with group 6 empty.
    static const QRegularExpression head(
        QStringLiteral("^([-dlbcpsD])([-rwxsStTlL]{9})[.+@]?\\s+(\\d+)\\s+(\\S+)\\s+(\\S+)\\s+(?:(\\d+)|\\d+,"
                       "\\s*\\d+)\\s(.*)$"));
    static const QRegularExpression isoTime(QStringLiteral(
        "^\\s*(\\d{4}-\\d{2}-\\d{2}) (\\d{2}:\\d{2}:\\d{2})(?:\\.(\\d{1,9}))? ([-+])(\\d{2})(\\d{2}) (.*)$"));
    static const QRegularExpression shortTime(
        QStringLiteral("^\\s*\\S+\\s+\\d{1,2}\\.?\\s+(?:\\d{1,2}:\\d{2}|\\d{4}) (.*)$"));
    static const QRegularExpression total(QStringLiteral("^(?:total|insgesamt)\\s+\\d+$"),
                                          QRegularExpression::CaseInsensitiveOption);

    // Cleared before anything can return or raise, so no value of an earlier line survives in the
    // entry.
    pEntry = TUnixFileAttributes();
    const QString line = WithoutColours(pLine);
    if (line.isEmpty())
        Unreadable(pLine, QStringLiteral("the line is empty"));
    if (total.match(line).hasMatch())
        return false;
    const QRegularExpressionMatch m = head.match(line);
    if (!m.hasMatch())
        Unreadable(pLine, QStringLiteral("no permissions, link count, owner, group and size"));
    const QString type = m.captured(1);
    // Devices, pipes and sockets hold no data that a scan counts.
    if (type != QLatin1String("-") && type != QLatin1String("d") && type != QLatin1String("l"))
        return false;
    pEntry.Attributes = type + m.captured(2);
    pEntry.LinkCount = m.captured(3).toInt();
    pEntry.Owner = m.captured(4);
    pEntry.Group = m.captured(5);
    bool sizeOk = false;
    // Fails for an empty group 6 and for a number beyond 63 bits. Devices have already returned
    // above, so their missing size raises nothing.
    pEntry.FileSize = m.captured(6).toLongLong(&sizeOk);
    if (!sizeOk)
        Unreadable(pLine, QStringLiteral("the size is no number"));

    QString name;
    const QString rest = m.captured(7);
    if (const QRegularExpressionMatch iso = isoTime.match(rest); iso.hasMatch()) {
        // The pattern checks the shape only: "2026-02-30" or "25:00:00" gets this far and is
        // refused here.
        const QDate date = QDate::fromString(iso.captured(1), Qt::ISODate);
        const QTime time = QTime::fromString(iso.captured(2), QStringLiteral("hh:mm:ss"));
        if (!date.isValid() || !time.isValid())
            Unreadable(pLine, QStringLiteral("the time stamp is not a valid date and time"));
        // In seconds with its sign: "+0100" gives 3600, "-0530" gives -19800.
        const int offset = (iso.captured(4) == QLatin1String("-") ? -1 : 1) *
                           (iso.captured(5).toInt() * 3600 + iso.captured(6).toInt() * 60);
        // The stamp is read as if it were UTC, then the offset is taken off: 12:00:00 +0100
        // becomes 11:00:00.
        const qint64 seconds = QDateTime(date, time, QTimeZone::utc()).toSecsSinceEpoch() - offset;
        // The fraction is padded on the right to nine digits: "5" becomes 500000000 nanoseconds, a
        // missing fraction 0.
        const quint32 nanos = iso.captured(3).leftJustified(9, QLatin1Char('0')).toUInt();
        pEntry.CreationDate = TKovFileTime(FileSystemCalls::ToFileTime(seconds, nanos));
        name = iso.captured(7);
    } else if (const QRegularExpressionMatch plain = shortTime.match(rest); plain.hasMatch()) {
        name = plain.captured(1);
    } else {
        Unreadable(pLine, QStringLiteral("no time stamp"));
    }
    if (pEntry.IsLink()) {
        // The first arrow splits the text: "a -> b" gives the name "a" and the destination "b".
        // The destination is copied before truncate cuts it off the name.
        const qsizetype arrow = name.indexOf(QLatin1String(" -> "));
        if (arrow >= 0) {
            pEntry.LinkDestination = name.mid(arrow + 4);
            name.truncate(arrow);
        }
    }
    if (name.isEmpty())
        Unreadable(pLine, QStringLiteral("the name is empty"));
    pEntry.ObjectName = name;
    return name != QLatin1String(".") && name != QLatin1String("..");
}

QList<TUnixFileAttributes> TUnixListingParser::ParseListing(const QString& pOutput, qint64* pBlocks)
{
    static const QRegularExpression total(QStringLiteral("^(?:total|insgesamt)\\s+(\\d+)$"),
                                          QRegularExpression::CaseInsensitiveOption);
    if (pBlocks)
        *pBlocks = 0;
    QList<TUnixFileAttributes> entries;
    // Empty output splits into one empty string, which is removed below, so the result is an empty
    // list. An empty line elsewhere reaches ParseLine and raises.
    QStringList lines = pOutput.split(QLatin1Char('\n'));
    // The listing's last line ends with a line feed like every other.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QString& line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (pBlocks) {
            // Total lines are consumed here when the caller wants the number, and a later one
            // replaces an earlier one. Without pBlocks, ParseLine skips them.
            if (const QRegularExpressionMatch m = total.match(line); m.hasMatch()) {
                *pBlocks = m.captured(1).toLongLong();
                continue;
            }
        }
        TUnixFileAttributes entry;
        if (ParseLine(line, entry))
            entries.append(entry);
    }
    return entries;
}
