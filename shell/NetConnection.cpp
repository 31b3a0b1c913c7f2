/*
 * Asks for a network share and a login until a connection succeeds or the user cancels. The prompt
 * sits in one process-wide holder behind a mutex; ShowDialog copies it, brings the typed name into
 * one form with ShareResource and hands it to TNetwork::ConnectToShare.
 */
#include "NetConnection.h"

#include "Network.h"
#include "SysErrors.h"

#include <QCoreApplication>

#include <mutex>

namespace {

struct TPromptHolder {
    std::mutex Lock;
    TNetConnection::TPrompt Prompt;
};

TPromptHolder& Holder()
{
    static TPromptHolder holder;
    return holder;
}

} // namespace

void TNetConnection::SetPrompt(TPrompt pPrompt)
{
    std::lock_guard guard(Holder().Lock);
    Holder().Prompt = std::move(pPrompt);
}

QString TNetConnection::ShareResource(const QString& pInput)
{
    QString path = pInput.trimmed();
    if (path.startsWith(QLatin1String("smb:"), Qt::CaseInsensitive))
        path = path.mid(4);
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!path.startsWith(QLatin1String("//")))
        return QString();
    const QStringList parts = path.mid(2).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.size() < 2)
        return QString();
    return QStringLiteral("//") + parts.join(QLatin1Char('/'));
}

bool TNetConnection::ShowDialog()
{
    TPrompt prompt;
    {
        // The prompt is called on a copy after the lock is released, so it may call SetPrompt
        // itself without a deadlock.
        std::lock_guard guard(Holder().Lock);
        prompt = Holder().Prompt;
    }
    if (!prompt)
        return false;
    // One request serves all tries, so share and user stay filled in.
    TNetConnectionRequest request;
    while (prompt(request)) {
        const QString share = ShareResource(request.Share);
        QString error;
        quint32 code = 0;
        if (share.isEmpty()) {
            error = QCoreApplication::translate("TNetConnection",
                                                "\"%1\" names no share: enter it as \\\\server\\share.")
                        .arg(request.Share);
        } else {
            code = TNetwork::ConnectToShare(share, request.User, request.Password, error);
            if (code == 0)
                return true;
            if (error.isEmpty())
                error = SysErrorMessage(code);
        }
        // Typed again for the next try, not kept.
        request.Password.fill(QChar(0));
        request.Password.clear();
        request.Error = error;
    }
    return false;
}
