/*
 * Measures a copy made by the file-operation engine against one made by cp, and checks both with a
 * recursive comparison. Run counts the source once; each round then clears leftovers, flushes the
 * disks, times a copy and compares it, first for the engine and then for cp, and deletes both.
 * Flushing, comparing and deleting stay outside the timer. The copies are siblings of the source,
 * named after it with a suffix and the round number, so its parent folder must be writable and
 * have room for both.
 */
#include "CopyBenchmark.h"

#include "DirectoryHelpers.h"
#include "Exceptions.h"
#include "FileHelpers.h"
#include "FileNames.h"
#include "FileOperation.h"
#include "Streams.h"

#include <QElapsedTimer>
#include <QProcess>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace {

bool sameTimes(const struct stat& a, const struct stat& b)
{
    return a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

QByteArray linkText(const QByteArray& path)
{
    // readlink adds no terminator and returns the length, so the zero padding is cut off below; a
    // failed read (-1) gives an empty text.
    QByteArray text(4096, '\0');
    const ssize_t n = ::readlink(path.constData(), text.data(), size_t(text.size()));
    text.truncate(n < 0 ? 0 : int(n));
    return text;
}

// The same objects with the same content, modes and modification times
// (folders: the same names; their times are the copies' own business only
// for the folder itself, which is compared too).
bool sameTree(const QString& source, const QString& copy)
{
    struct stat a, b;
    const QByteArray s = FileNames::Encode(source), c = FileNames::Encode(copy);
    // lstat looks at a link itself, so a dangling link can still be compared; a path missing on
    // either side is a difference.
    if (::lstat(s.constData(), &a) != 0 || ::lstat(c.constData(), &b) != 0)
        return false;
    // The mode holds the file type as well as the permissions, so from here on testing the type of
    // one side is enough.
    if (a.st_mode != b.st_mode)
        return false;
    if (S_ISLNK(a.st_mode))
        return linkText(s) == linkText(c);
    if (!sameTimes(a, b))
        return false;
    if (S_ISREG(a.st_mode)) {
        if (a.st_size != b.st_size)
            return false;
        TKovFileStream x(source, TFileMode::fmOpenRead);
        TKovFileStream y(copy, TFileMode::fmOpenRead);
        return x.ContentEquals(y);
    }
    if (!S_ISDIR(a.st_mode))
        return true;
    QStringList names = IOGetFileList(source + QStringLiteral("/*"), false, false, true);
    QStringList copied = IOGetFileList(copy + QStringLiteral("/*"), false, false, true);
    names.sort();
    copied.sort();
    // Both lists are sorted, so listing order does not matter, and an extra entry in the copy
    // fails here, which the loop over the source's names would miss.
    if (names != copied)
        return false;
    for (const QString& name : names)
        if (!sameTree(source + u'/' + name, copy + u'/' + name))
            return false;
    return true;
}

void countTree(const QString& folder, qint64& files, qint64& bytes)
{
    for (const QString& child : IOGetFileList(folder + QStringLiteral("/*"), true, false, true)) {
        struct stat st;
        if (::lstat(FileNames::Encode(child).constData(), &st) != 0)
            continue;
        // Because of lstat, a link to a folder counts as a file and is not entered, so links
        // cannot lead the walk in circles.
        if (S_ISDIR(st.st_mode)) {
            countTree(child, files, bytes);
        } else {
            ++files;
            if (S_ISREG(st.st_mode))
                bytes += st.st_size;
        }
    }
}

void removeTree(const QString& path)
{
    int count = 0;
    if (IOFileExists(path) || IODirectoryExists(path))
        IODeleteFolderTree(path, true, false, {}, count);
}

void syncDisks()
{
    ::sync();
}

double median(QList<double> values)
{
    // Sorts the function's own copy of the list. An even count gives the upper middle value: 1, 2,
    // 3, 4 gives 3.
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values[values.size() / 2];
}

} // namespace

TCopyBenchmarkResult TCopyBenchmark::Run(const QString& pFolder, bool pWithLog, int pRounds)
{
    QString folder = pFolder;
    // Turns "/data/x/" into "/data/x"; otherwise the name would be empty and the suffixed copies
    // would land inside the source.
    while (folder.size() > 1 && folder.endsWith(u'/'))
        folder.chop(1);
    if (!IODirectoryExists(folder))
        throw Exception(QStringLiteral("Not a folder: %1").arg(folder));
    const QString name = folder.mid(folder.lastIndexOf(u'/') + 1);
    TCopyBenchmarkResult result;
    countTree(folder, result.Files, result.Bytes);
    QList<double> ours, theirs;
    for (int round = 0; round < pRounds; ++round) {
        const QString engineParent = folder + QStringLiteral(".hmcopy%1").arg(round);
        const QString cpParent = folder + QStringLiteral(".cpcopy%1").arg(round);
        const QString log = folder + QStringLiteral(".hmcopy%1.log").arg(round);
        removeTree(engineParent);
        removeTree(cpParent);
        IODeleteFile(log);

        syncDisks();
        QElapsedTimer timer;
        timer.start();
        const quint32 code = TFileOperation::Execute(
            folder, engineParent, foCopy, {fofCreateDestination, fofPreservePermissions, fofSilent},
            fcbKeepExisting, QString(), pWithLog ? log : QString(), 0);
        ours << timer.nsecsElapsed() / 1e9;
        result.Equal << (code == 0 && sameTree(folder, engineParent + u'/' + name));

        syncDisks();
        // Made before the timer restarts. As the folder exists, cp puts the source inside it under
        // its own name, where sameTree looks.
        IOForceDirectories(cpParent);
        QProcess cp;
        timer.restart();
        cp.start(QStringLiteral("cp"), {QStringLiteral("-a"), QStringLiteral("--"), folder, cpParent + u'/'});
        if (!cp.waitForStarted())
            throw Exception(QStringLiteral("cp could not be started"));
        cp.waitForFinished(-1);
        theirs << timer.nsecsElapsed() / 1e9;
        result.CpEqual << (cp.exitCode() == 0 && sameTree(folder, cpParent + u'/' + name));

        removeTree(engineParent);
        removeTree(cpParent);
        IODeleteFile(log);
    }
    result.Seconds = median(ours);
    result.CpSeconds = median(theirs);
    return result;
}
