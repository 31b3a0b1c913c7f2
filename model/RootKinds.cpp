/*
 * Implements the local, SSH, Exchange, SQL Server and XML report kinds of scan root on top of
 * TCustomRootData, and builds the matching object for a stored row. CreateNewRoot picks the class
 * by the row's scan type, lets AfterConstruction read the row and then hands the root to its list;
 * a report root has no row and adds itself to its collection. The local, SSH and Exchange roots
 * refresh the base first and then read their login from the row. A local root logs on around its
 * access test, while SSH and Exchange roots call functions installed beforehand through SetProbe
 * and SetServiceHooks. Those functions are shared between roots and guarded by one lock.
 * HARROWMERE_SERVICE decides whether the code for titles, report trees and metadata is built, or
 * the code that scans Exchange.
 */
#include "RootKinds.h"

#include "FolderDataHM.h"

#ifndef HARROWMERE_SERVICE
#include "FileMetaData.h"
#include "FileSystemEnumeratorUnix.h"
#include "MSSQLEnumerators.h"
#include "VirtualRootData.h"
#endif

#include "CommonMessageManager.h"
#include "CustomDataBase.h"
#include "DBSchema.h"
#include "Exceptions.h"
#include "FileNames.h"
#include "FilterMask.h"
#include "Format.h"
#include "MountTable.h"
#include "Network.h"
#include "Path.h"
#include "PathList.h"
#include "Privileges.h"
#include "RegUtils.h"
#include "RootList.h"
#include "RootOptions.h"
#include "SchemaSQL.h"
#include "SecretCipher.h"
#include "StringUtils.h"
#include "SysErrors.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <mutex>
#include <unistd.h>

namespace {

// Guards the SSH probe and the Exchange hooks. Users copy the function out under the lock and call
// it after the release, so a slow call does not hold up other roots.
std::mutex& HooksLock()
{
    static std::mutex lock;
    return lock;
}

// Hold HooksLock while using the returned reference. The probe is empty until SetProbe has run,
// and IsAccessible then skips it.
TSSHRootData::TProbe& SSHProbe()
{
    static TSSHRootData::TProbe probe;
    return probe;
}

// A stored password that cannot be decrypted (made under another
// installation's key, or damaged) must not stop the root from loading: the
// root reads as having no password, and the log says which root it was.
QString DecryptOrEmpty(const QString& pStored, const TCustomRootData& pRoot)
{
    try {
        return UnscrambleText(pStored, RootPasswordKey);
    } catch (const ESecretDecryptError& e) {
        TCommonMessageManager::WriteWarning(Format("The stored scan password of the root \"%s\" (ROOT_ID %d) "
                                                   "cannot be read and is ignored: %s",
                                                   {pRoot.FullPath(), pRoot.RootID(), e.Message()}));
        return QString();
    }
}

// The credential columns that the local and Exchange kinds share.
void ReadCredentials(TCustomRootData& pRoot, const TRootsRecord* pRecord, bool pSetConfigProperties)
{
    // Without the configuration the credentials already held stay as they are.
    if (!pSetConfigProperties || !pRecord)
        return;
    // A record with 30 columns or fewer, or a null user name, says nothing about the login: the
    // credentials set earlier stay.
    if (pRecord->FieldCount() <= 30 || pRecord->IsNull(rcSSH_USER_NAME))
        return;
    const QString user = pRecord->AsText(rcSSH_USER_NAME);
    if (!user.isEmpty()) {
        pRoot.SetUserName(user);
        pRoot.SetPassword(DecryptOrEmpty(pRecord->AsText(rcSSH_USER_PWD), pRoot));
    } else {
        // An empty user name that is not null does say something: it clears the name and the
        // password together, so no password stays behind without its user.
        pRoot.SetUserName(QString());
        pRoot.SetPassword(QString());
    }
}

// The text behind "exchange:" and "//".
QString ExchangeServerPart(const QString& pPath)
{
    QString rest = pPath;
    if (rest.startsWith(QLatin1String("exchange:"), Qt::CaseInsensitive))
        rest.remove(0, 9);
    if (rest.startsWith(QLatin1String("//")))
        rest.remove(0, 2);
    return rest;
}

bool NamesLocalServer(const QString& pPath)
{
    const QString server = ExchangeServerPart(pPath);
    return server.compare(QLatin1String("LOCALHOST"), Qt::CaseInsensitive) == 0 ||
           server == QLatin1String("127.0.0.1") || server == QLatin1String("::1");
}

} // namespace

