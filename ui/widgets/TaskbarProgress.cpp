/*
 * Publishes progress as a D-Bus signal that carries the application's URI and a map of properties.
 * Nothing is kept between calls, so each update sends both the value and its visibility.
 */
#include "TaskbarProgress.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QVariantMap>

const char* TTaskbarProgress::ApplicationUri()
{
    return "application://harrowmere.desktop";
}

void TTaskbarProgress::Update(double pProgress, bool pVisible)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/com/canonical/unity/launcherentry/harrowmere"),
                                                     QStringLiteral("com.canonical.Unity.LauncherEntry"),
                                                     QStringLiteral("Update"));
    QVariantMap properties;
    // Values outside the range are clamped, so 1.4 is sent as 1.0 and -0.2 as 0.0.
    properties.insert(QStringLiteral("progress"), qBound(0.0, pProgress, 1.0));
    properties.insert(QStringLiteral("progress-visible"), pVisible);
    signal << QString::fromLatin1(ApplicationUri()) << properties;
    bus.send(signal);
}
