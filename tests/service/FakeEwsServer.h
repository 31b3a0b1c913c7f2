/*
 * Runs a small HTTPS server on a thread of its own, while the test thread steers it through
 * setters. The constructor makes the certificates, starts the thread and waits for the port. Serve
 * then takes connections from its listener, finishes the TLS handshake and hands the socket to
 * Answer, which reads one request, checks the account and passes the body to the matching
 * operation. The operations look up elements in the loaded fixture and return XML that Answer
 * wraps in an envelope. Switches and counters are atomics, and the fixture and the lists are
 * shared under one mutex.
 */
#pragma once

// A loopback Exchange Web Services server for one test: it answers
// ResolveNames, FindFolder and FindItem from an XML fixture (accounts,
// address book, mailboxes with folder trees and items), checks Basic
// credentials, and fails on cue (a dropped connection while a folder's items
// are paged, a stall). A fresh certificate authority signs its certificate
// for 127.0.0.1; it can show one for another name instead. One connection
// at a time, each closed after its answer. Everything goes with the object.
#include "TestCertificates.h"

#include <QByteArray>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QStringList>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <QXmlStreamReader>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <thread>

class TFakeEwsServer {
public:
    enum TCertificate { ctGood, ctMisnamed, ctUntrusted };

    TFakeEwsServer()
    {
        // Both early returns leave fThread unstarted and fPort at 0, so the object can still be
        // destroyed normally and Error tells the test why to skip.
        if (!QSslSocket::supportsSsl()) {
            fError = QStringLiteral("Qt has no TLS backend");
            return;
        }
        TTestCertificates certificates(fDir.path());
        if (!certificates.MakeAuthority("ca") || !certificates.MakeAuthority("other-ca") ||
            !certificates.MakeServerCertificate("good", "ca", "IP:127.0.0.1", "good") ||
            !certificates.MakeServerCertificate("misnamed", "ca", "DNS:elsewhere.invalid", "misnamed") ||
            !certificates.MakeServerCertificate("untrusted", "other-ca", "IP:127.0.0.1", "untrusted")) {
            fError = certificates.Error();
            return;
        }
        std::promise<int> port;
        auto ready = port.get_future();
        // The promise is a local captured by reference; the get below keeps the constructor here
        // until Serve has set it. The thread starts in the body, not in the initialisers, so the
        // members declared after fThread already have their values when Serve reads them.
        fThread = std::thread([this, &port] { Serve(port); });
        fPort = ready.get();
        if (fPort <= 0)
            fError = QStringLiteral("the fake server could not listen");
    }
    ~TFakeEwsServer()
    {
        // The flag must be set before the join, or Serve would loop on for ever. The join comes
        // before the members are destroyed, since the thread uses them until it returns. An idle
        // server notices within about 50 ms; one waiting on a client can take several seconds.
        fStop = true;
        if (fThread.joinable())
            fThread.join();
    }
    TFakeEwsServer(const TFakeEwsServer&) = delete;
    TFakeEwsServer& operator=(const TFakeEwsServer&) = delete;

    // Empty when the server is running; it is set during construction and does not change later.
    QString Error() const { return fError; }
    int Port() const { return fPort; }
    QString CaFile() const { return fDir.filePath("ca.pem"); }

    // The fixture: a file under tests/service/ews/.
    bool Load(const QString& pFile)
    {
        QFile f(pFile);
        QDomDocument doc;
        if (!f.open(QIODevice::ReadOnly) || !doc.setContent(&f))
            return false;
        // The file is parsed into a local document first, so a file that cannot be read or parsed
        // leaves the previous fixture in use. The lock is held just for the swap, which therefore
        // falls between two answers, not inside one.
        std::lock_guard guard(fLock);
        fDoc = doc;
        return true;
    }
    // Configuration reads this for each connection, so the change applies from the next connection
    // on.
    void SetCertificate(TCertificate pKind) { fCertificate = pKind; }
    // FindItem pages from this offset on are answered by closing the connection.
    void DropItemPagesFrom(int pOffset) { fDropFrom = pOffset; }
    // Every request waits this long before its answer (0: none).
    void Stall(int pMilliseconds) { fStall = pMilliseconds; }
    // The mailbox is refused to everybody from now on.
    void Deny(const QString& pEmail)
    {
        std::lock_guard guard(fLock);
        fDenied << pEmail;
    }
    // ResolveNames answers cut at this many names.
    void CutNamesAt(int pCount) { fCut = pCount; }
    // Requests that carried an Authorization header, and all requests.
    int CredentialsSeen() const { return fCredentialsSeen; }
    // Counts requests read to the end of their body, stalled ones included. A client that breaks
    // off the handshake over the certificate is not counted.
    int Requests() const { return fRequests; }
    // The unresolved entries asked for, in order.
    QStringList NamesAsked()
    {
        std::lock_guard guard(fLock);
        return fNamesAsked;
    }

private:
    // Keeps the raw descriptor instead of letting QTcpServer make a plain socket, so that Serve
    // can put a QSslSocket on it. One wait may accept several connections, hence a queue.
    class TListener : public QTcpServer {
    public:
        std::deque<qintptr> Pending;

