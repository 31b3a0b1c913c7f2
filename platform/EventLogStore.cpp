#include "EventLogStore.h"

#include "AppPaths.h"
#include "FileNames.h"

#include <QFile>
#include <QSysInfo>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <cstdlib>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>
#include <vector>

namespace {

std::atomic<bool> gSyslogMirror{true};

constexpr int FieldCount = 10;

QByteArray escapeField(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    QByteArray out;
    out.reserve(utf8.size() + 8);
    for (char c : utf8) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\0':
            out += "\\0";
            break;
        default:
            out += c;
        }
    }
    return out;
}

QString unescapeField(const QByteArray& field)
{
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const char c = field[i];
        if (c != '\\' || i + 1 >= field.size()) {
            out += c;
            continue;
        }
        const char n = field[++i];
        switch (n) {
        case 't':
            out += '\t';
            break;
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        case '0':
            out += '\0';
            break;
        default:
            out += n;
        }
    }
    return QString::fromUtf8(out);
}

bool parseNumber(const QByteArray& field, quint32& value)
{
    bool ok = false;
    value = field.toUInt(&ok);
    return ok;
}

QString processUserName()
{
    const uid_t uid = geteuid();
    std::vector<char> buf(16384);
    struct passwd pw;
    struct passwd* result = nullptr;
    if (getpwuid_r(uid, &pw, buf.data(), buf.size(), &result) == 0 && result)
        return QString::fromLocal8Bit(result->pw_name);
    return QString::number(uid);
}

// Closes the descriptor (and so drops its lock) on every way out.
struct FdGuard {
    int fd;
    ~FdGuard()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

bool writeAll(int fd, const QByteArray& data)
{
    const char* p = data.constData();
    qsizetype left = data.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, static_cast<size_t>(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += n;
        left -= n;
    }
    return true;
}

// The record number of the last readable line, scanning back from the end;
// also says whether the file ends in the middle of a line (a torn write).
quint32 lastRecordNumber(int fd, bool& endsMidLine)
{
    endsMidLine = false;
    struct stat st;
    if (fstat(fd, &st) != 0 || st.st_size == 0)
        return 0;
    char lastByte = 0;
    if (pread(fd, &lastByte, 1, st.st_size - 1) != 1)
        return 0;
    endsMidLine = lastByte != '\n';
    constexpr off_t chunk = 8192;
    off_t pos = st.st_size;
    QByteArray pending; // the not yet examined start of the text after pos
    while (pos > 0) {
        const off_t start = pos > chunk ? pos - chunk : 0;
        QByteArray buf(static_cast<qsizetype>(pos - start), Qt::Uninitialized);
        if (pread(fd, buf.data(), static_cast<size_t>(buf.size()), start) != buf.size())
            return 0;
        pos = start;
        pending.prepend(buf);
        QList<QByteArray> lines = pending.split('\n');
        // The first piece may continue in front of pos unless at the start.
        const qsizetype firstComplete = pos == 0 ? 0 : 1;
        for (qsizetype i = lines.size() - 1; i >= firstComplete; --i) {
            TEventLogStoreRecord r;
            if (!lines[i].isEmpty() && TEventLogStore::DecodeRecord(lines[i], r))
                return r.RecordNumber;
        }
        pending = lines.first();
    }
    return 0;
}

// Opens the store's file and locks it (exclusively for a writer, which makes
// the file when it is missing), making sure the lock is held on the file the
// path names: a writer that trimmed the log renames a new file over it.
// -1 when the file cannot be opened or locked.
int openLocked(const QByteArray& path, bool writer)
{
    for (;;) {
        const int fd =
            ::open(path.constData(), writer ? O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC : O_RDONLY | O_CLOEXEC, 0600);
        if (fd < 0)
            return -1;
        int locked = 0;
        while ((locked = flock(fd, writer ? LOCK_EX : LOCK_SH)) != 0 && errno == EINTR) {
        }
        struct stat held {};
        struct stat named {};
        if (locked != 0 || fstat(fd, &held) != 0) {
            ::close(fd);
            return -1;
        }
        if (::stat(path.constData(), &named) == 0 && named.st_ino == held.st_ino && named.st_dev == held.st_dev)
            return fd;
        ::close(fd);
    }
}

// The lines of a locked store file, read in pieces as they are asked for.
class TLogLines {
public:
    explicit TLogLines(int fd) : fFd(fd)
    {
        struct stat st {};
        fSize = fstat(fd, &st) == 0 ? st.st_size : 0;
    }
    qint64 Size() const { return fSize; }

