// EmailExport end to end: the real program started by the bus sends a view of
// a scanned folder to a private SMTP server with the settings the client
// passes, and fails when nothing went.
#include "ProgramRun.h"
#include "ApplicationCall.h"
#include "FirebirdEmbedded.h"
#include "TestEnv.h"
#include "TestSessionBus.h"
#include "TestSmtpServers.h"

#include <QDBusMessage>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>

namespace {


// Passed with each mail and compared with what the server recorded, so the values must stay unlike
// the program's other settings.
const QString Recipient = QStringLiteral("reader@example.org");
const QString Sender = QStringLiteral("harrowmere@example.org");
const QString Subject = QStringLiteral("Disk report of the test");

// Each test gets its own bus, scanned folder, database and registration. The SMTP servers are not
// owned here and outlast a test, which is why their records are cleared at both ends.
class EmailExportBus : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString whyNot;
        fServers = TestSmtpServers::Get(&whyNot);
        ASSERT_TRUE(fServers) << whyNot.toStdString();
        fServers->Clear();
        // The program the bus starts inherits the bus's environment: the
        // servers' certificate authority must be in it before the bus starts.
        fBus = std::make_unique<TTestSessionBus>();

        fRoot = TestEnv::makeTempDir(QStringLiteral("mailed"));
        // The names matter: the cases below look for "sub" in the tree's mail and for "alpha.txt"
        // in the details list.
        TestEnv::writeFile(fRoot + QStringLiteral("/alpha.txt"), QByteArray(1000, 'a'));
        TestEnv::writeFile(fRoot + QStringLiteral("/sub/beta.bin"), QByteArray(3000, 'b'));
        const QString connection = DefaultFirebirdConnectionString(TestEnv::makeTempDir(QStringLiteral("db")));
        QString output;
        // The scan fills the database before the program is registered on it; SetRootDirectory
        // then finds the folder's data there.
        ASSERT_EQ(RunProgram(QStringLiteral(HM_BENCH_PROGRAM),
                             {QStringLiteral("scan"), fRoot, QStringLiteral("--db"), connection}, {}, &output),
                  0)
            << output.toStdString();
        const QString program = TestEnv::binDir() + QStringLiteral("/Harrowmere");
        ASSERT_EQ(RunProgram(program, {QStringLiteral("/CONNECTIONSTRING"), QStringLiteral("-")}, connection.toUtf8()),
                  0);
        ASSERT_EQ(RunProgram(program, {QStringLiteral("-REGSERVER")}), 0);
        // The first call over the bus. EmailExport fails as long as no root is loaded.
        const QDBusMessage reply = Call(QStringLiteral("SetRootDirectory"), {fRoot});
        ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    }
    // Runs even when SetUp stopped at an assertion, so the servers may still be null.
    void TearDown() override
    {
        QDBusConnection::disconnectFromBus(QStringLiteral("client"));
        RunProgram(TestEnv::binDir() + QStringLiteral("/Harrowmere"), {QStringLiteral("-UNREGSERVER")});
        fBus.reset();
        if (fServers)
            fServers->Clear();
    }

    QDBusMessage Call(const QString& pMember, const QVariantList& pArguments)
    {
        return CallApplication(fBus->Address(), pMember, pArguments);
    }
    // EmailExport over the STARTTLS server with a log-on, all settings given.
    QDBusMessage Mail(const QString& pType, const QString& pFormat,
                      const QString& pPassword = TestSmtpServers::Password())
    {
        // The arguments are positional: type, recipient, subject, format, sender, server, port,
        // SSL, user, password.
        return Call(QStringLiteral("EmailExport"),
                    {pType, Recipient, Subject, pFormat, Sender, QStringLiteral("localhost"),
                     fServers->Port(QStringLiteral("starttls")), true, TestSmtpServers::User(), pPassword});
    }
    // The mails that arrived, after a moment in which a second copy would
    // have come too.
    QList<QJsonObject> Arrived(int pExpected) const
    {
        // For zero expected mails there is nothing to wait for, and the pause below is all the
        // time an unwanted mail has to show up.
        if (pExpected > 0)
            fServers->WaitForMails(pExpected, 30000);
        QThread::msleep(1000);
        return fServers->Mails();
    }

    TestSmtpServers* fServers = nullptr;
    std::unique_ptr<TTestSessionBus> fBus;
    QString fRoot;
};

QStringList AttachmentNames(const QJsonObject& pMail)
{
    QStringList names;
    // A mail without attachments gives an empty list; an attachment without a file name still
    // counts, as an empty string.
    for (const QJsonValue attachment : pMail.value(QStringLiteral("attachments")).toArray())
        names << attachment.toObject().value(QStringLiteral("filename")).toString();
    return names;
}

