#pragma once

#include "CustomRootData.h"
#include "SSHLoginInformation.h"
#include "UserAccounts.h"

#include <functional>
#include <memory>

// The local form of a stored path as the roots show it: unchanged with the
// option UseAlwaysUNC, else TPath::ToLocal; a bare drive ("C:") gets a
// trailing delimiter.
QString RootLocalForm(const QString& pPath);

// The system calls behind the log-on of a local root. Tests replace them;
// the defaults check the password through the account layer and let the
// calling thread act as that user on the file system.
struct TRootLogOnCalls {
    // 0 or the error number; pToken is set on success.
    std::function<quint32(const QString& pUser, const QString& pDomain, const QString& pPassword,
                          TUserTokenPtr& pToken)>
        LogOn;
    // Whether the backup privilege could be had for a log-on.
    std::function<bool()> EnableBackupPrivilege;
    // The calling thread takes on the token's identity; true on success.
    std::function<bool(const TUserTokenPtr& pToken, bool pBackupPrivilege)> Impersonate;
    std::function<void()> RevertToSelf;

    static TRootLogOnCalls Defaults();
};

// A local root: a POSIX path here, or a Windows-form path that arrives in
// stored data. Holds the scan credentials of the row.
class TWinRootData : public TCustomRootData {
public:
    TWinRootData(TCustomRootDataList* pOwner, TCustomDataBase* pListDataBase);
    ~TWinRootData() override;

    QString GetClassName() const override { return QStringLiteral("TWinRootData"); }
    TScanType GetScanType() const override { return TScanType::st_Windows; }
    QString GetUrlPrefix() const override { return QStringLiteral("file:"); }
    // The full path with a trailing delimiter, in local form.
    QString GetLocalPath() const override;

    using TCustomRootData::Refresh;
    // The base reading, then the credentials (only with the configuration).
    bool Refresh(const TRootsRecord* pRecord, bool pSetConfigProperties) override;

    QString GetUserName() const override { return fScanUserName; }
    QString GetPassword() const override { return fScanPassword; }
    void SetUserName(const QString& pValue) override { fScanUserName = pValue; }
    void SetPassword(const QString& pValue) override { fScanPassword = pValue; }
    // The uid of the logged-on user; -1 without a log-on.
    qint64 GetLogOnToken() const override;

    // True at once without a user name; else logs on (DOMAIN\user splits
    // into domain and user) and impersonates on the calling thread. A share's
    // login is its SMB login instead: checked against the share and kept
    // (a refused one is the scan's error in the service); a share mounted
    // here needs none.
    bool LogOnUser() override;
    void LogOffUser() override;
    bool Disconnect() override;
    // Logged on around the base test.
    bool IsAccessible(int pRetryCount) override;
    bool IsLocalFolder() const override;
    bool IsNTFSDrive() const override;
    // The item exists and its folder may be written.
    bool CanRename(const QString& pFullPath) const override;
    // Names compare as the file system here compares them: byte for byte, so
    // that "Readme.txt" and "README.txt" stay two files. (A volume that folds
    // case cannot hold both, and an exact comparison still finds each name.)
    Qt::CaseSensitivity GetNameComparer() const override { return Qt::CaseSensitive; }
#ifndef HARROWMERE_SERVICE
    QString GetTitle() override;
    // Stores the flag, requests the work from the service and writes the row.
    void SetCalcMD5CheckSums(bool pValue) override;
    void SetCalcDirTreeSim(bool pValue) override;
#endif

    static void SetLogOnCalls(const TRootLogOnCalls& pCalls);
    static TRootLogOnCalls& LogOnCalls();

protected:
    // Also marks a drive or share root (rsIsDrive); the mark is never cleared.
    void SetFullPath(const QString& pValue) override;

private:
    QString fScanUserName;
    QString fScanPassword;
    TUserTokenPtr fLogOnToken;
};

// A Unix host reached over SSH.
class TSSHRootData : public TCustomRootData {
public:
    // The probe that a root's host answers; false when the host cannot be
    // reached or refuses the login. Set by the SSH layer at start-up.
    using TProbe = std::function<bool(const TSSHLoginInformation& pLogin, const QString& pTestPath,
                                      bool pLongOptions, int pTimeOutMs)>;

    TSSHRootData(TCustomRootDataList* pOwner, TCustomDataBase* pListDataBase);
    ~TSSHRootData() override;

