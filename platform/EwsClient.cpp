/*
 * Talks to an Exchange server over its SOAP web service: it builds the request XML, posts it with
 * libcurl and turns the answer into pages of mailboxes, folders or items. Each query method of the
 * session chains the same three steps, a request builder, Post and the matching parser, which
 * reads the answer through Walk. Transport, HTTP and protocol failures all surface as
 * EEwsRequestError. Timeout, page size and namespace names are shared by all sessions of the
 * process, while the curl handle belongs to one session and serves one request at a time.
 */
#include "EwsClient.h"

#include <QUrl>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <curl/curl.h>

#include <atomic>
#include <mutex>

namespace {

// The protocol's namespace names are not written into the program: the
// parser reads elements by their local names, and the requests use these
// names, which an installation sets to what its servers expect.
const QString SoapNs = QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/");
// Returned by reference so that SetNamespaces can replace the value. The environment is read once,
// on first use; requests read the name when they are built, so a change reaches only later ones.
QString& MessagesNs()
{
    static QString ns = qEnvironmentVariable("HARROWMERE_EWS_MESSAGES_NS", QStringLiteral("urn:ews:messages"));
    return ns;
}
QString& TypesNs()
{
    static QString ns = qEnvironmentVariable("HARROWMERE_EWS_TYPES_NS", QStringLiteral("urn:ews:types"));
    return ns;
}

// In milliseconds, so two minutes unless SetTimeout changes it. Atomic because sessions on several
// threads may read it while it is set.
std::atomic<int> gTimeout{120000};
std::atomic<int> gPageSize{100};

// curl's global setup has to come before any handle is made. The session's constructor calls this,
// and call_once keeps it to a single run even when sessions are constructed on several threads.
void GlobalInit()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// curl calls this once per piece of the body, so the pieces are appended. Returning a number other
// than the bytes offered would make curl abort the transfer.
size_t Collect(char* pData, size_t pSize, size_t pCount, void* pTarget)
{
    static_cast<QByteArray*>(pTarget)->append(pData, static_cast<qsizetype>(pSize * pCount));
    return pSize * pCount;
}

// --- writing ---

class TRequest {
public:
    // Leaves the operation element open inside Body, so a builder must write the operation's
    // attributes first and its children after them: the stream writer accepts attributes only
    // directly after a start or empty element.
    explicit TRequest(const char* pOperation) : fWriter(&fText)
    {
        fWriter.writeStartDocument();
        // Namespaces declared before the first element are attached to it. Envelope therefore
        // carries all three prefixes and the elements below need no declarations of their own.
        fWriter.writeNamespace(SoapNs, QStringLiteral("soap"));
        fWriter.writeNamespace(MessagesNs(), QStringLiteral("m"));
        fWriter.writeNamespace(TypesNs(), QStringLiteral("t"));
        fWriter.writeStartElement(SoapNs, QStringLiteral("Envelope"));
        fWriter.writeStartElement(SoapNs, QStringLiteral("Header"));
        fWriter.writeEmptyElement(TypesNs(), QStringLiteral("RequestServerVersion"));
        fWriter.writeAttribute(QStringLiteral("Version"), QStringLiteral("Exchange2010_SP2"));
        // This closes Header: RequestServerVersion was written as an empty element and needs no
        // end of its own.
        fWriter.writeEndElement();
        fWriter.writeStartElement(SoapNs, QStringLiteral("Body"));
        fWriter.writeStartElement(MessagesNs(), QString::fromLatin1(pOperation));
    }
    QXmlStreamWriter& W() { return fWriter; }
    QByteArray Finish()
    {
        // Closes whatever is still open, here the operation, Body and Envelope, so the builders
        // only end the elements they started themselves.
        fWriter.writeEndDocument();
        return fText;
    }
    void Property(const char* pUri)
    {
        fWriter.writeEmptyElement(TypesNs(), QStringLiteral("FieldURI"));
        fWriter.writeAttribute(QStringLiteral("FieldURI"), QString::fromLatin1(pUri));
    }
    // Asks for one page. The offset counts entries from 0, not pages: offset 200 with a page size
    // of 100 asks for the 201st to the 300th entry.
    void Paging(const char* pView, int pOffset, int pPageSize)
    {
        fWriter.writeEmptyElement(MessagesNs(), QString::fromLatin1(pView));
        fWriter.writeAttribute(QStringLiteral("MaxEntriesReturned"), QString::number(pPageSize));
        fWriter.writeAttribute(QStringLiteral("Offset"), QString::number(pOffset));
        fWriter.writeAttribute(QStringLiteral("BasePoint"), QStringLiteral("Beginning"));
    }

private:
    // Must stay declared before fWriter: the writer is constructed on this buffer and has to be
    // destroyed before it.
    QByteArray fText;
    QXmlStreamWriter fWriter;
};

// --- reading ---

QDateTime ParseTime(const QString& pText)
{
    // Text with an offset is converted, so 10:00:00+02:00 becomes 08:00 UTC, while text without a
    // zone is taken as local time. Unreadable text gives a null time instead of an error.
    QDateTime t = QDateTime::fromString(pText, Qt::ISODate);
    return t.isValid() ? t.toUTC() : QDateTime();
}

// Walks an answer: checks the response class of every response message and
// hands each element to pOnElement. Raises for an error answer.
template <typename F> bool Walk(const QByteArray& pXml, F&& pOnElement)
{
    QXmlStreamReader r(pXml);
    // An answer that says nothing about further entries counts as the last page, so a caller that
    // pages on this flag comes to an end.
    bool sawResponse = false, includesLast = true;
    QString responseClass, responseCode, messageText, faultText;
    while (!r.atEnd()) {
        r.readNext();
        if (!r.isStartElement())
            continue;
        const auto name = r.name();
        if (name.endsWith(QLatin1String("ResponseMessage"))) {
            sawResponse = true;
            responseClass = r.attributes().value(QLatin1String("ResponseClass")).toString();
        } else if (name == QLatin1String("ResponseCode")) {
            responseCode = r.readElementText();
        } else if (name == QLatin1String("MessageText")) {
            messageText = r.readElementText();
        } else if (name == QLatin1String("faultstring")) {
            faultText = r.readElementText();
        } else if (name == QLatin1String("RootFolder") || name == QLatin1String("ResolutionSet")) {
            // Only an explicit "false" means that more entries follow. Because RootFolder is
            // handled here, it never reaches ParseFindFolder, whose test for names ending in
            // "Folder" would otherwise take it for a folder.
            includesLast = r.attributes().value(QLatin1String("IncludesLastItemInRange")) !=
                           QLatin1String("false");
        } else {
            // The handler may read on to the end of this element or leave the reader where it is.
            // In the second case the loop goes on into the children, which is how elements nested
            // deep in the envelope are reached.
            pOnElement(r);
        }
    }
    if (r.hasError() && !sawResponse)
        throw EEwsRequestError(13, QStringLiteral("The server's answer is not readable: %1").arg(r.errorString()));
    // Comes before the test for a missing response: a fault answer holds no response message, and
    // its text would be lost behind the more general error.
    if (!faultText.isEmpty())
        throw EEwsRequestError(1359, QStringLiteral("The server reported a fault: %1").arg(faultText));
    if (!sawResponse)
        throw EEwsRequestError(13, QStringLiteral("The server's answer holds no response."));
    // Other classes, such as "Warning", pass and keep the entries that were read.
    if (responseClass == QLatin1String("Error")) {
        // A name that matches nothing is an empty answer, not a failure.
        if (responseCode == QLatin1String("ErrorNameResolutionNoResults"))
            return true;
        // Objects that are not found share code 5 with refused access: ErrorFolderNotFound raises
        // 5, while a code not listed here, such as ErrorServerBusy, raises 1359.
        const bool denied = responseCode == QLatin1String("ErrorAccessDenied") ||
                            responseCode == QLatin1String("ErrorItemNotFound") ||
                            responseCode == QLatin1String("ErrorNonExistentMailbox") ||
                            responseCode == QLatin1String("ErrorFolderNotFound");
        throw EEwsRequestError(denied ? 5 : 1359,
                               QStringLiteral("%1: %2").arg(responseCode, messageText));
    }
    return includesLast;
}

// Leaves the reader on the element's end tag, as the loops over readNextStartElement need. Child
// elements are skipped rather than treated as an error.
QString Text(QXmlStreamReader& r) { return r.readElementText(QXmlStreamReader::SkipChildElements); }

// The attribute bit of a true read-only (0x10F6), hidden (0x10F4) or
// system (0x10F5) tag; 0 for anything else.
quint32 AttributeTag(QXmlStreamReader& r)
{
    // Tag and value are collected separately and combined only at the end, so their order does not
    // matter. Tag "0x10F4" with the value "true" gives 2; with "false" it gives 0.
    quint32 bit = 0;
    bool set = false;
    while (r.readNextStartElement()) {
        if (r.name() == QLatin1String("ExtendedFieldURI")) {
            const uint tag = r.attributes().value(QLatin1String("PropertyTag")).toString().toUInt(nullptr, 16);
            bit = tag == 0x10F6 ? 1 : tag == 0x10F4 ? 2 : tag == 0x10F5 ? 4 : 0;
            r.skipCurrentElement();
        } else if (r.name() == QLatin1String("Value")) {
            set = Text(r).compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
        } else {
            r.skipCurrentElement();
        }
    }
    return set ? bit : 0;
}

} // namespace

