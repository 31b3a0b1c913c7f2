/*
 * Presents an Exchange server as a tree for scanning, one enumerator object per level: mailboxes
 * first, then folders with their items. Next moves an index through the entries fetched so far
 * and, inside a folder, asks for another page when they run out; the getters read the entry at
 * that index, and the child enumerator for the level below is built from it. Requests go through
 * Call, which takes the calling thread's session from a shared dictionary and tries again after
 * transport failures. RegisterExchangeEnumerators has to run before the factory knows these
 * classes.
 */
#include "ExchangeEnumerators.h"

#include "HierarchicalEnumeratorFactory.h"
#include "RegUtils.h"
#include "RootKinds.h"
#include "SysErrors.h"

#include <QHash>
#include <QThread>

#include <mutex>
#include <tuple>

namespace {

// --- sessions ---

struct TSessionKey {
    // With the thread in the key, two running threads do not work on one session, so a request
    // runs without holding the lock. A thread id that the system hands out again finds the session
    // of the earlier thread.
    quintptr Thread;
    QString Url;
    QString User;
    bool operator==(const TSessionKey& o) const { return Thread == o.Thread && Url == o.Url && User == o.User; }
};
size_t qHash(const TSessionKey& k, size_t seed = 0)
{
    return qHashMulti(seed, k.Thread, k.Url, k.User);
}

// The password stands beside the session, not in the key, so a changed password replaces the entry
// and leaves no second one behind.
struct TSessionEntry {
    TEwsSessionPtr Session;
    QString Password;
};

std::mutex& SessionsLock()
{
    static std::mutex lock;
    return lock;
}
// The reference may be used only while SessionsLock is held; the table has no lock of its own.
QHash<TSessionKey, TSessionEntry>& Sessions()
{
    static QHash<TSessionKey, TSessionEntry> sessions;
    return sessions;
}

// An invalid date gives a default TKovFileTime. Otherwise the milliseconds since 1970 are moved to
// the 1601 epoch and multiplied by 10000: 1970-01-01 itself becomes 116444736000000000.
TKovFileTime FileTimeOf(const QDateTime& pUtc)
{
    if (!pUtc.isValid())
        return TKovFileTime();
    // 100-ns units since 1601-01-01 UTC.
    return TKovFileTime(static_cast<quint64>((pUtc.toMSecsSinceEpoch() + 11644473600000LL) * 10000LL));
}

// A name shows no path delimiter: "/" becomes the division slash.
QString SafeName(const QString& pName)
{
    QString name = pName;
    name.replace(u'/', QChar(0x2215));
    return name;
}

// Transport failures are worth another try; a refusal (credentials, rights,
// an untrusted certificate) answers the same every time, and repeating
// wrong credentials could lock the account.
bool WorthRetrying(quint32 pCode)
{
    return pCode != WinError::LOGON_FAILURE && pCode != WinError::ACCESS_DENIED && pCode != 12038 &&
           pCode != 12045;
}

// What CollectMailboxes appends to a prefix whose answer was cut. Each character costs one more
// request per cut answer, 42 as it stands.
const char AddressCharacters[] = "abcdefghijklmnopqrstuvwxyz0123456789.-_@'+";

} // namespace

TEwsSessionPtr TExchangeSessionDictionary::Current(const QString& pServiceUrl, const QString& pUserName,
                                                   const QString& pPassword)
{
    const TSessionKey key{reinterpret_cast<quintptr>(QThread::currentThreadId()), pServiceUrl, pUserName};
    std::lock_guard guard(SessionsLock());
    auto found = Sessions().find(key);
    if (found != Sessions().end() && found->Password == pPassword)
        return found->Session;
    auto session = std::make_shared<TEwsSession>(pServiceUrl, pUserName, pPassword);
    Sessions().insert(key, TSessionEntry{session, pPassword});
    return session;
}

// Compares the session, not the key, so a newer session stored under the same key in the meantime
// survives. A session no longer in the table is passed over without effect.
void TExchangeSessionDictionary::Drop(const TEwsSessionPtr& pSession)
{
    std::lock_guard guard(SessionsLock());
    for (auto it = Sessions().begin(); it != Sessions().end();) {
        if (it->Session == pSession)
            it = Sessions().erase(it);
        else
            ++it;
    }
}

