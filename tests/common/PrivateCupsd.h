#pragma once

#include <QProcess>
#include <QString>

// A print server of the test's own: cupsd from a temporary server root,
// listening only on a socket in that folder (clients find it through
// CUPS_SERVER). A queue writes its jobs, and their titles, to files there.
class PrivateCupsd {
public:
    PrivateCupsd();
    ~PrivateCupsd();
    // False (and the reason) when no server could be started here. Started,
    // it is the print server of the process (CUPS_SERVER).
    bool Start(QString& pWhy);
    // Start and AddQueue.
    bool StartWithQueue(const QString& pName, QString& pWhy);
    QString Socket() const { return fDir + "/cups.sock"; }
    // A raw queue whose jobs land in Output(name); made the default.
    bool AddQueue(const QString& pName);
    QString Output(const QString& pName) const { return fDir + "/out/" + pName + ".prn"; }
    QString OutputTitle(const QString& pName) const { return Output(pName) + ".title"; }
    // Waits up to pMilliseconds for a job of the queue to arrive (events go
    // on meanwhile); false when none came.
    bool WaitForJob(const QString& pName, int pMilliseconds = 30000) const;
    // The text pdftotext reads from a PDF file, in its layout.
    static QString PdfText(const QString& pPath);

private:
    bool Admin(const QStringList& pArguments);
    QString fDir;
    QProcess fServer;
};
