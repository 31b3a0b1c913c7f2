#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// A stand-in desktop mail client for the tests of the desktop mail
// transport: a "x-scheme-handler/mailto" handler in private XDG folders
// (XDG_CONFIG_HOME with mimeapps.list, XDG_DATA_HOME with its .desktop
// file, a generic desktop), which xdg-email reaches through xdg-open. The
// client records each URI it gets, one a line, and exits with the code set.
// The environment is changed while the object lives and put back after;
// its folder is removed.
class TestMailClient {
public:
    // pRunAsUid: the account the client will run as (-1: this process's);
    // the record folder is given to it.
    explicit TestMailClient(int pRunAsUid = -1);
    ~TestMailClient();
    TestMailClient(const TestMailClient&) = delete;
    TestMailClient& operator=(const TestMailClient&) = delete;

    // What a "mailto:" URI carries, decoded.
    struct Mail {
        QString Uri;
        QStringList To;
        QString Subject;
        QString Body;
        QStringList Attachments;
        // Header fields other than subject, body and attach, raw.
        QStringList OtherFields;
    };
    static Mail Parse(const QString& pUri);

    // The URIs received so far, oldest first.
    QStringList Uris() const;
    QList<Mail> Mails() const;
    // The user id the client ran as, per URI.
    QStringList Uids() const;
    // Waits up to pMs for at least pCount URIs.
    QList<Mail> WaitForMails(int pCount, int pMs) const;
    // The exit code of the client from now on.
    void SetExitCode(int pCode);
    QString Folder() const { return fDir; }

private:
    QString fDir;
    QList<QPair<QByteArray, QByteArray>> fSavedEnvironment;
};