QString RootLocalForm(const QString& pPath)
{
    if (TRootOptions::Current().UseAlwaysUNC)
        return pPath;
    QString result = TPath::ToLocal(pPath);
    // The second character decides: "C:" becomes "C:\", any other form of two characters gets a
    // slash.
    if (result.size() == 2)
        result += result.at(1) == u':' ? QStringLiteral("\\") : QStringLiteral("/");
    return result;
}

// --- creation from a row -----------------------------------------------------------------

TCustomRootData* TCustomRootData::CreateNewRoot(TCustomRootDataList* pOwner, const TRootsRecord& pRecord)
{
    // Without an owner the root is built without a list database.
    TCustomDataBase* db = pOwner ? pOwner->DBRootAccess() : nullptr;
    std::unique_ptr<TCustomRootData> root;
    // A scan type without a case here leaves root empty and the caller gets null, as does a merged
    // root in the service.
    switch (ScanTypeOfRow(pRecord)) {
    case TScanType::st_Windows:
        root = std::make_unique<TWinRootData>(pOwner, db);
        break;
    case TScanType::st_Linux:
        root = std::make_unique<TSSHRootData>(pOwner, db);
        break;
    case TScanType::st_Exchange:
        root = std::make_unique<TExchangeRootData>(pOwner, db);
        break;
    case TScanType::st_SQL:
        root = std::make_unique<TSQLRootData>(pOwner, db);
        break;
    case TScanType::st_Virtual:
        // The scan service scans members, never a merged root: it keeps no
        // object for one.
#ifndef HARROWMERE_SERVICE
        root = std::make_unique<TVirtualRootData>(pOwner, db);
#endif
        break;
    default:
        break;
    }
    if (!root)
        return nullptr;
    // A row that cannot be read leaves no half-made root in the list.
    root->AfterConstruction(&pRecord);
    // Up to here the unique_ptr deletes the root if AfterConstruction throws. From here on the raw
    // pointer counts: without an owner the caller holds the only one.
    TCustomRootData* result = root.release();
    if (pOwner)
        pOwner->Add(result);
    return result;
}

// --- local roots ----------------------------------------------------------------------------

TRootLogOnCalls TRootLogOnCalls::Defaults()
{
    TRootLogOnCalls calls;
    calls.LogOn = [](const QString& user, const QString& domain, const QString& password,
                     TUserTokenPtr& token) {
        // Puts back together what LogOnUser took apart: domain "CORP" and user "ann" give
        // "CORP\ann", an empty domain gives "ann".
        const QString account = domain.isEmpty() ? user : domain + u'\\' + user;
        return TUser::SupplyUser(account, password, token);
    };
    calls.EnableBackupPrivilege = [] { return TPrivilege::GetBackupPrivilege(); };
    // The account layer answers 0 for success, the hook true; hence the comparison.
    calls.Impersonate = [](const TUserTokenPtr& token, bool backup) {
        return TUser::LogOn(token, backup) == 0;
    };
    calls.RevertToSelf = [] { TUser::LogOff(); };
    return calls;
}

TRootLogOnCalls& TWinRootData::LogOnCalls()
{
    static TRootLogOnCalls calls = TRootLogOnCalls::Defaults();
    return calls;
}

void TWinRootData::SetLogOnCalls(const TRootLogOnCalls& pCalls)
{
    LogOnCalls() = pCalls;
}

TWinRootData::TWinRootData(TCustomRootDataList* pOwner, TCustomDataBase* pListDataBase)
    : TCustomRootData(pOwner, pListDataBase)
{
}

TWinRootData::~TWinRootData() = default;

QString TWinRootData::GetLocalPath() const
{
    // "/home/ann" becomes "/home/ann/" and "C:\Data" becomes "C:\Data\". The delimiter goes on
    // before the conversion to the local form, and an empty path gets none.
    QString path = fFullPath;
    if (!path.isEmpty() && !path.endsWith(u'/') && !path.endsWith(u'\\')) {
        // The delimiter of the path's own style.
        const bool windowsForm = TKovPathList::StartsWithDriveLetter(path) || path.startsWith(u'\\');
        path += windowsForm ? u'\\' : u'/';
    }
    return RootLocalForm(path);
}

// The result tells only what the base found changed: new credentials alone do not make it true.
bool TWinRootData::Refresh(const TRootsRecord* pRecord, bool pSetConfigProperties)
{
    const bool changed = TCustomRootData::Refresh(pRecord, pSetConfigProperties);
    ReadCredentials(*this, pRecord, pSetConfigProperties);
    return changed;
}

