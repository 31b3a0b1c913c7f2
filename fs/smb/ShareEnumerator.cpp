/*
 * Lists the shares of one server and opens a folder enumerator for the level below. The
 * constructor brings the server name into a uniform form, the first Next fetches the list through
 * TSmbClient, and the other methods read the entry at the current index. Reset only rewinds, so a
 * second pass shows the same list without asking the server again.
 */
#include "ShareEnumerator.h"

#include "CommonMessageManager.h"
#include "Exceptions.h"
#include "UncFolderEnumerator.h"

TShareEnumerator::TShareEnumerator(const QString& pServerName, const THierarchicalEnumeratorOptions& pOptions)
    : TBaseHierarchicalEnumerator(pOptions)
{
    if (pServerName.isEmpty())
        throw EInvalidArgumentValue(
            QStringLiteral("TShareEnumerator.Create: Parameter \"aServerName\" must not be empty"));
    QString name = pServerName;
    // Stopping at two characters keeps a bare "\\" whole, while "\\server\" becomes "\\server".
    while (name.size() > 2 && (name.endsWith(QLatin1Char('\\')) || name.endsWith(QLatin1Char('/'))))
        name.chop(1);
    // Full paths keep the caller's style: "//server" yields "//server/docs", "\\server" yields
    // "\\server\docs".
    if (name.startsWith(QLatin1String("//")))
        fDelimiter = QLatin1Char('/');
    else
        fDelimiter = QLatin1Char('\\');
    if (!name.startsWith(QLatin1Char('\\')) && !name.startsWith(QLatin1Char('/')))
        name = QStringLiteral("\\\\") + name;
    fServerName = name;
    TCommonMessageManager::WriteDebug("TShareEnumerator created for path: " + fServerName);
}

IHierarchicalEnumeratorPtr TShareEnumerator::CreateForPath(const QString& pPath,
                                                           const THierarchicalEnumeratorOptions& pOptions)
{
    QString server, share, rest;
    if (!TSmbClient::SplitUnc(pPath, server, share, rest) || !share.isEmpty() || server == QLatin1String("*"))
        return nullptr;
    return std::make_shared<TShareEnumerator>(pPath, pOptions);
}

bool TShareEnumerator::Next()
{
    if (!fRead) {
        QString server, share, rest;
        TSmbClient::SplitUnc(fServerName, server, share, rest);
        QString error;
        const quint32 code = TSmbClient::ListShares(server, fShares, error);
        if (code != 0) {
            TCommonMessageManager::WriteDebug(
                QStringLiteral("TShareEnumerator: the shares of \"%1\" cannot be listed: %2")
                    .arg(fServerName, error));
            // fRead is still false here, so another Next asks the server again.
            throw EOSError(error + QStringLiteral(" Path: ") + fServerName, code);
        }
        fRead = true;
        fIterator = -1;
    }
    // ListShares leaves out IPC shares by type; this test works on the name and skips whatever
    // ends in "IPC$", in either letter case.
    do {
        ++fIterator;
    } while (fIterator < fShares.size() &&
             fShares.at(fIterator).Name.endsWith(QLatin1String("IPC$"), Qt::CaseInsensitive));
    return fIterator < fShares.size();
}

QString TShareEnumerator::GetObjectName()
{
    // Before the first Next and after the last share there is no current entry, and the name is
    // empty.
    return fIterator >= 0 && fIterator < fShares.size() ? fShares.at(fIterator).Name : QString();
}

QString TShareEnumerator::GetFullPath()
{
    return fServerName + fDelimiter + GetObjectName();
}

TAttributes TShareEnumerator::GetAttributes()
{
    return GetObjectName().endsWith(QLatin1Char('$')) ? TAttributes(attrHidden | attrDirectory)
                                                      : attrDirectory;
}

IHierarchicalEnumeratorPtr TShareEnumerator::GetChildHierachicalEnumerator()
{
    return std::make_shared<TUncFolderEnumerator>(GetFullPath(), fOptions);
}
