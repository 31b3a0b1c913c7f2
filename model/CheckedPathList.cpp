/*
 * Holds a set of checked paths in which no entry lies below another, and works out from it which
 * check state a tree node shows. Queries normalise the path and compare it with the entries
 * through Holds, AcceptPath refuses what an entry already covers, and DoAdd clears away what the
 * new path covers. The selection list in fKind stores none of the entries; AcceptPath asks it
 * whether a local path may come in.
 */
#include "CheckedPathList.h"

#include "HRMSelectionList.h"
#include "Path.h"

namespace {

bool Holds(const QString& entry, const QString& path)
{
    return SamePath(entry, path) || TPath::IsSubPathOf(entry, path);
}

std::unique_ptr<TKovSelectionList> SelectionListOfKind(bool pKeepsInvalidPaths)
{
    if (pKeepsInvalidPaths)
        return std::make_unique<THRMSelectionList>();
    return std::make_unique<TKovSelectionList>();
}

} // namespace

TCheckedPathList::TCheckedPathList(bool pKeepsInvalidPaths)
    : fKeepsInvalidPaths(pKeepsInvalidPaths), fKind(SelectionListOfKind(pKeepsInvalidPaths))
{
}

TCheckedPathList::~TCheckedPathList() = default;

void TCheckedPathList::SetKeepsInvalidPaths(bool pValue)
{
    if (pValue == fKeepsInvalidPaths)
        return;
    fKeepsInvalidPaths = pValue;
    fKind = SelectionListOfKind(pValue);
}

QString TCheckedPathList::CoveringEntry(const QString& path) const
{
    const QString normal = NormalizePath(path);
    for (const QString& entry : Strings())
        if (Holds(entry, normal))
            return entry;
    return QString();
}

TCheckState TCheckedPathList::StateOf(const QString& path) const
{
    const QString normal = NormalizePath(path);
    // A folder's own files ("<folder>/*.*", a files node) are mixed while
    // anything in the folder is listed; the node's files then decide.
    const bool ownFiles = normal.endsWith(QStringLiteral("*.*")) && normal.size() > 3 &&
                          IsPathDelimiterChar(normal[normal.size() - 4]);
    const QString folder = ownFiles ? NormalizePath(normal.chopped(3)) : normal;
    bool below = false;
    for (const QString& entry : Strings()) {
        if (Holds(entry, normal))
            return TCheckState::csCheckedNormal;
        below = below || TPath::IsSubPathOf(folder, entry);
    }
    return below ? TCheckState::csMixedNormal : TCheckState::csUncheckedNormal;
}

void TCheckedPathList::RemoveWithSubEntries(const QString& path)
{
    const QString normal = NormalizePath(path);
    // Runs backwards because Delete(i) moves the later entries down; going forwards would skip the
    // one after a deleted entry.
    for (int i = Count() - 1; i >= 0; --i)
        if (Holds(normal, (*this)[i]))
            Delete(i);
}

bool TCheckedPathList::AcceptPath(const QString& path) const
{
    if (!TKovPathList::AcceptPath(path) || !CoveringEntry(path).isEmpty())
        return false;
    // The selection lists know this computer's file system only: paths of
    // other hosts ("//server/share", an SSH root's, stored Windows forms)
    // are kept whatever the kind.
    if (!path.startsWith(u'/') || path.startsWith(QStringLiteral("//")))
        return true;
    // The mask is a copy, so the call cannot alter the caller's path.
    QString mask = path;
    return fKind->MakeSearchMask(mask);
}

void TCheckedPathList::DoAdd(const QString& path, int index)
{
    for (int i = Count() - 1; i >= 0; --i)
        if (TPath::IsSubPathOf(path, (*this)[i]))
            Delete(i);
    // The position is looked up after the deletions, which may have shifted the one passed in.
    TKovPathList::DoAdd(path, IndexOfPath(path));
    Q_UNUSED(index);
}
