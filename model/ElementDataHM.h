#pragma once

#include "BaseDataHM.h"

#ifndef HARROWMERE_SERVICE
#include "FileMetaData.h"

#include <memory>

// While one lives on a thread, the metadata lookups of that thread answer at
// once: an export writes the text itself, never "calculating...".
class TSyncMetaDataScope {
public:
    TSyncMetaDataScope();
    ~TSyncMetaDataScope();
    TSyncMetaDataScope(const TSyncMetaDataScope&) = delete;
    TSyncMetaDataScope& operator=(const TSyncMetaDataScope&) = delete;
    static bool Active();
};
#endif

// A file or folder that comes from a row of its root's tables.
class TElementDataHM : public TBaseDataHM {
public:
    TElementDataHM() = default;

    // The node's values, then annotation, nested-set position and last existence result.
    void Assign(const TElementDataHM* other);
    using TBaseDataHM::Assign;

    // Computed once and kept.
    QString GetParentPath() const override;
    // Also marks the size record's compression: 2 for compressed, else 1.
    void SetAttributes(TAttributes attributes) override;

    QString GetAnnotation() const { return fAnnotation; }
    void SetAnnotation(const QString& annotation) { fAnnotation = annotation; }
    bool IsReparsePoint() const { return (fAttributes & attrReparsePoint) != 0; }
    qint32 GetNSLeft() const { return fNSLeft; }
    void SetNSLeft(qint32 value) { fNSLeft = value; }
    bool GetExistsResult() const { return fExistsResult; }
    // A parent path known before the first GetParentPath (from a row or a report).
    void SetParentPathCache(const QString& path) { fParentPathCache = path; }

#ifndef HARROWMERE_SERVICE
    virtual QString GetFileType() const = 0;
    virtual qint64 GetADSSize() const = 0;
    // A node of the list under the parent carrying this object; with check
    // support its check type and state are set too.
    virtual PVirtualNode AddToList(INodeTree& list, PVirtualNode parentNode, bool checkSupport);
    virtual void UpdateAnnotation(const QString& annotation);

    using TBaseDataHM::GetFormattedString;
    using TBaseDataHM::GetFormattedValue;
    QString GetFormattedString(TViewType viewType, const TSizeFormat& sizeFormat,
                               qint64 parentSize = -1) const override;
    TSizeUnit GetFormattedValue(TViewType viewType, const TSizeFormat& sizeFormat,
                                double& value) const override;
    qint64 GetPlainSizeValue(TViewType viewType) const override;
    // The metadata text of the full path from the node's cache: on the
    // worker pool (the views repaint when it arrives) where MetaDataAsync
    // allows, else at once; empty for elements of remote and merged roots.
    QString GetMetaDataText(TViewType viewType) const;
    // The node's metadata cache, made on first use by the host (the root's
    // own kind); it asks ProvideMetaData before it reads a file.
    TCustomMetaDataCache& MetaDataCache() const;
    bool HasMetaDataCache() const
    {
        return fMetaDataCache != nullptr;
    }
    // What the node answers itself: nothing for elements of SSH and
    // Exchange roots; the stored checksum for MD5 when the scan kept one.
    void ProvideMetaData(TViewType viewType, QString& value, bool& handled) const;
    // Lookups answer later when the program has options, is no automation
    // server, does not force them at once, no export turned asynchronous
    // loading off, and the caller is the main thread outside a
    // TSyncMetaDataScope.
    static bool MetaDataAsync();
    // The Office last-save date; 0 when unknown or when the element is gone.
    TDateTime GetOfficeLastSaveDate() const;
#endif

protected:
    int CompareByViewType(const TBaseDataHM& other, TViewType viewType) const override;

    mutable bool fExistsResult = false;
    mutable QString fParentPathCache;
    qint32 fNSLeft = 0;
    QString fAnnotation;
    // 0 not determined, 1 exists, 2 no longer exists.
    mutable quint8 fExistence = 0;
#ifndef HARROWMERE_SERVICE
    mutable std::unique_ptr<TCustomMetaDataCache> fMetaDataCache;
#endif
};
