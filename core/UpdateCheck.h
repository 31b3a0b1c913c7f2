#pragma once

#include "KovTypes.h"
#include "Version.h"

#include <QString>

#include <functional>

// The update check's logic, free of widgets: where it asks, what the answer
// means, and when the automatic check is due. The actions and dialogs that
// use it live with the widgets.

// The two addresses of the update check, machine settings under
// "Software\Kov Software\<title>" ("VersionCheckAddress",
// "DownloadPageAddress"). Both are empty by default: then nothing is asked and
// the check is not offered.
struct TUpdateCheckAddresses {
    QString VersionService;
    QString DownloadPage;

    static QString SettingsKey();
    static TUpdateCheckAddresses Read();
    bool Configured() const { return !VersionService.trimmed().isEmpty(); }
    // The address with "article=<product number>" added to its query.
    static QString WithProduct(const QString& pAddress, int pProductNumber);
};

enum class TUpdateAnswerKind {
    NoAnswer,        // nothing came back (no connection, refused, an error status)
    NotANumber,      // something came back that is no version number (a server's error page)
    ConversionError, // a number that is no version
    UpToDate,        // not newer than the running version
    Newer,
};

struct TUpdateCheckResult {
    TUpdateAnswerKind Kind = TUpdateAnswerKind::NoAnswer;
    QString Answer;           // the trimmed answer
    QString Reason;           // why nothing came back, or the conversion's error
    QString NewVersion;       // the newer version's text ("6.3.1"), else empty
    double VersionNumber = -1; // the newer version as one number (6.31)
    bool NextUpdateIsMajor = false;
};

// Reads the version service's answer: a number with "." as decimal separator,
// whose first digit after the point is the minor number and the others the
// revision ("6.31" is 6.3.1).
TUpdateCheckResult EvaluateUpdateAnswer(const QString& pAnswer, const TVersion& pRunning);

class TUpdateCheck {
public:
    TUpdateCheck() = delete;

    // Fetches an address as text; raises on any failure. The widget library
    // sets it to the program's download client.
    using TDownloader = std::function<QString(const QString& pUrl)>;
    static TDownloader Downloader;

    // Asks the version service for this product's newest version. Only https
    // addresses are asked (an http address gives no answer); a failure gives
    // no answer, its reason goes to the debug log. An answer that is no number
    // goes to the event log. Callable from any thread.
    static TUpdateCheckResult Run(const QString& pServiceAddress, int pProductNumber, const TVersion& pRunning);
    // A newer version goes into the options' LatestOnlineVersion (when the
    // options exist), which marks the program outdated. On the main thread.
    static void NoteNewerVersion(const TUpdateCheckResult& pResult);

    // The event-log text of an answer that is no number.
    static QString NotANumberLogText(const QString& pAnswer);
};

// The automatic check's record: the options' CheckForUpdateOptions when the
// options exist, else the user's settings under "Software\Kov Software\<title>"
// ("AutoCheckDeactivatedByUser", "LastAutoCheck").
struct TUpdateCheckSettings {
    bool AutoCheckDeactivatedByUser = false;
    TDateTime LastAutoCheck = 0;

    // A record never written starts now, so that the first automatic check
    // comes one interval after the first run: true then (save it).
    bool Load();
    // Write errors of the settings store are ignored.
    void Save() const;
};

// Whether an automatic check is due: allowed, not switched off by the user,
// and more than the interval (days) after the last one.
bool AutomaticCheckDue(bool pAutomaticCheck, bool pDeactivatedByUser, TDateTime pLastCheck, int pIntervalDays,
                       TDateTime pNow);