// --- requests ---

QByteArray EwsSoap::ResolveNamesRequest(const QString& pPrefix)
{
    TRequest q("ResolveNames");
    q.W().writeAttribute(QStringLiteral("ReturnFullContactData"), QStringLiteral("false"));
    q.W().writeAttribute(QStringLiteral("SearchScope"), QStringLiteral("ActiveDirectory"));
    // The prefix "an" is sent as "SMTP:an". The writer escapes characters such as & and <, so the
    // user's text cannot break the XML.
    q.W().writeTextElement(MessagesNs(), QStringLiteral("UnresolvedEntry"), "SMTP:" + pPrefix);
    return q.Finish();
}

// Lists the direct subfolders of one parent. pMailbox matters only when pParentId is empty, which
// selects the root folder of that mailbox; otherwise the id alone names the parent.
QByteArray EwsSoap::FindFolderRequest(const QString& pParentId, const QString& pMailbox, int pOffset,
                                      int pPageSize)
{
    TRequest q("FindFolder");
    q.W().writeAttribute(QStringLiteral("Traversal"), QStringLiteral("Shallow"));
    q.W().writeStartElement(MessagesNs(), QStringLiteral("FolderShape"));
    q.W().writeTextElement(TypesNs(), QStringLiteral("BaseShape"), QStringLiteral("Default"));
    q.W().writeStartElement(TypesNs(), QStringLiteral("AdditionalProperties"));
    q.Property("folder:FolderClass");
    q.Property("folder:ChildFolderCount");
    // These are the tags AttributeTag knows. One added here also needs a bit there, or its value
    // is read as 0.
    for (const char* tag : {"0x10F6", "0x10F4", "0x10F5"}) {
        q.W().writeEmptyElement(TypesNs(), QStringLiteral("ExtendedFieldURI"));
        q.W().writeAttribute(QStringLiteral("PropertyTag"), QString::fromLatin1(tag));
        q.W().writeAttribute(QStringLiteral("PropertyType"), QStringLiteral("Boolean"));
    }
    q.W().writeEndElement();
    q.W().writeEndElement();
    // The schema fixes the order of the children: shape first, then the paging view, then the
    // parent folders.
    q.Paging("IndexedPageFolderView", pOffset, pPageSize);
    q.W().writeStartElement(MessagesNs(), QStringLiteral("ParentFolderIds"));
    if (pParentId.isEmpty()) {
        q.W().writeStartElement(TypesNs(), QStringLiteral("DistinguishedFolderId"));
        q.W().writeAttribute(QStringLiteral("Id"), QStringLiteral("msgfolderroot"));
        q.W().writeStartElement(TypesNs(), QStringLiteral("Mailbox"));
        q.W().writeTextElement(TypesNs(), QStringLiteral("EmailAddress"), pMailbox);
        q.W().writeEndElement();
        q.W().writeEndElement();
    } else {
        q.W().writeEmptyElement(TypesNs(), QStringLiteral("FolderId"));
        q.W().writeAttribute(QStringLiteral("Id"), pParentId);
    }
    q.W().writeEndElement();
    return q.Finish();
}

