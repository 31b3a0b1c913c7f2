/*
 * Finds single entries in a zip archive through libzip and either extracts them to disk or loads
 * them into memory. Extraction and in-memory reading both open the archive read-only and pick the
 * entry with the same search by file part, so both settle on the same entry for the same name.
 * Extraction then walks down from the destination folder by directory descriptors and hands the
 * last one to the writer, which copies and renames inside it. A separate lookup works on an
 * archive the caller already holds open and matches a whole stored path instead.
 */
#include "ZipUtils.h"

#include "Exceptions.h"
#include "SysErrors.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QStringList>

#include <zip.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Owns the libzip handle for one scope. Handle stays null when opening fails, so callers test it
// first. The destructor uses zip_discard, which closes without writing anything back.
struct TArchive {
    zip_t* Handle = nullptr;
    explicit TArchive(const QString& pFileName)
    {
        int error = 0;
        Handle = zip_open(QFile::encodeName(pFileName).constData(), ZIP_RDONLY, &error);
    }
    ~TArchive()
    {
        if (Handle)
            zip_discard(Handle);
    }
};

// Owns one descriptor; a negative value means there is nothing to close.
struct TFd {
    int Value = -1;
    explicit TFd(int pValue = -1) : Value(pValue) {}
    ~TFd()
    {
        if (Value >= 0)
            ::close(Value);
    }
    TFd(const TFd&) = delete;
    // Swapping hands the old descriptor to the source object, whose destructor then closes it.
    TFd& operator=(TFd&& o) noexcept
    {
        std::swap(Value, o.Value);
        return *this;
    }
};

// The first file entry whose file part matches; -1 when none does.
zip_int64_t FindEntry(zip_t* pArchive, const QString& pFileName, QString& pEntryName)
{
    const zip_int64_t count = zip_get_num_entries(pArchive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* raw = zip_get_name(pArchive, zip_uint64_t(i), ZIP_FL_ENC_GUESS);
        if (!raw)
            continue;
        const QString name = QString::fromUtf8(raw);
        if (name.endsWith(QLatin1Char('/')))
            continue;
        // Only the part after the last slash counts: "docs/Readme.TXT" matches "readme.txt".
        // Without a slash lastIndexOf gives -1, so mid(0) keeps the whole name.
        const QString filePart = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
        if (filePart.compare(pFileName, Qt::CaseInsensitive) == 0 && filePart.size() == pFileName.size()) {
            pEntryName = name;
            return i;
        }
    }
    return -1;
}

// The folder parts of an entry kept with its folders; false for a name that
// would leave the destination.
bool SafeParts(const QString& pEntryName, QStringList& pParts)
{
    if (pEntryName.startsWith(QLatin1Char('/')) || pEntryName.startsWith(QLatin1Char('\\')))
        return false;
    // Empty parts vanish, so "a//b.txt" gives "a" and "b.txt".
    pParts = pEntryName.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& part : pParts)
        if (part == QLatin1String("..") || part == QLatin1String(".") || part.contains(QLatin1Char('\\')))
            return false;
    return !pParts.isEmpty();
}

// Copies the entry into a new file beside the target and renames it over the
// target: the target's name is replaced, whatever it pointed to stays.
bool WriteEntry(zip_t* pArchive, zip_int64_t pIndex, int pFolder, const QByteArray& pName)
{
    zip_file_t* entry = zip_fopen_index(pArchive, zip_uint64_t(pIndex), 0);
    if (!entry)
        return false;
    const QByteArray temporary =
        "." + pName + "." + QByteArray::number(QRandomGenerator::global()->generate64(), 36) + ".part";
    bool ok = false;
    {
        // O_EXCL makes the open fail if the temporary name is already taken. The inner scope
        // closes the descriptor before the rename below.
        TFd out(::openat(pFolder, temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                         0644));
        if (out.Value >= 0) {
            ok = true;
            char buffer[65536];
            zip_int64_t n;
            while (ok && (n = zip_fread(entry, buffer, sizeof buffer)) > 0)
                for (zip_int64_t done = 0; ok && done < n;) {
                    // A write may take fewer bytes than asked, so the loop continues from done
                    // until the block of n bytes is out; an interrupted call is repeated.
                    const ssize_t w = ::write(out.Value, buffer + done, size_t(n - done));
                    if (w < 0 && errno == EINTR)
                        continue;
                    ok = w > 0;
                    done += w;
                }
            // zip_fread ends with 0 at the end of the entry and -1 on an error, so only 0 counts
            // as a complete copy.
            ok = ok && n == 0;
        }
    }
    zip_fclose(entry);
    if (ok)
        ok = ::renameat(pFolder, temporary.constData(), pFolder, pName.constData()) == 0;
    if (!ok)
        ::unlinkat(pFolder, temporary.constData(), 0);
    return ok;
}

} // namespace

