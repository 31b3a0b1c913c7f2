
/*
 * Fills a statistics row from one database record, keeps the folder totals that percentages refer
 * to, and orders and prints rows by key. What does not concern the key is left to TSizeObject.
 */
#include "StatisticsRow.h"

#include "StringUtils.h"

TSpecifiedDataHM::TSpecifiedDataHM(const IFieldRow& pRow, const TSizeData& pParentSize, int pColorIndex)
{
    AssignRow(pRow, 0);
    fColorIndex = pColorIndex;
    fParentRealSize = pParentSize.Size;
    fParentAllocatedSize = pParentSize.Allocated;
    // Widened before the multiplication: 1048576 sectors of 2048 bytes are already 2147483648
    // bytes, one more than 32 signed bits hold.
    fParentCDSize = qint64(pParentSize.CDSectors) * 2048;
    fParentFileCount = pParentSize.Files;
}

void TSpecifiedDataHM::AssignRow(const IFieldRow& pRow, int pStartIndex)
{
    // A null key becomes an empty text; the sizes start one column after it.
    fKey = pRow.Field(pStartIndex).isNull() ? QString() : pRow.Field(pStartIndex).toString();
    TSizeObject::Assign(&pRow, pStartIndex + 1);
}

int TSpecifiedDataHM::Compare(const TSizeObject* pOther, TViewType pViewType) const
{
    if (!pOther)
        return 0;
    const auto* other = dynamic_cast<const TSpecifiedDataHM*>(pOther);
    if (other && (pViewType == vt_Name || pViewType == vt_FullPath))
        return CompareValue(CompareTextLogical(fKey, other->fKey), 0);
    return TSizeObject::Compare(pOther, pViewType);
}

QString TSpecifiedDataHM::GetFormattedString(TViewType pViewType, const TSizeFormat& pSizeFormat,
                                             qint64 pParentSize) const
{
    if (pViewType == vt_Name)
        return fKey;
    return TSizeObject::GetFormattedString(pViewType, pSizeFormat, pParentSize);
}
