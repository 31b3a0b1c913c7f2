#pragma once

// Makes the authority in the file the one the program's HTTPS and mail
// clients trust while the object lives (they read CURL_CA_BUNDLE), and
// puts back what was trusted before.
#include <QByteArray>
#include <QString>
#include <QtGlobal>

class TTrustedAuthority {
public:
    explicit TTrustedAuthority(const QString& pFile) : fOld(qgetenv("CURL_CA_BUNDLE")) { Set(pFile); }
    ~TTrustedAuthority()
    {
        if (fOld.isEmpty())
            qunsetenv("CURL_CA_BUNDLE");
        else
            qputenv("CURL_CA_BUNDLE", fOld);
    }
    TTrustedAuthority(const TTrustedAuthority&) = delete;
    TTrustedAuthority& operator=(const TTrustedAuthority&) = delete;
    // Trusts another file until the object goes.
    static void Set(const QString& pFile) { qputenv("CURL_CA_BUNDLE", pFile.toLocal8Bit()); }

private:
    QByteArray fOld;
};