namespace {

// A share's stored login is its SMB login, never a local user's.
bool IsSharePath(const QString& pPath)
{
    return pPath.startsWith(QLatin1String("//")) || pPath.startsWith(QLatin1String("\\\\"));
}

} // namespace

// The token outlives LogOffUser and goes in Disconnect, so the uid can still be read after the
// thread has logged off.
qint64 TWinRootData::GetLogOnToken() const
{
    return fLogOnToken ? static_cast<qint64>(fLogOnToken->Uid) : -1;
}

bool TWinRootData::LogOnUser()
{
    // No stored user means that the scan runs as the user of the process: there is nothing to log
    // on and nothing to undo.
    if (fScanUserName.isEmpty())
        return true;
    if (IsSharePath(fFullPath)) {
        // A share mounted here is read at its mount point, whose mount
        // carries its own login. Any other is checked against the share and
        // kept for every thread of the scan; nothing here acts as that user.
        if (TPath::ToLocal(fFullPath) != fFullPath)
            return true;
        QString error;
        const quint32 code = TNetwork::ConnectToShare(fFullPath, fScanUserName, fScanPassword, error);
#ifdef HARROWMERE_SERVICE
        if (code != 0)
            ReportError(error, static_cast<int>(code), false);
#endif
        return code == 0;
    }
    QStringList parts;
    SplitDelimitedQuoted(fScanUserName, parts, u'\\', false, false);
    QString domain;
    QString user = fScanUserName;
    // "CORP\ann" gives domain "CORP" and user "ann". Only the first part is the domain: "A\B\c"
    // gives "A" and "B\c". With a single part the domain stays empty.
    if (parts.size() >= 2) {
        domain = parts.first();
        user = parts.mid(1).join(u'\\');
    } else if (parts.size() == 1) {
        user = parts.first();
    }
    // Works on a copy, so that the log-on, the privilege and the impersonation below come from the
    // same set of calls.
    const TRootLogOnCalls calls = LogOnCalls();
    TUserTokenPtr token;
    // Success needs both the return value 0 and a token. On failure the token of an earlier log-on
    // stays in place.
    if (!calls.LogOn || calls.LogOn(user, domain, fScanPassword, token) != 0 || !token)
        return false;
    // Stored before the impersonation, so the token is held even if that step fails; Disconnect
    // releases it.
    fLogOnToken = token;
    bool backup = fEnumeratorOptions.Contains(heoUseBackupPrivilege);
    if (backup && !(calls.EnableBackupPrivilege && calls.EnableBackupPrivilege())) {
        TCommonMessageManager::WriteWarning(QStringLiteral("Backup-Privilege denied"));
        // A denied privilege does not fail the log-on. The option is cleared on the root, so that
        // a later log-on does not ask for it again, and the impersonation goes ahead without it.
        fEnumeratorOptions.Exclude(heoUseBackupPrivilege);
        backup = false;
    }
    return calls.Impersonate && calls.Impersonate(fLogOnToken, backup);
}

// Undoes the impersonation of LogOnUser and has to run on the same thread, because the identity
// was taken on by the calling thread. The stored token is left alone.
void TWinRootData::LogOffUser()
{
    // A share's login stays kept until the root disconnects.
    if (fScanUserName.isEmpty() || IsSharePath(fFullPath))
        return;
    const TRootLogOnCalls calls = LogOnCalls();
    if (calls.RevertToSelf)
        calls.RevertToSelf();
}

bool TWinRootData::Disconnect()
{
    // If the base refuses, the share's login and the token are kept, since the root still counts
    // as connected.
    if (!TCustomRootData::Disconnect())
        return false;
    if (!fScanUserName.isEmpty() && IsSharePath(fFullPath))
        TNetwork::DisconnectNetworkResource(fFullPath, true);
    if (!fLogOnToken)
        return true;
    fLogOnToken.reset();
    return true;
}

bool TWinRootData::IsAccessible(int pRetryCount)
{
    if (!LogOnUser()) {
        // LogOnUser can fail at its last step, the impersonation, so the thread is set back here
        // as well.
        LogOffUser();
        return false;
    }
    // The destructor runs after the base test has produced its result, and also if that test
    // throws. The test therefore runs as the scan user and the thread does not keep that identity.
    struct TLogOff {
        TWinRootData* root;
        ~TLogOff() { root->LogOffUser(); }
    } logOff{this};
    return TCustomRootData::IsAccessible(pRetryCount);
}

