#pragma once

// A small Exchange Web Services client: the few SOAP operations a scan of
// mailboxes needs, over one libcurl handle per session. The server's
// certificate is always verified (trust store, or the bundle CURL_CA_BUNDLE
// names) against the address the session was given, never a name found for
// it. With user and password the session offers Basic (over TLS) and NTLM,
// whichever the server asks for; without them it uses Negotiate.
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>
#include <stdexcept>

// A request that failed. Code keeps the system's error numbering: 1326 for
// refused credentials (the text then carries "(401)"), 5 for a denied
// folder or mailbox, 1460 for a server that did not answer in time, 12045
// for a certificate no trusted authority signed, 12038 for one that does not
// name the configured address, 64 for a connection that broke off.
class EEwsRequestError : public std::runtime_error {
public:
    EEwsRequestError(quint32 pCode, const QString& pText)
        : std::runtime_error(pText.toStdString()), Code(pCode), Text(pText)
    {
    }
    quint32 Code;
    QString Text;
};

struct TEwsMailbox {
    QString Name;
    QString EmailAddress;
    // "Mailbox", "PublicDL", "PrivateDL", "Contact", "PublicFolder", ...
    QString MailboxType;
};

struct TEwsFolder {
    QString Id;
    QString DisplayName;
    QString FolderClass;
    bool IsSearchFolder = false;
    int ChildFolderCount = 0;
    int TotalCount = 0;
    // The folder's attribute tags as file attributes: read-only 1, hidden 2,
    // system 4.
    quint32 Attributes = 0;
};

struct TEwsItem {
    QString Id;
    QString Subject;
    QString ItemClass;
    qint64 Size = 0;
    bool IsRead = true;
    QDateTime Created;
    QDateTime Modified;
    QDateTime Received;
};

// One page of a paged listing; IncludesLast tells that no page follows.
template <typename T> struct TEwsPage {
    QList<T> Entries;
    bool IncludesLast = true;
};

class TEwsSession {
public:
    // pServiceUrl: "https://host[:port]/EWS/Exchange.asmx".
    TEwsSession(const QString& pServiceUrl, const QString& pUserName, const QString& pPassword);
    ~TEwsSession();
    TEwsSession(const TEwsSession&) = delete;
    TEwsSession& operator=(const TEwsSession&) = delete;

    const QString& ServiceUrl() const { return fUrl; }
    const QString& UserName() const { return fUser; }

    // The names that begin with pPrefix; IncludesLast is false when the
    // server cut the answer (it answers at most 100).
    TEwsPage<TEwsMailbox> ResolveNames(const QString& pPrefix);
    // The folders below the mailbox's message root (pMailbox) or below the
    // folder pParentId, from pOffset on.
    TEwsPage<TEwsFolder> FindFolder(const QString& pParentId, const QString& pMailbox, int pOffset);
    TEwsPage<TEwsItem> FindItem(const QString& pFolderId, int pOffset);

    // Every request waits at most this long (milliseconds) for the server.
    static void SetTimeout(int pMilliseconds);
    static int Timeout();
    // The protocol's two namespace names, which the installation gives
    // (the machine settings, or the environment's HARROWMERE_EWS_MESSAGES_NS
    // and HARROWMERE_EWS_TYPES_NS, which win); an empty name keeps the one in
    // force. Set before the first request.
    static void SetNamespaces(const QString& pMessages, const QString& pTypes);
    static QString MessagesNamespace();
    static QString TypesNamespace();
    // Entries asked for per page (100; tests make pages small).
    static void SetPageSize(int pEntries);
    static int PageSize();

private:
    QByteArray Post(const QByteArray& pBody, const char* pAction);

    QString fUrl;
    QString fUser;
    QString fPassword;
    void* fCurl = nullptr;
};
using TEwsSessionPtr = std::shared_ptr<TEwsSession>;

// The SOAP text of a request body and the parse of an answer: apart so that
// they are checked without a server.
namespace EwsSoap {
QByteArray ResolveNamesRequest(const QString& pPrefix);
QByteArray FindFolderRequest(const QString& pParentId, const QString& pMailbox, int pOffset, int pPageSize);
QByteArray FindItemRequest(const QString& pFolderId, int pOffset, int pPageSize);
// Raise EEwsRequestError for a response whose class is not "Success" (5 for
// ErrorAccessDenied and its kin) or for a text that is no SOAP answer.
TEwsPage<TEwsMailbox> ParseResolveNames(const QByteArray& pXml);
TEwsPage<TEwsFolder> ParseFindFolder(const QByteArray& pXml);
TEwsPage<TEwsItem> ParseFindItem(const QByteArray& pXml);
} // namespace EwsSoap