// Returns the path of the written file, or an empty string when the archive, the entry, its name
// or the writing fails. Trouble with the destination folder itself goes to RaiseLastOSError
// instead.
QString ExtractFileFromZip(const QString& pZipFileName, const QString& pDestinationFolder,
                           const QString& pFileName, bool pKeepFolders)
{
    TArchive archive(pZipFileName);
    if (!archive.Handle)
        return QString();
    if (!QDir().mkpath(pDestinationFolder))
        RaiseLastOSError(pDestinationFolder);
    QString entryName;
    const zip_int64_t index = FindEntry(archive.Handle, pFileName, entryName);
    if (index < 0)
        return QString();
    QStringList parts;
    if (pKeepFolders) {
        if (!SafeParts(entryName, parts))
            return QString();
    } else {
        if (pFileName.contains(QLatin1Char('/')) || pFileName == QLatin1String("..") ||
            pFileName == QLatin1String("."))
            return QString();
        // The file gets the caller's spelling here, while the branch above keeps the spelling
        // stored in the archive.
        parts = {pFileName};
    }
    TFd folder(::open(QFile::encodeName(pDestinationFolder).constData(), O_DIRECTORY | O_RDONLY | O_CLOEXEC));
    if (folder.Value < 0)
        RaiseLastOSError(pDestinationFolder);
    // Each sub-folder is entered without following a link.
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        // The last part is the file and is left out: "a/b/c.txt" enters "a", then "b", and leaves
        // "c.txt" for WriteEntry.
        const QByteArray part = QFile::encodeName(parts[i]);
        // An existing name is accepted here; if it is no folder, the openat below fails on
        // O_DIRECTORY.
        if (::mkdirat(folder.Value, part.constData(), 0755) != 0 && errno != EEXIST)
            return QString();
        TFd next(::openat(folder.Value, part.constData(), O_DIRECTORY | O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
        if (next.Value < 0)
            return QString();
        // The parent's descriptor moves into next and is closed at the end of this pass.
        folder = std::move(next);
    }
    if (!WriteEntry(archive.Handle, index, folder.Value, QFile::encodeName(parts.last())))
        return QString();
    QString result = pDestinationFolder;
    if (!result.endsWith(QLatin1Char('/')))
        result += QLatin1Char('/');
    return result + parts.join(QLatin1Char('/'));
}

// On every failure pData is left empty. An entry of exactly pMaxSize bytes is still accepted.
bool ReadFileFromZip(const QString& pZipFileName, const QString& pFileName, qint64 pMaxSize,
                     QByteArray& pData)
{
    pData.clear();
    TArchive archive(pZipFileName);
    if (!archive.Handle)
        return false;
    QString entryName;
    const zip_int64_t index = FindEntry(archive.Handle, pFileName, entryName);
    zip_stat_t st;
    // The size is checked before the buffer is allocated, so an entry that declares too much costs
    // no memory.
    if (index < 0 || zip_stat_index(archive.Handle, zip_uint64_t(index), 0, &st) != 0 ||
        !(st.valid & ZIP_STAT_SIZE) || qint64(st.size) > pMaxSize)
        return false;
    zip_file_t* entry = zip_fopen_index(archive.Handle, zip_uint64_t(index), 0);
    if (!entry)
        return false;
    pData.resize(qsizetype(st.size));
    const zip_int64_t got = zip_fread(entry, pData.data(), st.size);
    zip_fclose(entry);
    // Fewer bytes than declared, or -1 for a read error, discards the partial data.
    if (got != zip_int64_t(st.size)) {
        pData.clear();
        return false;
    }
    return true;
}

// Returns the entry's index, or -1 when no entry has that name. pOnlyRemoveDriveChar takes
// precedence over pKeepPathWithoutDrive; with neither set only the file part is looked up.
qint64 FindZipArchiveItem(zip_t* pArchive, const QString& pFilePath, bool pKeepPathWithoutDrive,
                          bool pOnlyRemoveDriveChar)
{
    QString name = pFilePath;
    const bool hasDrive = name.size() >= 2 && name[1] == QLatin1Char(':') && name[0].isLetter();
    if (pOnlyRemoveDriveChar) {
        // Only the colon goes and the letter stays: "C:\a\b.txt" ends up as "C/a/b.txt" after the
        // replacement below.
        if (hasDrive)
            name.remove(1, 1);
    } else if (pKeepPathWithoutDrive) {
        if (hasDrive)
            name.remove(0, 2);
    } else {
        // The later of the two separators decides, so mixed paths work; with neither present the
        // whole name is kept.
        name = name.mid(qMax(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\'))) + 1);
    }
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return zip_name_locate(pArchive, name.toUtf8().constData(), ZIP_FL_ENC_GUESS);
}