    QString GetClassName() const override { return QStringLiteral("TSSHRootData"); }
    TScanType GetScanType() const override { return TScanType::st_Linux; }
    QString GetUrlPrefix() const override { return QStringLiteral("ssh:"); }
    QString GetPathDelimiter() const override { return QStringLiteral("/"); }
    // "server: path (SSH)".
    QString GetPlainPath() const override;

    using TCustomRootData::Refresh;
    // The base reading, then always the SSH login of the row.
    bool Refresh(const TRootsRecord* pRecord, bool pSetConfigProperties) override;

    QString GetUserName() const override;
    QString GetPassword() const override;
    void SetUserName(const QString& pValue) override;
    void SetPassword(const QString& pValue) override;
    bool GetCleanCollect() const override { return true; }
    bool IsAccessible(int pRetryCount) override;
    quint32 QueryVolumeInformation() override;
    bool StillExisting() override { return false; }
    bool PathEquals(const QString& pPath, bool pParamMayBeALocalPath) const override;
    Qt::CaseSensitivity GetNameComparer() const override { return Qt::CaseSensitive; }

#ifndef HARROWMERE_SERVICE
    // The host's files are not read here: every metadata text is empty.
    std::unique_ptr<TCustomMetaDataCache> CreateMetaDataCache() const override;
#endif

    // Created on first use.
    TSSHLoginInformation* GetSSHLogin();
    bool HasSSHLogin() const { return fSSHLogin != nullptr; }

    static void SetProbe(TProbe pProbe);

private:
    std::unique_ptr<TSSHLoginInformation> fSSHLogin;
};

// An Exchange server or mailbox.
class TExchangeRootData : public TCustomRootData {
public:
    TExchangeRootData(TCustomRootDataList* pOwner, TCustomDataBase* pListDataBase);

    QString GetClassName() const override { return QStringLiteral("TExchangeRootData"); }
    TScanType GetScanType() const override { return TScanType::st_Exchange; }
    QString GetUrlPrefix() const override { return QStringLiteral("exchange:"); }
    QString GetPathDelimiter() const override { return QStringLiteral("/"); }
    // "path (Exchange Server)".
    QString GetPlainPath() const override;

    using TCustomRootData::Refresh;
    bool Refresh(const TRootsRecord* pRecord, bool pSetConfigProperties) override;

    QString GetUserName() const override { return fScanUserName; }
    QString GetPassword() const override { return fScanPassword; }
    void SetUserName(const QString& pValue) override { fScanUserName = pValue; }
    void SetPassword(const QString& pValue) override { fScanPassword = pValue; }
    bool GetCleanCollect() const override { return true; }
    quint32 QueryVolumeInformation() override;
    bool StillExisting() override { return false; }
    bool PathEquals(const QString& pPath, bool pParamMayBeALocalPath) const override;
    Qt::CaseSensitivity GetNameComparer() const override { return Qt::CaseSensitive; }
    // The URL with ";User:" and, for a scan without the MAPI library, ";Pwd:"
    // appended. It carries a password: it must never be shown or logged.
    QString GetPathForEnumeratorFactory() const override;
    QString PrepareDisplayName(const QString& pFileName) const override;
    int GetCustomImageIndex() const override { return 106; }
#ifndef HARROWMERE_SERVICE
    int GetImageIndex() override
    {
        return -1;
    }
    // Mailbox items are not read here: every metadata text is empty.
    std::unique_ptr<TCustomMetaDataCache> CreateMetaDataCache() const override;
    // Before a new Exchange root is added: a root read through MAPI
    // ("Exchange Server 2003") needs MAPI, which this system lacks; outside
    // client mode the user is told so. True when nothing stands in the way;
    // on false the root is not added.
    static bool PrepareBeforeScan(bool pScanWithRedemption);
#endif

    // The mailbox store is scanned through the MAPI library (heoLegacy).
    bool GetScanWithRedemption() const { return fEnumeratorOptions.Contains(heoLegacy); }
    void SetScanWithRedemption(bool pValue);

