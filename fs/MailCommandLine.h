#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// The receiving side of a mail handed over on the command line: the switches
// "/EMAILTO", "/EMAILSUBJECT", "/EMAILFORMAT", "/EMAILCONTENTFILE" and
// "/EMAILATTACHMENT", each followed by its value. The mail transport that sends
// it is installed by the reports layer (OnSend); until then a complete mail is
// recognised but nothing is sent.
class TMailCommandLine {
public:
    enum TMailFormat { mfText, mfHtml };

    QString Recipients; // separated by ";"
    QString Subject;
    QString Body;
    TMailFormat Format = mfText;
    QStringList Attachments;
    bool ShowMapiClientWindow = true;

    // Reads the switches (compared without regard to case; the "HTML" value
    // exactly). A content file or attachment that does not exist is skipped.
    static TMailCommandLine FromCommandLine(const QStringList& arguments);

    // At start-up: when the command line carries a mail with subject and body,
    // hands it to OnSend and answers true (the program then ends); otherwise
    // false and the program starts as usual. Without arguments the process's
    // own command line is read.
    static bool ProcessCommandLineOptions();
    static bool ProcessCommandLineOptions(const QStringList& arguments);

    static std::function<void(const TMailCommandLine&)> OnSend;
};
