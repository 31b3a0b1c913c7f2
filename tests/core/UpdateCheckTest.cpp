/*
 * Follows the check for a newer release from the address asked, through reading the answer, to the
 * stored time of the last check. No test needs a network: TStubDownloader swaps the static
 * TUpdateCheck::Downloader for a function that returns a text or throws. The event log and the
 * user's settings are real stores shared with other tests, so one test looks only at the last
 * record and another deletes its key before and after.
 */
#include "UpdateCheck.h"

#include "DateTime.h"
#include "EventLogStore.h"
#include "Exceptions.h"
#include "RegUtils.h"

#include <gtest/gtest.h>

namespace {

// Replaces the download client for one test.
class TStubDownloader {
public:
    explicit TStubDownloader(TUpdateCheck::TDownloader pStub) : fOld(TUpdateCheck::Downloader)
    {
        TUpdateCheck::Downloader = std::move(pStub);
    }
    // Restoring in the destructor also covers a test that leaves early through an ASSERT. Stubs
    // must end in the reverse order of their creation, or an old stub would be put back.
    ~TStubDownloader() { TUpdateCheck::Downloader = fOld; }

private:
    TUpdateCheck::TDownloader fOld;
};

} // namespace

TEST(UpdateCheck, TheAnswerIsReadAsMajorMinorAndRevision)
{
    const TVersion running(6, 3, 1);
    struct Case {
        const char* answer;
        TUpdateAnswerKind kind;
        TVersion version;
        bool major;
    };
    // After the dot the first digit is the minor number and the rest the revision: "6.31" is
    // 6.3.1, the running version, and "6.315" is 6.3.15. "6.29" is therefore 6.2.9 and older. A
    // missing part counts as 0, and surrounding white space is ignored.
    const Case cases[] = {
        {"6.31", TUpdateAnswerKind::UpToDate, {}, false},
        {" 6.31\r\n", TUpdateAnswerKind::UpToDate, {}, false},
        {"6.3", TUpdateAnswerKind::UpToDate, {}, false},
        {"6.29", TUpdateAnswerKind::UpToDate, {}, false},
        {"6.32", TUpdateAnswerKind::Newer, TVersion(6, 3, 2), false},
        {"6.315", TUpdateAnswerKind::Newer, TVersion(6, 3, 15), false},
        {"6.4", TUpdateAnswerKind::Newer, TVersion(6, 4, 0), false},
        {"7", TUpdateAnswerKind::Newer, TVersion(7, 0, 0), true},
        {"", TUpdateAnswerKind::NoAnswer, {}, false},
        {"<html><body>502 Bad Gateway</body></html>", TUpdateAnswerKind::NotANumber, {}, false},
        {"6,31", TUpdateAnswerKind::NotANumber, {}, false},
        {"-6.31", TUpdateAnswerKind::NotANumber, {}, false},
        {"6.3.1", TUpdateAnswerKind::NotANumber, {}, false},
        {"99999999999.1", TUpdateAnswerKind::ConversionError, {}, false},
    };
    for (const Case& c : cases) {
        const TUpdateCheckResult r = EvaluateUpdateAnswer(c.answer, running);
        EXPECT_EQ(r.Kind, c.kind) << c.answer;
        // The version fields are compared only for a newer release; for every other kind the text
        // has to stay empty.
        if (c.kind == TUpdateAnswerKind::Newer) {
            EXPECT_EQ(r.NewVersion, c.version.ToString()) << c.answer;
            EXPECT_DOUBLE_EQ(r.VersionNumber, c.version.AsDoubleDetailed()) << c.answer;
            EXPECT_EQ(r.NextUpdateIsMajor, c.major) << c.answer;
        } else {
            EXPECT_EQ(r.NewVersion, "") << c.answer;
        }
    }
}

