#pragma once

#include "ItemIdList.h"

#include <QList>
#include <QMutex>

// The folders a view has visited, with a current position: back and forward
// as in a file manager. Adding a folder drops the forward part.
class TPidlHistory {
public:
    TPidlHistory() = default;
    virtual ~TPidlHistory() = default;

    virtual void Add(const IItemIdList& pidl);
    bool IsMovePossible(int delta) const;
    virtual void MoveForward(int delta = 1);
    virtual void MoveBack(int delta = 1);
    // -1 while empty.
    int Position() const;
    void SetPosition(int value);
    // nullptr outside the entries.
    IItemIdList CurrentItemIDList() const;
    int Count() const;
    // The text shown for an entry: its path, else its display name.
    QString GetPaths(int index) const;

private:
    mutable QMutex fLock;
    QList<IItemIdList> fItems;
    int fPosition = -1;
};
