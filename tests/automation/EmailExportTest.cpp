// EmailExport's adjustment of the live mail settings and its refusals, on
// options of their own (no main window).
#include "AutomationTestHost.h"
#include "CdoMessage.h"
#include "GlobalOptionsHM.h"
#include "OLEApplication.h"

#include <gtest/gtest.h>

namespace {

// The placeholder takes the type just as the caller wrote it. The thirteen names listed are not
// the only ones accepted: "pie" and "details" pass as well.
const QString UnknownType = QStringLiteral(
    "Unknown List Type: %1 (Expected Types are: \"scantree\", \"scanslist\", \"piechart\", \"barchart\", "
    "\"treemap\", \"historychart\", \"detailslist\", \"extensionslist\", \"userslist\", \"topfileslist\", "
    "\"dupfileslist\", \"ageoffileschart\", \"sizeoffileschart\")");

// Calls the automation object directly, without a bus. Failures come back from FailureOf as a pair
// of number and message, so one comparison checks both.
class EmailExport : public ::testing::Test {
protected:
    // The stored values differ from those the tests pass, so a setting that was kept can be told
    // from one that was changed. Some tests call this again inside a loop to start afresh.
    void SetUp() override
    {
        Mail().SetMailTo(QStringLiteral("old@example.org"));
        Mail().SetSubject(QStringLiteral("old subject"));
        Mail().SetMailFrom(QStringLiteral("old-sender@example.org"));
        Mail().SetFormat(mfText);
        Transport().SetServerAddress(QStringLiteral("old.example.org"));
        Transport().SetServerPort(2525);
        Transport().SetUseSSL(true);
        Transport().SetUsername(QStringLiteral("old-user"));
        Transport().SetPassword(QStringLiteral("old-password"));
        // Neither anonymous nor basic, so a switch to another log-on kind would be noticed.
        Transport().SetAuthenticationType(cdoNTLM);
    }

    // A reference to the live settings, so a read after the call sees what the call wrote.
    TCdoMessage& Mail() const { return *fHost.Options()->fMail; }
    TCdoTransportSettings& Transport() const { return *fHost.Options()->fCdoTransportSettings; }

    // The defaults stand for "not given": empty strings and port 0 leave the stored settings
    // alone. The format comes second here but fourth in EmailExport, so the arguments are
    // reordered in the call.
    std::pair<qint64, QString> Send(const QString& pType, const QString& pFormat = QString(),
                                    const QString& pSendTo = QString(), const QString& pSubject = QString(),
                                    const QString& pFrom = QString(), const QString& pServer = QString(),
                                    int pPort = 0, bool pUseSSL = true, const QString& pUser = QString(),
                                    const QString& pPassword = QString())
    {
        return FailureOf([&] {
            fApplication.EmailExport(pType, pSendTo, pSubject, pFormat, pFrom, pServer, pPort, pUseSSL, pUser,
                                     pPassword);
        });
    }

    // Must be declared before the application, which takes its address and is destroyed first.
    TAutomationTestHost fHost;
    TOLEApplication fApplication{&fHost};
};

TEST_F(EmailExport, AnUnknownTypeFailsAfterEverySettingWasChanged)
{
    // The chart and list views that only other members take are unknown here.
    for (const char* type : {"nonsense", "", "extensionspiechart", "usersbarchart", " details"}) {
        SCOPED_TRACE(type);
        // Puts the old values back; otherwise the second pass would find the new ones already
        // stored and prove nothing.
        SetUp();
        // " details" with its leading blank is refused although "details" is a known type, so
        // types are not trimmed. The subject's %s must be stored as plain text.
        EXPECT_EQ(Send(QString::fromUtf8(type), QStringLiteral("Html"), QStringLiteral("a@example.org, b@example.org"),
                       QStringLiteral("new %s subject"), QStringLiteral("me@example.org"),
                       QStringLiteral("mail.example.org"), 587, false, QStringLiteral("user"),
                       QStringLiteral("pass")),
                  std::make_pair(qint64(87), UnknownType.arg(QString::fromUtf8(type))));
        EXPECT_EQ(Mail().GetMailTo(), QStringLiteral("a@example.org, b@example.org"));
        EXPECT_EQ(Mail().GetSubject(), QStringLiteral("new %s subject"));
        EXPECT_EQ(Mail().GetFormat(), mfHtml);
        EXPECT_EQ(Mail().GetMailFrom(), QStringLiteral("me@example.org"));
        EXPECT_EQ(Transport().GetServerAddress(), QStringLiteral("mail.example.org"));
        EXPECT_EQ(Transport().GetServerPort(), 587);
        EXPECT_FALSE(Transport().GetUseSSL());
        EXPECT_EQ(Transport().GetUsername(), QStringLiteral("user"));
        EXPECT_EQ(Transport().GetPassword(), QStringLiteral("pass"));
        // A log-on kind the settings had is kept.
        EXPECT_EQ(Transport().GetAuthenticationType(), cdoNTLM);
    }
}

TEST_F(EmailExport, EmptyValuesKeepTheStoredSettingsButUseSslIsAlwaysStored)
{
    // An unknown type ends the call after the settings are stored and before anything is sent,
    // which makes it a handy probe for them.
    EXPECT_EQ(Send(QStringLiteral("bogus"), QString(), QString(), QString(), QString(), QString(), 0, false),
              std::make_pair(qint64(87), UnknownType.arg(QStringLiteral("bogus"))));
    EXPECT_EQ(Mail().GetMailTo(), QStringLiteral("old@example.org"));
    EXPECT_EQ(Mail().GetSubject(), QStringLiteral("old subject"));
    EXPECT_EQ(Mail().GetFormat(), mfText);
    EXPECT_EQ(Mail().GetMailFrom(), QStringLiteral("old-sender@example.org"));
    EXPECT_EQ(Transport().GetServerAddress(), QStringLiteral("old.example.org"));
    EXPECT_EQ(Transport().GetServerPort(), 2525);
    // A bool has no empty value that could mean "not given", so the false passed here replaces the
    // stored true.
    EXPECT_FALSE(Transport().GetUseSSL());
    EXPECT_EQ(Transport().GetUsername(), QStringLiteral("old-user"));
    EXPECT_EQ(Transport().GetPassword(), QStringLiteral("old-password"));
    // A negative port is no port either.
    Send(QStringLiteral("bogus"), QString(), QString(), QString(), QString(), QString(), -5, true);
    EXPECT_EQ(Transport().GetServerPort(), 2525);
    EXPECT_TRUE(Transport().GetUseSSL());
}

TEST_F(EmailExport, TheBodyFormatIsReadInAnyCase)
{
    // Where a format is given, the stored one is its opposite, so a match shows that the value was
    // read. The two empty rows show that either stored format is kept.
    const struct {
        const char* Value;
        TMailFormat Stored;
        TMailFormat Expected;
    } cases[] = {{"HTML", mfText, mfHtml}, {"html", mfText, mfHtml}, {"TeXt", mfHtml, mfText},
                 {"", mfHtml, mfHtml},     {"", mfText, mfText}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Value);
        Mail().SetFormat(c.Stored);
        // The 87 comes from the bogus type, not from the format; what was made of the format shows
        // in the next check.
        EXPECT_EQ(Send(QStringLiteral("bogus"), QString::fromUtf8(c.Value)).first, 87);
        EXPECT_EQ(Mail().GetFormat(), c.Expected);
    }
}