TEST(UpdateCheck, AsksOnlyHttpsAddressesWithTheProductNumber)
{
    QStringList asked;
    TStubDownloader stub([&](const QString& pUrl) {
        asked << pUrl;
        return QStringLiteral("6.32");
    });
    const TUpdateCheckResult r = TUpdateCheck::Run("https://updates.example.org/version?lang=en", 61, TVersion(6, 3, 1));
    EXPECT_EQ(r.Kind, TUpdateAnswerKind::Newer);
    // The address already has a query, so the product number is joined with "&" and not with a
    // second "?".
    EXPECT_EQ(asked, QStringList{"https://updates.example.org/version?lang=en&article=61"});

    asked.clear();
    // These are refused before the downloader is called, which the empty list at the end proves.
    // The reason has to name https so that the user learns what is wrong with the address.
    for (const char* address : {"http://updates.example.org/version", "ftp://updates.example.org/v", "version", ""}) {
        const TUpdateCheckResult refused = TUpdateCheck::Run(address, 61, TVersion(6, 3, 1));
        EXPECT_EQ(refused.Kind, TUpdateAnswerKind::NoAnswer) << address;
        EXPECT_TRUE(refused.Reason.contains("https")) << address;
    }
    EXPECT_TRUE(asked.isEmpty());
}

TEST(UpdateCheck, AFailureIsNoAnswerAndAPageThatIsNoNumberGoesToTheEventLog)
{
    TEventLogStore::SetSyslogMirror(false);
    {
        // Run has to catch the exception and pass its message on as the reason, without letting it
        // reach the caller.
        TStubDownloader stub([](const QString&) -> QString { throw EInternetException("Connection refused"); });
        const TUpdateCheckResult r = TUpdateCheck::Run("https://127.0.0.1:1/v", 61, TVersion(6, 3, 1));
        EXPECT_EQ(r.Kind, TUpdateAnswerKind::NoAnswer);
        EXPECT_EQ(r.Reason, "Connection refused");
    }
    TStubDownloader stub([](const QString&) { return QStringLiteral("<html>Service Unavailable</html>\n"); });
    const TUpdateCheckResult r = TUpdateCheck::Run("https://127.0.0.1:1/v", 61, TVersion(6, 3, 1));
    EXPECT_EQ(r.Kind, TUpdateAnswerKind::NotANumber);
    const QList<TEventLogStoreRecord> records = TEventLogStore().ReadAll();
    // Calling last on an empty list is not allowed, so the test stops here if nothing was logged.
    ASSERT_FALSE(records.isEmpty());
    // The page is quoted in the record without the line break that ended it.
    EXPECT_EQ(records.last().MessageText, "Error while performing \"Check for Update\":\r\nUnable to connect to the "
                                          "server.\r\n<html>Service Unavailable</html>");
    EXPECT_EQ(records.last().EventType, 1u);
}

TEST(UpdateCheck, TheAutomaticCheckIsDueAfterItsInterval)
{
    const TDateTime now = Now();
    // The dates count in days: 13 days is short of the interval of 14 and 15 is past it. The last
    // two cases are overdue as well, but one flag each is enough to stop the check.
    EXPECT_FALSE(AutomaticCheckDue(true, false, now - 13, 14, now));
    EXPECT_TRUE(AutomaticCheckDue(true, false, now - 15, 14, now));
    EXPECT_FALSE(AutomaticCheckDue(true, true, now - 15, 14, now));
    EXPECT_FALSE(AutomaticCheckDue(false, false, now - 15, 14, now));
}

TEST(UpdateCheck, WithoutOptionsTheRecordIsKeptInTheUsersSettings)
{
    // Removes what an earlier run may have left, so that the first Load finds no record.
    TRegUtils::DeleteHive(TUpdateCheckAddresses::SettingsKey(), HKEY_CURRENT_USER);
    TUpdateCheckSettings fresh;
    // True means there was no record yet. The last check is then taken as now, give or take the
    // hour allowed below, so a new user is not due for a check at once.
    EXPECT_TRUE(fresh.Load());
    EXPECT_NEAR(fresh.LastAutoCheck, Now(), 1.0 / 24);
    EXPECT_FALSE(fresh.AutoCheckDeactivatedByUser);

    TUpdateCheckSettings saved;
    saved.AutoCheckDeactivatedByUser = true;
    // A quarter of a day, 6:00, shows that the time is stored along with the date.
    saved.LastAutoCheck = 45000.25;
    saved.Save();
    TUpdateCheckSettings read;
    EXPECT_FALSE(read.Load());
    EXPECT_TRUE(read.AutoCheckDeactivatedByUser);
    EXPECT_DOUBLE_EQ(read.LastAutoCheck, 45000.25);
    TRegUtils::DeleteHive(TUpdateCheckAddresses::SettingsKey(), HKEY_CURRENT_USER);
}