// Three ways to be local: a drive letter, a single leading slash, or a share that TPath::ToLocal
// can turn into another path because it is mounted here.
bool TWinRootData::IsLocalFolder() const
{
    if (TKovPathList::StartsWithDriveLetter(fFullPath))
        return true;
    // A POSIX path is on this computer by its form.
    if (fFullPath.startsWith(u'/') && !fFullPath.startsWith(QLatin1String("//")))
        return true;
    return TPath::ToLocal(fFullPath) != fFullPath;
}

bool TWinRootData::IsNTFSDrive() const
{
    // What the change journal asks of a drive: that the change listener
    // follows its file system. It hears local block-device file systems, not
    // network mounts, optical media or file systems served through FUSE.
    const QString path = TPath::ToLocal(fFullPath);
    // A path that is still in drive-letter or share form after the conversion has no mount point
    // to look up.
    if (!path.startsWith(u'/') || path.startsWith(QLatin1String("//")))
        return false;
    TMountEntry mount;
    if (!TMountTable::FindMountFor(path, mount) || mount.IsRemote())
        return false;
    const QString& type = mount.FileSystemType;
    // The prefix test covers "fuse" itself as well as types such as "fuseblk" and "fuse.sshfs".
    return !type.startsWith(QLatin1String("fuse")) && type != QLatin1String("iso9660") &&
           type != QLatin1String("udf");
}

bool TWinRootData::CanRename(const QString& pFullPath) const
{
    const QFileInfo info(pFullPath);
    // QFileInfo::exists follows links and is false for a link whose target is gone. Such a link
    // can still be renamed, hence the second test.
    if (!info.exists() && !info.isSymLink())
        return false;
    const QString parent = info.absolutePath();
    // Renaming changes the folder's entries, not the item, so the folder needs write and search
    // permission; the item's own permissions do not matter.
    return ::access(FileNames::Encode(parent).constData(), W_OK | X_OK) == 0;
}

void TWinRootData::SetFullPath(const QString& pValue)
{
    TCustomRootData::SetFullPath(pValue);
    if (!pValue.isEmpty() && IsRootPath(pValue))
        fState.Include(rsIsDrive);
}

#ifndef HARROWMERE_SERVICE
QString TWinRootData::GetTitle()
{
    // The title is built once and then kept in fTitle; a later change of label or options shows
    // only after fTitle has been emptied.
    if (fTitle.isEmpty()) {
        const TRootOptionValues options = TRootOptions::Current();
        // StillExisting stands last so that it is asked only for a path that is a whole drive.
        if (!fFullPath.isEmpty() && SamePath(TPath::GetDrive(fFullPath), fFullPath) && StillExisting()) {
            // A whole drive: its label names it where it has one.
            const QString label = GetVolumeName();
            // The label is used only if GreyOutDeletedFiles is on and the label is not empty:
            // "Drive: Backup". In the other cases the full path is the title.
            fTitle = options.GreyOutDeletedFiles && !label.isEmpty() ? "Drive: " + label : fFullPath;
        } else {
            fTitle = GetPlainPath();
            // With the plain path "/data" and the label "Backup" the title reads "/data on
            // [Backup]"; without a label the path stands alone.
            if (const QString label = GetVolumeName(); !label.isEmpty())
                fTitle = Format("%s %s [%s]", {fTitle, QStringLiteral("on"), label});
        }
    }
    return TCustomRootData::GetTitle();
}

void TWinRootData::SetCalcMD5CheckSums(bool pValue)
{
    // Setting the same value again must not touch the table or write the service flag again.
    if (pValue == fCalcMD5CheckSums)
        return;
    fCalcMD5CheckSums = pValue;
    if (pValue) {
        // Only switching on needs the columns, and only in a files table that exists already.
        // Switching off leaves the columns in place.
        if (TCustomDataBase* db = GetDataBase()) {
            const QString files = FilesTableName(GetDataTablePrefix());
            if (db->TableExists(files))
                db->AddMD5CheckSumColumns(files);
        }
    }
    WriteServiceFlag(QStringLiteral("SAVE_MD5_CHECKSUM"), pValue, 4);
}

void TWinRootData::SetCalcDirTreeSim(bool pValue)
{
    if (pValue == fCalcDirTreeSim)
        return;
    fCalcDirTreeSim = pValue;
    WriteServiceFlag(QStringLiteral("DIR_TREE_SIM"), pValue, 8);
}
#endif

// --- SSH roots ---------------------------------------------------------------------------------

TSSHRootData::TSSHRootData(TCustomRootDataList* pOwner, TCustomDataBase* pListDataBase)
    : TCustomRootData(pOwner, pListDataBase)
{
}

TSSHRootData::~TSSHRootData() = default;

