/*
 * Keeps the visited folders in a list with an index to the current one, behind one mutex. Add
 * writes after the current entry, and MoveBack and MoveForward shift the index but stop at the
 * ends of the list.
 */
#include "PidlHistory.h"

#include <QMutexLocker>

void TPidlHistory::Add(const IItemIdList& pidl)
{
    if (!pidl || pidl->IsInvalid())
        return;
    QMutexLocker lock(&fLock);
    if (!fItems.isEmpty() && fPosition >= 0 && fPosition < fItems.size() &&
        fItems[fPosition]->CompareTo(pidl) == 0)
        return;
    // Entries after the current one go: with A, B, C at B, adding D leaves A, B, D.
    while (fItems.size() > fPosition + 1)
        fItems.removeLast();
    fItems.append(pidl);
    fPosition = int(fItems.size()) - 1;
}

bool TPidlHistory::IsMovePossible(int delta) const
{
    QMutexLocker lock(&fLock);
    if (fItems.isEmpty())
        return false;
    // With 5 entries at position 2, a delta of 2 or -2 is possible and 3 is not.
    if (delta > 0)
        return fItems.size() - 1 - fPosition >= delta;
    return fPosition >= -delta;
}

void TPidlHistory::MoveForward(int delta)
{
    QMutexLocker lock(&fLock);
    if (!fItems.isEmpty())
        fPosition = qMin(int(fItems.size()) - 1, fPosition + qMax(0, delta));
}

void TPidlHistory::MoveBack(int delta)
{
    QMutexLocker lock(&fLock);
    if (!fItems.isEmpty())
        fPosition = qMax(0, fPosition - qMax(0, delta));
}

int TPidlHistory::Position() const
{
    QMutexLocker lock(&fLock);
    return fItems.isEmpty() ? -1 : fPosition;
}

void TPidlHistory::SetPosition(int value)
{
    QMutexLocker lock(&fLock);
    fPosition = value;
}

IItemIdList TPidlHistory::CurrentItemIDList() const
{
    QMutexLocker lock(&fLock);
    // A position set from outside may lie anywhere: only entries count.
    if (fPosition < 0 || fPosition >= fItems.size())
        return nullptr;
    return fItems[fPosition];
}

int TPidlHistory::Count() const
{
    QMutexLocker lock(&fLock);
    return int(fItems.size());
}

QString TPidlHistory::GetPaths(int index) const
{
    // The entry is copied out so that its path is worked out without holding the history's lock.
    IItemIdList item;
    {
        QMutexLocker lock(&fLock);
        if (index < 0 || index >= fItems.size())
            return QString();
        item = fItems[index];
    }
    const QString path = item->Path();
    return path.isEmpty() ? item->DisplayName() : path;
}