QByteArray EwsSoap::FindItemRequest(const QString& pFolderId, int pOffset, int pPageSize)
{
    TRequest q("FindItem");
    q.W().writeAttribute(QStringLiteral("Traversal"), QStringLiteral("Shallow"));
    q.W().writeStartElement(MessagesNs(), QStringLiteral("ItemShape"));
    q.W().writeTextElement(TypesNs(), QStringLiteral("BaseShape"), QStringLiteral("IdOnly"));
    q.W().writeStartElement(TypesNs(), QStringLiteral("AdditionalProperties"));
    // IdOnly returns little more than the id, so each further value that ParseFindItem reads has
    // to be requested here; one left out would keep its default in TEwsItem.
    for (const char* uri : {"item:Subject", "item:ItemClass", "item:Size", "message:IsRead", "item:DateTimeCreated",
                            "item:LastModifiedTime", "item:DateTimeReceived"})
        q.Property(uri);
    q.W().writeEndElement();
    q.W().writeEndElement();
    q.Paging("IndexedPageItemView", pOffset, pPageSize);
    q.W().writeStartElement(MessagesNs(), QStringLiteral("ParentFolderIds"));
    q.W().writeEmptyElement(TypesNs(), QStringLiteral("FolderId"));
    q.W().writeAttribute(QStringLiteral("Id"), pFolderId);
    q.W().writeEndElement();
    return q.Finish();
}