// An empty function is allowed: IsAccessible then goes straight to the base test.
void TSSHRootData::SetProbe(TProbe pProbe)
{
    std::lock_guard guard(HooksLock());
    SSHProbe() = std::move(pProbe);
}

// Never returns null. The getters for user name and password read fSSHLogin directly instead, so
// that asking for them does not create a login and HasSSHLogin stays false.
TSSHLoginInformation* TSSHRootData::GetSSHLogin()
{
    if (!fSSHLogin)
        fSSHLogin = std::make_unique<TSSHLoginInformation>();
    return fSSHLogin.get();
}

QString TSSHRootData::GetPlainPath() const
{
    return Format("%s: %s (%s)", {fSSHLogin ? fSSHLogin->ServerName : QString(),
                                  TCustomRootData::GetPlainPath(), QStringLiteral("SSH")});
}

bool TSSHRootData::Refresh(const TRootsRecord* pRecord, bool pSetConfigProperties)
{
    const bool changed = TCustomRootData::Refresh(pRecord, pSetConfigProperties);
    // A short row or an empty server name leaves an earlier login untouched and creates none.
    // Unlike the credentials of local roots, the login is read whatever pSetConfigProperties says.
    if (pRecord && pRecord->FieldCount() > 28 && !pRecord->AsText(rcSSH_SERVER_NAME).isEmpty()) {
        TSSHLoginInformation* login = GetSSHLogin();
        login->ServerName = pRecord->AsText(rcSSH_SERVER_NAME);
        login->Port = pRecord->AsInteger(rcSSH_SERVER_PORT);
        login->UserName = pRecord->AsText(rcSSH_USER_NAME);
        // The login gets the stored, still encrypted text; the decryption below is only a test,
        // and its plain result is thrown away.
        const QString stored = pRecord->AsText(rcSSH_USER_PWD);
        // Checked here so that a password that cannot be read is reported
        // once and dropped, not raised at every later use.
        login->SetEncryptedPwd(DecryptOrEmpty(stored, *this).isEmpty() ? QString() : stored);
    }
    return changed;
}

QString TSSHRootData::GetUserName() const
{
    return fSSHLogin ? fSSHLogin->UserName : QString();
}

QString TSSHRootData::GetPassword() const
{
    return fSSHLogin ? fSSHLogin->GetPassword() : QString();
}

void TSSHRootData::SetUserName(const QString& pValue)
{
    GetSSHLogin()->UserName = pValue;
}

void TSSHRootData::SetPassword(const QString& pValue)
{
    GetSSHLogin()->SetPassword(pValue);
}

bool TSSHRootData::IsAccessible(int pRetryCount)
{
    TProbe probe;
    {
        // The probe is copied and the lock released before the call. It may wait for a host until
        // its time-out, and other roots would otherwise wait with it.
        std::lock_guard guard(HooksLock());
        probe = SSHProbe();
    }
    if (probe) {
        // The machine-wide settings hold for every program, the scan service
        // (which has no options object) included: a host that takes longer
        // than a fixed short wait to answer must not fail its scan.
        const QString key = QStringLiteral("Software\\Kov Software\\Harrowmere\\");
        // The registry value switches the long options off, while the probe wants to know whether
        // they are on.
        const bool longOptions = !TRegUtils::GetKeyBool(key + "SSHDeactivateLongOptions");
        const int timeOut = TRegUtils::GetKeyValue(key + "SSHTimeOut", 60000);
        if (!probe(*GetSSHLogin(), GetPathWithoutURLPrefix(), longOptions, timeOut))
            return false;
    }
    return TCustomRootData::IsAccessible(pRetryCount);
}

// Gives fixed values without a connection, so it also succeeds for a host that is down.
quint32 TSSHRootData::QueryVolumeInformation()
{
    fFileSystemName = QStringLiteral("SSH");
    fVolumeName.clear();
    fClusterSize = 512;
    fVolumeQueryState = 1;
    return 0;
}

bool TSSHRootData::PathEquals(const QString& pPath, bool pParamMayBeALocalPath) const
{
    // The base is asked without its local-path test, because the comparison with a local path is
    // made here against the path without its URL prefix.
    if (TCustomRootData::PathEquals(pPath, false))
        return true;
    return pParamMayBeALocalPath && SamePath(GetPathWithoutURLPrefix(), pPath);
}

// --- Exchange roots ------------------------------------------------------------------------------

TExchangeRootData::TExchangeRootData(TCustomRootDataList* pOwner, TCustomDataBase* pListDataBase)
    : TCustomRootData(pOwner, pListDataBase)
{
    fEnumeratorOptions.Include(heoIgnoreItemAttributes);
}