// Call holds its own pointer during a request, so clearing the table does not pull a session from
// under a running one.
void TExchangeSessionDictionary::Clear()
{
    std::lock_guard guard(SessionsLock());
    Sessions().clear();
}

int TExchangeSessionDictionary::Count()
{
    std::lock_guard guard(SessionsLock());
    return static_cast<int>(Sessions().size());
}

// --- the Exchange Web Services enumerator ---

TExchangeWebServicesEnumerator::TExchangeWebServicesEnumerator(const QString& pServerName, const QString& pUserName,
                                                               const QString& pPassword,
                                                               const THierarchicalEnumeratorOptions& pOptions)
    : TBaseHierarchicalEnumerator(pOptions), fServer(pServerName), fServiceUrl(ServiceUrl(pServerName)),
      fUserName(pUserName), fPassword(pPassword), fLevel(elMailboxes),
      fParentPath(QStringLiteral("exchange://") + pServerName)
{
    if (fOptions.ClusterSize == 0)
        fOptions.ClusterSize = 1;
    // A user without a password (or the reverse) logs on as the service.
    if (fUserName.isEmpty() || fPassword.isEmpty()) {
        fUserName.clear();
        fPassword.clear();
    }
}

TExchangeWebServicesEnumerator::TExchangeWebServicesEnumerator(const TExchangeWebServicesEnumerator& pParent,
                                                               const TEntry& pFolder)
    : TBaseHierarchicalEnumerator(pParent.fOptions), fServer(pParent.fServer), fServiceUrl(pParent.fServiceUrl),
      fUserName(pParent.fUserName), fPassword(pParent.fPassword), fLevel(elFolder),
      fParentPath(pParent.fParentPath + u'/' + pFolder.Name),
      fOwner(pParent.fLevel == elMailboxes ? pFolder.Display : pParent.fOwner), fMailbox(pFolder.Mailbox),
      fFolderId(pFolder.FolderId), fIsSearchFolder(pFolder.IsSearchFolder)
{
    if (!pFolder.WithRights) {
        // Listed, but not ours to open: the level says so when it is read.
        fLevel = elFailed;
        // Next throws this code and message at each call: Reset leaves fLevel as it is, so the
        // level stays failed.
        fFailCode = WinError::ACCESS_DENIED;
        fFailMessage = QStringLiteral("Access to the mailbox \"%1\" is denied.\nURL: \"%2\"")
                           .arg(pFolder.Mailbox, fServiceUrl);
    }
}

QString TExchangeWebServicesEnumerator::ServiceUrl(const QString& pServerName)
{
    return QStringLiteral("https://%1/EWS/Exchange.asmx").arg(pServerName);
}

bool TExchangeWebServicesEnumerator::EnsureExchangeDLLIsRegistered(qint64 pTimeOut)
{
    Q_UNUSED(pTimeOut);
    return true;
}

IHierarchicalEnumeratorPtr TExchangeWebServicesEnumerator::CreateFor(const QString& pSourceIdentifier,
                                                                     const THierarchicalEnumeratorOptions& pOptions)
{
    // The test on heoLegacy is the reverse of the one in
    // TBaseExchangeMailboxEnumerator::CreateFor, so exactly one of the two accepts an "exchange:"
    // identifier.
    if (!pSourceIdentifier.startsWith(QLatin1String("exchange:"), Qt::CaseInsensitive) ||
        pOptions.Flags.Contains(heoLegacy))
        return nullptr;
    QString server, user, password;
    THierarchicalEnumeratorFactory::SplitExchangeURL(pSourceIdentifier, server, user, password);
    EnsureExchangeDLLIsRegistered(30000);
    return std::make_shared<TExchangeWebServicesEnumerator>(server, user, password, pOptions);
}