    protected:
        void incomingConnection(qintptr pSocket) override { Pending.push_back(pSocket); }
    };

    QSslConfiguration Configuration()
    {
        const char* name = fCertificate == ctGood ? "good" : fCertificate == ctMisnamed ? "misnamed" : "untrusted";
        QFile cert(fDir.filePath(QString::fromLatin1(name) + ".pem")), key(fDir.filePath(QString::fromLatin1(name) + ".key"));
        cert.open(QIODevice::ReadOnly);
        key.open(QIODevice::ReadOnly);
        QSslConfiguration c = QSslConfiguration::defaultConfiguration();
        c.setLocalCertificate(QSslCertificate(cert.readAll()));
        c.setPrivateKey(QSslKey(key.readAll(), QSsl::Ec));
        // The server asks for no client certificate; callers identify themselves by their Basic
        // credentials.
        c.setPeerVerifyMode(QSslSocket::VerifyNone);
        return c;
    }

    void Serve(std::promise<int>& pPort)
    {
        TListener listener;
        // Port 0 lets the system choose a free port. Both outcomes must set the promise, because
        // the constructor blocks on it; 0 reports the failure.
        if (!listener.listen(QHostAddress::LocalHost, 0)) {
            pPort.set_value(0);
            return;
        }
        pPort.set_value(listener.serverPort());
        while (!fStop) {
            // The short wait makes the loop look at fStop regularly. Connections already queued
            // are served without waiting.
            if (listener.Pending.empty() && !listener.waitForNewConnection(50))
                continue;
            if (listener.Pending.empty())
                continue;
            const qintptr fd = listener.Pending.front();
            listener.Pending.pop_front();
            QSslSocket socket;
            socket.setSslConfiguration(Configuration());
            if (!socket.setSocketDescriptor(fd))
                continue;
            socket.startServerEncryption();
            // A client that rejects the certificate ends the handshake, so the loop goes on to the
            // next connection without a request being read or credentials counted.
            if (!socket.waitForEncrypted(5000))
                continue;
            Answer(socket);
            // This thread runs no event loop, so the explicit waits are what move the written
            // bytes out and complete the close. When Answer returned without writing, the client
            // simply sees the connection end.
            socket.flush();
            socket.waitForBytesWritten(2000);
            socket.disconnectFromHost();
            if (socket.state() != QAbstractSocket::UnconnectedState)
                socket.waitForDisconnected(1000);
        }
    }

