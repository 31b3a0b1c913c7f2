#include "FirebirdEmbedded.h"

#include "AppPaths.h"
#include "ConnectionString.h"
#include "DBExceptions.h"
#include "DriverParams.h"
#include "FileNames.h"
#include "Format.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSaveFile>

#include <ibase.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <grp.h>
#include <mutex>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QMutex gSettingLock;
std::atomic<bool> gPrepared{false};
// Set once, before gPrepared: this process could not use the machine's lock
// folder and keeps its locks in a folder of its own account.
bool gOwnLockFolder = false;
QString gAdminPassword = QStringLiteral("quintorel");

// Where the distribution installs the engine; HARROWMERE_FIREBIRD_HOME and
// HARROWMERE_FIREBIRD_CONF move it for other layouts.
QString EngineFolder()
{
    const QString v = qEnvironmentVariable("HARROWMERE_FIREBIRD_HOME");
    return v.isEmpty() ? QStringLiteral("/usr/lib/x86_64-linux-gnu/firebird/3.0") : v;
}

QString EngineConfig()
{
    const QString v = qEnvironmentVariable("HARROWMERE_FIREBIRD_CONF");
    return v.isEmpty() ? QStringLiteral("/etc/firebird/3.0/firebird.conf") : v;
}

// Replaces path by a symbolic link to target in one step, so that a process
// starting at the same moment never sees the link missing.
bool LinkAtomically(const QString& target, const QString& path)
{
    if (QFileInfo(path).symLinkTarget() == target)
        return true;
    const QString tmp = path + ".new-" + QString::number(getpid());
    QFile::remove(tmp);
    if (::symlink(FileNames::Encode(target).constData(), FileNames::Encode(tmp).constData()) != 0)
        return false;
    return ::rename(FileNames::Encode(tmp).constData(), FileNames::Encode(path).constData()) == 0;
}

QString SqlText(QString text)
{
    text.replace("'", "''");
    return "'" + text + "'";
}

QString SystemError(int error)
{
    return QString::fromLocal8Bit(strerror(error));
}

// Makes the machine's lock folder when it is missing, shared by the group of
// the machine settings (the accounts that share the database files), and
// refuses one that any account could fill: an engine without its locks would
// write beside the others unseen. Returns false when the folder is sound but
// this account may not write to it (it is outside the folder's group).
bool PrepareLockFolder(const QString& folder)
{
    const QByteArray path = FileNames::Encode(folder);
    if (::access(path.constData(), F_OK) != 0) {
        // Made aside and renamed into place whole, so that no program sees it
        // before it has its group and mode.
        const QByteArray made = path + ".new-" + QByteArray::number(::getpid());
        ::rmdir(made.constData()); // left by an earlier process of this number
        if (::mkdir(made.constData(), 0700) != 0)
            throw EConnectionFailedException(
                Format("Cannot make the Firebird lock folder \"%s\": %s", {folder, SystemError(errno)}));
        struct stat settings {};
        const bool grouped = ::stat(FileNames::Encode(AppPaths::SysConfDir()).constData(), &settings) == 0 &&
                             ::chown(made.constData(), uid_t(-1), settings.st_gid) == 0;
        // Without it (this account is not in that group) the folder keeps the
        // account's own group, and accounts outside that use their own.
        Q_UNUSED(grouped)
        // The lock files the engine makes inside take the folder's group.
        ::chmod(made.constData(), 02770);
        if (::renameat2(AT_FDCWD, made.constData(), AT_FDCWD, path.constData(), RENAME_NOREPLACE) != 0)
            ::rmdir(made.constData()); // another program made it first
    }
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0)
        throw EConnectionFailedException(
            Format("Cannot use the Firebird lock folder \"%s\": %s", {folder, SystemError(errno)}));
    if (!S_ISDIR(st.st_mode))
        throw EConnectionFailedException(Format(
            "The Firebird lock folder \"%s\" is not a folder. Remove it; the next program that opens an "
            "embedded database makes it again.",
            {folder}));
    if ((st.st_mode & S_IWOTH) != 0)
        throw EConnectionFailedException(
            Format("The Firebird lock folder \"%s\" is writable by every account. Remove it while no program "
                   "has an embedded database open; the next one makes it again.",
                   {folder}));
    return ::access(path.constData(), R_OK | W_OK | X_OK) == 0;
}