QString TExchangeRootData::GetPlainPath() const
{
    return Format("%s (%s)", {TCustomRootData::GetPlainPath(), QStringLiteral("Exchange Server")});
}

bool TExchangeRootData::Refresh(const TRootsRecord* pRecord, bool pSetConfigProperties)
{
    const bool changed = TCustomRootData::Refresh(pRecord, pSetConfigProperties);
    ReadCredentials(*this, pRecord, pSetConfigProperties);
    return changed;
}

quint32 TExchangeRootData::QueryVolumeInformation()
{
    fFileSystemName = QStringLiteral("Exchange");
    fVolumeName.clear();
    fClusterSize = 1;
    fVolumeQueryState = 1;
    return 0;
}

bool TExchangeRootData::PathEquals(const QString& pPath, bool pParamMayBeALocalPath) const
{
    if (TCustomRootData::PathEquals(pPath, false))
        return true;
    if (NamesLocalServer(fFullPath) && NamesLocalServer(pPath))
        return true;
    return pParamMayBeALocalPath && SamePath(GetPathWithoutURLPrefix(), pPath);
}

QString TExchangeRootData::GetPathForEnumeratorFactory() const
{
    QString path = TCustomRootData::GetPathForEnumeratorFactory();
    if (GetScanWithRedemption()) {
        // Looked up once and kept for the life of the process, so later paths carry the same user.
        static const QString loggedOnUser = TUser::GetLoggedOnUser();
        path += ";User:" + loggedOnUser;
    } else if (!fScanUserName.isEmpty() && !fScanPassword.isEmpty()) {
        // Name and password go in together or not at all: if either is empty, the path stays as
        // the base gives it.
        path += ";User:" + fScanUserName + ";Pwd:" + fScanPassword;
    }
    return path;
}

QString TExchangeRootData::PrepareDisplayName(const QString& pFileName) const
{
    // "Inbox (A17)" is shown as "Inbox". The mask makes sure that " (" occurs in the name before
    // it is searched for; the cut is at its first occurrence.
    if (TRootOptions::Current().HideUniqueIdOfExchangeItems &&
        MatchesFilterMask(pFileName, QStringLiteral("* (*)")))
        return pFileName.left(pFileName.indexOf(QLatin1String(" (")));
    return TCustomRootData::PrepareDisplayName(pFileName);
}

void TExchangeRootData::SetScanWithRedemption(bool pValue)
{
    if (pValue)
        fEnumeratorOptions.Include(heoLegacy);
    else
        fEnumeratorOptions.Exclude(heoLegacy);
}

namespace {
// Both hooks sit in one struct so that SetServiceHooks replaces them as a pair under the lock.
// Either may be empty and is then skipped.
struct TExchangeHooks {
    TExchangeRootData::TEnsureAccess EnsureAccess;
    TExchangeRootData::TClearSessions ClearSessions;
};
TExchangeHooks& ExchangeHooks()
{
    static TExchangeHooks hooks;
    return hooks;
}
} // namespace

void TExchangeRootData::SetServiceHooks(TEnsureAccess pEnsureAccess, TClearSessions pClearSessions)
{
    std::lock_guard guard(HooksLock());
    ExchangeHooks() = TExchangeHooks{std::move(pEnsureAccess), std::move(pClearSessions)};
}

// The hook is called after the lock is released. Its answer is not passed on: the access test or
// scan that follows goes ahead either way.
void TExchangeRootData::PrepareAccess()
{
    TEnsureAccess ensure;
    {
        std::lock_guard guard(HooksLock());
        ensure = ExchangeHooks().EnsureAccess;
    }
    // The MAPI route has nothing to prepare: it is not available here.
    if (ensure && !GetScanWithRedemption())
        ensure();
}

#ifdef HARROWMERE_SERVICE
bool TExchangeRootData::IsAccessible(int pRetryCount)
{
    PrepareAccess();
    return TCustomRootData::IsAccessible(pRetryCount);
}

void TExchangeRootData::Scan(TBaseDataHM* pElement, TScanFinishedEvent pFinished)
{
    PrepareAccess();
    // Taken before the scan starts, so the scan ends with the clean-up that was installed at its
    // start, even if the hooks are replaced meanwhile.
    TClearSessions clear;
    {
        std::lock_guard guard(HooksLock());
        clear = ExchangeHooks().ClearSessions;
    }
    // The handler holds its own copies of both functions and needs neither the lock nor this
    // call's variables. The sessions are cleared before the caller's handler runs, which therefore
    // finds them gone.
    TCustomRootData::Scan(pElement, [clear, finished = std::move(pFinished)](TWorkerThreadPool* pPool) {
        if (clear)
            clear();
        if (finished)
            finished(pPool);
    });
}