TEST_F(EmailExportBus, EachViewArrivesOnceOverTheServerTheClientNames)
{
    // The mixed letter case is deliberate, as types and formats are read in any case. The order
    // counts too: the last row passes no format, which keeps the stored one, plain text from the
    // row before it.
    const struct {
        const char* Type;
        const char* Format;
        const char* BodyType;
        // Text the body shows (a name of the scanned tree).
        const char* Shows;
        bool Image;
    } cases[] = {
        {"scantree", "html", "text/html", "sub", false},
        {"DetailsList", "text", "text/plain", "alpha.txt", false},
        {"piechart", "TEXT", "text/plain", nullptr, true},
        {"scanslist", "", "text/plain", nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Type);
        // Without this the mails and log-on attempts of the case before would be counted again,
        // and the checks for exactly one would fail.
        fServers->Clear();
        const QDBusMessage reply = Mail(QString::fromUtf8(c.Type), QString::fromUtf8(c.Format));
        ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        const QList<QJsonObject> mails = Arrived(1);
        ASSERT_EQ(mails.size(), 1);
        const QJsonObject& mail = mails.first();
        EXPECT_EQ(mail.value(QStringLiteral("mode")).toString(), QStringLiteral("starttls"));
        // Comparing the whole list also proves that there was no second attempt and no other
        // log-on method.
        EXPECT_EQ(fServers->AuthAttempts(),
                  QStringList{QStringLiteral("starttls PLAIN ") + TestSmtpServers::User()});
        EXPECT_EQ(mail.value(QStringLiteral("mail_from")).toString(), Sender);
        EXPECT_EQ(mail.value(QStringLiteral("rcpt_tos")).toArray(), QJsonArray{Recipient});
        EXPECT_EQ(mail.value(QStringLiteral("subject")).toString(), Subject);
        EXPECT_EQ(mail.value(QStringLiteral("body_type")).toString(), QString::fromUtf8(c.BodyType));
        // The rows without a text to look for leave the pointer null, and only the body's type is
        // checked.
        if (c.Shows) {
            EXPECT_TRUE(mail.value(QStringLiteral("body")).toString().contains(QString::fromUtf8(c.Shows)))
                << mail.value(QStringLiteral("body")).toString().toStdString();
        }
        // Either picture format will do, but there must be exactly one attachment.
        if (c.Image) {
            const QStringList names = AttachmentNames(mail);
            ASSERT_EQ(names.size(), 1);
            EXPECT_TRUE(names.first().endsWith(QStringLiteral(".png")) ||
                        names.first().endsWith(QStringLiteral(".jpg")))
                << names.first().toStdString();
        }
    }
}

TEST_F(EmailExportBus, AWrongPasswordOrRefusedSettingsFailTheCallAndNothingArrives)
{
    const QDBusMessage reply = Mail(QStringLiteral("detailslist"), QStringLiteral("text"), QStringLiteral("wrong"));
    ASSERT_EQ(reply.type(), QDBusMessage::ErrorMessage);
    // The failure's number is the end of the error name: 0 for a send that failed, 87 for an
    // argument that is not known.
    EXPECT_EQ(reply.errorName(), QStringLiteral("Harrowmere.Error.Code0"));
    EXPECT_FALSE(reply.errorMessage().isEmpty());
    EXPECT_TRUE(Arrived(0).isEmpty());
    // Settings the send refuses fail the call too.
    const QDBusMessage refused =
        Call(QStringLiteral("EmailExport"),
             {QStringLiteral("detailslist"), Recipient, Subject, QString(), QStringLiteral("no address"),
              QString(), 0, true, QString(), QString()});
    // The unusable sender is what differs from the call before: empty strings and port 0 leave the
    // stored server, port and log-on as they were.
    EXPECT_EQ(refused.errorName(), QStringLiteral("Harrowmere.Error.Code0"));
    EXPECT_FALSE(refused.errorMessage().isEmpty());
    EXPECT_TRUE(Arrived(0).isEmpty());
    // The settings the calls left in force send once sender and password are right.
    const QDBusMessage sent = Mail(QStringLiteral("details"), QString());
    ASSERT_EQ(sent.type(), QDBusMessage::ReplyMessage) << sent.errorMessage().toStdString();
    // Exactly one mail also shows that the two failed calls left nothing behind to be sent later.
    EXPECT_EQ(Arrived(1).size(), 1);
}

TEST_F(EmailExportBus, AnUnknownTypeOrFormatFailsWith87)
{
    // In each pair just one value is wrong, so the type and the format are refused independently
    // of each other.
    for (const auto& [type, format] : {std::pair{"nonsense", "text"}, std::pair{"detailslist", "rtf"}}) {
        SCOPED_TRACE(type);
        const QDBusMessage reply = Mail(QString::fromUtf8(type), QString::fromUtf8(format));
        EXPECT_EQ(reply.errorName(), QStringLiteral("Harrowmere.Error.Code87"));
        EXPECT_TRUE(reply.errorMessage().startsWith(QStringLiteral("Unknown ")))
            << reply.errorMessage().toStdString();
    }
    // One look after both calls is enough, since neither may send.
    EXPECT_TRUE(Arrived(0).isEmpty());
}

} // namespace
