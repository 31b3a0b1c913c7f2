#pragma once

#include "ItemIdList.h"

#include <QString>

class QComboBox;

// The data of one entry of a folder combo: its path and item-id list, each
// made from the other when first asked for, and whether a refresh made it
// (drives and Documents are persistent).
class TKovComboItem {
public:
    TKovComboItem() = default;
    // Ends the icon work item of the entry.
    ~TKovComboItem();
    TKovComboItem(const TKovComboItem&) = delete;
    TKovComboItem& operator=(const TKovComboItem&) = delete;

    // The path; when none was given, the item-id list's path, else the
    // caption of the entry.
    QString GetPath() const;
    void SetPath(const QString& value) { fPath = value; }
    IItemIdList GetPIDL() const;
    void SetPIDL(const IItemIdList& value) { fPidl = value; }
    bool Persistent = false;
    // Persistent entries first, then by path (with letter case, as paths
    // compare here).
    int CompareTo(const TKovComboItem* other) const;

    // The combo and the caption of the entry that shows the item.
    QComboBox* Combo = nullptr;
    QString Caption;

private:
    mutable QString fPath;
    mutable IItemIdList fPidl;
};
