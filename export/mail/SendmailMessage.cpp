/*
 * Keeps one process-wide path of the mail program, read and replaced under a mutex so that threads
 * can share it. IsAvailable works on a copy, so the lock is not held while the file system is
 * asked.
 */
#include "SendmailMessage.h"

#include "MailException.h"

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
    throw EMailException(QStringLiteral("Failed to send message: %1").arg(QStringLiteral("not built")));
}
