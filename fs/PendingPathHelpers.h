/*
 * Judges paths by their text alone, without asking the file system whether they exist.
 */
#pragma once
// Temporary: stands in for the path units until they are merged.
#include "Exceptions.h"
#include <QString>
class EInvalidPathException : public EKovException {
public:
    using EKovException::EKovException;
};
inline bool IsRootPath(const QString& path)
{
    if (path == "/")
        return true;
    // Both "C:" and "C:/" are roots, while "C:/a" has four characters and is not.
    if (path.size() >= 2 && path.size() <= 3 && path[0].isLetter() && path[1] == u':' &&
        (path.size() == 2 || path[2] == u'\\' || path[2] == u'/'))
        return true;
    return false;
}
inline bool PathHasExtension(const QString& path, const QString& extension)
{
    return path.endsWith(extension, Qt::CaseInsensitive) && path.size() > extension.size();
}
