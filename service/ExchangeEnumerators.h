#pragma once

// Exchange roots ("exchange://server;User:...;Pwd:...") as trees: the
// mailboxes of the server are the first level, each one's folder tree below
// it, and the items of a folder as its files. Read over Exchange Web Services
// with the client of platform/; the MAPI route (heoLegacy) does not exist on
// this platform and says so at its first Next.
#include "EwsClient.h"
#include "Exceptions.h"
#include "ExchangeWebServicesEnumeratorError.h"
#include "HierarchicalEnumerator.h"

#include <QList>
#include <QString>

// A failure of the MAPI route.
class EMAPIEnumeratorError : public EOSError {
public:
    EMAPIEnumeratorError(quint32 pErrorCode, const QString& pErrorMessage) : EOSError(pErrorMessage, pErrorCode) {}
};

// The sessions of the scan threads. A session belongs to one thread, one
// server and one user: two roots with two accounts never share one, also
// when a thread scans both.
class TExchangeSessionDictionary {
public:
    // The calling thread's session for the server and user; a session whose
    // password differs (the root's login changed) is replaced.
    static TEwsSessionPtr Current(const QString& pServiceUrl, const QString& pUserName, const QString& pPassword);
    // Forgets the session (after a failed request: the next one starts anew).
    static void Drop(const TEwsSessionPtr& pSession);
    static void Clear();
    static int Count();
};

class TExchangeWebServicesEnumerator : public TBaseHierarchicalEnumerator {
public:
    enum TLevel { elMailboxes, elFolder, elFailed };

    // The top level of the server named by the root (its mailboxes).
    TExchangeWebServicesEnumerator(const QString& pServerName, const QString& pUserName, const QString& pPassword,
                                   const THierarchicalEnumeratorOptions& pOptions);

    // "exchange:" (any case) without heoLegacy; else null.
    static IHierarchicalEnumeratorPtr CreateFor(const QString& pSourceIdentifier,
                                                const THierarchicalEnumeratorOptions& pOptions);
    static IHierarchicalEnumeratorPtr CreateForPath(const QString& pPath, const THierarchicalEnumeratorOptions& pOptions)
    {
        return CreateFor(pPath, pOptions);
    }
    // Nothing needs registering here: the client is part of the program.
    static bool EnsureExchangeDLLIsRegistered(qint64 pTimeOut);
    // "https://" + server + "/EWS/Exchange.asmx", the server as configured
    // (the name the certificate must carry); "localhost" and "::1" stay.
    static QString ServiceUrl(const QString& pServerName);

    void CalculateObjectSize(ISizeData& pSizeData) override;
    bool Next() override;
    void Reset() override;
    QString GetOwner() override;
    TAttributes GetAttributes() override;
    IHierarchicalEnumeratorPtr GetChildHierachicalEnumerator() override;
    QString GetEnumeratedPath() override { return fParentPath; }
    qint64 GetPlainSize() override;
    QString GetObjectName() override;
    QString GetFullPath() override;
    QString GetDisplayName() override;
    TKovFileTime LastAccessDate() override;
    TKovFileTime LastChangeDate() override;
    TKovFileTime CreationDate() override;

    // The message class and read flag of the current item (empty for folders).
    QString GetItemClass();
    bool GetItemIsRead();

    struct TEntry {
        QString Name;
        QString Display;
        TAttributes Attributes = 0;
        qint64 Size = 0;
        TKovFileTime Created, Modified;
        QString ItemClass;
        bool IsRead = true;
        // Folders: what the child lists.
        QString FolderId;
        QString Mailbox;
        bool WithRights = true;
        bool IsSearchFolder = false;
        bool IsItem = false;
    };

private:
    TExchangeWebServicesEnumerator(const TExchangeWebServicesEnumerator& pParent, const TEntry& pFolder);
    template <typename F> auto Call(F&& pRequest);
    void LoadMailboxes();
    void CollectMailboxes(const QString& pPrefix, QList<TEwsMailbox>& pInto, QStringList& pSeen, int pDepth);
    bool LoadNextPage();
    const TEntry& Current() const;

    QString fServer, fServiceUrl, fUserName, fPassword;
    TLevel fLevel = elMailboxes;
    QString fParentPath, fOwner;
    QString fMailbox, fFolderId;
    bool fIsSearchFolder = false;
    quint32 fFailCode = 0;
    QString fFailMessage;

    QList<TEntry> fEntries;
    int fIndex = -1;
    bool fLoaded = false;
    // Folder levels: the folders' pages, then the items' pages.
    int fPhase = 0;
    int fOffset = 0;
    bool fLastPage = false;
};

// The MAPI route: no such library here. Its first Next raises 1157.
class TBaseExchangeMailboxEnumerator : public TBaseHierarchicalEnumerator {
public:
    using TBaseHierarchicalEnumerator::TBaseHierarchicalEnumerator;
    // "exchange:" (any case) with heoLegacy; else null.
    static IHierarchicalEnumeratorPtr CreateFor(const QString& pSourceIdentifier,
                                                const THierarchicalEnumeratorOptions& pOptions);
    static IHierarchicalEnumeratorPtr CreateForPath(const QString& pPath, const THierarchicalEnumeratorOptions& pOptions)
    {
        return CreateFor(pPath, pOptions);
    }
    // Frees every session of every thread.
    static void ClearSessions();

    bool Next() override;
    void Reset() override {}
    TAttributes GetAttributes() override { return 0; }
    IHierarchicalEnumeratorPtr GetChildHierachicalEnumerator() override { return nullptr; }
    QString GetEnumeratedPath() override { return QString(); }
    QString GetObjectName() override { return QString(); }
    QString GetFullPath() override { return QString(); }
};

// Registers both Exchange enumerators with the factory and gives Exchange
// roots their preparation and clean-up.
void RegisterExchangeEnumerators();