TEST_F(EmailExport, AnUnknownFormatFailsBeforeTheSenderAndServerAreChanged)
{
    for (const char* format : {"rtf", " html", "htm"}) {
        SCOPED_TRACE(format);
        SetUp();
        // The type is a known one, so the 87 can only stem from the format. Blanks are not trimmed
        // and "htm" is not completed.
        EXPECT_EQ(Send(QStringLiteral("detailslist"), QString::fromUtf8(format), QStringLiteral("new@example.org"),
                       QStringLiteral("new subject"), QStringLiteral("me@example.org"),
                       QStringLiteral("mail.example.org"), 587, false, QStringLiteral("user"),
                       QStringLiteral("pass")),
                  std::make_pair(qint64(87), QStringLiteral("Unknown Mail format: %1 (Expected Types are: "
                                                            "\"html\", \"text\")")
                                                 .arg(QString::fromUtf8(format))));
        // The recipient and subject are written before the format is read, the sender and server
        // after it. A refused format thus leaves the settings half changed, and nothing is rolled
        // back.
        EXPECT_EQ(Mail().GetMailTo(), QStringLiteral("new@example.org"));
        EXPECT_EQ(Mail().GetSubject(), QStringLiteral("new subject"));
        EXPECT_EQ(Mail().GetFormat(), mfText);
        EXPECT_EQ(Mail().GetMailFrom(), QStringLiteral("old-sender@example.org"));
        EXPECT_EQ(Transport().GetServerAddress(), QStringLiteral("old.example.org"));
        EXPECT_EQ(Transport().GetPassword(), QStringLiteral("old-password"));
    }
}

TEST_F(EmailExport, GivenCredentialsAreUsedToLogOn)
{
    // Without credentials the anonymous log-on stays; user and password turn it into basic. A kind
    // such as NTLM is left alone even then, as the first test shows.
    Transport().SetAuthenticationType(cdoAnonymous);
    Send(QStringLiteral("bogus"));
    EXPECT_EQ(Transport().GetAuthenticationType(), cdoAnonymous);
    Send(QStringLiteral("bogus"), QString(), QString(), QString(), QString(), QString(), 0, true,
         QStringLiteral("user"), QStringLiteral("pass"));
    EXPECT_EQ(Transport().GetAuthenticationType(), cdoBasic);
}

TEST_F(EmailExport, AKnownTypeWithoutARootFailsAndSendsNothing)
{
    for (const char* type : {"scantree", "DetailsList", "pie", "scanslist"}) {
        SCOPED_TRACE(type);
        // The host's CurrentRoot returns null, so a type that passes the check fails here with
        // number 0, not 87. That also shows "pie" and the mixed-case "DetailsList" to be known.
        EXPECT_EQ(Send(QString::fromUtf8(type), QStringLiteral("text"), QStringLiteral("new@example.org")),
                  std::make_pair(qint64(0), QStringLiteral("No root directory has been loaded by now!")));
        // The recipient is stored all the same: the settings are written before the root is asked
        // for.
        EXPECT_EQ(Mail().GetMailTo(), QStringLiteral("new@example.org"));
    }
}

} // namespace