void TExchangeRootData::ReportError(const QString& pMessage, int pErrorCode, bool pSilent)
{
    // The refusal is recognised by the message text, not by pErrorCode, which is replaced by
    // LOGON_FAILURE here. Other errors pass through unchanged.
    if (pMessage.contains(QLatin1String("(401)"))) {
        TCustomRootData::ReportError(SysErrorMessage(WinError::LOGON_FAILURE) + "\r\n" +
                                         QCoreApplication::translate("TExchangeRootData", "Original error: ") +
                                         pMessage,
                                     static_cast<int>(WinError::LOGON_FAILURE), pSilent);
        return;
    }
    TCustomRootData::ReportError(pMessage, pErrorCode, pSilent);
}

int TExchangeRootData::GetMaxThreads() const
{
    // Caps the base value instead of replacing it: 4 becomes 1, while 0 stays 0.
    return qMin(TCustomRootData::GetMaxThreads(), 1);
}
#endif

// --- SQL Server roots ------------------------------------------------------------------------------

TSQLRootData::TSQLRootData(TCustomRootDataList* pOwner, TCustomDataBase* pListDataBase)
    : TCustomRootData(pOwner, pListDataBase)
{
}

QString TSQLRootData::DataSource() const
{
    static const QLatin1String key(";Data Source=");
    // The key includes the semicolon before it, so the entry is found only behind another part of
    // the text. Upper and lower case do not matter.
    const qsizetype at = fFullPath.indexOf(key, 0, Qt::CaseInsensitive);
    if (at < 0)
        return QString();
    const QString rest = fFullPath.mid(at + key.size());
    if (rest.startsWith(u'"')) {
        const qsizetype end = rest.indexOf(u'"', 1);
        // For "srv1" in quotes the closing quote is at index 5, and the 4 characters between are
        // taken. Quotes allow a semicolon inside the name; without a closing quote the value runs
        // to the end.
        return end < 0 ? rest.mid(1) : rest.mid(1, end - 1);
    }
    const qsizetype end = rest.indexOf(u';');
    // An unquoted value ends before the next semicolon: "srv1;Timeout=5" gives "srv1". Without one
    // it is the whole rest.
    return end < 0 ? rest : rest.left(end);
}

QString TSQLRootData::GetPlainPath() const
{
    const QString source = DataSource();
    if (source.isEmpty())
        return TCustomRootData::GetPlainPath();
    return Format("%s (%s)", {source, QStringLiteral("SQL Server")});
}

QString TSQLRootData::GetLocalPath() const
{
    const QString source = DataSource();
    if (source.isEmpty()) {
        // The base plain path, formed from the full path: the base form asks
        // this function again.
        QString path = fFullPath;
        if (path.startsWith(GetUrlPrefix(), Qt::CaseInsensitive))
            path.remove(0, GetUrlPrefix().size());
        if (path.startsWith(QLatin1String("//")))
            path.remove(0, 2);
        return path;
    }
    return Format("%s%s", {GetUrlPrefix(), source});
}

// --- XML report roots -----------------------------------------------------------------------------

TXMLRootData::TXMLRootData(TCustomRootDataList* pCollection, const QString& pFileName, bool pShowFiles)
    : TCustomRootData(pCollection, nullptr), fFileName(pFileName)
{
#ifndef HARROWMERE_SERVICE
    fShowFiles = pShowFiles;
#else
    Q_UNUSED(pShowFiles);
#endif
    // A report has no tables behind it, so the root must not count as one with a database or a
    // folders table.
    fDatabaseAccess = false;
    fFoldersTableExists = false;
    // Comes last, so that the collection receives a root whose own fields are set.
    if (pCollection)
        pCollection->Add(this);
}

QString TXMLRootData::GetUrlPrefix() const
{
    // fScanType is st_Unknown until SetFullPath derives it from the report's path, so a root
    // without a path answers with the base prefix.
    switch (fScanType) {
    case TScanType::st_Unknown:
        return TCustomRootData::GetUrlPrefix();
    case TScanType::st_Windows:
        return QStringLiteral("file:");
    case TScanType::st_Linux:
        return QStringLiteral("ssh:");
    case TScanType::st_Exchange:
        return QStringLiteral("exchange:");
    case TScanType::st_Virtual:
        return QStringLiteral("merged:");
    default:
        throw EUnknownEnumException(QStringLiteral("TScanType"), static_cast<qint64>(fScanType), "st_SQL");
    }
}

