/*
 * Turns a selected path into a search mask, asking the base list first and judging by the path's
 * text alone when the base refuses.
 */
#include "HRMSelectionList.h"

#include "Path.h"

bool THRMSelectionList::MakeSearchMask(QString& path)
{
    if (TKovSelectionList::MakeSearchMask(path))
        return true;
    // Nothing to name: no mask would stand for it.
    if (path.isEmpty() || path == u"." || path == u"..")
        return false;
    const QChar delimiter = PathDelimiterOf(path);
    if (path.endsWith(delimiter)) {
        path += u'*';
        return true;
    }
    const QString name = path.mid(path.lastIndexOf(delimiter) + 1);
    if (!name.contains(u'.'))
        path += delimiter + QStringLiteral("*");
    return true;
}
