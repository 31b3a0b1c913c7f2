#pragma once

#include "SizeObject.h"

#include <QString>

// One row of a grouped statistics list (per file type, per owner, or a
// duplicate group): a key and the group's totals, with the totals of the
// folder the list describes, which percentages refer to.
class TSpecifiedDataHM : public TSizeObject {
public:
    // The row's key from its first column, its sizes from the following
    // ones; the folder total and the row's colour position are kept.
    TSpecifiedDataHM(const IFieldRow& pRow, const TSizeData& pParentSize, int pColorIndex);
    ~TSpecifiedDataHM() override = default;

    const QString& Key() const { return fKey; }
    int ColorIndex() const { return fColorIndex; }

    qint64 GetParentRealSize() const override { return fParentRealSize; }
    qint64 GetParentAllocatedSize() const override { return fParentAllocatedSize; }
    qint64 GetParentCDSize() const override { return fParentCDSize; }
    qint32 GetParentFileCount() const override { return fParentFileCount; }
    // Rows compare by key in logical order for the name and path columns.
    int Compare(const TSizeObject* pOther, TViewType pViewType) const override;
    QString GetFormattedString(TViewType pViewType, const TSizeFormat& pSizeFormat,
                               qint64 pParentSize = -1) const override;
    using TSizeObject::Assign;

protected:
    // A subclass reads more of the row; called once by the constructor.
    void AssignRow(const IFieldRow& pRow, int pStartIndex);

    QString fKey;
    int fColorIndex = 0;
    qint64 fParentRealSize = 0;
    qint64 fParentAllocatedSize = 0;
    qint64 fParentCDSize = 0;
    qint32 fParentFileCount = 0;
};
