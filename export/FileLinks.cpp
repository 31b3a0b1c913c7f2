#include "FileLinks.h"

#include "FileNames.h"
#include "Path.h"

#include <QUrl>

namespace {

bool StartsAsShare(const QString& pPath)
{
    return pPath.startsWith(QStringLiteral("//")) || pPath.startsWith(QStringLiteral("\\\\"));
}

// The path's bytes on disk, percent-encoded but for the unreserved
// characters and "/": a name that is not UTF-8 keeps its bytes. (The bytes
// are encoded as they are: taken as text first, they would lose what is not
// UTF-8 and a leading U+FEFF.)
QString EncodedPath(const QString& pPath)
{
    return QString::fromLatin1(FileNames::Encode(pPath).toPercentEncoding("/"));
}

} // namespace

QString TFileLinks::FileUrl(const QString& pPath)
{
    if (StartsAsShare(pPath)) {
        QString path = pPath;
        path.replace(u'\\', u'/');
        const QString server = TPath::GetServerName(path);
        const bool thisComputer = server.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0 ||
                                  server.compare(TPath::ComputerName(), Qt::CaseInsensitive) == 0;
        const QString local = thisComputer ? TPath::ToLocal(path, true) : QString();
        if (local.isEmpty() || StartsAsShare(local))
            return QStringLiteral("smb:") + EncodedPath(path);
        return QStringLiteral("file://") + EncodedPath(local);
    }
    return QStringLiteral("file://") + EncodedPath(pPath);
}

QString TFileLinks::PathOfUrl(const QString& pUrl)
{
    if (pUrl.startsWith(QStringLiteral("file://")))
        return FileNames::Decode(QByteArray::fromPercentEncoding(pUrl.mid(7).toLatin1()));
    if (pUrl.startsWith(QStringLiteral("smb://")))
        return FileNames::Decode(QByteArray::fromPercentEncoding(pUrl.mid(4).toLatin1()));
    return QString();
}
