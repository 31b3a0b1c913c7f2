/*
 * Registers a shell script as the desktop's mailto handler, so a test can see which mails a
 * program would open. The constructor builds a temporary folder with the script and its
 * registration, then points the process environment at it; the destructor restores the
 * environment. Each run of the script appends its user id and the address it was given to files,
 * which the reading methods load afresh on each call and Parse splits into fields. Programs under
 * test must be started while the object lives, as they inherit that environment.
 */
#include "TestMailClient.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>
#include <QUrl>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace {

void writeText(const QString& pPath, const QByteArray& pText, QFile::Permissions pPermissions)
{
    QFile f(pPath);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(pText);
    f.close();
    f.setPermissions(pPermissions);
}

constexpr QFile::Permissions Readable = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
constexpr QFile::Permissions Runnable = Readable | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;

// Only %XX sequences are decoded: a%20b+c becomes "a b+c", with the plus sign kept.
QString decode(const QString& pValue)
{
    return QUrl::fromPercentEncoding(pValue.toLatin1());
}

} // namespace

TestMailClient::TestMailClient(int pRunAsUid)
{
    QByteArray dir = QFile::encodeName(QDir::tempPath() + "/hm-mailclient-XXXXXX");
    if (!::mkdtemp(dir.data()))
        return;
    fDir = QFile::decodeName(dir);
    ::chmod(dir.constData(), 0755);
    QDir(fDir).mkpath("config");
    QDir(fDir).mkpath("data/applications");
    QDir(fDir).mkpath("received");
    // mkpath follows the umask, so the modes are set explicitly: the client may run as another
    // user, who must be able to read these folders.
    for (const char* sub : {"", "/config", "/data", "/data/applications"})
        ::chmod(QFile::encodeName(fDir + sub).constData(), 0755);
    const QByteArray received = QFile::encodeName(fDir + "/received");
    ::chmod(received.constData(), 0700);
    // The script appends its records here, so the folder goes to the user it runs as. Where chown
    // is refused, everyone may write instead. A negative uid keeps the current owner.
    if (pRunAsUid >= 0 && ::chown(received.constData(), uid_t(pRunAsUid), gid_t(-1)) != 0)
        ::chmod(received.constData(), 0777);

    const QByteArray quotedDir = "'" + QFile::encodeName(fDir) + "'";
    // The user id is written before the address, so once an address is visible its uid is there
    // too. Without an exitcode file the script ends with 0.
    writeText(fDir + "/client.sh",
              "#!/bin/sh\n"
              "id -u >> " + quotedDir + "/received/uids\n"
              "printf '%s\\n' \"$1\" >> " + quotedDir + "/received/uris\n"
              "exit $(cat " + quotedDir + "/exitcode 2>/dev/null || echo 0)\n",
              Runnable);
    writeText(fDir + "/config/mimeapps.list",
              "[Default Applications]\nx-scheme-handler/mailto=hm-testmailclient.desktop\n", Readable);
    writeText(fDir + "/data/applications/hm-testmailclient.desktop",
              "[Desktop Entry]\nType=Application\nName=Test mail client\nExec=" + QFile::encodeName(fDir) +
                  "/client.sh %u\nMimeType=x-scheme-handler/mailto;\nTerminal=false\n",
              Readable);

    const QList<QPair<QByteArray, QByteArray>> environment = {
        {"XDG_CONFIG_HOME", QFile::encodeName(fDir + "/config")},
        {"XDG_DATA_HOME", QFile::encodeName(fDir + "/data")},
        {"XDG_DATA_DIRS", QFile::encodeName(fDir + "/data")},
        {"XDG_CONFIG_DIRS", QFile::encodeName(fDir + "/config")},
        {"XDG_CURRENT_DESKTOP", "X-Generic"},
        {"DISPLAY", qEnvironmentVariableIsEmpty("DISPLAY") ? QByteArray(":97") : qgetenv("DISPLAY")},
        {"MAILER", QByteArray()},
        {"BROWSER", QByteArray()},
        {"KDE_FULL_SESSION", QByteArray()},
        {"GNOME_DESKTOP_SESSION_ID", QByteArray()},
        {"MATE_DESKTOP_SESSION_ID", QByteArray()},
        {"DESKTOP_SESSION", QByteArray()},
    };
    for (const auto& [name, value] : environment) {
        // The marker tells a variable that was not set from one set to an empty value, which the
        // destructor restores differently.
        fSavedEnvironment.append({name, qEnvironmentVariableIsSet(name.constData()) ? qgetenv(name.constData())
                                                                                     : QByteArray("\x01unset")});
        if (value.isEmpty())
            qunsetenv(name.constData());
        else
            qputenv(name.constData(), value);
    }
}

TestMailClient::~TestMailClient()
{
    for (const auto& [name, value] : fSavedEnvironment) {
        if (value == "\x01unset")
            qunsetenv(name.constData());
        else
            qputenv(name.constData(), value);
    }
    if (!fDir.isEmpty())
        QDir(fDir).removeRecursively();
}

void TestMailClient::SetExitCode(int pCode)
{
    // The script reads this file at each run, so the code holds until the next call.
    writeText(fDir + "/exitcode", QByteArray::number(pCode) + "\n", Readable);
}

QStringList TestMailClient::Uris() const
{
    QFile f(fDir + "/received/uris");
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList result;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (!line.isEmpty())
            result << QString::fromUtf8(line);
    return result;
}

QStringList TestMailClient::Uids() const
{
    QFile f(fDir + "/received/uids");
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
}

QList<TestMailClient::Mail> TestMailClient::Mails() const
{
    QList<Mail> result;
    for (const QString& uri : Uris())
        result << Parse(uri);
    return result;
}

QList<TestMailClient::Mail> TestMailClient::WaitForMails(int pCount, int pMs) const
{
    QDeadlineTimer deadline(pMs);
    // Reaching the time limit is no error: the mails so far are returned, so callers must check
    // the count. It may also exceed pCount.
    while (Uris().size() < pCount && !deadline.hasExpired())
        QThread::msleep(50);
    return Mails();
}

TestMailClient::Mail TestMailClient::Parse(const QString& pUri)
{
    Mail mail;
    mail.Uri = pUri;
    QString rest = pUri;
    if (rest.startsWith("mailto:"))
        rest = rest.mid(7);
    const qsizetype question = rest.indexOf('?');
    const QString to = question < 0 ? rest : rest.left(question);
    // The address list and the fields are split before decoding, so an encoded separator stays
    // part of its value: mailto:ann?subject=a%26b&body=c gives To ann, Subject a&b and Body c.
    for (const QString& address : to.split(',', Qt::SkipEmptyParts))
        mail.To << decode(address);
    if (question >= 0) {
        for (const QString& field : rest.mid(question + 1).split('&', Qt::SkipEmptyParts)) {
            const qsizetype equals = field.indexOf('=');
            // Without an equals sign, left(-1) returns the whole field, which becomes the name,
            // and the value is null.
            const QString name = field.left(equals).toLower();
            const QString value = equals < 0 ? QString() : decode(field.mid(equals + 1));
            if (name == "subject")
                mail.Subject = value;
            else if (name == "body")
                mail.Body = value;
            else if (name == "attach")
                mail.Attachments << value;
            else if (name == "to")
                mail.To << value.split(',', Qt::SkipEmptyParts);
            else
                mail.OtherFields << field;
        }
    }
    return mail;
}
