/*
 * Finds a free file name by trying numbered candidates against the file system. Nothing is
 * reserved, so a caller must still create the file exclusively.
 */
#include "NewFileName.h"

#include "FileNames.h"

#include <sys/stat.h>

namespace {

bool existsNoFollow(const QString& path)
{
    struct stat st;
    // Any lstat failure counts as free, a folder that cannot be searched included.
    return ::lstat(FileNames::Encode(path).constData(), &st) == 0;
}

} // namespace

QString MakeNewFileName(const QString& name, const QString& extension, const QString& folder)
{
    const QString dir = folder.endsWith(u'/') ? folder : folder + u'/';
    // With "a.txt" and "a (1).txt" present, counter 2 returns "a (2).txt".
    for (int counter = 0; counter <= 4; ++counter) {
        const QString candidate =
            counter == 0 ? name + extension : name + QStringLiteral(" (%1)").arg(counter) + extension;
        if (!existsNoFollow(dir + candidate))
            return candidate;
    }
    return QString();
}

QString MakeNewFileNameFor(const QString& fileName, const QString& folder)
{
    const int dot = fileName.lastIndexOf(u'.');
    if (dot <= 0)
        return MakeNewFileName(fileName, QString(), folder);
    return MakeNewFileName(fileName.left(dot), fileName.mid(dot), folder);
}