    // The line that starts at pStart (without its line end) and where the
    // next one starts; a last line without its end is a line too. False at
    // the end of the file or when it cannot be read.
    bool Line(qint64 pStart, QByteArray& pLine, qint64& pNext)
    {
        if (pStart >= fSize)
            return false;
        qint64 end = -1;
        for (;;) {
            if (pStart < fBufferStart || pStart >= fBufferStart + fBuffer.size())
                if (!Fill(pStart, Piece))
                    return false;
            end = fBuffer.indexOf('\n', pStart - fBufferStart);
            if (end >= 0 || fBufferStart + fBuffer.size() >= fSize)
                break;
            // A line longer than what is held: hold more of it.
            if (!Fill(pStart, (fBufferStart + fBuffer.size() - pStart) * 2 + Piece))
                return false;
        }
        const qint64 from = pStart - fBufferStart;
        if (end < 0) {
            pLine = fBuffer.mid(from);
            pNext = fSize;
        } else {
            pLine = fBuffer.mid(from, end - from);
            pNext = fBufferStart + end + 1;
        }
        return true;
    }

    // The first line that starts at or after pOffset.
    qint64 LineStartFrom(qint64 pOffset)
    {
        if (pOffset <= 0)
            return 0;
        QByteArray line;
        qint64 next = fSize;
        return Line(pOffset - 1, line, next) ? next : fSize;
    }

    // The first readable entry of the lines from pOffset (a line start) on;
    // pOffset then stands behind it. Damaged lines are passed over.
    bool NextRecord(qint64& pOffset, TEventLogStoreRecord& pRecord)
    {
        QByteArray line;
        qint64 next = 0;
        while (Line(pOffset, line, next)) {
            pOffset = next;
            if (!line.isEmpty() && TEventLogStore::DecodeRecord(line, pRecord))
                return true;
        }
        return false;
    }

    // Where the first entry for which pReached holds starts (or a line start
    // shortly before it), for entries in which it holds from some point on:
    // the file is bisected, never read whole.
    qint64 Bisect(const std::function<bool(const TEventLogStoreRecord&)>& pReached)
    {
        qint64 low = 0;
        qint64 high = fSize;
        while (high - low > Piece) {
            const qint64 middle = low + (high - low) / 2;
            qint64 offset = LineStartFrom(middle);
            TEventLogStoreRecord r;
            if (!NextRecord(offset, r) || pReached(r))
                high = middle;
            else
                low = offset;
        }
        return low;
    }

private:
    static constexpr qint64 Piece = 64 * 1024;

