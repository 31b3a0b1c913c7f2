#include "EventLogStore.h"

#include "AppPaths.h"
#include "FileNames.h"

#include <QFile>
#include <QSysInfo>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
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

TEventLogStore::TEventLogStore(const QString& logName, const QString& folder)
    : fLogName(logName.isEmpty() ? QStringLiteral("Application") : logName), fFolder(folder)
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
        FdGuard fd{
            ::open(FileNames::Encode(path).constData(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0600)};
        if (fd.fd < 0) {
            if (gSyslogMirror)
                mirrorToSyslog(r);
            return 0;
        }
        while (flock(fd.fd, LOCK_EX) != 0) {
            if (errno != EINTR)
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
    FdGuard fd{::open(FileNames::Encode(path).constData(), O_RDONLY | O_CLOEXEC)};
    if (fd.fd < 0)
        return out;
    while (flock(fd.fd, LOCK_SH) != 0) {
        if (errno != EINTR)
            return out;
    }
    QFile f;
    if (!f.open(fd.fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        return out;
    const QByteArray data = f.readAll();
    f.close();
    for (const QByteArray& line : data.split('\n')) {
        TEventLogStoreRecord r;
        if (!line.isEmpty() && TEventLogStore::DecodeRecord(line, r))
            out.append(r);
    }
    return out;
}

} // namespace

QList<TEventLogStoreRecord> TEventLogStore::ReadAll() const
{
    return readAllRecords(FilePath());
}

quint32 TEventLogStore::Count() const
{
    return static_cast<quint32>(ReadAll().size());
}

quint32 TEventLogStore::OldestRecord() const
{
    const auto all = ReadAll();
    return all.isEmpty() ? 0 : all.first().RecordNumber;
}

QList<TEventLogStoreRecord> TEventLogStore::ReadByPosition(quint32 position, quint32 count) const
{
    const auto all = ReadAll();
    if (position == 0 || position > static_cast<quint32>(all.size()) || count == 0)
        return {};
    const qsizetype first = position - 1;
    const qsizetype n = qMin<qsizetype>(count, all.size() - first);
    return all.mid(first, n);
}

QList<TEventLogStoreRecord> TEventLogStore::ReadByDate(const QDateTime& time, bool after) const
{
    QList<TEventLogStoreRecord> out;
    const QDateTime t = time.toUTC();
    for (const auto& r : ReadAll()) {
        if (after ? r.TimeGenerated > t : r.TimeGenerated < t)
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
