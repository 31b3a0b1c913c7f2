#pragma once

#include "SimilarFolders.h"
#include "TreeMapPresenter.h"

#include <optional>

// What the similar-folders tab sets on its treemap's presenter.
class ISimilarFolderTreeMapPresenter : public ITreeMapChartPresenter {
public:
    // None: no pair selected.
    virtual void SetFoldersToColorize(const std::optional<TSimFolderPair>& pPair) = 0;
    virtual int SimFolderScaleFactor() const = 0;
    virtual void SetSimFolderScaleFactor(int pValue) = 0;
    virtual void SetSimFolderColorize(bool pColorizeSimFolders) = 0;
};

// The similar-folders tab's treemap: folders only (no files, no
// extensions). While a pair is selected and colouring is on, the two
// folders, their ancestors and the rest get five fixed colours, and areas
// follow the distance to the pair in tree order (nested-set numbers), the
// pair and its ancestors inflated by the scale factor, so that a small pair
// stays visible. Every folder keeps a value of at least 1: none vanishes.
class TSimilarFolderTreeMapPresenter : public TTreeMapPresenter, public ISimilarFolderTreeMapPresenter {
public:
    // The five colours (0x00BBGGRR).
    struct TColorScheme {
        TColor SimilarFolder1Color = 0xFFFF00;       // aqua
        TColor SimilarFolder2Color = 0x00FFFF;       // yellow
        TColor SimilarFolder1ParentColor = 0xFFFFE0;
        TColor SimilarFolder2ParentColor = 0xE0FFFF;
        TColor MiscFolderColor = 0xDCDCDC;
    };

    // The map shows no leaves and no legend.
    TSimilarFolderTreeMapPresenter(TCustomTreemapChart* pChart, TBaseDataEvent pGetRootOfTreeMapEvent,
                                   TDBAccessEvent pDBAccess);

    void SetColorize(bool pColorize, TColor pColor) override { TTreeMapPresenter::SetColorize(pColorize, pColor); }
    void SetFoldersToColorize(const std::optional<TSimFolderPair>& pPair) override { fFoldersToColorize = pPair; }
    int SimFolderScaleFactor() const override { return fSimFolderScaleFactor; }
    void SetSimFolderScaleFactor(int pValue) override { fSimFolderScaleFactor = pValue; }
    // On: also the selection colouring off (silver).
    void SetSimFolderColorize(bool pColorizeSimFolders) override;
    const TColorScheme& ColorScheme() const { return fColorScheme; }
    void SetColorScheme(const TColorScheme& pValue) { fColorScheme = pValue; }

    // The base settings, the legend off again.
    void ApplyUserSettings() override;
    // Leaves (folders without sub-folders) have no children here.
    void GetChildCount(TCustomTreemapChart* pSender, qint64 pParentID, int& pChildCount) override;
    void GetChildData(TCustomTreemapChart* pSender, qint64 pParentID, int pIndex, qint64 pPreviousElementID,
                      TTreemapItem& pTreemapData) override;

    // A path with exactly one trailing "/" (the form pairs and folders are
    // compared in).
    static QString ComparablePath(const QString& pPath);

private:
    // pReference: the nested-set range of the top element (N).
    void FillFolderItem(TBaseDataHM* pElement, qint64 pReference, TTreemapItem& pItem) const;
    // The folder itself or the next folder sibling; files nodes are no items here.
    static TBaseDataHM* FolderFrom(TBaseDataHM* pNode);

    bool fColorizeSimiliarFolders = false;
    std::optional<TSimFolderPair> fFoldersToColorize;
    int fSimFolderScaleFactor = 0;
    TColorScheme fColorScheme;
};
