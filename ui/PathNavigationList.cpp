/*
 * Keeps visited paths in one list with an index on the current one; the index is -1 while the list
 * is empty. Navigate moves the index and sets a flag that makes the next Add do nothing, so a step
 * through the history does not record itself as a new visit.
 */
#include "PathNavigationList.h"

#include "Path.h"

#include <QCoreApplication>

namespace {

QString text(const char* pSource)
{
    return QCoreApplication::translate("Harrowmere", pSource);
}

} // namespace

void TPathNavigationList::Add(const QString& pPath)
{
    // The flag is used up by the next call whatever its path, even an empty one.
    if (fSkipLoggingNextNodeChange) {
        fSkipLoggingNextNodeChange = false;
        return;
    }
    if (pPath.isEmpty())
        return;
    // With A, B, C and the index on A, adding D drops C and B and leaves A, D with the index on D.
    while (fList.size() > fNavigationIndex + 1)
        fList.removeLast();
    fList.append(pPath);
    ++fNavigationIndex;
}

bool TPathNavigationList::CanNavigate(bool pForward) const
{
    return pForward ? fNavigationIndex + 1 < fList.size() : fNavigationIndex > 0;
}

QString TPathNavigationList::Navigate(bool pForward)
{
    if (!CanNavigate(pForward))
        return QString();
    fNavigationIndex += pForward ? 1 : -1;
    fSkipLoggingNextNodeChange = true;
    return fList.at(fNavigationIndex);
}

void TPathNavigationList::Remove(const QString& pPrefix)
{
    if (pPrefix.isEmpty())
        return;
    // Runs backwards so that a removal does not shift the entries still to be checked.
    for (qsizetype i = fList.size() - 1; i >= 0; --i) {
        const QString& entry = fList.at(i);
        // At a path boundary: "/data/a" takes "/data/a/x" but not "/data/ab".
        if (TPath::Equals(pPrefix, entry) || TPath::IsSubPathOf(pPrefix, entry)) {
            fList.removeAt(i);
            if (i < fNavigationIndex)
                --fNavigationIndex; // the current path keeps its place
        }
    }
    // If the current entry went, the index now points at its successor, or at the last entry if
    // there was none; an emptied list gives -1.
    fNavigationIndex = std::min(fNavigationIndex, int(fList.size()) - 1);
}

QString TPathNavigationList::GetNavigationHint(bool pForward) const
{
    if (!CanNavigate(pForward))
        return text("Navigation in this direction is not possible");
    const QString target = fList.at(fNavigationIndex + (pForward ? 1 : -1));
    const QString format = pForward ? text("Forward to \"%s\"") : text("Back to \"%s\"");
    QString trimmed = target;
    while (trimmed.size() > 1 && (trimmed.endsWith(u'\\') || trimmed.endsWith(u'/')))
        trimmed.chop(1);
    QString argument = TPath::ExtractFileName(trimmed);
    // Targets under 32 characters are shown in full, longer ones by their last part.
    if (argument.isEmpty() || target.size() < 32)
        argument = target;
    else if (argument.compare(QStringLiteral("*.*"), Qt::CaseInsensitive) == 0)
        argument = text("Files");
    QString result = format;
    return result.replace(QStringLiteral("%s"), argument);
}
