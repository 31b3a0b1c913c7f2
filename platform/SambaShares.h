#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// The folders this machine shares over SMB, read from the Samba configuration.
struct TSambaShare {
    QString Name; // share name as clients write it in //host/name
    QString Path; // the local folder, without trailing "/"
};

class TSambaShares {
public:
    // Parses smb.conf text: every section but [global], [homes] and [printers]
    // with a "path" is a share; printable, unavailable and per-user (%-substituted)
    // shares are left out.
    static QList<TSambaShare> Parse(const QByteArray& text);

    // The shares of the configuration file; empty when there is none.
    static QList<TSambaShare> Shares();

    // The configuration file (default /etc/samba/smb.conf); tests point it elsewhere.
    static QString ConfigPath();
    static void SetConfigPath(const QString& path);
};