// Runs pRequest on the thread's current session and returns its result. EEwsRequestError leaves as
// EExchangeWebServicesEnumeratorError, the type LoadMailboxes catches; other exceptions pass
// straight through. The return type is deduced from the body, so this definition has to stand
// above the methods that use it.
template <typename F> auto TExchangeWebServicesEnumerator::Call(F&& pRequest)
{
    for (int attempt = 0;; ++attempt) {
        TEwsSessionPtr session = TExchangeSessionDictionary::Current(fServiceUrl, fUserName, fPassword);
        try {
            return pRequest(*session);
        } catch (const EEwsRequestError& e) {
            // The session may be what failed: the next try starts a new one.
            TExchangeSessionDictionary::Drop(session);
            // Attempts count from 0, so a lasting transport failure is thrown on the third try
            // (attempt 2), a refusal on the first.
            if (attempt >= 2 || !WorthRetrying(e.Code))
                throw EExchangeWebServicesEnumeratorError(e.Code, e.Text);
        }
    }
}

// Gathers the mailboxes matching a prefix, going deeper only where the server cut its answer. If
// the empty prefix is cut, "a", "b" and so on are asked; a complete answer for "a" is taken, while
// a cut one for "b" leads to "ba", "bb" and onwards. pInto and pSeen serve the whole recursion, so
// a mailbox found under several prefixes is added once.
void TExchangeWebServicesEnumerator::CollectMailboxes(const QString& pPrefix, QList<TEwsMailbox>& pInto,
                                                      QStringList& pSeen, int pDepth)
{
    const TEwsPage<TEwsMailbox> page = Call([&](TEwsSession& s) { return s.ResolveNames(pPrefix); });
    // Depth 64 ends the recursion: an answer still cut there is used as it stands.
    if (!page.IncludesLast && pDepth < 64) {
        // The server cut the answer: ask again for every longer prefix.
        for (const char* c = AddressCharacters; *c; ++c)
            CollectMailboxes(pPrefix + QLatin1Char(*c), pInto, pSeen, pDepth + 1);
        return;
    }
    for (const TEwsMailbox& box : page.Entries) {
        // Entries of another type are left out, as is one without an address, which the child
        // level needs for its requests.
        if (box.MailboxType != QLatin1String("Mailbox") || box.EmailAddress.isEmpty())
            continue;
        const QString key = box.EmailAddress.toLower();
        if (pSeen.contains(key))
            continue;
        pSeen << key;
        pInto << box;
    }
}

void TExchangeWebServicesEnumerator::LoadMailboxes()
{
    QList<TEwsMailbox> boxes;
    QStringList seen;
    CollectMailboxes(QString(), boxes, seen, 0);
    for (const TEwsMailbox& box : boxes) {
        TEntry e;
        e.Name = SafeName(box.EmailAddress);
        e.Display = SafeName(box.Name.isEmpty() ? box.EmailAddress : box.Name);
        e.Attributes = attrDirectory;
        e.Mailbox = box.EmailAddress;
        // Opened as its owner would see it: denied means listed without rights.
        try {
            // The result is thrown away. It is the request the child level would send first (no
            // folder id, this address, offset 0), so a denial here tells what the child would
            // meet.
            Call([&](TEwsSession& s) { return s.FindFolder(QString(), box.EmailAddress, 0); });
        } catch (const EExchangeWebServicesEnumeratorError& err) {
            // Other failures end the listing, since a server shown with mailboxes missing would
            // look complete.
            if (err.ErrorCode() != WinError::ACCESS_DENIED)
                throw;
            e.WithRights = false;
        }
        fEntries << e;
    }
    fLastPage = true;
}