    void Answer(QSslSocket& pSocket)
    {
        // What came with the handshake is read first: a wait for more would
        // not see it.
        QByteArray request = pSocket.readAll();
        // The head may arrive in pieces, so reading goes on until the blank line. A client silent
        // for 5 seconds is dropped without an answer.
        while (!request.contains("\r\n\r\n")) {
            if (!pSocket.waitForReadyRead(5000))
                return;
            request += pSocket.readAll();
        }
        const qsizetype headEnd = request.indexOf("\r\n\r\n");
        const QByteArray head = request.left(headEnd);
        QByteArray body = request.mid(headEnd + 4);
        qsizetype length = 0;
        QByteArray authorization;
        // Header names are compared in lower case, but the values are cut from the untouched line,
        // because Base64 is case-sensitive. The offsets 15 and 14 are the lengths of the two names
        // with their colons. A client that sent Expect may hold its body back until it gets the
        // 100 answer.
        for (const QByteArray& line : head.split('\n')) {
            const QByteArray l = line.trimmed();
            if (l.toLower().startsWith("content-length:"))
                length = l.mid(15).trimmed().toLongLong();
            if (l.toLower().startsWith("authorization:"))
                authorization = l.mid(14).trimmed();
            if (l.toLower() == "expect: 100-continue")
                pSocket.write("HTTP/1.1 100 Continue\r\n\r\n");
        }
        // Part of the body may have come with the head. Without a Content-Length the length stays
        // 0 and nothing more is awaited.
        while (body.size() < length) {
            if (!pSocket.waitForReadyRead(5000))
                return;
            body += pSocket.readAll();
        }
        ++fRequests;
        // The 20 ms steps let the destructor or a later Stall(0) end the wait early. A stalled
        // request returns before its credentials are counted.
        if (fStall > 0) {
            // Silent while the client waits; then the connection just ends.
            for (int waited = 0; waited < fStall && !fStop; waited += 20)
                QThread::msleep(20);
            return;
        }
        if (!authorization.isEmpty())
            ++fCredentialsSeen;
        // Held until the answer is written, so the helpers called from here use the fixture and
        // the lists without locking. They must not lock fLock themselves: the mutex is not
        // recursive.
        std::lock_guard guard(fLock);
        const QString user = User(authorization);
        if (user.isEmpty()) {
            pSocket.write("HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"ews\"\r\n"
                          "Content-Length: 0\r\nConnection: close\r\n\r\n");
            return;
        }
        QByteArray answer;
        if (body.contains("ResolveNames"))
            answer = ResolveNames(user, body);
        else if (body.contains("FindFolder"))
            answer = FindFolder(user, body);
        else if (body.contains("FindItem")) {
            // With pages of 2 and a drop from offset 2, the page at offset 0 is answered and the
            // next one ends the connection, so the client fails halfway through a folder. At -1
            // nothing is dropped.
            if (fDropFrom >= 0 && Attribute(body, "IndexedPageItemView", "Offset").toInt() >= fDropFrom)
                return;
            answer = FindItem(user, body);
        }
        const QByteArray envelope =
            "<?xml version=\"1.0\" encoding=\"utf-8\"?><s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
            "xmlns:m=\"urn:ews:messages\" xmlns:t=\"urn:ews:types\"><s:Body>" +
            answer + "</s:Body></s:Envelope>";
        pSocket.write("HTTP/1.1 200 OK\r\nContent-Type: text/xml; charset=utf-8\r\nConnection: close\r\n"
                      "Content-Length: " +
                      QByteArray::number(envelope.size()) + "\r\n\r\n" + envelope);
    }

    // The account of Basic credentials that match the fixture; else empty.
    QString User(const QByteArray& pAuthorization)
    {
        if (!pAuthorization.startsWith("Basic "))
            return QString();
        const QString pair = QString::fromUtf8(QByteArray::fromBase64(pAuthorization.mid(6)));
        // The split is at the first colon, so a password may contain colons: "u:a:b" gives user
        // "u" and password "a:b".
        const qsizetype colon = pair.indexOf(u':');
        const QString user = pair.left(colon), password = pair.mid(colon + 1);
        for (QDomElement a = fDoc.documentElement().firstChildElement("account"); !a.isNull();
             a = a.nextSiblingElement("account"))
            if (a.attribute("user") == user && a.attribute("password") == password)
                return user;
        return QString();
    }
    // Compares local names, so whatever prefix the client uses is accepted. The first such element
    // decides; if there is none, or the XML breaks before it, the result is empty, which toInt
    // turns into 0.
    static QString Attribute(const QByteArray& pBody, const char* pElement, const char* pAttribute)
    {
        QXmlStreamReader r(pBody);
        while (!r.atEnd()) {
            r.readNext();
            if (r.isStartElement() && r.name() == QLatin1String(pElement))
                return r.attributes().value(QLatin1String(pAttribute)).toString();
        }
        return QString();
    }
    static QString ElementText(const QByteArray& pBody, const char* pElement)
    {
        QXmlStreamReader r(pBody);
        while (!r.atEnd()) {
            r.readNext();
            if (r.isStartElement() && r.name() == QLatin1String(pElement))
                return r.readElementText();
        }
        return QString();
    }
    static QByteArray X(const QString& pText) { return pText.toHtmlEscaped().toUtf8(); }
    // A refusal still travels as HTTP 200; the client has to find it in ResponseClass and
    // ResponseCode.
    static QByteArray Error(const char* pOperation, const char* pCode)
    {
        return QByteArray("<m:") + pOperation + "Response><m:ResponseMessages><m:" + pOperation +
               "ResponseMessage ResponseClass=\"Error\"><m:MessageText>refused by the fake</m:MessageText>"
               "<m:ResponseCode>" +
               pCode + "</m:ResponseCode></m:" + pOperation + "ResponseMessage></m:ResponseMessages></m:" +
               pOperation + "Response>";
    }
    static QByteArray Success(const char* pOperation, const QByteArray& pInner)
    {
        return QByteArray("<m:") + pOperation + "Response><m:ResponseMessages><m:" + pOperation +
               "ResponseMessage ResponseClass=\"Success\"><m:ResponseCode>NoError</m:ResponseCode>" + pInner +
               "</m:" + pOperation + "ResponseMessage></m:ResponseMessages></m:" + pOperation + "Response>";
    }

