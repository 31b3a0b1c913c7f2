/*
 * Parses, prints and compares four-part version numbers and reads the version details of
 * executables. Texts become numbers through Parse, and CompareTo and StrictLess then give two
 * different orderings. The file functions build on one another: GetFileVersion and
 * GetFileVersionFloat interpret the text from GetFileInfo, which picks it out of the record
 * CreateFileVersionInfo fills, either from build-time values or from a file's version resource.
 * The state shared between calls is the mutex-guarded cache of product versions; access times are
 * saved before a file is read and put back afterwards.
 */
#include "Version.h"

#include "FileNames.h"
#include "SysErrors.h"
#include "VersionResource.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QStringList>

#include <cmath>
#include <fcntl.h>
#include <sys/stat.h>

#ifndef HM_VERSION
#error "HM_VERSION must name the program's version (set by the build)"
#endif

namespace {

// Folds only A to Z; other characters compare by their UTF-16 code unit, so the order does not
// depend on the locale. When one text begins the other, the shorter is smaller: "beta" comes
// before "beta 1", and an empty text before both.
int compareAsciiNoCase(const QString& a, const QString& b)
{
    const qsizetype n = qMin(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        char16_t x = a[i].unicode();
        char16_t y = b[i].unicode();
        if (x >= u'A' && x <= u'Z')
            x += 32;
        if (y >= u'A' && y <= u'Z')
            y += 32;
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// The whole part must be a decimal number that fits an int: "12" gives 12, while "3a", an empty
// part or an overflowing number gives 0. A sign is accepted, so "-1" stays negative and can mark a
// version as invalid.
int readNumber(const QString& part)
{
    bool ok = false;
    const int v = part.toInt(&ok, 10);
    return ok ? v : 0;
}

// The subtype matters for types 3, 4 and 5 only. For 3 and 4 it indexes a table, and the bounds in
// the switch (10 and 3) must follow the tables' lengths. An unlisted type or subtype gives an
// empty text.
QString fileFunction(uint32_t type, uint32_t subtype)
{
    static const char* const drivers[] = {"Unknown Driver",  "Printer Driver",       "Keyboard Driver",
                                          "Language Driver", "Display Driver",       "Mouse Driver",
                                          "Network Driver",  "System Driver",        "InstallableDriver",
                                          "Sound Driver",    "Communications Driver"};
    static const char* const fonts[] = {"Unknown Font", "Raster Font", "Vector Font", "Truetype Font"};
    switch (type) {
    case 0:
        return QStringLiteral("Unknown");
    case 1:
        return QStringLiteral("Application");
    case 2:
        return QStringLiteral("DLL");
    case 3:
        return subtype <= 10 ? QString::fromLatin1(drivers[subtype]) : QString();
    case 4:
        return subtype <= 3 ? QString::fromLatin1(fonts[subtype]) : QString();
    case 5:
        // The subtype is padded to eight hexadecimal digits, so 0x2A ends the text as "0000002A";
        // toUpper applies to the digits alone.
        return QStringLiteral("Virtual Defice Identifier = ") +
               QStringLiteral("%1").arg(subtype, 8, 16, QChar(u'0')).toUpper();
    case 7:
        return QStringLiteral("Static-link Library");
    default:
        return QString();
    }
}

QString executablePath()
{
    // Qt returns an empty path while no application object exists; the process's own link under
    // /proc then supplies it.
    QString path = QCoreApplication::applicationFilePath();
    if (path.isEmpty())
        path = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    return path;
}

// Makes relative paths absolute against the current directory, so a cache entry stays tied to its
// file when the directory changes later. Symbolic links are not resolved: two links to one file
// are two entries.
QString resolvePath(const QString& path)
{
    return path.isEmpty() ? executablePath() : QFileInfo(path).absoluteFilePath();
}

// Product versions per file, each valid for a day.
class TProductVersionCache {
public:
    // On a miss or an expired entry the caller's value stays untouched. Expired entries are not
    // removed here; the next Store for the path replaces them.
    bool Find(const QString& path, QString& value)
    {
        QMutexLocker lock(&fLock);
        const auto it = fEntries.constFind(path);
        if (it == fEntries.constEnd() || fClock.elapsed() - it->stamp >= kLifetimeMs)
            return false;
        value = it->value;
        return true;
    }
    void Store(const QString& path, const QString& value)
    {
        QMutexLocker lock(&fLock);
        fEntries.insert(path, {value, fClock.elapsed()});
    }

private:
    // 24 * 60 * 60 * 1000 milliseconds. The comparison uses >=, so an entry exactly one day old
    // already counts as expired.
    static constexpr qint64 kLifetimeMs = 86400000;
    struct Entry {
        QString value;
        // Reading of fClock when the entry was stored, in milliseconds since the cache was
        // created; it is no calendar time.
        qint64 stamp;
    };
    QMutex fLock;
    QHash<QString, Entry> fEntries;
    // A QElapsedTimer has to be started before elapsed() means anything, hence the initializer
    // that starts it. Being independent of the system time, it does not let a changed clock
    // prolong or shorten an entry's life.
    QElapsedTimer fClock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
};

TProductVersionCache& productVersionCache()
{
    // Created on first use; C++ guarantees that this happens once even when several threads arrive
    // together.
    static TProductVersionCache cache;
    return cache;
}

// Restores a file's last-access time when reading changed it.
class TAccessTimeKeeper {
public:
    // Must be constructed before the file is read, since it records the time to go back to. If the
    // file cannot be queried, nothing is kept and Restore does nothing.
    TAccessTimeKeeper(const QString& path, bool keep) : fPath(path)
    {
        struct stat st {};
        fKeep = keep && ::stat(FileNames::Encode(path).constData(), &st) == 0;
        if (fKeep)
            fAccessTime = st.st_atim;
    }
    // Raises EOSError when the time cannot be set back.
    void Restore()
    {
        if (!fKeep)
            return;
        // Cleared before anything can raise, so the destructor does not repeat a failed attempt
        // and a second call has no effect.
        fKeep = false;
        const QByteArray name = FileNames::Encode(fPath);
        struct stat st {};
        if (::stat(name.constData(), &st) != 0)
            RaiseLastOSError(fPath);
        // An unchanged time is not written back, because setting it would still update the file's
        // status-change time.
        if (st.st_atim.tv_sec == fAccessTime.tv_sec && st.st_atim.tv_nsec == fAccessTime.tv_nsec)
            return;
        // UTIME_OMIT leaves the modification time alone; only the access time is set.
        const struct timespec times[2] = {fAccessTime, {0, UTIME_OMIT}};
        if (::utimensat(AT_FDCWD, name.constData(), times, 0) != 0)
            RaiseLastOSError(fPath);
    }
    // Covers the paths on which Restore was not called. An exception leaving a destructor would
    // end the program, so a failure is dropped here; callers that need to hear of it call Restore
    // themselves.
    ~TAccessTimeKeeper()
    {
        try {
            Restore();
        } catch (...) {
            // Only reached while another exception is on its way.
        }
    }

private:
    QString fPath;
    bool fKeep = false;
    struct timespec fAccessTime {};
};

} // namespace

TVersion::TVersion(int major, int minor, int revision, int bugfix)
    : fMajor(major), fMinor(minor), fRevision(revision), fBugfix(bugfix)
{
}

// Parse starts from the default constructor, so this delegation cannot recurse.
TVersion::TVersion(const QString& text) : TVersion(Parse(text)) {}

TVersion TVersion::Create(int major, int minor, int revision, int bugfix)
{
    return TVersion(major, minor, revision, bugfix);
}

// Replaces the four numbers only: a version read from "2.0 beta 1" keeps "beta 1" as its extra
// text.
void TVersion::Assign(int major, int minor, int revision, int bugfix)
{
    fMajor = major;
    fMinor = minor;
    fRevision = revision;
    fBugfix = bugfix;
}

// Cuts the text at each dot until a part contains a blank or no dot is left. "2.0 beta 1" yields
// the part "2", then "0 beta 1", whose blank ends the numbers: 2.0 with the extra text "beta 1".
TVersion TVersion::Parse(const QString& text)
{
    TVersion v;
    QString rest = text.trimmed();
    QStringList parts;
    while (true) {
        const qsizetype dot = rest.indexOf(u'.');
        QString part = dot < 0 ? rest : rest.left(dot);
        const qsizetype blank = part.indexOf(u' ');
        if (blank >= 0) {
            parts.append(part.left(blank));
            // Taken from rest, not from part, so that dots in the extra text survive: "2.0 beta
            // 1.5" keeps "beta 1.5".
            v.fExtraInfo = rest.mid(blank + 1);
            break;
        }
        parts.append(part);
        if (dot < 0)
            break;
        rest = rest.mid(dot + 1);
    }
    // In the order of the parts. Fields without a part keep the 0 they were initialized with.
    int* const fields[] = {&v.fMajor, &v.fMinor, &v.fRevision, &v.fBugfix};
    for (int i = 0; i < 4 && i < parts.size(); ++i)
        *fields[i] = readNumber(parts[i]);
    return v;
}

QString TVersion::ToString() const
{
    QString s = QString::number(fMajor) + u'.' + QString::number(fMinor);
    if (fBugfix != 0)
        s += u'.' + QString::number(fRevision) + u'.' + QString::number(fBugfix);
    else if (fRevision != 0)
        s += u'.' + QString::number(fRevision);
    if (!fExtraInfo.isEmpty())
        s += u' ' + fExtraInfo;
    return s;
}

// The first differing number decides, from major down to revision. The extra text counts only when
// the bugfixes are equal, two zeros included.
int TVersion::CompareTo(const TVersion& other) const
{
    if (fMajor != other.fMajor)
        return fMajor > other.fMajor ? 1 : -1;
    if (fMinor != other.fMinor)
        return fMinor > other.fMinor ? 1 : -1;
    if (fRevision != other.fRevision)
        return fRevision > other.fRevision ? 1 : -1;
    if (fBugfix == other.fBugfix)
        return compareAsciiNoCase(fExtraInfo, other.fExtraInfo);
    if (fBugfix == 0 || other.fBugfix == 0)
        return 0;
    return fBugfix > other.fBugfix ? 1 : -1;
}

bool TVersion::StrictLess(const TVersion& a, const TVersion& b)
{
    if (a.fMajor != b.fMajor)
        return a.fMajor < b.fMajor;
    if (a.fMinor != b.fMinor)
        return a.fMinor < b.fMinor;
    if (a.fRevision != b.fRevision)
        return a.fRevision < b.fRevision;
    if (a.fBugfix != b.fBugfix)
        return a.fBugfix < b.fBugfix;
    return compareAsciiNoCase(a.fExtraInfo, b.fExtraInfo) < 0;
}

double TVersion::AsDouble() const
{
    return fMajor + fMinor / 10.0;
}

// Distinct only while minor and revision are single digits: 6.3.1 and 6.2.11 both come to 6.31.
double TVersion::AsDoubleDetailed() const
{
    return fMajor + fMinor / 10.0 + fRevision / 100.0;
}

TVersion TVersion::FromDouble(double value)
{
    const int major = static_cast<int>(std::trunc(value));
    // Rounds instead of truncating, because the product can land just below the whole number: 1.15
    // * 100 is 114.99999999999999. Rounded to 115, it leaves 15, which splits into minor 1 and
    // revision 5.
    const int h = static_cast<int>(std::llround(value * 100) % 100);
    return TVersion(major, h / 10, h % 10, 0);
}

TVersion TVersion::ProgramVersion()
{
    return Parse(QStringLiteral(HM_VERSION));
}

// Writes all four numbers, zeros included, and leaves out any extra text of the build's version.
QString TVersion::ProgramVersionText()
{
    const TVersion v = ProgramVersion();
    return QStringLiteral("%1.%2.%3.%4").arg(v.fMajor).arg(v.fMinor).arg(v.fRevision).arg(v.fBugfix);
}

// Does not report failure: a file whose version resource cannot be read gives a record with empty
// texts and cleared flags.
TFileVersionInfo TVersion::CreateFileVersionInfo(const QString& appNamePath)
{
    TFileVersionInfo info;
    if (appNamePath.isEmpty()) {
        // This program is no PE image: it carries the version it was built with.
        const QString name = QFileInfo(executablePath()).fileName();
        info.CompanyName = QStringLiteral("Kov Software");
        info.FileDescription = QCoreApplication::applicationName();
        info.FileVersion = ProgramVersionText();
        info.InternalName = QFileInfo(name).completeBaseName();
        info.OriginalFileName = name;
        info.ProductName = QStringLiteral("Harrowmere");
        info.ProductVersion = ProgramVersionText();
        info.FileFunction = fileFunction(1, 0);
        return info;
    }
    TVersionResource res;
    if (!VersionResource::ReadFromFile(appNamePath, res))
        return info;
    // A resource can hold its texts in several languages; the first listed translation supplies
    // all of them.
    if (!res.Translations.isEmpty()) {
        const auto tr = res.Translations.first();
        auto text = [&](const char* name) {
            return res.Text(tr.Language, tr.CodePage, QString::fromLatin1(name));
        };
        info.CompanyName = text("CompanyName");
        info.FileDescription = text("FileDescription");
        info.FileVersion = text("FileVersion").replace(QStringLiteral(", "), QStringLiteral("."));
        info.InternalName = text("InternalName");
        info.LegalCopyRight = text("LegalCopyRight");
        info.LegalTradeMarks = text("LegalTradeMarks");
        info.OriginalFileName = text("OriginalFileName");
        info.ProductName = text("ProductName");
        info.ProductVersion = text("ProductVersion");
        info.Comments = text("Comments");
        info.SpecialBuildStr = text("SpecialBuild");
        info.PrivateBuildStr = text("PrivateBuild");
    }
    if (res.HasFixedInfo) {
        // The mask tells which flag bits are valid; a bit outside it counts as not set. Flags 0x03
        // with mask 0x01 mark a debug build but no pre-release.
        const uint32_t flags = res.FileFlags & res.FileFlagsMask;
        info.DebugBuild = flags & 0x01;
        info.PreRelease = flags & 0x02;
        info.Patched = flags & 0x04;
        info.PrivateBuild = flags & 0x08;
        info.InfoInferred = flags & 0x10;
        info.SpecialBuild = flags & 0x20;
        info.FileFunction = fileFunction(res.FileType, res.FileSubtype);
    }
    return info;
}

QString TVersion::GetFileInfo(TFileInfoKey key, const QString& path, bool keepLastAccessTime)
{
    // Both the lookup and the entry use the resolved path, so that "this
    // program" is found again under either spelling.
    const QString resolved = resolvePath(path);
    QString value;
    // Product versions alone are cached. A hit returns before the file is touched, so there is no
    // access time to restore.
    if (key == fiProductVersion && productVersionCache().Find(resolved, value))
        return value;

    // With an empty path the file is not read for its version, so nothing needs keeping.
    TAccessTimeKeeper keeper(resolved, keepLastAccessTime && !path.isEmpty());
    // The empty path has to be passed on as it is, since it selects the build-time values; the
    // resolved path would be read as a file with a version resource.
    const TFileVersionInfo info = CreateFileVersionInfo(path.isEmpty() ? QString() : resolved);
    auto flag = [](bool b) { return b ? QStringLiteral("-1") : QStringLiteral("0"); };
    switch (key) {
    case fiVersionAll:
        value = info.ProductVersion + QStringLiteral(" (") + info.FileVersion + u')';
        break;
    case fiFileVersion:
        value = info.FileVersion;
        break;
    case fiProductVersion:
        value = info.ProductVersion;
        break;
    case fiInternalName:
        value = info.InternalName;
        break;
    case fiProductName:
        value = info.ProductName;
        break;
    case fiAll:
        value = QStringList{QStringLiteral("CompanyName= ") + info.CompanyName,
                            QStringLiteral("FileDescription= ") + info.FileDescription,
                            QStringLiteral("FileVersion= ") + info.FileVersion,
                            QStringLiteral("InternalName= ") + info.InternalName,
                            QStringLiteral("LegalCopyRight= ") + info.LegalCopyRight,
                            QStringLiteral("LegalTradeMarks= ") + info.LegalTradeMarks,
                            QStringLiteral("OriginalFileName= ") + info.OriginalFileName,
                            QStringLiteral("ProductName= ") + info.ProductName,
                            QStringLiteral("ProductVersion= ") + info.ProductVersion,
                            QStringLiteral("Comments= ") + info.Comments,
                            QStringLiteral("SpecialBuildStr= ") + info.SpecialBuildStr,
                            QStringLiteral("PrivateBuildStr= ") + info.PrivateBuildStr,
                            QStringLiteral("FileFunction= ") + info.FileFunction,
                            QStringLiteral("DebugBuild= ") + flag(info.DebugBuild),
                            QStringLiteral("PreRelease= ") + flag(info.PreRelease),
                            QStringLiteral("SpecialBuild= ") + flag(info.SpecialBuild),
                            QStringLiteral("PrivateBuild= ") + flag(info.PrivateBuild),
                            QStringLiteral("Patched= ") + flag(info.Patched),
                            QStringLiteral("InfoInferred= ") + flag(info.InfoInferred)}
                    .join(QStringLiteral("\r\n"));
        break;
    }
    // Called explicitly so that a failure reaches the caller; the destructor would swallow it. If
    // it raises, the value is not cached.
    keeper.Restore();
    // An empty product version is stored too, so a file without one is not read again within the
    // day.
    if (key == fiProductVersion)
        productVersionCache().Store(resolved, value);
    return value;
}

TVersion TVersion::GetFileVersion(const QString& path, bool keepLastAccessTime)
{
    return Parse(GetFileInfo(fiFileVersion, path, keepLastAccessTime));
}

// Joins the parts as text, not by adding: "8.1.3.1234" becomes "8.1" and then "8.13", and a
// revision of 12 would give 8.112. An empty version text, or extra text within the first three
// parts, fails the conversion and gives -1.
double TVersion::GetFileVersionFloat(const QString& fileName, bool keepLastAccessTime)
{
    const QStringList parts = GetFileInfo(fiFileVersion, fileName, keepLastAccessTime).split(u'.');
    QString text = parts.value(0);
    if (parts.size() > 1)
        text += u'.' + parts[1];
    if (parts.size() > 2)
        text += parts[2];
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok ? value : -1;
}

// Takes the extension without its dot: a program "/opt/app/prog" and "de" lead to
// "/opt/app/prog.de". A missing file gives false.
bool TVersion::ResFileEqualsAppFileVersion(const QString& resFileExtension)
{
    QString resFile = executablePath();
    if (resFile.endsWith(QStringLiteral(".exe"), Qt::CaseInsensitive))
        resFile.chop(4);
    resFile += u'.' + resFileExtension;
    if (!QFileInfo::exists(resFile))
        return false;
    // CompareTo lets a bugfix of 0 on either side match, so files that differ only in that way
    // count as equal.
    return GetFileVersion(resFile).CompareTo(GetFileVersion()) == 0;
}