// Replaces fEntries with the next page that holds something and puts fIndex before its first
// entry; false means the level is exhausted. fPhase goes from 0 (folders) to 1 (items) to 2 (end).
// With 3 subfolders and 150 items sent 100 at a time, three calls load 3, 100 and 50 entries while
// fOffset reaches 3, restarts at 0 and goes to 100 and 150; the fourth returns false.
bool TExchangeWebServicesEnumerator::LoadNextPage()
{
    fEntries.clear();
    fIndex = -1;
    // An empty page does not end the level: in a folder without subfolders the loop goes on to the
    // items within the same call.
    for (;;) {
        if (fPhase >= 2)
            return false;
        if (fLastPage) {
            // The items follow the folders; a search folder's items live
            // in their own folders and are not listed here.
            ++fPhase;
            fOffset = 0;
            fLastPage = false;
            // FindItem is given only the folder id, so a mailbox's top level, whose id is empty,
            // skips the items and goes straight to the end.
            if (fPhase == 1 && (fIsSearchFolder || fFolderId.isEmpty()))
                fPhase = 2;
            continue;
        }
        if (fPhase == 0) {
            const TEwsPage<TEwsFolder> page =
                Call([&](TEwsSession& s) { return s.FindFolder(fFolderId, fMailbox, fOffset); });
            fOffset += static_cast<int>(page.Entries.size());
            // An empty page counts as the last even if the server does not say so; fOffset would
            // not move and the same request would repeat without end.
            fLastPage = page.IncludesLast || page.Entries.isEmpty();
            for (const TEwsFolder& f : page.Entries) {
                TEntry e;
                e.Name = SafeName(f.DisplayName);
                e.Display = e.Name;
                e.Attributes =
                    attrDirectory | f.Attributes | (f.IsSearchFolder ? attrReparsePoint : TAttributes());
                e.FolderId = f.Id;
                e.Mailbox = fMailbox;
                e.IsSearchFolder = f.IsSearchFolder;
                fEntries << e;
            }
        } else {
            const TEwsPage<TEwsItem> page = Call([&](TEwsSession& s) { return s.FindItem(fFolderId, fOffset); });
            fOffset += static_cast<int>(page.Entries.size());
            fLastPage = page.IncludesLast || page.Entries.isEmpty();
            for (const TEwsItem& i : page.Entries) {
                TEntry e;
                // The id keeps two items of one subject apart.
                e.Name = SafeName(i.Subject + " (" + i.Id + ")");
                e.Display = e.Name;
                e.IsItem = true;
                e.Size = i.Size;
                e.Created = FileTimeOf(i.Created);
                e.Modified = FileTimeOf(i.Modified.isValid() ? i.Modified : i.Created);
                e.ItemClass = i.ItemClass;
                e.IsRead = i.IsRead;
                fEntries << e;
            }
        }
        if (!fEntries.isEmpty())
            return true;
    }
}

// Throws on a failed level. When the entries are used up the level resets itself before returning
// false, so one more call starts a new walk and asks the server again.
bool TExchangeWebServicesEnumerator::Next()
{
    if (fLevel == elFailed)
        throw EExchangeWebServicesEnumeratorError(fFailCode, fFailMessage);
    if (fLevel == elMailboxes) {
        if (!fLoaded) {
            LoadMailboxes();
            fLoaded = true;
        }
        if (++fIndex < fEntries.size())
            return true;
        Reset();
        return false;
    }
    if (++fIndex < fEntries.size())
        return true;
    // A level ends only at its last page.
    if (LoadNextPage() && ++fIndex < fEntries.size())
        return true;
    Reset();
    return false;
}

void TExchangeWebServicesEnumerator::Reset()
{
    fIndex = -1;
    if (fLevel == elFolder) {
        fEntries.clear();
        fPhase = 0;
        fOffset = 0;
        fLastPage = false;
    } else {
        fEntries.clear();
        fLoaded = false;
    }
}

// Before the first Next and after the last, a shared blank entry stands in, so the getters need no
// check of their own. A reference to a real entry is good only until fEntries changes, at the next
// page or Reset.
const TExchangeWebServicesEnumerator::TEntry& TExchangeWebServicesEnumerator::Current() const
{
    static const TEntry none;
    return fIndex >= 0 && fIndex < fEntries.size() ? fEntries.at(fIndex) : none;
}

QString TExchangeWebServicesEnumerator::GetOwner()
{
    return fLevel == elMailboxes ? Current().Display : fOwner;
}

TAttributes TExchangeWebServicesEnumerator::GetAttributes()
{
    const TEntry& e = Current();
    if (e.IsItem && fOptions.Flags.Contains(heoIgnoreItemAttributes))
        return 0;
    return e.Attributes;
}

IHierarchicalEnumeratorPtr TExchangeWebServicesEnumerator::GetChildHierachicalEnumerator()
{
    const TEntry& e = Current();
    // The blank entry of Current has IsItem false as well, so the index must be tested too, or a
    // child would be made from nothing.
    if (e.IsItem || fIndex < 0 || fIndex >= fEntries.size())
        return nullptr;
    // Made without asking the server: whatever fails shows at the child's
    // first Next, so the folder's rows are not taken for deleted.
    return std::shared_ptr<TExchangeWebServicesEnumerator>(new TExchangeWebServicesEnumerator(*this, e));
}

