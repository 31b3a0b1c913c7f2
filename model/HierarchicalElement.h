#pragma once

#include "DateUtils.h"
#include "HierarchicalEnumerator.h"
#include "SizeFormat.h"
#include "ViewTypes.h"

#include <QString>

class IHierarchicalRoot;

// How charts, exports and automation see a node of the scanned tree. The
// node's owner governs its lifetime; holding this interface does not.
class IHierarchicalElement {
public:
    virtual ~IHierarchicalElement() = default;
    virtual TAttributes GetAttributes() const = 0;
    virtual TKovFileTime GetCreationDate() const = 0;
    virtual QString GetFullPath() const = 0;
    virtual TKovFileTime GetLastAccessDate() const = 0;
    virtual TKovFileTime GetLastChangeDate() const = 0;
    virtual THierachicalObjectType GetHierarchicalObjectType() const = 0;
    virtual bool IsRoot() const = 0;
    // The column's value as a number in the format's unit; unitUsed tells the unit.
    virtual double GetFormattedValue(TViewType viewType, const TSizeFormat& sizeFormat) const = 0;
    virtual TSizeUnit GetFormattedValue(TViewType viewType, const TSizeFormat& sizeFormat,
                                        double& value) const = 0;
    // The column's text in the program's size format.
    virtual QString GetFormattedString(TViewType viewType) const = 0;
    // parentSize -1: percentages refer to the element's parent.
    virtual QString GetFormattedString(TViewType viewType, const TSizeFormat& sizeFormat,
                                       qint64 parentSize = -1) const = 0;
    virtual IHierarchicalEnumeratorPtr
    GetHierarchicalEnumerator(const THierarchicalEnumeratorFlags& flags) = 0;
    virtual bool HasSubfolders() = 0;
    virtual IHierarchicalElement* GetParentElement() const = 0;
    virtual IHierarchicalRoot* GetHierarchicalRoot() const = 0;
};