    bool Fill(qint64 pStart, qint64 pLength)
    {
        const qint64 length = std::min(pLength, fSize - pStart);
        QByteArray buffer(length, Qt::Uninitialized);
        qint64 done = 0;
        while (done < length) {
            const ssize_t n = pread(fFd, buffer.data() + done, static_cast<size_t>(length - done), pStart + done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            done += n;
        }
        buffer.truncate(done);
        fBuffer = buffer;
        fBufferStart = pStart;
        return done > 0;
    }

    int fFd;
    qint64 fSize = 0;
    QByteArray fBuffer;
    qint64 fBufferStart = 0;
};

// The record numbers of the oldest and the newest entry; false for a log
// without entries.
bool recordRange(int fd, TLogLines& lines, quint32& oldest, quint32& newest)
{
    qint64 offset = 0;
    TEventLogStoreRecord first;
    if (!lines.NextRecord(offset, first))
        return false;
    bool endsMidLine = false;
    oldest = first.RecordNumber;
    newest = std::max(oldest, lastRecordNumber(fd, endsMidLine));
    return true;
}

// Drops the oldest entries of a log that has grown past pMaxSize until it
// holds at most three quarters of it: what stays is written to a new file
// beside it, which is renamed over the log. Called with the log locked
// exclusively; a failure leaves the log as it was.
void trimLog(int fd, const QByteArray& path, qint64 pMaxSize)
{
    TLogLines lines(fd);
    if (lines.Size() <= pMaxSize)
        return;
    const qint64 keep = pMaxSize - pMaxSize / 4;
    const qint64 from = lines.LineStartFrom(lines.Size() - keep);
    QByteArray temporary = path + ".XXXXXX";
    const int out = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (out < 0)
        return;
    bool ok = true;
    for (qint64 at = from; ok && at < lines.Size();) {
        QByteArray piece(std::min<qint64>(1 << 20, lines.Size() - at), Qt::Uninitialized);
        const ssize_t n = pread(fd, piece.data(), static_cast<size_t>(piece.size()), at);
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        if (ok) {
            piece.truncate(n);
            ok = writeAll(out, piece);
            at += n;
        }
    }
    // The new file gets the old one's mode: other users' programs write it too.
    struct stat st {};
    if (ok && fstat(fd, &st) == 0)
        ok = fchmod(out, st.st_mode & 07777) == 0;
    ok = ok && fsync(out) == 0;
    ::close(out);
    if (!ok || ::rename(temporary.constData(), path.constData()) != 0)
        ::unlink(temporary.constData());
}

int syslogPriority(quint32 eventType)
{
    switch (eventType) {
    case 1:
        return LOG_ERR;
    case 2:
        return LOG_WARNING;
    case 8:
    case 16:
        return LOG_NOTICE;
    default:
        return LOG_INFO;
    }
}

void mirrorToSyslog(const TEventLogStoreRecord& r)
{
    QString text = r.MessageText;
    text.replace(QLatin1String("\r\n"), QLatin1String(" ")).replace(u'\n', u' ').replace(u'\r', u' ');
    const QByteArray line = (r.Source + "[" + QString::number(r.EventID) + "]: " + text).toUtf8();
    syslog(LOG_USER | syslogPriority(r.EventType), "%s", line.constData());
}

} // namespace

TEventLogStore::TEventLogStore(const QString& logName, const QString& folder, qint64 maxSize)
    : fLogName(logName.isEmpty() ? QStringLiteral("Application") : logName), fFolder(folder),
      fMaxSize(maxSize <= 0 ? DefaultMaxSize : std::max(maxSize, MinMaxSize))
{
}

QString TEventLogStore::FilePath() const
{
    const QString folder = fFolder.isEmpty() ? AppPaths::DataDir() + "/eventlog" : fFolder;
    QString name = fLogName;
    // The log name becomes a file name: keep it inside the folder.
    name.replace(u'/', u'_').replace(u'\\', u'_');
    if (name.startsWith(u'.'))
        name.prepend(u'_');
    return folder + "/" + name + ".evl";
}

QByteArray TEventLogStore::EncodeRecord(const TEventLogStoreRecord& r)
{
    QByteArray line;
    line += QByteArray::number(r.RecordNumber) + '\t';
    line += r.TimeGenerated.toUTC().toString(Qt::ISODateWithMs).toLatin1() + '\t';
    line += QByteArray::number(r.EventType) + '\t';
    line += QByteArray::number(r.Category) + '\t';
    line += escapeField(r.Source) + '\t';
    line += QByteArray::number(r.EventID) + '\t';
    line += escapeField(r.UserName) + '\t';
    line += escapeField(r.Computer) + '\t';
    line += escapeField(r.MessageText) + '\t';
    line += escapeField(r.BinData);
    return line;
}

bool TEventLogStore::DecodeRecord(const QByteArray& line, TEventLogStoreRecord& r)
{
    const QList<QByteArray> f = line.split('\t');
    if (f.size() < FieldCount)
        return false;
    TEventLogStoreRecord out;
    if (!parseNumber(f[0], out.RecordNumber) || !parseNumber(f[2], out.EventType) ||
        !parseNumber(f[3], out.Category) || !parseNumber(f[5], out.EventID))
        return false;
    out.TimeGenerated = QDateTime::fromString(QString::fromLatin1(f[1]), Qt::ISODateWithMs);
    if (!out.TimeGenerated.isValid())
        return false;
    out.TimeGenerated = out.TimeGenerated.toUTC();
    out.Source = unescapeField(f[4]);
    out.UserName = unescapeField(f[6]);
    out.Computer = unescapeField(f[7]);
    out.MessageText = unescapeField(f[8]);
    out.BinData = unescapeField(f[9]);
    r = out;
    return true;
}

quint32 TEventLogStore::Append(quint32 eventType, const QString& source, quint32 eventId, const QString& text,
                               quint32 category, const QString& binData) noexcept
{
    try {
        TEventLogStoreRecord r;
        r.TimeGenerated = QDateTime::currentDateTimeUtc();
        r.EventType = eventType;
        r.Category = category;
        r.Source = source;
        r.EventID = eventId;
        r.UserName = processUserName();
        r.Computer = QSysInfo::machineHostName();
        r.MessageText = text;
        r.BinData = binData;

        const QString path = FilePath();
        const QString folder = path.left(path.lastIndexOf(u'/'));
        AppPaths::Ensure(folder);
        const QByteArray encoded = FileNames::Encode(path);
        FdGuard fd{openLocked(encoded, true)};
        if (fd.fd < 0) {
            if (gSyslogMirror)
                mirrorToSyslog(r);
            return 0;
        }
        bool endsMidLine = false;
        r.RecordNumber = lastRecordNumber(fd.fd, endsMidLine) + 1;
        QByteArray line = EncodeRecord(r) + '\n';
        // A writer that died half-way left a partial line: end it first so
        // that it does not swallow this entry.
        if (endsMidLine)
            line.prepend('\n');
        const bool ok = writeAll(fd.fd, line);
        if (ok)
            trimLog(fd.fd, encoded, fMaxSize);
        flock(fd.fd, LOCK_UN);
        if (gSyslogMirror)
            mirrorToSyslog(r);
        return ok ? r.RecordNumber : 0;
    } catch (...) {
        return 0;
    }
}

namespace {

QList<TEventLogStoreRecord> readAllRecords(const QString& path)
{
    QList<TEventLogStoreRecord> out;
    FdGuard fd{openLocked(FileNames::Encode(path), false)};
    if (fd.fd < 0)
        return out;
    TLogLines lines(fd.fd);
    TEventLogStoreRecord r;
    for (qint64 offset = 0; lines.NextRecord(offset, r);)
        out.append(r);
    return out;
}

} // namespace

QList<TEventLogStoreRecord> TEventLogStore::ReadAll() const
{
    return readAllRecords(FilePath());
}

quint32 TEventLogStore::Count() const
{
    FdGuard fd{openLocked(FileNames::Encode(FilePath()), false)};
    if (fd.fd < 0)
        return 0;
    TLogLines lines(fd.fd);
    quint32 oldest = 0, newest = 0;
    return recordRange(fd.fd, lines, oldest, newest) ? newest - oldest + 1 : 0;
}

quint32 TEventLogStore::OldestRecord() const
{
    FdGuard fd{openLocked(FileNames::Encode(FilePath()), false)};
    if (fd.fd < 0)
        return 0;
    TLogLines lines(fd.fd);
    qint64 offset = 0;
    TEventLogStoreRecord first;
    return lines.NextRecord(offset, first) ? first.RecordNumber : 0;
}

QList<TEventLogStoreRecord> TEventLogStore::ReadByPosition(quint32 position, quint32 count,
                                                           quint32* pEntries) const
{
    if (pEntries)
        *pEntries = 0;
    QList<TEventLogStoreRecord> out;
    FdGuard fd{openLocked(FileNames::Encode(FilePath()), false)};
    if (fd.fd < 0)
        return out;
    TLogLines lines(fd.fd);
    quint32 oldest = 0, newest = 0;
    if (!recordRange(fd.fd, lines, oldest, newest))
        return out;
    const quint32 entries = newest - oldest + 1;
    if (pEntries)
        *pEntries = entries;
    if (position == 0 || position > entries || count == 0)
        return out;
    const quint32 first = oldest + (position - 1);
    qint64 offset = lines.Bisect([first](const TEventLogStoreRecord& r) { return r.RecordNumber >= first; });
    TEventLogStoreRecord r;
    while (quint32(out.size()) < count && lines.NextRecord(offset, r))
        if (r.RecordNumber >= first)
            out.append(r);
    return out;
}

QList<TEventLogStoreRecord> TEventLogStore::ReadByDate(const QDateTime& time, bool after) const
{
    QList<TEventLogStoreRecord> out;
    const QDateTime t = time.toUTC();
    FdGuard fd{openLocked(FileNames::Encode(FilePath()), false)};
    if (fd.fd < 0)
        return out;
    TLogLines lines(fd.fd);
    TEventLogStoreRecord r;
    if (after) {
        qint64 offset = lines.Bisect([&t](const TEventLogStoreRecord& e) { return e.TimeGenerated > t; });
        while (lines.NextRecord(offset, r))
            if (r.TimeGenerated > t)
                out.append(r);
    } else {
        for (qint64 offset = 0; lines.NextRecord(offset, r) && r.TimeGenerated < t;)
            out.append(r);
    }
    return out;
}

void TEventLogStore::SetSyslogMirror(bool enabled)
{
    gSyslogMirror = enabled;
}

bool TEventLogStore::SyslogMirror()
{
    return gSyslogMirror;
}
