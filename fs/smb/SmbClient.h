#pragma once

#include <QList>
#include <QString>

// One share of a server as its share list shows it.
struct TSmbShareInfo {
    QString Name;
    QString Comment;
};

// One entry of a folder on a share.
struct TSmbFileInfo {
    QString Name;
    bool IsFolder = false;
    qint64 Size = 0;
    qint64 Allocated = 0;
    quint32 DosAttributes = 0;
    qint64 CreationTime = 0; // seconds since 1970 (UTC), 0 unknown
    qint64 AccessTime = 0;
    qint64 WriteTime = 0;
};

// Shares and folders of SMB servers through libsmbclient, one client context
// per thread. A server is asked with the SMB login kept for it (its share,
// else the server), otherwise as guest. Errors come back as Windows error
// numbers: 5 access denied (refused login or right), 67 no such share, 3 no
// such folder, 53 server not reachable.
class TSmbClient {
public:
    TSmbClient() = delete;

    // The TCP port servers are asked on; 0: the standard one.
    static void SetPort(quint16 pPort);
    static quint16 Port();

    // Keeps the login for "\\server" or "\\server\share" (either
    // delimiter); an empty user removes it. "DOMAIN\user" logs on to that
    // domain. Contexts made afterwards use it.
    static void SetCredentials(const QString& pResource, const QString& pUser, const QString& pPassword);
    // Whether a login was kept (and is now dropped).
    static bool DropCredentials(const QString& pResource);

    static quint32 ListShares(const QString& pServer, QList<TSmbShareInfo>& pShares, QString& pError);
    // pPath: the folder below the share, "/"-separated; empty for the share.
    static quint32 ListFolder(const QString& pServer, const QString& pShare, const QString& pPath,
                              QList<TSmbFileInfo>& pEntries, QString& pError);
    // Total and free bytes of the share.
    static quint32 ShareSpace(const QString& pServer, const QString& pShare, qint64& pTotal, qint64& pFree,
                              QString& pError);

    // Hands TNetwork the log-on to shares and the log-off
    // (TNetwork::ConnectToShare, TNetwork::DisconnectNetworkResource). Called
    // once at program start.
    static void RegisterWithNetwork();

    // "\\server\share\rest" or "//server/share/rest" split up; false when
    // there is no server part.
    static bool SplitUnc(const QString& pPath, QString& pServer, QString& pShare, QString& pRest);
};