    // Matches the prefix against the addresses, not the display names, ignoring case. "SMTP:a" is
    // recorded as it was asked and then searched as "a". An account whose "sees" list is empty
    // sees every entry.
    QByteArray ResolveNames(const QString& pUser, const QByteArray& pBody)
    {
        QString prefix = ElementText(pBody, "UnresolvedEntry");
        fNamesAsked << prefix;
        if (prefix.startsWith("SMTP:"))
            prefix = prefix.mid(5);
        QString sees;
        for (QDomElement a = fDoc.documentElement().firstChildElement("account"); !a.isNull();
             a = a.nextSiblingElement("account"))
            if (a.attribute("user") == pUser)
                sees = a.attribute("sees");
        const QStringList visible = sees.split(u',', Qt::SkipEmptyParts);
        QByteArray inner;
        int count = 0;
        bool cut = false;
        for (QDomElement e = fDoc.documentElement().firstChildElement("entry"); !e.isNull();
             e = e.nextSiblingElement("entry")) {
            const QString email = e.attribute("email");
            if (!email.startsWith(prefix, Qt::CaseInsensitive) || (!visible.isEmpty() && !visible.contains(email)))
                continue;
            // The test comes before the count, so an answer is called cut only when a further
            // match exists. With a limit of 2, two matches are complete, while three give two
            // names and IncludesLastItemInRange false.
            if (count == fCut) {
                cut = true;
                break;
            }
            ++count;
            inner += "<t:Resolution><t:Mailbox><t:Name>" + X(e.attribute("name")) + "</t:Name><t:EmailAddress>" +
                     X(email) + "</t:EmailAddress><t:RoutingType>SMTP</t:RoutingType><t:MailboxType>" +
                     X(e.attribute("type")) + "</t:MailboxType></t:Mailbox></t:Resolution>";
        }
        // No match is an error answer, not an empty set, so the client must treat this code as an
        // empty result.
        if (count == 0)
            return Error("ResolveNames", "ErrorNameResolutionNoResults");
        return Success("ResolveNames", "<m:ResolutionSet TotalItemsInView=\"" + QByteArray::number(count) +
                                           "\" IncludesLastItemInRange=\"" + (cut ? "false" : "true") + "\">" +
                                           inner + "</m:ResolutionSet>");
    }

    // The mailbox element of an address, or the folder element of an id.
    QDomElement Find(const QString& pTag, const QString& pAttribute, const QString& pValue)
    {
        // Searches the whole fixture and takes the first match, so ids must be unique across all
        // mailboxes.
        const QDomNodeList all = fDoc.elementsByTagName(pTag);
        for (int i = 0; i < all.size(); ++i)
            if (all.at(i).toElement().attribute(pAttribute) == pValue)
                return all.at(i).toElement();
        return QDomElement();
    }
    QDomElement MailboxOf(QDomElement pElement)
    {
        // A mailbox element is returned as it is. Above the root the conversion to an element
        // gives null, which ends the loop.
        while (!pElement.isNull() && pElement.tagName() != "mailbox")
            pElement = pElement.parentNode().toElement();
        return pElement;
    }
    bool MayOpen(const QString& pUser, const QDomElement& pMailbox)
    {
        // A denial outweighs ownership, so Deny also shuts out the owners listed in the fixture.
        return !fDenied.contains(pMailbox.attribute("email")) && pMailbox.attribute("owners").split(u',').contains(pUser);
    }
    // One page of a listing, as the server's RootFolder element.
    template <typename F>
    QByteArray Page(const QByteArray& pBody, const char* pView, const QList<QDomElement>& pAll, const char* pWrapper,
                    F&& pWrite)
    {
        const int offset = Attribute(pBody, pView, "Offset").toInt();
        const int max = Attribute(pBody, pView, "MaxEntriesReturned").toInt();
        QByteArray inner;
        int i = offset;
        // For five entries, offset 2 and max 2, entries 2 and 3 are written, the next offset is 4
        // and the last-item flag is false; the page at 4 writes the last entry and says true. An
        // offset at or past the end gives an empty last page.
        for (; i < pAll.size() && i < offset + max; ++i)
            inner += pWrite(pAll.at(i));
        return "<m:RootFolder IndexedPagingOffset=\"" + QByteArray::number(i) + "\" TotalItemsInView=\"" +
               QByteArray::number(pAll.size()) + "\" IncludesLastItemInRange=\"" +
               (i >= pAll.size() ? "true" : "false") + "\"><t:" + pWrapper + ">" + inner + "</t:" + pWrapper +
               "></m:RootFolder>";
    }