qint64 TExchangeWebServicesEnumerator::GetPlainSize()
{
    return Current().Size;
}

// Rounds up to whole clusters: 5000 bytes in clusters of 4096 leave a remainder of 904, giving
// 5000 + 4096 - 904 = 8192 allocated and 3192 wasted, on 3 sectors of 2048. A size that fills its
// clusters exactly wastes 0.
void TExchangeWebServicesEnumerator::CalculateObjectSize(ISizeData& pSizeData)
{
    const qint64 s = GetPlainSize();
    const qint64 c = qMax<qint64>(1, fOptions.ClusterSize);
    const qint64 allocated = s % c == 0 ? s : s + c - s % c;
    pSizeData.SetSize(s);
    pSizeData.SetAllocated(allocated);
    pSizeData.SetCDSectors(static_cast<qint32>((s + 2047) / 2048));
    pSizeData.SetCompression(1);
    pSizeData.SetFiles(1);
    pSizeData.SetHardlinks(1);
    pSizeData.SetWasted(allocated > s ? allocated - s : 0);
}

QString TExchangeWebServicesEnumerator::GetObjectName()
{
    return Current().Name;
}

QString TExchangeWebServicesEnumerator::GetFullPath()
{
    return fParentPath + u'/' + Current().Name;
}

QString TExchangeWebServicesEnumerator::GetDisplayName()
{
    return Current().Display;
}

TKovFileTime TExchangeWebServicesEnumerator::LastAccessDate()
{
    return Current().Modified;
}

TKovFileTime TExchangeWebServicesEnumerator::LastChangeDate()
{
    return Current().Modified;
}

TKovFileTime TExchangeWebServicesEnumerator::CreationDate()
{
    return Current().Created;
}

QString TExchangeWebServicesEnumerator::GetItemClass()
{
    return Current().ItemClass;
}

bool TExchangeWebServicesEnumerator::GetItemIsRead()
{
    return Current().IsRead;
}

// --- the MAPI route ---

IHierarchicalEnumeratorPtr TBaseExchangeMailboxEnumerator::CreateFor(const QString& pSourceIdentifier,
                                                                     const THierarchicalEnumeratorOptions& pOptions)
{
    if (!pSourceIdentifier.startsWith(QLatin1String("exchange:"), Qt::CaseInsensitive) ||
        !pOptions.Flags.Contains(heoLegacy))
        return nullptr;
    return std::make_shared<TBaseExchangeMailboxEnumerator>(pOptions);
}

// The sessions lie in the one shared dictionary, so this also drops those used by
// TExchangeWebServicesEnumerator.
void TBaseExchangeMailboxEnumerator::ClearSessions()
{
    TExchangeSessionDictionary::Clear();
}

bool TBaseExchangeMailboxEnumerator::Next()
{
    throw EMAPIEnumeratorError(1157, QStringLiteral("Scanning a mailbox store through the MAPI library is "
                                                    "not available on this platform."));
}

void RegisterExchangeEnumerators()
{
    // The installation names the protocol's namespaces in the machine settings.
    const QString key = QStringLiteral("Software\\Kov Software\\Harrowmere\\");
    // A setting that cannot be read gives an empty string, so a missing key does not stop the
    // registration.
    const auto setting = [&key](const char* pName) {
        try {
            return TRegUtils::GetKeyString(key + QLatin1String(pName), HKEY_LOCAL_MACHINE).trimmed();
        } catch (...) {
            return QString();
        }
    };
    TEwsSession::SetNamespaces(setting("EwsMessagesNamespace"), setting("EwsTypesNamespace"));
    THierarchicalEnumeratorFactory::RegisterEnumerator<TBaseExchangeMailboxEnumerator>(
        QStringLiteral("TBaseExchangeMailboxEnumerator"), false);
    THierarchicalEnumeratorFactory::RegisterEnumerator<TExchangeWebServicesEnumerator>(
        QStringLiteral("TExchangeWebServicesEnumerator"), false);
    TExchangeRootData::SetServiceHooks(
        [] { return TExchangeWebServicesEnumerator::EnsureExchangeDLLIsRegistered(30000); },
        [] { TBaseExchangeMailboxEnumerator::ClearSessions(); });
}
