/*
 * Asks a version service over https for the newest version number and compares it with the running
 * one. TUpdateCheck::Run adds the product number to the address, hands it to the Downloader, which
 * must be set beforehand, and lets EvaluateUpdateAnswer sort the returned text into a kind of
 * answer. A failed download becomes an empty answer with a reason instead of an exception.
 * NoteNewerVersion records a newer version in the global options, while TUpdateCheckSettings and
 * AutomaticCheckDue keep and judge the date of the last automatic check.
 */
#include "UpdateCheck.h"

#include "DateTime.h"
#include "Debug.h"
#include "Exceptions.h"
#include "GlobalOptions.h"
#include "RegUtils.h"
#include "WindowsEventLog.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

#include <limits>

namespace {

const QString CRLF = QStringLiteral("\r\n");

QString applicationTitle()
{
    const QString name = QCoreApplication::applicationName();
    return name.isEmpty() ? QStringLiteral("Harrowmere") : name;
}

// A read that raises is logged and gives empty text, so one bad entry does not keep Read from
// delivering the other.
QString readMachineValue(const QString& pName)
{
    try {
        return TRegUtils::GetKeyString(TUpdateCheckAddresses::SettingsKey() + u'\\' + pName, HKEY_LOCAL_MACHINE)
            .trimmed();
    } catch (const std::exception& e) {
        TDebug::WriteException(QStringLiteral("Update check settings: "), &e);
        return QString();
    }
}

// A decimal part as an int; false when it does not fit.
bool toInt(const QString& pDigits, int& pValue)
{
    // Absent decimals count as 0: "7" becomes 7.0.0 and "6.3" becomes 6.3.0.
    if (pDigits.isEmpty()) {
        pValue = 0;
        return true;
    }
    bool ok = false;
    const qlonglong v = pDigits.toLongLong(&ok);
    // 3000000000 fits 64 bits but not an int; without the range test the cast would yield a wrong
    // version number.
    if (!ok || v > std::numeric_limits<int>::max())
        return false;
    pValue = int(v);
    return true;
}

} // namespace

// ---- addresses ----

QString TUpdateCheckAddresses::SettingsKey()
{
    return QStringLiteral("Software\\Kov Software\\") + applicationTitle();
}

TUpdateCheckAddresses TUpdateCheckAddresses::Read()
{
    TUpdateCheckAddresses a;
    a.VersionService = readMachineValue(QStringLiteral("VersionCheckAddress"));
    a.DownloadPage = readMachineValue(QStringLiteral("DownloadPageAddress"));
    return a;
}

// Keeps a query the address already has and appends to it: "?lang=en" with product 12 becomes
// "?lang=en&article=12".
QString TUpdateCheckAddresses::WithProduct(const QString& pAddress, int pProductNumber)
{
    QUrl url(pAddress.trimmed());
    QUrlQuery query(url);
    query.addQueryItem(QStringLiteral("article"), QString::number(pProductNumber));
    url.setQuery(query);
    return url.toString(QUrl::FullyEncoded);
}

// ---- the answer ----

TUpdateCheckResult EvaluateUpdateAnswer(const QString& pAnswer, const TVersion& pRunning)
{
    TUpdateCheckResult r;
    r.Answer = pAnswer.trimmed();
    if (r.Answer.isEmpty())
        return r;
    // Digits with at most one dot: "6." passes, while "6.3.1", "-6", "v6.3" or an HTML error page
    // are NotANumber.
    static const QRegularExpression number(QStringLiteral("^([0-9]+)(?:\\.([0-9]*))?$"));
    const QRegularExpressionMatch m = number.match(r.Answer);
    if (!m.hasMatch()) {
        r.Kind = TUpdateAnswerKind::NotANumber;
        return r;
    }
    // "6.31": major 6, minor 3, revision 1.
    const QString decimals = m.captured(2);
    int major = 0;
    int minor = 0;
    int revision = 0;
    // One decimal is the minor number and all further ones form the revision: "6.315" is 6.3.15
    // and "6.05" is 6.0.5. A part too large for an int gives ConversionError, which Run does not
    // write to the event log.
    if (!toInt(m.captured(1), major) || !toInt(decimals.left(1), minor) || !toInt(decimals.mid(1), revision)) {
        r.Kind = TUpdateAnswerKind::ConversionError;
        r.Reason = QStringLiteral("\"%1\" is not a valid version number.").arg(r.Answer);
        return r;
    }
    const TVersion online(major, minor, revision);
    // An equal or older online version counts as up to date.
    if (!online.Greater(pRunning)) {
        r.Kind = TUpdateAnswerKind::UpToDate;
        return r;
    }
    r.Kind = TUpdateAnswerKind::Newer;
    r.NewVersion = online.ToString();
    r.VersionNumber = online.AsDoubleDetailed();
    r.NextUpdateIsMajor = online.fMajor > pRunning.fMajor;
    return r;
}

// ---- the check ----

TUpdateCheck::TDownloader TUpdateCheck::Downloader;

QString TUpdateCheck::NotANumberLogText(const QString& pAnswer)
{
    return QStringLiteral("Error while performing \"Check for Update\":") + CRLF +
           QStringLiteral("Unable to connect to the server.") + CRLF + pAnswer;
}