    // An address selects the top of a mailbox, otherwise the id names a folder or a search folder.
    // Only direct children are listed, so a client walks the tree by asking again for each id it
    // received.
    QByteArray FindFolder(const QString& pUser, const QByteArray& pBody)
    {
        QDomElement parent;
        const QString email = ElementText(pBody, "EmailAddress");
        if (!email.isEmpty())
            parent = Find("mailbox", "email", email);
        else
            parent = Find("folder", "id", Attribute(pBody, "FolderId", "Id"));
        if (parent.isNull() && email.isEmpty())
            parent = Find("searchfolder", "id", Attribute(pBody, "FolderId", "Id"));
        if (parent.isNull())
            return Error("FindFolder", "ErrorFolderNotFound");
        if (!MayOpen(pUser, MailboxOf(parent)))
            return Error("FindFolder", "ErrorAccessDenied");
        QList<QDomElement> folders;
        for (QDomElement f = parent.firstChildElement(); !f.isNull(); f = f.nextSiblingElement())
            if (f.tagName() == "folder" || f.tagName() == "searchfolder")
                folders << f;
        return Success("FindFolder", Page(pBody, "IndexedPageFolderView", folders, "Folders", [](const QDomElement& f) {
                                         // Search folders differ from folders by their element
                                         // name alone. The hidden property is left out unless the
                                         // fixture says "true", so a client must read its absence
                                         // as not hidden.
                                         const QByteArray tag = f.tagName() == "searchfolder" ? "t:SearchFolder" : "t:Folder";
                                         return "<" + tag + "><t:FolderId Id=\"" + X(f.attribute("id")) +
                                                "\"/><t:DisplayName>" + X(f.attribute("name")) +
                                                "</t:DisplayName><t:FolderClass>IPF.Note</t:FolderClass>" +
                                                (f.attribute("hidden") == "true"
                                                     ? "<t:ExtendedProperty><t:ExtendedFieldURI PropertyTag=\"0x10f4\" "
                                                       "PropertyType=\"Boolean\"/><t:Value>true</t:Value></t:ExtendedProperty>"
                                                     : "") +
                                                "</" + tag + ">";
                                     }));
    }

    QByteArray FindItem(const QString& pUser, const QByteArray& pBody)
    {
        // Search folders are not looked up here, so asking for their items answers
        // ErrorFolderNotFound.
        const QDomElement folder = Find("folder", "id", Attribute(pBody, "FolderId", "Id"));
        if (folder.isNull())
            return Error("FindItem", "ErrorFolderNotFound");
        if (!MayOpen(pUser, MailboxOf(folder)))
            return Error("FindItem", "ErrorAccessDenied");
        QList<QDomElement> items;
        for (QDomElement e = folder.firstChildElement("item"); !e.isNull(); e = e.nextSiblingElement("item"))
            items << e;
        return Success("FindItem", Page(pBody, "IndexedPageItemView", items, "Items", [](const QDomElement& e) {
            // Every item is sent as a Message element, whatever its class. The fixture may leave
            // out attributes: the class defaults to IPM.Note, an item counts as read, and the
            // modified time falls back to the created one.
            return "<t:Message><t:ItemId Id=\"" + X(e.attribute("id")) + "\"/><t:Subject>" + X(e.attribute("subject")) +
                   "</t:Subject><t:ItemClass>" + X(e.attribute("class", "IPM.Note")) + "</t:ItemClass><t:Size>" +
                   X(e.attribute("size")) + "</t:Size><t:IsRead>" + X(e.attribute("read", "true")) +
                   "</t:IsRead><t:DateTimeCreated>" + X(e.attribute("created")) +
                   "</t:DateTimeCreated><t:LastModifiedTime>" + X(e.attribute("modified", e.attribute("created"))) +
                   "</t:LastModifiedTime></t:Message>";
        }));
    }

    // Holds the certificates and keys, which Configuration reads again for each connection, so it
    // must last until the thread has been joined.
    QTemporaryDir fDir;
    QString fError;
    int fPort = 0;
    std::thread fThread;
    std::atomic<bool> fStop{false};
    std::atomic<TCertificate> fCertificate{ctGood};
    std::atomic<int> fDropFrom{-1};
    std::atomic<int> fStall{0};
    std::atomic<int> fCut{100};
    std::atomic<int> fCredentialsSeen{0};
    std::atomic<int> fRequests{0};
    // Guards fDoc, fNamesAsked and fDenied, which the test thread and the server thread both use.
    std::mutex fLock;
    QDomDocument fDoc;
    QStringList fNamesAsked;
    QStringList fDenied;
};
