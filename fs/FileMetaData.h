#pragma once

#include "ThreadSafeCache.h"
#include "ViewTypes.h"
#include "WorkItem.h"

#include <QHash>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

// The texts a view shows for one file or folder in the columns the scan
// database does not store, computed from the file and cached per object.
class IMetaDataCache {
public:
    virtual ~IMetaDataCache() = default;
    virtual void AddToCache(TViewType pViewType, const QString& pValue) = 0;
    virtual void Invalidate() = 0;
    virtual QString GetMetaData(const QString& pFullPath, TViewType pViewType, bool pAllowAsyncCalculation,
                                bool pQueryDataIfNotCached) = 0;
};

// The columns that may be computed in the background (process-wide;
// initially version, stream size and the two checksums).
TViewTypes& SlowMetaDataColumns();

// The text shown while a slow column is computed.
QString CalculatingText();

class TCustomMetaDataCache : public IMetaDataCache {
public:
    // The owner's answer for a column: set pHandled and pValue to answer it.
    using TGetMetaDataEvent = std::function<void(TCustomMetaDataCache& pCache, TViewType pViewType,
                                                 bool& pHandled, QString& pValue)>;

    TCustomMetaDataCache();
    // Terminates this cache's background work.
    ~TCustomMetaDataCache() override;
    TCustomMetaDataCache(const TCustomMetaDataCache&) = delete;
    TCustomMetaDataCache& operator=(const TCustomMetaDataCache&) = delete;

    void AddToCache(TViewType pViewType, const QString& pValue) override;
    // Stores the text and asks the views to repaint.
    void SetMetaData(const QString& pValue, TViewType pViewType);
    void Invalidate() override;
    void Assign(TCustomMetaDataCache& pMetaDataCache);
    bool TryGetCached(TViewType pViewType, QString& pValue);

    TGetMetaDataEvent OnGetMetaData;

    // What background work holds: the cache while it lives, null after.
    using TPresenterLink = std::shared_ptr<TCustomMetaDataCache*>;
    const TPresenterLink& PresenterLink() const { return fLink; }

private:
    TThreadSafeCache<TViewType, QString>& Values();
    std::unique_ptr<TThreadSafeCache<TViewType, QString>> fValues;
    TPresenterLink fLink;
};

// Answers from the file system; slow columns go to the global worker pool
// (at most one item per cache and column), fast ones are computed at once.
class TMetaDataCache : public TCustomMetaDataCache {
public:
    QString GetMetaData(const QString& pFullPath, TViewType pViewType, bool pAllowAsyncCalculation,
                        bool pQueryDataIfNotCached) override;

private:
    // The item last queued per column: while the pool still holds it (queued,
    // running or handing its text over) the column is not asked for again.
    QHash<int, std::weak_ptr<IWorkItem>> fQueued;
};

// The metadata cache of Exchange items: mails and folders of a mailbox are
// no files here, so every column a view would compute from a file answers
// empty text.
class TExchangeMetaDataCache : public TCustomMetaDataCache {
public:
    QString GetMetaData(const QString&, TViewType, bool, bool) override { return QString(); }
};

// Computes one column of one file on a pool thread and hands the text to its
// cache on the main thread, then asks the views to repaint.
class TQueryShellInformationWorkItem : public TBasicWorkItem {
public:
    // Items are made through Create: the work-done step keeps its item.
    static std::shared_ptr<TQueryShellInformationWorkItem>
    Create(const QString& pFilePath, TCustomMetaDataCache::TPresenterLink pPresenter, TViewType pViewType,
           qintptr pTag);
    TQueryShellInformationWorkItem(const QString& pFilePath, TCustomMetaDataCache::TPresenterLink pPresenter,
                                   TViewType pViewType, qintptr pTag);
    void DoWork() override;
    std::function<void()> GetOnWorkDone() override;
    void Terminate() override;
    const QString& ShellInformation() const { return fShellInformation; }

private:
    // On the main thread: hands the text over, or, while the pool is
    // paused, looks again in 100 ms instead of blocking.
    void WorkDone(const std::shared_ptr<TQueryShellInformationWorkItem>& pSelf);
    std::weak_ptr<TQueryShellInformationWorkItem> fSelf;

    QString fFilePath;
    TViewType fViewType;
    TCustomMetaDataCache::TPresenterLink fShellInformationPresenter;
    QString fShellInformation;
    std::mutex fPresenterLock;
};

// The value of a column: text, a number, or for the date columns a local
// TDateTime (double); an invalid QVariant when there is none. Raises
// EInvalidArgumentValue for columns that have no file value.
QVariant QueryFileMetaData(const QString& pPath, TViewType pViewType);
// Its text: empty when there is none; dates in the display format.
QString QueryFileMetaDataText(const QString& pPath, TViewType pViewType);

// The shell column behind a view type: format identifier and property id.
struct TShellColumnID {
    QString FormatId;
    int PropertyId = 0;
};
// Raises EInvalidArgumentValue for view types without a column.
TShellColumnID ViewTypeToColumnID(TViewType pViewType);