// --- answers ---

TEwsPage<TEwsMailbox> EwsSoap::ParseResolveNames(const QByteArray& pXml)
{
    TEwsPage<TEwsMailbox> page;
    page.IncludesLast = Walk(pXml, [&](QXmlStreamReader& r) {
        if (r.name() == QLatin1String("Mailbox")) {
            TEwsMailbox box;
            // Reads exactly the children of this Mailbox and stops at its end tag, from where Walk
            // carries on with the next one.
            while (r.readNextStartElement()) {
                if (r.name() == QLatin1String("Name"))
                    box.Name = Text(r);
                else if (r.name() == QLatin1String("EmailAddress"))
                    box.EmailAddress = Text(r);
                else if (r.name() == QLatin1String("MailboxType"))
                    box.MailboxType = Text(r);
                else
                    r.skipCurrentElement();
            }
            page.Entries << box;
        }
    });
    return page;
}

TEwsPage<TEwsFolder> EwsSoap::ParseFindFolder(const QByteArray& pXml)
{
    TEwsPage<TEwsFolder> page;
    page.IncludesLast = Walk(pXml, [&](QXmlStreamReader& r) {
        const auto name = r.name();
        // Folder, SearchFolder, CalendarFolder, ContactsFolder, TasksFolder.
        if (name.endsWith(QLatin1String("Folder"))) {
            TEwsFolder folder;
            // Compared before the loop, because name refers to the reader's current token and does
            // not outlast the next read.
            folder.IsSearchFolder = name == QLatin1String("SearchFolder");
            while (r.readNextStartElement()) {
                if (r.name() == QLatin1String("FolderId")) {
                    folder.Id = r.attributes().value(QLatin1String("Id")).toString();
                    // An element of which only attributes are used must still be consumed.
                    // Otherwise the next readNextStartElement would meet the end tag of FolderId,
                    // return false and end the loop before the remaining properties were read.
                    r.skipCurrentElement();
                } else if (r.name() == QLatin1String("DisplayName")) {
                    folder.DisplayName = Text(r);
                } else if (r.name() == QLatin1String("FolderClass")) {
                    folder.FolderClass = Text(r);
                } else if (r.name() == QLatin1String("ChildFolderCount")) {
                    folder.ChildFolderCount = Text(r).toInt();
                } else if (r.name() == QLatin1String("TotalCount")) {
                    folder.TotalCount = Text(r).toInt();
                } else if (r.name() == QLatin1String("ExtendedProperty")) {
                    // Each property contributes one bit, so a folder that is read-only (1) and
                    // hidden (2) ends up with 3.
                    folder.Attributes |= AttributeTag(r);
                } else {
                    r.skipCurrentElement();
                }
            }
            page.Entries << folder;
        }
    });
    return page;
}

