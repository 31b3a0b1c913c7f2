/*
 * Passes a mail to xdg-email as a single "mailto:" argument. Send either runs the client directly
 * through SendToClient or, when the process is elevated for another user, lets HandOver write the
 * mail and copies of its attachments into a folder and start a non-elevated instance on it. That
 * instance enters through ProcessCommandLineOptions, which rebuilds the mail from the JSON file,
 * sends it with SendToClient and removes the folder. The two program paths are shared by all mails
 * and guarded by one mutex.
 */
#include "MapiMessage.h"

#include "CommandLineParser.h"
#include "CommonMessageManager.h"
#include "Dialog.h"
#include "MailAddress.h"
#include "MailException.h"
#include "OptionsReaderWriter.h"
#include "Process.h"
#include "TemporaryFiles.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QStringDecoder>
#include <QUrl>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

QMutex gMapiPathLock;
QString gXdgEmailPath = QStringLiteral("xdg-email");
// Empty until SetHandoverProgram is called; HandoverProgram then searches for the program itself.
QString gHandoverProgram;

// Both sides depend on these two names: HandOver creates the folder and file with them, and
// IsHandoverFolder recognises a folder by them before anything is deleted.
const QString HandoverPrefix = QStringLiteral("harrowmere-mail-");
const QString HandoverFileName = QStringLiteral("mail.json");
const QString ReportSentence = QStringLiteral("Please find the scan report and additional charts attached.");
constexpr qint64 StaleHandoverSeconds = 24 * 60 * 60;

bool isSwitch(const QString& pArgument, const char* pName)
{
    return pArgument.compare(QLatin1String(pName), Qt::CaseInsensitive) == 0;
}

bool isHtmlFileName(const QString& pPath)
{
    const QString suffix = QFileInfo(pPath).suffix().toLower();
    return suffix == u"html" || suffix == u"htm";
}

// A byte-order mark decides the encoding; without one the text is UTF-8,
// or Latin-1 when it is no valid UTF-8 (so that no byte is lost).
QString readBody(const QString& pPath)
{
    QFile f(pPath);
    // A file that cannot be opened gives an empty body, which ProcessCommandLineOptions treats as
    // no mail unless another option supplies one.
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    const QByteArray bytes = f.readAll();
    if (auto enc = QStringConverter::encodingForData(bytes)) {
        QStringDecoder decoder(*enc);
        return decoder.decode(bytes);
    }
    // Stateless makes a sequence cut off at the end of the file count as an error instead of being
    // kept for a further call. A lone byte E9, for example, is no valid UTF-8 and is read as
    // Latin-1 "é".
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // Storing the result as a QString is what runs the conversion, so hasError may only be asked
    // after this line.
    const QString text = utf8.decode(bytes);
    return utf8.hasError() ? QString::fromLatin1(bytes) : text;
}

// The pieces of a recipient list: ";" and "," separate outside double quotes.
QStringList splitRecipients(const QString& pText)
{
    QStringList result;
    for (const QString& piece : SplitEmailAddressList(pText, u";,"))
        if (!piece.trimmed().isEmpty())
            result << piece.trimmed();
    return result;
}

// Every line break as CR LF, as a "mailto:" body wants them.
QString crlfLines(const QString& pText)
{
    QString text = pText;
    // The pairs must be reduced first: otherwise the CR and the LF of one pair would each become a
    // break, and "a\r\nb" would gain an empty line.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    return text;
}

// Words for the exit codes of xdg-email, made to fit the end of the message in SendToClient.
QString xdgEmailFailure(int pCode)
{
    switch (pCode) {
    case 1:
        return QStringLiteral("the mail was refused as invalid");
    case 2:
        return QStringLiteral("an attachment does not exist");
    case 3:
        return QStringLiteral("no desktop mail client is set up");
    case 4:
        return QStringLiteral("the desktop mail client failed");
    default:
        return QStringLiteral("exit code %1").arg(pCode);
    }
}

// The user a root process was elevated for (sudo, else pkexec); 0 when none.
uint invokingUser()
{
    if (!TProcess::IsElevated())
        return 0;
    for (const char* var : {"SUDO_UID", "PKEXEC_UID"}) {
        bool ok = false;
        // An unset variable or one that is no number leaves ok false, and the next one is tried.
        // Uid 0 is passed over because root needs no hand-over to itself, and so is a uid without
        // an account.
        const uint uid = qEnvironmentVariable(var).toUInt(&ok);
        if (ok && uid != 0 && ::getpwuid(uid))
            return uid;
    }
    return 0;
}

