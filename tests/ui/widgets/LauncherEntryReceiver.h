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
    // The progress of each update that showed the bar, in order of arrival.
    QList<double> shown;

public slots:
    void Update(const QString& pUri, const QVariantMap& pProperties)
    {
        uri = pUri;
        last = pProperties;
        if (pProperties.value(QStringLiteral("progress-visible")).toBool())
            shown.append(pProperties.value(QStringLiteral("progress")).toDouble());
        ++count;
        emit Received();
    }

signals:
    void Received();
};
