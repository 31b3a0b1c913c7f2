/*
 * Asks statx for an item's attribute bits and turns two of them into marks; a relative path or a
 * failed call leaves both false.
 */
#include "ItemStorageMarks.h"

#include "FileNames.h"

#include <fcntl.h>
#include <sys/stat.h>

TItemStorageMarks ReadItemStorageMarks(const QString& path)
{
    TItemStorageMarks marks;
    if (!path.startsWith(u'/'))
        return marks;
    struct statx st {};
    if (::statx(AT_FDCWD, FileNames::Encode(path).constData(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS, &st) != 0)
        return marks;
    const auto has = [&st](quint64 attribute) {
        // A bit counts only when the mask says the file system reports it.
        return (st.stx_attributes_mask & attribute) && (st.stx_attributes & attribute);
    };
    marks.Compressed = has(STATX_ATTR_COMPRESSED);
    marks.Encrypted = has(STATX_ATTR_ENCRYPTED);
    return marks;
}
