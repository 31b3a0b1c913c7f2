#pragma once

#include <QObject>
#include <QVariantMap>

// Collects the launcher-entry updates seen on the session bus.
class LauncherEntryReceiver : public QObject {
    Q_OBJECT
public:
    QString uri;
    QVariantMap last;
    int count = 0;

public slots:
    void Update(const QString& pUri, const QVariantMap& pProperties)
    {
        uri = pUri;
        last = pProperties;
        ++count;
        emit Received();
    }

signals:
    void Received();
};
