#include "FileLinks.h"

#include "Path.h"

#include <QUrl>

namespace {

bool IsNetworkPath(const QString& pPath)
{
    return pPath.startsWith(u"//") || pPath.startsWith(u"\\\\");
}

} // namespace

QString TFileLinks::FileUrl(const QString& pPath)
{
    if (IsNetworkPath(pPath)) {
        QString path = pPath;
        path.replace(u'\\', u'/');
        const QString server = TPath::GetServerName(path);
        const bool thisComputer = server.compare(u"localhost", Qt::CaseInsensitive) == 0 ||
                                  server.compare(TPath::ComputerName(), Qt::CaseInsensitive) == 0;
        const QString local = thisComputer ? TPath::ToLocal(path, true) : QString();
        if (local.isEmpty()) {
            QUrl url;
            url.setScheme(u"smb"_qs);
            const int slash = path.indexOf(u'/', 2);
            url.setHost(slash < 0 ? path.mid(2) : path.mid(2, slash - 2));
            url.setPath(slash < 0 ? u"/"_qs : path.mid(slash), QUrl::DecodedMode);
            return url.toString(QUrl::FullyEncoded);
        }
        return QUrl::fromLocalFile(local).toString(QUrl::FullyEncoded);
    }
    return QUrl::fromLocalFile(pPath).toString(QUrl::FullyEncoded);
}

QString TFileLinks::PathOfUrl(const QString& pUrl)
{
    const QUrl url(pUrl, QUrl::StrictMode);
    if (url.scheme() == u"file")
        return url.toLocalFile();
    if (url.scheme() == u"smb")
        return QStringLiteral("//") + url.host() + url.path(QUrl::FullyDecoded);
    return QString();
}
