#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>
#include <QVariantList>

// One call of a member of "/Application" on the bus at that address, over
// the connection "client" (opened on first use), waiting as long as an
// export may take.
inline QDBusMessage CallApplication(const QString& pBusAddress, const QString& pMember,
                                    const QVariantList& pArguments)
{
    QDBusMessage message = QDBusMessage::createMethodCall(QStringLiteral("Harrowmere.Application"),
                                                          QStringLiteral("/Application"),
                                                          QStringLiteral("Harrowmere.IApplication"), pMember);
    message.setArguments(pArguments);
    return QDBusConnection::connectToBus(pBusAddress, QStringLiteral("client"))
        .call(message, QDBus::Block, 120000);
}