TUpdateCheckResult TUpdateCheck::Run(const QString& pServiceAddress, int pProductNumber, const TVersion& pRunning)
{
    QString answer;
    QString reason;
    try {
        const QUrl url(pServiceAddress.trimmed());
        // The answer decides what the user is offered to download: it must
        // come from the service it claims to come from.
        if (url.scheme().compare(QStringLiteral("https"), Qt::CaseInsensitive) != 0 || url.host().isEmpty())
            throw EInternetException(
                QStringLiteral("The update check asks only https addresses: \"%1\"").arg(pServiceAddress));
        if (!Downloader)
            throw EInternetException(QStringLiteral("The program has no download client."));
        answer = Downloader(TUpdateCheckAddresses::WithProduct(pServiceAddress, pProductNumber));
    } catch (const std::exception& e) {
        answer.clear();
        reason = ExceptionMessage(e);
        TDebug::Write(QStringLiteral("Check for Update: ") + reason);
    }
    TUpdateCheckResult r = EvaluateUpdateAnswer(answer, pRunning);
    // For NoAnswer the exception's text is the reason, empty if the download returned nothing
    // without raising; otherwise the reason set by EvaluateUpdateAnswer stays.
    r.Reason = r.Kind == TUpdateAnswerKind::NoAnswer ? reason : r.Reason;
    if (r.Kind == TUpdateAnswerKind::NotANumber)
        TWindowsEventLog::LogError(NotANumberLogText(r.Answer), 1);
    return r;
}

void TUpdateCheck::NoteNewerVersion(const TUpdateCheckResult& pResult)
{
    if (pResult.Kind != TUpdateAnswerKind::Newer)
        return;
    if (TKovGlobalOptions* options = TKovGlobalOptions::Instance())
        if (TCheckForUpdateOptions* record = options->CheckForUpdateOptions())
            record->fLatestOnlineVersion = pResult.VersionNumber;
}

// ---- the automatic check's record ----

namespace {

QString userValue(const QString& pName)
{
    return TUpdateCheckAddresses::SettingsKey() + u'\\' + pName;
}

} // namespace

// Reads the global options when they hold an update record, else the user's settings. True means
// that no usable last check was found and LastAutoCheck was set to now, so AutomaticCheckDue holds
// off until a full interval has passed.
bool TUpdateCheckSettings::Load()
{
    TKovGlobalOptions* options = TKovGlobalOptions::Instance();
    TCheckForUpdateOptions* record = options ? options->CheckForUpdateOptions() : nullptr;
    if (record) {
        AutoCheckDeactivatedByUser = !record->fCheckForUpdatesAutomatically;
        LastAutoCheck = record->fLastAutomaticCheckForUpdate;
        if (LastAutoCheck == 0) {
            LastAutoCheck = Now();
            return true;
        }
        return false;
    }
    try {
        // A missing entry leaves the member at the value it had before the call.
        if (TRegUtils::GetKeyExists(userValue(QStringLiteral("AutoCheckDeactivatedByUser")), HKEY_CURRENT_USER))
            AutoCheckDeactivatedByUser =
                TRegUtils::GetKeyBool(userValue(QStringLiteral("AutoCheckDeactivatedByUser")), HKEY_CURRENT_USER);
        bool ok = false;
        const double last =
            TRegUtils::GetKeyString(userValue(QStringLiteral("LastAutoCheck")), HKEY_CURRENT_USER).toDouble(&ok);
        LastAutoCheck = ok ? last : Now();
        return !ok;
    } catch (const std::exception& e) {
        TDebug::WriteException(QStringLiteral("Update check settings: "), &e);
        LastAutoCheck = Now();
        return true;
    }
}

// Picks the store by the same test as Load, so both work on the same one; the options record holds
// the flag inverted.
void TUpdateCheckSettings::Save() const
{
    TKovGlobalOptions* options = TKovGlobalOptions::Instance();
    TCheckForUpdateOptions* record = options ? options->CheckForUpdateOptions() : nullptr;
    if (record) {
        record->fCheckForUpdatesAutomatically = !AutoCheckDeactivatedByUser;
        record->fLastAutomaticCheckForUpdate = LastAutoCheck;
        return;
    }
    try {
        TRegUtils::SetKeyBool(userValue(QStringLiteral("AutoCheckDeactivatedByUser")), AutoCheckDeactivatedByUser,
                              HKEY_CURRENT_USER);
        // 17 significant digits let Load parse back exactly the same double; the default of 6
        // would turn 45123.75 into 45123.8, more than an hour off.
        TRegUtils::SetKeyString(userValue(QStringLiteral("LastAutoCheck")), QString::number(LastAutoCheck, 'g', 17),
                                HKEY_CURRENT_USER);
    } catch (const std::exception&) {
        // A settings store that cannot be written costs only the record.
    }
}

// The interval is added to the date as whole days and the comparison is strict: with a last check
// at 45000.5 and 7 days, 45007.5 is not yet due, but any later moment is.
bool AutomaticCheckDue(bool pAutomaticCheck, bool pDeactivatedByUser, TDateTime pLastCheck, int pIntervalDays,
                       TDateTime pNow)
{
    return pAutomaticCheck && !pDeactivatedByUser && pNow > pLastCheck + pIntervalDays;
}