// The lock folder of an account outside the machine folder's group:
// "/dev/shm/harrowmere-firebird-<user id>", made when missing, and only used
// when it is this account's alone.
QString PrepareOwnLockFolder()
{
    const QString folder = FirebirdLockFolder() + "-" + QString::number(::geteuid());
    const QByteArray path = FileNames::Encode(folder);
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        throw EConnectionFailedException(
            Format("Cannot make the Firebird lock folder \"%s\": %s", {folder, SystemError(errno)}));
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0)
        throw EConnectionFailedException(
            Format("Cannot use the Firebird lock folder \"%s\": %s", {folder, SystemError(errno)}));
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        throw EConnectionFailedException(
            Format("The Firebird lock folder \"%s\" is not a folder of this account (user id %s) alone. "
                   "Remove it while no program of the account has an embedded database open.",
                   {folder, QString::number(::geteuid())}));
    return folder;
}

// True when the group is this account's own: its primary group, named as the
// account, without other members.
bool GroupIsThisAccountsOwn(gid_t gid)
{
    const passwd* user = ::getpwuid(::geteuid());
    if (!user || user->pw_gid != gid)
        return false;
    const QByteArray name = user->pw_name;
    const group* g = ::getgrgid(gid);
    if (!g || name != g->gr_name)
        return false;
    for (char** member = g->gr_mem; member && *member; ++member)
        if (name != *member)
            return false;
    return true;
}

// The file's path with links resolved; as written, made absolute, when it
// does not exist (yet).
QString ResolvedPath(const QFileInfo& pFile)
{
    return pFile.exists() ? pFile.canonicalFilePath() : QDir::cleanPath(pFile.absoluteFilePath());
}

// Why another account could open the file (or make it, when missing) for
// writing; empty when only this account can. The folder counts too: who may
// write it may put another file in its place.
QString HowOthersCanWrite(const QString& file)
{
    const QString path = ResolvedPath(QFileInfo(file));
    const QString folder = QFileInfo(path).path();
    const uid_t self = ::geteuid();
    auto open = [&](const struct stat& st) {
        return (st.st_mode & S_IWOTH) != 0 ||
               ((st.st_mode & S_IWGRP) != 0 && !GroupIsThisAccountsOwn(st.st_gid));
    };
    struct stat st {};
    if (::stat(FileNames::Encode(folder).constData(), &st) != 0)
        return QString(); // the engine names the missing folder
    if ((st.st_uid != self && st.st_uid != 0) || open(st))
        return Format("lies in the folder \"%s\", which another account can write", {folder});
    if (::stat(FileNames::Encode(path).constData(), &st) != 0)
        return QString();
    if (st.st_uid != self)
        return "belongs to another account";
    if (open(st))
        return "can be written by another account";
    return QString();
}

void PrepareOnce()
{
    const QString engine = EngineFolder();
    if (!QFileInfo(engine + "/plugins").isDir() || !QFileInfo(EngineConfig()).isFile())
        throw EConnectionFailedException(Format("The Firebird engine is not installed (%s, %s missing).",
                                                {engine + "/plugins", EngineConfig()}));

    const QString root = FirebirdRootFolder();
    QString lock = FirebirdLockFolder();
    if (!PrepareLockFolder(lock)) {
        // An account outside the folder's group still opens databases of its
        // own, that no program of another account can reach, through a lock
        // folder of its own; others it refuses at every attachment.
        lock = PrepareOwnLockFolder();
        gOwnLockFolder = true;
    }
    QDir().mkpath(root);
    ::chmod(FileNames::Encode(root).constData(), 0770);

    const QStringList entries =
        QDir(engine).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
    for (const QString& entry : entries) {
        if (entry == QLatin1String("firebird.conf"))
            continue;
        if (!LinkAtomically(engine + "/" + entry, root + "/" + entry))
            throw EConnectionFailedException(Format("Cannot prepare the Firebird folder \"%s\": %s",
                                                    {root, QString::fromLocal8Bit(strerror(errno))}));
    }

    QFile source(EngineConfig());
    if (!source.open(QIODevice::ReadOnly))
        throw EConnectionFailedException(Format("Cannot read \"%s\".", {EngineConfig()}));
    QByteArray conf = source.readAll();
    conf += "\n# Several processes open the same database file.\nServerMode = SuperClassic\n";
    const QString confPath = root + "/firebird.conf";
    QFile current(confPath);
    if (!current.open(QIODevice::ReadOnly) || current.readAll() != conf) {
        current.close();
        QSaveFile out(confPath);
        if (!out.open(QIODevice::WriteOnly) || out.write(conf) != conf.size() || !out.commit())
            throw EConnectionFailedException(Format("Cannot write \"%s\".", {confPath}));
    }

    qputenv("FIREBIRD", FileNames::Encode(root));
    qputenv("FIREBIRD_LOCK", FileNames::Encode(lock));
    gPrepared = true;
}

} // namespace