TEwsPage<TEwsItem> EwsSoap::ParseFindItem(const QByteArray& pXml)
{
    TEwsPage<TEwsItem> page;
    bool inItems = false;
    page.IncludesLast = Walk(pXml, [&](QXmlStreamReader& r) {
        if (r.name() == QLatin1String("Items")) {
            // Returns without reading on, so that Walk steps into Items and hands over its first
            // child next.
            inItems = true;
            return;
        }
        // Walk also hands over the wrappers around the list, starting with Envelope. Without this
        // test Envelope would be read as an item and the whole answer consumed with it.
        if (!inItems)
            return;
        // Every child of Items is an item, whatever its kind.
        TEwsItem item;
        while (r.readNextStartElement()) {
            const auto n = r.name();
            if (n == QLatin1String("ItemId")) {
                item.Id = r.attributes().value(QLatin1String("Id")).toString();
                r.skipCurrentElement();
            } else if (n == QLatin1String("Subject")) {
                item.Subject = Text(r);
            } else if (n == QLatin1String("ItemClass")) {
                item.ItemClass = Text(r);
            } else if (n == QLatin1String("Size")) {
                item.Size = Text(r).toLongLong();
            } else if (n == QLatin1String("IsRead")) {
                item.IsRead = Text(r) != QLatin1String("false");
            } else if (n == QLatin1String("DateTimeCreated")) {
                item.Created = ParseTime(Text(r));
            } else if (n == QLatin1String("LastModifiedTime")) {
                item.Modified = ParseTime(Text(r));
            } else if (n == QLatin1String("DateTimeReceived")) {
                item.Received = ParseTime(Text(r));
            } else {
                r.skipCurrentElement();
            }
        }
        page.Entries << item;
    });
    return page;
}

// --- session ---

TEwsSession::TEwsSession(const QString& pServiceUrl, const QString& pUserName, const QString& pPassword)
    : fUrl(pServiceUrl), fUser(pUserName), fPassword(pPassword)
{
    GlobalInit();
}

TEwsSession::~TEwsSession()
{
    if (fCurl)
        curl_easy_cleanup(static_cast<CURL*>(fCurl));
}

void TEwsSession::SetTimeout(int pMilliseconds)
{
    gTimeout = pMilliseconds;
}

int TEwsSession::Timeout()
{
    return gTimeout;
}

// The environment has precedence: a name given there is not replaced. An empty argument leaves its
// name unchanged, so either one can be set alone.
void TEwsSession::SetNamespaces(const QString& pMessages, const QString& pTypes)
{
    if (!pMessages.isEmpty() && qEnvironmentVariableIsEmpty("HARROWMERE_EWS_MESSAGES_NS"))
        MessagesNs() = pMessages;
    if (!pTypes.isEmpty() && qEnvironmentVariableIsEmpty("HARROWMERE_EWS_TYPES_NS"))
        TypesNs() = pTypes;
}