    // What the program that scans gives Exchange roots: the preparation of
    // the Exchange access (true when it is ready) and the clean-up of the
    // sessions after a scan.
    using TEnsureAccess = std::function<bool()>;
    using TClearSessions = std::function<void()>;
    static void SetServiceHooks(TEnsureAccess pEnsureAccess, TClearSessions pClearSessions);

#ifdef HARROWMERE_SERVICE
    // Prepares the Exchange access first.
    bool IsAccessible(int pRetryCount) override;
    // Prepares the Exchange access first; the sessions go when the scan ends.
    using TCustomRootData::Scan;
    void Scan(TBaseDataHM* pElement, TScanFinishedEvent pFinished) override;
    // A refusal of the credentials ("(401)" in the message) is reported as
    // the system's logon failure, with the server's text behind it.
    void ReportError(const QString& pMessage, int pErrorCode, bool pSilent) override;
    // A mailbox server is read by one thread.
    int GetMaxThreads() const override;
#endif

private:
    void PrepareAccess();
    QString fScanUserName;
    QString fScanPassword;
};

// A SQL Server instance. Its scan type stays st_Unknown: it counts as none of
// the file kinds in the list tests.
class TSQLRootData : public TCustomRootData {
public:
    TSQLRootData(TCustomRootDataList* pOwner, TCustomDataBase* pListDataBase);

    QString GetClassName() const override { return QStringLiteral("TSQLRootData"); }
    QString GetUrlPrefix() const override { return QStringLiteral("sql:"); }
    // "data source (SQL Server)", or the base form without a data source.
    QString GetPlainPath() const override;
    // "sql:" + the data source, or the base plain path without one.
    QString GetLocalPath() const override;
    // The value behind ";Data Source=" in the path (quoted or up to ";").
    QString DataSource() const;
#ifndef HARROWMERE_SERVICE
    // Catalogue objects are no files: every metadata text is empty.
    std::unique_ptr<TCustomMetaDataCache> CreateMetaDataCache() const override;
#endif
};

// A root opened from an XML report file; it has no row and no tables.
class TXMLRootData : public TCustomRootData {
public:
    // Appends itself to pCollection (when given).
    TXMLRootData(TCustomRootDataList* pCollection, const QString& pFileName, bool pShowFiles);
    ~TXMLRootData() override;
    // The report's top folder with everything below it; the root owns it.
    TFolderDataHM* ReportFolder() const { return fReportFolder.get(); }
    // pTree: the tree the folder's nodes are put in.
    void SetReportFolder(std::unique_ptr<TFolderDataHM> pFolder, INodeTree& pTree);

    QString GetClassName() const override { return QStringLiteral("TXMLRootData"); }
    bool IsXMLImport() const override { return true; }
    TScanType GetScanType() const override { return fScanType; }
    // By the scan type of the report's path; st_SQL raises EUnknownEnumException.
    QString GetUrlPrefix() const override;
    QString GetPathDelimiter() const override;
    int GetCustomImageIndex() const override;
    bool HasBeenScanned() override { return true; }
    using TCustomRootData::Refresh;
    bool Refresh(const TRootsRecord*, bool) override { return false; }
    // Also the same tree node.
    bool Equals(const TCustomRootData* pRoot) const override;
    QString GetRemoveMessage() const;

    const QString& FileName() const { return fFileName; }
#ifndef HARROWMERE_SERVICE
    bool ShowFiles() const
    {
        return fShowFiles;
    }
#endif
    // The node that shows the report in the directory tree (not owned). It
    // is not the root's TreeNode(): that one stays unbound for a report.
    const void* ReportNode() const
    {
        return fReportNode;
    }
    void SetReportNode(const void* pNode)
    {
        fReportNode = pNode;
    }
#ifndef HARROWMERE_SERVICE
    // Also the report's node goes (without pKeepRootNode), with everything
    // below it; the root keeps its folders.
    void RemoveFromTree(bool pKeepRootNode) override;
    // The report's top folder while the tree shows it: what the commands of
    // a root (save as XML, print, PDF) report.
    TFolderDataHM* GetRootFolder() const override;
#endif
    // Opens the report's path.
    void SetReportPath(const QString& pPath)
    {
        SetFullPath(pPath);
    }

protected:
    void SetFullPath(const QString& pValue) override;

private:
    QString fFileName;
    TScanType fScanType = TScanType::st_Unknown;
    const void* fReportNode = nullptr;
    std::unique_ptr<TFolderDataHM> fReportFolder;
    INodeTree* fReportTree = nullptr;
};