QString FirebirdStatusText(const std::intptr_t* status)
{
    QStringList lines;
    const ISC_STATUS* p = status;
    char buffer[1024];
    while (fb_interpret(buffer, sizeof buffer, &p) > 0)
        lines << QString::fromUtf8(buffer);
    return lines.join("\n");
}

QString FirebirdAdministratorUser()
{
    return QStringLiteral("SYSDBA");
}

QString FirebirdAdministratorPassword()
{
    QMutexLocker lock(&gSettingLock);
    return gAdminPassword;
}

void SetFirebirdAdministratorPassword(const QString& password)
{
    QMutexLocker lock(&gSettingLock);
    gAdminPassword = password;
}

QString FirebirdRootFolder()
{
    return AppPaths::DataDir() + "/firebird";
}
QString FirebirdLockFolder()
{
    return QStringLiteral("/dev/shm/harrowmere-firebird");
}

void PrepareFirebirdEnvironment(const QString& databaseFile)
{
    static std::once_flag once;
    static QString failure;
    std::call_once(once, [] {
        try {
            PrepareOnce();
        } catch (const Exception& e) {
            failure = e.Message();
        }
    });
    if (!failure.isEmpty())
        throw EConnectionFailedException(failure);
    if (!gOwnLockFolder || databaseFile.isEmpty())
        return;
    const QString why = HowOthersCanWrite(databaseFile);
    if (!why.isEmpty())
        throw EConnectionFailedException(Format(
            "This account (user id %s) cannot write to the Firebird lock folder \"%s\", which every program "
            "that opens a shared embedded database uses, so it opens only databases no other account can "
            "write. The database \"%s\" %s. Add the account to the lock folder's group, or run the program "
            "under an account of that group.",
            {QString::number(::geteuid()), FirebirdLockFolder(), databaseFile, why}));
}

QString EmbeddedDatabaseOutsideDataFolder(const QString& connectionString)
{
    TDriverParams p;
    try {
        p = DriverParamsFromConnectionString(connectionString);
    } catch (const std::exception&) {
        return QString();
    }
    if (p.Kind != FIREBIRD || !p.Embedded || p.DatabaseName.isEmpty())
        return QString();
    const QString path = ResolvedPath(QFileInfo(p.DatabaseName));
    const QString folder = ResolvedPath(QFileInfo(AppPaths::DataDir()));
    return path.startsWith(folder + '/') ? QString() : path;
}

void EndFirebirdEngine()
{
    if (gPrepared.exchange(false))
        fb_shutdown(60000, fb_shutrsn_app_stopped);
}

void CreateFirebirdDatabase(const QString& file, const QString& user, const QString& password)
{
    const bool server = FirebirdNameHasServer(file);
    if (!server)
        PrepareFirebirdEnvironment(file);
    const QString u = user.isEmpty() ? FirebirdAdministratorUser() : user;
    const QString pw = user.isEmpty() ? FirebirdAdministratorPassword() : password;

    QString sql = "CREATE DATABASE " + SqlText(file) + " USER " + SqlText(u);
    if (!pw.isEmpty())
        sql += " PASSWORD " + SqlText(pw);
    sql += " PAGE_SIZE 8192 DEFAULT CHARACTER SET UTF8";

    ISC_STATUS_ARRAY status = {};
    isc_db_handle db = 0;
    isc_tr_handle tr = 0;
    const QByteArray text = sql.toUtf8();
    if (isc_dsql_execute_immediate(status, &db, &tr, 0, text.constData(), SQL_DIALECT_V6, nullptr)) {
        throw EBaseDBException(Format("Failed to create database \"%s\".", {file}) + "\r\n" +
                                   FirebirdStatusText(status) + "\r\n\r\n" +
                                   "Firebird may not be installed properly on your system.",
                               isc_sqlcode(status));
    }
    ISC_STATUS_ARRAY detach = {};
    isc_detach_database(detach, &db);
    // On a lock folder of its own the account keeps the file its own alone,
    // or it could not open it again.
    if (!server)
        ::chmod(FileNames::Encode(file).constData(), gOwnLockFolder ? 0600 : 0660);
}

QString DefaultFirebirdConnectionString(const QString& folder)
{
    const QString dir = folder.isEmpty() ? AppPaths::DataDir() : folder;
    const QString file = DefaultFDBFileName(dir);
    if (!QFileInfo::exists(file)) {
        QDir().mkpath(dir);
        CreateFirebirdDatabase(file);
    }
    return FirebirdFileConnectionString(file);
}