QString TXMLRootData::GetPathDelimiter() const
{
    switch (fScanType) {
    case TScanType::st_Unknown:
    case TScanType::st_Windows:
    case TScanType::st_Virtual:
        return TCustomRootData::GetPathDelimiter();
    case TScanType::st_Linux:
    case TScanType::st_Exchange:
        return QStringLiteral("/");
    default:
        throw EUnknownEnumException(QStringLiteral("TScanType"), static_cast<qint64>(fScanType), "st_SQL");
    }
}

int TXMLRootData::GetCustomImageIndex() const
{
    // An Exchange report gets the same picture index as a live Exchange root.
    switch (fScanType) {
    case TScanType::st_Exchange:
        return 106;
    case TScanType::st_Virtual:
        return 102;
    default:
        return TCustomRootData::GetCustomImageIndex();
    }
}

bool TXMLRootData::Equals(const TCustomRootData* pRoot) const
{
    // The cast gives null for a null pointer and for a root of another class, and both compare as
    // unequal. Two openings of the same report stay distinct as long as their nodes differ.
    const auto* other = dynamic_cast<const TXMLRootData*>(pRoot);
    return other && TCustomRootData::Equals(pRoot) && other->fReportNode == fReportNode;
}

QString TXMLRootData::GetRemoveMessage() const
{
    return Format("Remove \"%s\" from directory tree?", {RootLocalForm(fFullPath)});
}

// The body runs before the members are destroyed, so fReportFolder is still alive while its node
// is deleted.
TXMLRootData::~TXMLRootData()
{
#ifndef HARROWMERE_SERVICE
    // The report's folders go with the root: the node that shows them goes
    // first, so that no node keeps a folder that is gone. Only while the
    // tree it was read into is still the one the window offers: a tree of
    // its own may have gone already.
    if (fReportFolder && fReportFolder->GetVirtualNode() && fReportTree && fReportTree == GetTree())
        fReportTree->DeleteNode(fReportFolder->GetVirtualNode());
#endif
}

#ifndef HARROWMERE_SERVICE
void TXMLRootData::RemoveFromTree(bool pKeepRootNode)
{
    TCustomRootData::RemoveFromTree(pKeepRootNode);
    if (pKeepRootNode || !fReportFolder || !fReportFolder->GetVirtualNode() || !fReportTree ||
        fReportTree != GetTree())
        return;
    fReportTree->DeleteNode(fReportFolder->GetVirtualNode());
    // Not every tree tells the folder its node is gone: the root's end
    // must not delete it again.
    fReportFolder->SetVirtualNode(nullptr);
    // The remembered node went with the deletion, so it must not be handed out or compared any
    // more.
    fReportNode = nullptr;
}

TFolderDataHM* TXMLRootData::GetRootFolder() const
{
    // After RemoveFromTree this gives null although ReportFolder still returns the folder, which
    // the root goes on owning.
    return fReportFolder && fReportFolder->GetVirtualNode() ? fReportFolder.get() : nullptr;
}
#endif

void TXMLRootData::SetReportFolder(std::unique_ptr<TFolderDataHM> pFolder, INodeTree& pTree)
{
    fReportFolder = std::move(pFolder);
    // The tree is not owned and may go before the root. Its users therefore compare it with
    // GetTree before they touch it.
    fReportTree = &pTree;
}

void TXMLRootData::SetFullPath(const QString& pValue)
{
    TCustomRootData::SetFullPath(pValue);
    // Set after the base call, which still sees the previous scan type. From here on the URL
    // prefix, the delimiter and the picture follow the new path.
    fScanType = GetScanTypeByPath(pValue);
    // Only a local path can mark a drive. The mark is added but not taken away when another path
    // follows.
    if (fScanType == TScanType::st_Windows && !pValue.isEmpty() && IsRootPath(pValue))
        fState.Include(rsIsDrive);
}

#ifndef HARROWMERE_SERVICE

// Each call makes a new cache, which belongs to the caller.
std::unique_ptr<TCustomMetaDataCache> TSSHRootData::CreateMetaDataCache() const
{
    return std::make_unique<TSSHMetaDataCache>();
}

std::unique_ptr<TCustomMetaDataCache> TExchangeRootData::CreateMetaDataCache() const
{
    return std::make_unique<TExchangeMetaDataCache>();
}

std::unique_ptr<TCustomMetaDataCache> TSQLRootData::CreateMetaDataCache() const
{
    return std::make_unique<TSQLMetaDataCache>();
}

#endif
