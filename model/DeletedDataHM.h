#pragma once

#include "BaseDataHM.h"

#include <QList>

class TFolderDataHM;

// "[Deleted Folders]": the deleted direct sub-folders of a folder as one
// node of the tree while size changes are shown. Its sizes are those of the
// file rows below them; it has no children. The folder owns it.
class TDeletedDataHM : public TBaseDataHM {
public:
    // Reads the deleted sub-folders' nested-set ranges once.
    explicit TDeletedDataHM(TFolderDataHM* pParent);

    static QString DeletedFoldersText();
    bool HasNoDeletedSubFolders() const { return fDeletedNSLeftValues.isEmpty(); }
    const QList<int>& DeletedNSLeftValues() const { return fDeletedNSLeftValues; }
    const QList<int>& DeletedNSRightValues() const { return fDeletedNSRightValues; }

    TCustomRootData* GetRoot() const override;
    QString GetFullPath() const override;
    QString GetShortPath() const override;
    using TBaseDataHM::GetFormattedString;
    QString GetFormattedString(TViewType pViewType, const TSizeFormat& pSizeFormat,
                               qint64 pParentSize = -1) const override;
    void ApplyFormattingToFont(QFont& pFont, QColor& pColor, bool pColorForTree) const override;
    // The existing tree node when there is one.
    PVirtualNode AddToTree(INodeTree& pTree, bool pSelectIfRoot) override;
    // Out of the tree (its folder selected when it was); twice does nothing.
    void RemoveFromTree(INodeTree& pTree);

private:
    QList<int> fDeletedNSLeftValues;
    QList<int> fDeletedNSRightValues;
};