QString runtimeFolderOf(uint pUid)
{
    return QStringLiteral("/run/user/%1").arg(pUid);
}

// Where a hand-over folder for the user is made: the user's own run-time
// folder when it is a real folder of theirs, else the temporary folder.
QString handoverBase(uint pUid)
{
    struct stat st {};
    const QByteArray runtime = QFile::encodeName(runtimeFolderOf(pUid));
    // lstat does not follow a link, so a link in place of the run-time folder fails the directory
    // test and the temporary folder is used.
    if (::lstat(runtime.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == pUid)
        return runtimeFolderOf(pUid);
    return QDir::tempPath();
}

QString canonical(const QString& pPath)
{
    // Links and ".." are resolved; a path that does not exist gives an empty string, which the
    // callers use as their test for a missing file.
    return QFileInfo(pPath).canonicalFilePath();
}

[[noreturn]] void handoverFailed(const QString& pReason)
{
    throw EMailException(
        QStringLiteral("The mail could not be handed over to the desktop mail client: %1").arg(pReason));
}

QString errnoText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Writes the bytes to a new file below the folder (relative name, no link
// followed) and gives it to the user.
void writeFileAt(int pDir, const QByteArray& pName, const QByteArray& pData, uid_t pUid, gid_t pGid)
{
    // O_EXCL makes the call fail when the name already exists, so an existing file is never
    // overwritten. Mode 0600 keeps other users out from the first moment.
    const int fd = ::openat(pDir, pName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        handoverFailed(errnoText());
    qsizetype written = 0;
    // One write may take only part of the data: if 4096 of 10000 bytes were taken, the next round
    // starts at 4096. A call interrupted by a signal is repeated. Empty data skips the loop and
    // leaves an empty file.
    while (written < pData.size()) {
        const ssize_t n = ::write(fd, pData.constData() + written, size_t(pData.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // The reason is read before close, which may change errno.
            const QString reason = errnoText();
            ::close(fd);
            handoverFailed(reason);
        }
        written += n;
    }
    // The owner is changed through the open descriptor, so it applies to the file just written,
    // whatever its name refers to by now.
    const bool owned = ::fchown(fd, pUid, pGid) == 0;
    ::close(fd);
    if (!owned)
        handoverFailed(errnoText());
}

} // namespace

TMapiMessage::TMapiMessage(QObject* pParent) : TMail(pParent) {}

QString TMapiMessage::XdgEmailPath()
{
    QMutexLocker lock(&gMapiPathLock);
    return gXdgEmailPath;
}

void TMapiMessage::SetXdgEmailPath(const QString& pPath)
{
    QMutexLocker lock(&gMapiPathLock);
    gXdgEmailPath = pPath;
}

QString TMapiMessage::HandoverProgram()
{
    {
        // The lock covers only the look at the configured path, not the file checks below. A
        // configured path is returned as it is, without testing that it exists.
        QMutexLocker lock(&gMapiPathLock);
        if (!gHandoverProgram.isEmpty())
            return gHandoverProgram;
    }
    // The scan service runs from a folder below the GUI program's.
    const QString folder = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
    // The program's own folder comes first, then the one above it; when neither holds an
    // executable, the bare name is returned.
    for (const QString& candidate : {folder + QStringLiteral("/Harrowmere"), folder + QStringLiteral("/../Harrowmere")})
        if (QFileInfo(candidate).isExecutable())
            return QFileInfo(candidate).absoluteFilePath();
    return QStringLiteral("Harrowmere");
}

void TMapiMessage::SetHandoverProgram(const QString& pPath)
{
    QMutexLocker lock(&gMapiPathLock);
    gHandoverProgram = pPath;
}

QString TMapiMessage::MailtoUri(const QString& pRecipients, const QString& pSubject, const QString& pBody,
                                const QStringList& pAttachments)
{
    // "@" stays readable in addresses; everything else outside the unreserved
    // characters is encoded, so that the script's echo and shell see nothing
    // but letters, digits and "%".
    QStringList to;
    for (const QString& recipient : splitRecipients(pRecipients))
        to << QString::fromLatin1(QUrl::toPercentEncoding(recipient, "@"));
    QStringList fields;
    if (!pSubject.isEmpty())
        fields << QStringLiteral("subject=") + QString::fromLatin1(QUrl::toPercentEncoding(pSubject));
    if (!pBody.isEmpty())
        fields << QStringLiteral("body=") + QString::fromLatin1(QUrl::toPercentEncoding(crlfLines(pBody)));
    for (const QString& path : pAttachments)
        fields << QStringLiteral("attach=") + QString::fromLatin1(QUrl::toPercentEncoding(path, "/"));
    QString uri = QStringLiteral("mailto:") + to.join(u',');
    if (!fields.isEmpty())
        uri += u'?' + fields.join(u'&');
    return uri;
}

void TMapiMessage::Send()
{
    // Tested before the way is chosen, so that an elevated caller gets the error itself.
    // SendToClient repeats the test because ProcessCommandLineOptions calls it directly.
    if (GetFormat() == mfHtml && !GetAttachments()->isEmpty())
        throw EInvalidOperation(QStringLiteral("MAPI mails in HTML format must not contain any attachments."));
    if (const uint uid = invokingUser(); uid != 0)
        HandOver(uid);
    else
        SendToClient();
}

// Everything that can be checked is checked before the client is started: recipients, attachments,
// the program and the length of the argument. Each failure is raised as an exception, and a normal
// return means that xdg-email ended with code 0.
void TMapiMessage::SendToClient()
{
    if (GetFormat() == mfHtml && !GetAttachments()->isEmpty())
        throw EInvalidOperation(QStringLiteral("MAPI mails in HTML format must not contain any attachments."));
    // The pieces are already trimmed, so this finds breaks within a recipient, not around it.
    for (const QString& recipient : splitRecipients(GetMailTo()))
        if (recipient.contains(u'\r') || recipient.contains(u'\n'))
            throw EMailException::SendFailed(QStringLiteral("Invalid email address entered for \"Mail To\"."));
    QStringList attachments;
    for (const QString& path : *GetAttachments()) {
        const QFileInfo file(path);
        if (!file.isFile() || !file.isReadable())
            throw EMailException::SendFailed(QStringLiteral("The attachment \"%1\" cannot be read.").arg(path));
        // Made absolute, so that the path holds whatever folder the mail client works in.
        attachments << file.absoluteFilePath();
    }
    const QString program = TProcess::FindProgram(XdgEmailPath());
    if (program.isEmpty())
        throw EMailException(QStringLiteral("The desktop mail client cannot be started: \"%1\" was not found "
                                            "(package xdg-utils).")
                                 .arg(XdgEmailPath()));

    QString uri = MailtoUri(GetMailTo(), GetSubject(), GetBody(), attachments);
    // A "mailto:" carries no HTML, and one argument holds at most 128 KiB:
    // such a body travels as the first attachment.
    if (GetFormat() == mfHtml || uri.toUtf8().size() > MaxUriBytes) {
        const QString folder = TTemporaryFiles::Get(QString());
        const QString report =
            folder + (GetFormat() == mfHtml ? QStringLiteral("/Report.html") : QStringLiteral("/Report.txt"));
        QFile file(report);
        // The steps run from left to right and stop at the first failure. The flush brings out a
        // write error, such as a full disk, while it can still be reported.
        if (!QDir().mkpath(folder) || !file.open(QIODevice::WriteOnly) || file.write(GetBody().toUtf8()) < 0 ||
            !file.flush())
            throw EMailException::SendFailed(
                QStringLiteral("The report cannot be written to \"%1\": %2").arg(report, file.errorString()));
        file.close();
        attachments.prepend(report);
        // The URI is built anew with the short sentence as its body, and with the report in front
        // of the other attachments.
        uri = MailtoUri(GetMailTo(), GetSubject(), ReportSentence, attachments);
        // Recipients, subject and paths may still be too long by themselves, and nothing more can
        // be moved into a file.
        if (uri.toUtf8().size() > MaxUriBytes)
            throw EMailException::SendFailed(
                QStringLiteral("The recipients, subject and attachment names are too long for the desktop mail "
                               "client."));
    }

    TProcess process(program);
    process.SetUseShellExecute(false);
    process.SetArgumentList({uri});
    // The exit code is read below, so the program must have ended by then.
    process.SetWait(true);
    if (!process.Start())
        throw EMailException(QStringLiteral("The desktop mail client cannot be started: \"%1\" failed to start.")
                                 .arg(program));
    const int code = process.GetExitCode();
    if (code != 0)
        throw EMailException(QStringLiteral("The desktop mail client could not take the mail: \"%1\" reported "
                                            "that %2.")
                                 .arg(QFileInfo(program).fileName(), xdgEmailFailure(code)));
}

// Runs in the elevated process. The order matters: attachments are checked, the folder is made and
// filled, the JSON file is written once the names of the copies are known, the folder is given to
// the user, and only then is the other instance started. A failure at any of these steps after the
// folder exists removes it again.
void TMapiMessage::HandOver(uint pUid)
{
    const passwd* account = ::getpwuid(pUid);
    if (!account)
        handoverFailed(QStringLiteral("the user %1 does not exist").arg(pUid));
    const gid_t gid = account->pw_gid;
    // Checked before anything is created, so an unreadable attachment leaves nothing to clean up.
    for (const QString& path : *GetAttachments()) {
        const QFileInfo file(path);
        if (!file.isFile() || !file.isReadable())
            throw EMailException::SendFailed(QStringLiteral("The attachment \"%1\" cannot be read.").arg(path));
    }

    // mkdtemp replaces the six X in this very buffer and creates the folder with mode 0700, so the
    // real name can only be read from the buffer afterwards.
    QByteArray folderName = QFile::encodeName(handoverBase(pUid) + u'/' + HandoverPrefix + QStringLiteral("XXXXXX"));
    if (!::mkdtemp(folderName.data()))
        handoverFailed(errnoText());
    const QString folder = QFile::decodeName(folderName);
    // The folder is opened once: everything below is made through it, so
    // that nothing renamed in the user's folder meanwhile is followed.
    const int dir = ::open(folderName.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // The folder already exists here, so even a failed open is raised inside the block, where the
    // handler removes the folder.
    try {
        if (dir < 0)
            handoverFailed(errnoText());
        QJsonArray attachmentNames;
        int index = 0;
        // "/a/scan.pdf" and "/b/scan.pdf" become "1/scan.pdf" and "2/scan.pdf".
        for (const QString& path : *GetAttachments()) {
            // Each copy in a folder of its own keeps its name, also when two
            // attachments share one.
            const QByteArray sub = QByteArray::number(++index);
            if (::mkdirat(dir, sub.constData(), 0700) != 0)
                handoverFailed(errnoText());
            const int subDir = ::openat(dir, sub.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (subDir < 0)
                handoverFailed(errnoText());
            QFile source(path);
            QByteArray data;
            if (source.open(QIODevice::ReadOnly))
                data = source.readAll();
            // The inner block closes the subfolder's descriptor on failure, then passes the
            // exception on to the outer handler, which deletes the whole folder.
            try {
                // A failed open sets the error as well as a failed read does, so this one test
                // covers both.
                if (source.error() != QFileDevice::NoError)
                    throw EMailException::SendFailed(
                        QStringLiteral("The attachment \"%1\" cannot be read.").arg(path));
                const QString name = QFileInfo(path).fileName();
                writeFileAt(subDir, QFile::encodeName(name), data, pUid, gid);
                if (::fchown(subDir, pUid, gid) != 0)
                    handoverFailed(errnoText());
                // Stored relative to the hand-over folder, because the receiver joins the name to
                // the folder in which it finds the JSON file.
                attachmentNames.append(QString::fromLatin1(sub) + u'/' + name);
            } catch (...) {
                ::close(subDir);
                throw;
            }
            ::close(subDir);
        }
        QJsonObject mail;
        mail[QStringLiteral("recipients")] = GetMailTo();
        mail[QStringLiteral("subject")] = GetSubject();
        mail[QStringLiteral("format")] = MailFormatName(GetFormat());
        mail[QStringLiteral("body")] = GetBody();
        mail[QStringLiteral("attachments")] = attachmentNames;
        writeFileAt(dir, QFile::encodeName(HandoverFileName), QJsonDocument(mail).toJson(), pUid, gid);
        // The folder itself changes owner last. Until then it belongs to the elevated process with
        // mode 0700, so the user cannot enter it half filled.
        if (::fchmod(dir, 0700) != 0 || ::fchown(dir, pUid, gid) != 0)
            handoverFailed(errnoText());
        ::close(dir);
    } catch (...) {
        if (dir >= 0)
            ::close(dir);
        QDir(folder).removeRecursively();
        throw;
    }

    const QString program = HandoverProgram();
    const QStringList arguments = {QStringLiteral("/NOGUI"), QStringLiteral("/EMAILHANDOVER"),
                                   folder + u'/' + HandoverFileName};
    // Once the start succeeds, the folder is the receiver's to delete; this side removes it only
    // when the start fails.
    if (!TProcess::StartNonElevated(program, TProcess::JoinArguments(arguments), QStringLiteral("/"))) {
        QDir(folder).removeRecursively();
        handoverFailed(QStringLiteral("\"%1\" could not be started").arg(program));
    }
    TCommonMessageManager::WriteDebug(QStringLiteral("The mail was handed over to %s for user %s."),
                                      {program, QString::fromLocal8Bit(account->pw_name)});
}

void TMapiMessage::SendMail(const QString& pRecipients, const QString& pSubject, const QString& pBody,
                            bool pShowClientWindow)
{
    TMapiMessage mail;
    mail.SetMailTo(splitRecipients(pRecipients).join(u';'));
    mail.SetSubject(pSubject);
    mail.SetBody(pBody);
    mail.SetFormat(mfText);
    mail.SetShowMapiClientWindow(pShowClientWindow);
    mail.Send();
}

// Decides what may be deleted with all its contents, so every condition must hold: the name
// prefix, this user as owner, the JSON file inside, and a place directly below the user's run-time
// folder or the temporary folder.
bool TMapiMessage::IsHandoverFolder(const QString& pPath)
{
    const QFileInfo info(canonical(pPath));
    if (!info.exists() || !info.isDir() || !info.fileName().startsWith(HandoverPrefix) ||
        info.ownerId() != ::getuid() || !QFileInfo(info.filePath() + u'/' + HandoverFileName).isFile())
        return false;
    const QString parent = info.absolutePath();
    // A run-time folder that does not exist gives an empty string here, which no parent path
    // equals.
    return parent == canonical(runtimeFolderOf(::getuid())) || parent == canonical(QDir::tempPath());
}

// Clears folders whose receiver never got to remove them. A folder last changed at 10:00 goes on
// the first run after 10:00 the next day; younger ones stay, as their mail may still be under way.
void TMapiMessage::RemoveStaleHandoverFolders()
{
    const QDateTime limit = QDateTime::currentDateTimeUtc().addSecs(-StaleHandoverSeconds);
    for (const QString& base : {runtimeFolderOf(::getuid()), QDir::tempPath()}) {
        const QFileInfoList folders = QDir(base).entryInfoList({HandoverPrefix + u'*'},
                                                               QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks);
        for (const QFileInfo& folder : folders)
            if (folder.lastModified().toUTC() < limit && IsHandoverFolder(folder.filePath()))
                QDir(folder.filePath()).removeRecursively();
    }
}

// Reads the switches in order, a later one overwriting what an earlier one set, then cleans up old
// folders, and sends only if both a subject and a body came together. A hand-over fills the same
// mail object as the single switches do.
bool TMapiMessage::ProcessCommandLineOptions(const QStringList& pArguments)
{
    TMapiMessage mail;
    QStringList handoverFolders;
    // From the first argument to the one before the last: each switch takes the next one.
    for (qsizetype i = 1; i + 1 < pArguments.size(); ++i) {
        const QString& argument = pArguments[i];
        if (isSwitch(argument, "/EMAILTO")) {
            mail.SetMailTo(pArguments[++i]);
        } else if (isSwitch(argument, "/EMAILSUBJECT")) {
            mail.SetSubject(pArguments[++i]);
        } else if (isSwitch(argument, "/EMAILFORMAT")) {
            // The value is compared with its case, unlike the switch: anything but "HTML" means
            // text.
            mail.SetFormat(pArguments[++i] == QStringLiteral("HTML") ? mfHtml : mfText);
        } else if (isSwitch(argument, "/EMAILCONTENTFILE")) {
            const QString path = pArguments[++i];
            if (QFileInfo(path).isFile()) {
                // The file name can turn the mail into HTML even after a format switch asked for
                // text; a format switch further on decides again.
                if (isHtmlFileName(path))
                    mail.SetFormat(mfHtml);
                mail.SetBody(readBody(path));
            }
        } else if (isSwitch(argument, "/EMAILATTACHMENT")) {
            const QString path = pArguments[++i];
            // A path that is no file is left out without a message.
            if (QFileInfo(path).isFile())
                mail.GetAttachments()->append(path);
        } else if (isSwitch(argument, "/EMAILHANDOVER")) {
            const QFileInfo file(pArguments[++i]);
            QFile json(file.filePath());
            if (!file.isFile() || !json.open(QIODevice::ReadOnly)) {
                TCommonMessageManager::WriteWarning(
                    QStringLiteral("The handed-over mail %s cannot be read."), {file.filePath()});
                continue;
            }
            // Content that is no JSON object gives an empty object, so all fields become empty and
            // the mail is turned down below.
            const QJsonObject object = QJsonDocument::fromJson(json.readAll()).object();
            const QString folder = file.absolutePath();
            // Noted before the fields are used, so that the folder is also removed when its mail
            // proves unusable.
            if (IsHandoverFolder(folder))
                handoverFolders << canonical(folder);
            mail.SetMailTo(object.value(QStringLiteral("recipients")).toString());
            mail.SetSubject(object.value(QStringLiteral("subject")).toString());
            mail.SetFormat(object.value(QStringLiteral("format")).toString() == QStringLiteral("HTML") ? mfHtml
                                                                                                         : mfText);
            mail.SetBody(object.value(QStringLiteral("body")).toString());
            // Only files inside the hand-over's own folder are attached.
            const QString base = canonical(folder) + u'/';
            for (const QJsonValue& name : object.value(QStringLiteral("attachments")).toArray()) {
                // Resolved before the comparison, so a name such as "../a.txt" or a link leading
                // out of the folder no longer starts with the base and is dropped.
                const QString path = canonical(folder + u'/' + name.toString());
                if (!path.isEmpty() && path.startsWith(base) && QFileInfo(path).isFile())
                    mail.GetAttachments()->append(path);
            }
        }
    }
    // Only folders of this user's own go: nobody else can have changed them.
    RemoveStaleHandoverFolders();

    // What came in a hand-over folder belongs to this side: it goes after the
    // send, whatever its outcome. Anything else is the user's own and stays.
    auto removeHandedOver = [&] {
        for (const QString& path : *mail.GetAttachments()) {
            // Climbs from the attachment's folder towards the root until a hand-over folder is
            // met. This also finds a file given by the attachment switch that lies in such a
            // folder, at any depth.
            for (QFileInfo parent(QFileInfo(canonical(path)).absolutePath());; parent.setFile(parent.absolutePath())) {
                if (IsHandoverFolder(parent.filePath())) {
                    QFile::remove(path);
                    break;
                }
                if (parent.isRoot() || parent.filePath().isEmpty())
                    break;
            }
        }
        for (const QString& folder : handoverFolders)
            QDir(folder).removeRecursively();
    };

    // Without both there is no mail to send, and the program starts as usual; handed-over files
    // are still removed first.
    if (mail.GetSubject().isEmpty() || mail.GetBody().isEmpty()) {
        removeHandedOver();
        return false;
    }
    mail.SetShowMapiClientWindow(true);
    try {
        // Called instead of Send, which would ask again whether the mail must be handed over.
        mail.SendToClient();
    } catch (const std::exception& e) {
        // Nobody waits for this process's answer: the user sees the failure
        // here, or finds it in the event log under "NOGUI".
        TDialog::ShowError(QStringLiteral("An error occurred while sending the mail.") + QStringLiteral("\r\n\r\n") +
                           ExceptionMessage(e));
    }
    removeHandedOver();
    return true;
}

void TMapiMessage::RegisterCommandLineHandler()
{
    // The parser reaches this class only through this static hook, so the mail switches have no
    // effect through the parser until it is set.
    TCommandLineParser::HandleMailOptions = [](const QStringList& pParameters) {
        return ProcessCommandLineOptions(pParameters);
    };
}
