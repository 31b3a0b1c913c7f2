#pragma once

#include "FileTypeGroups.h"

// The product's data of a file-type group: it knows the group rows of the
// views by the index their data stands for.
class TFileTypeGroupData : public TBasicFileTypeGroupData {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TFileTypeGroupData(QObject* pParent = nullptr) : TBasicFileTypeGroupData(pParent) {}

    // A node of the tree this group was added to stands for a file-type
    // group when its data index is one of the options' file-type groups (at
    // least 0 and below their count); never without options or a tree.
    bool NodeIsFileTypeGroup(PVirtualNode pNode) const override;
};