QString TEwsSession::MessagesNamespace()
{
    return MessagesNs();
}

QString TEwsSession::TypesNamespace()
{
    return TypesNs();
}

void TEwsSession::SetPageSize(int pEntries)
{
    // Zero or a negative number restores the default of 100. The size is read anew for each
    // request, and since offsets count entries, a change between two pages does not disturb a
    // listing.
    gPageSize = pEntries > 0 ? pEntries : 100;
}

int TEwsSession::PageSize()
{
    return gPageSize;
}

// Sends one request and blocks until the answer is complete or the timeout strikes. Returns the
// body for HTTP 200 and 500; every other outcome raises an error with a code and a message naming
// the server.
QByteArray TEwsSession::Post(const QByteArray& pBody, const char* pAction)
{
    // The handle is made on the first request and kept for the session's life, so that later
    // requests can reuse its open connection.
    if (!fCurl)
        fCurl = curl_easy_init();
    CURL* h = static_cast<CURL*>(fCurl);
    if (!h)
        throw EEwsRequestError(8, QStringLiteral("No connection object could be made."));
    // Clears the options of the previous request but keeps live connections and cached names.
    // Every option must therefore be set again below.
    curl_easy_reset(h);
    const QByteArray url = fUrl.toUtf8();
    char errors[CURL_ERROR_SIZE] = {};
    QByteArray answer;
    curl_easy_setopt(h, CURLOPT_URL, url.constData());
    // A URL with another scheme fails inside curl before anything is sent and ends in the default
    // case below.
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https");
    // Keeps curl from using signals for its timeouts, which would disturb a program with several
    // threads.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errors);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    // The curl command line tool honours this variable but the library does not, so it is passed
    // on here. When it is empty, the library's default authorities apply.
    const QByteArray caBundle = qgetenv("CURL_CA_BUNDLE");
    if (!caBundle.isEmpty())
        curl_easy_setopt(h, CURLOPT_CAINFO, caBundle.constData());
    // The first limit covers the whole transfer, the second the connection phase within it.
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(Timeout()));
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(Timeout()));
    const QByteArray user = fUser.toUtf8(), password = fPassword.toUtf8();
    // Both name and password are needed for an explicit logon; if either is empty, the branch
    // below is taken.
    if (!fUser.isEmpty() && !fPassword.isEmpty()) {
        // With several methods allowed, curl first learns what the server offers and then picks
        // the strongest, NTLM before Basic.
        curl_easy_setopt(h, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC | CURLAUTH_NTLM));
        curl_easy_setopt(h, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(h, CURLOPT_PASSWORD, password.constData());
    } else {
        curl_easy_setopt(h, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_NEGOTIATE));
        // An empty name and password tell curl to negotiate with the credentials of the current
        // login, such as a Kerberos ticket.
        curl_easy_setopt(h, CURLOPT_USERPWD, ":");
    }
    curl_slist* headers = nullptr;
    headers = curl_slist_append(headers, "Content-Type: text/xml; charset=utf-8");
    // Requests are small: no round trip for a go-ahead.
    headers = curl_slist_append(headers, "Expect:");
    // With the default namespace, FindItem gives "urn:ews:messages/FindItem" in quotes. The prefix
    // is the same name the body uses, so both change together.
    const QByteArray action =
        "SOAPAction: \"" + MessagesNs().toUtf8() + "/" + QByteArray(pAction) + "\"";
    headers = curl_slist_append(headers, action.constData());
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers);
    // curl keeps only the pointer to the body, so pBody must live until the transfer is over,
    // which it does because the call below blocks.
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, pBody.constData());
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE, static_cast<long>(pBody.size()));
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, Collect);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &answer);
    const CURLcode rc = curl_easy_perform(h);
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    // curl does not copy the list, so it may be freed only after the transfer. It is freed before
    // the checks below because each of them can leave by an exception.
    curl_slist_free_all(headers);
    // The secret is not left in the handle between requests.
    curl_easy_setopt(h, CURLOPT_PASSWORD, "");

    const QString host = QUrl(fUrl).authority();
    // The buffer holds details of this very failure; when curl left it empty, the general text for
    // the result code is used.
    const QString reason = QString::fromUtf8(errors[0] ? errors : curl_easy_strerror(rc));
    switch (rc) {
    case CURLE_OK:
        break;
    case CURLE_OPERATION_TIMEDOUT:
        throw EEwsRequestError(1460, QStringLiteral("The Exchange server \"%1\" did not answer in time (%2).\nURL: \"%3\"")
                                         .arg(host, reason, fUrl));
    // curl reports a wrong host and an unknown authority with the same result, so the wording
    // decides: "no alternative certificate subject name matches" gives 12038, "unable to get local
    // issuer certificate" gives 12045.
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CONNECT_ERROR:
        // 12038: the certificate names another host; 12045: no trusted
        // authority signed it.
        throw EEwsRequestError(
            reason.contains(QLatin1String("name"), Qt::CaseInsensitive) ? 12038 : 12045,
            QStringLiteral("The certificate of the Exchange server \"%1\" is not trusted or does not name \"%1\": %2\nURL: \"%3\"")
                .arg(host, reason, fUrl));
    case CURLE_COULDNT_CONNECT:
        throw EEwsRequestError(1225, QStringLiteral("The Exchange server \"%1\" refused the connection (%2).\nURL: \"%3\"")
                                         .arg(host, reason, fUrl));
    case CURLE_COULDNT_RESOLVE_HOST:
        throw EEwsRequestError(53, QStringLiteral("The Exchange server \"%1\" is not known (%2).\nURL: \"%3\"")
                                       .arg(host, reason, fUrl));
    default:
        throw EEwsRequestError(64, QStringLiteral("The connection to the Exchange server \"%1\" broke off (%2).\nURL: \"%3\"")
                                       .arg(host, reason, fUrl));
    }
    // From here on the transfer itself succeeded and only the HTTP status is judged. The tests for
    // 401 and 403 must precede the general one, which would turn them into 1359.
    if (status == 401)
        throw EEwsRequestError(
            1326, QStringLiteral("The Exchange server \"%1\" refused the credentials of \"%2\" (401).\nURL: \"%3\"")
                      .arg(host, fUser, fUrl));
    if (status == 403)
        throw EEwsRequestError(5, QStringLiteral("The Exchange server \"%1\" denied access (403).\nURL: \"%2\"")
                                      .arg(host, fUrl));
    // SOAP faults arrive with status 500, so that body is returned as well and Walk raises the
    // server's own fault text. A 503, by contrast, ends here.
    if (status != 200 && status != 500)
        throw EEwsRequestError(1359, QStringLiteral("The Exchange server \"%1\" answered with HTTP status %2.\nURL: \"%3\"")
                                         .arg(host)
                                         .arg(status)
                                         .arg(fUrl));
    return answer;
}

TEwsPage<TEwsMailbox> TEwsSession::ResolveNames(const QString& pPrefix)
{
    return EwsSoap::ParseResolveNames(Post(EwsSoap::ResolveNamesRequest(pPrefix), "ResolveNames"));
}

// Fetches one page. While IncludesLast is false, the caller asks again with pOffset advanced by
// the entries received so far.
TEwsPage<TEwsFolder> TEwsSession::FindFolder(const QString& pParentId, const QString& pMailbox, int pOffset)
{
    return EwsSoap::ParseFindFolder(
        Post(EwsSoap::FindFolderRequest(pParentId, pMailbox, pOffset, PageSize()), "FindFolder"));
}

TEwsPage<TEwsItem> TEwsSession::FindItem(const QString& pFolderId, int pOffset)
{
    return EwsSoap::ParseFindItem(Post(EwsSoap::FindItemRequest(pFolderId, pOffset, PageSize()), "FindItem"));
}
