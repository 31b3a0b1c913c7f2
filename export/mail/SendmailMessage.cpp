#include "SendmailMessage.h"

#include "MailException.h"
#include "MimeMessage.h"
#include "Process.h"
#include "SysErrors.h"

#include <QFileInfo>
#include <QMutex>

namespace {
QMutex gPathLock;
QString gSendmailPath = QStringLiteral("/usr/sbin/sendmail");
} // namespace

TSendmailMessage::TSendmailMessage(QObject* pParent) : TMail(pParent) {}

QString TSendmailMessage::SendmailPath()
{
    QMutexLocker lock(&gPathLock);
    return gSendmailPath;
}

void TSendmailMessage::SetSendmailPath(const QString& pPath)
{
    QMutexLocker lock(&gPathLock);
    gSendmailPath = pPath;
}

bool TSendmailMessage::IsAvailable()
{
    const QFileInfo info(SendmailPath());
    return info.isFile() && info.isExecutable();
}

void TSendmailMessage::Send()
{
    // The addresses become arguments: what the checks refuse is never run.
    CheckMailContent(*this);
    const QByteArray message = BuildMimeMessage(*this);
    if (AbortRequested())
        throw EMailException::SendFailed(QStringLiteral("The sending was cancelled."));

    // "--" ends the options: no address is read as one.
    QStringList arguments{QStringLiteral("-i"), QStringLiteral("-f"), MailAddressOnly(GetMailFrom()),
                          QStringLiteral("--")};
    for (const QString& recipient : MailRecipients(GetMailTo()))
        arguments << MailAddressOnly(recipient);
    const QString program = SendmailPath();
    TProcess process(program);
    process.SetUseShellExecute(false);
    process.SetArgumentList(arguments);
    process.SetWait(true);
    process.SetRedirectStandardInput(true);
    process.SetRedirectStandardError(true);
    process.SetStandardInputData(message);
    bool started = false;
    try {
        started = process.Start();
    } catch (const Exception& e) {
        throw EMailException::SendFailed(program + QStringLiteral(": ") + e.Message());
    }
    if (!started)
        throw EMailException::SendFailed(program + QStringLiteral(": ") +
                                         SysErrorMessage(process.GetLastError()));
    const int exitCode = process.GetExitCode();
    const QString errorText = process.GetStandardError().join(u' ').trimmed();
    if (exitCode != 0)
        throw EMailException::SendFailed(errorText.isEmpty()
                                             ? program + QStringLiteral(" ended with exit code ") +
                                                   QString::number(exitCode)
                                             : errorText);
}
