// Reports of the awkward tree sent by mail to the tests' SMTP server: the
// body is the report the mail medium's exporter writes, the subject's
// placeholders are filled, invalid settings send nothing, and a report that
// cannot be made (cancelled, or its writing failing) sends nothing and
// says why, in the event log too.
#include "AwkwardScanFixture.h"

#include "CdoMessage.h"
#include "CdoTransportSettings.h"
#include "CommonGlobalOptions.h"
#include "EmailExport.h"
#include "EventLogStore.h"
#include "Exceptions.h"
#include "GlobalOptionsHM.h"
#include "LoopbackPort.h"
#include "OptionObjects.h"
#include "SmtpMetaMail.h"
#include "SendmailMessage.h"
#include "TestSmtpServers.h"
#include "WindowsEventLog.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>

#include <csignal>
#include <sys/resource.h>

namespace {

class EmailExportTest : public TAwkwardScanFixture {
protected:
    void SetUp() override
    {
        TAwkwardScanFixture::SetUp();
        if (HasFatalFailure())
            return;
        QString whyNot;
        fServers = TestSmtpServers::Get(&whyNot);
        if (!fServers)
            GTEST_SKIP() << whyNot.toStdString();
        fServers->Clear();
        TKovGlobalOptions::ExecutableFolder = [d = TestEnv::makeTempDir("exe")] { return d; };
        TGlobalOptionsHM::MachineScopeWritable = [] { return true; };
        TGlobalOptionsHM::ScanServiceState = [] { return 1060; };
        fOptions = TKovGlobalOptions::Create<TGlobalOptionsHM>(
            nullptr, sbdNever, true, TestEnv::makeTempDir("options") + "/GlobalOptions.config", 0, true);
        fOptions->fMail->SetMailFrom("reports@example.net");
        fOptions->fMail->SetMailTo("admin@example.com; o'brien@example.org");
        fOptions->fMail->SetSubject("Scan %title% at %SCANPATH% (%Title%)");
        fOptions->fCdoTransportSettings->SetServerAddress("localhost");
        fOptions->fCdoTransportSettings->SetServerPort(fServers->Port("plain"));
        fOptions->fCdoTransportSettings->SetConnectionTimeout(20);
        // No local sendmail behind a failing server.
        TSendmailMessage::SetSendmailPath(fOut + "/no-sendmail");
        // Sent before Send returns, as under automation.
        TKOVCommonGlobalOptions::SetAutomatedStartFlag(true);
        fLogDir = TestEnv::makeTempDir("mail-log");
        TWindowsEventLog::SetStoreFolder(fLogDir);
    }
    void TearDown() override
    {
        TWindowsEventLog::SetStoreFolder(QString());
        QDir(fLogDir).removeRecursively();
        TKOVCommonGlobalOptions::ResetAutomatedStartFlag();
        TSendmailMessage::SetSendmailPath("/usr/sbin/sendmail");
        fOptions.reset();
        TAwkwardScanFixture::TearDown();
    }

    // What the mail medium's exporter writes for the whole tree, line ends
    // as the server hands them over.
    QString ExporterReport(TMailFormat pFormat)
    {
        std::unique_ptr<TBaseExport> exporter = TEmailExport::MakeBodyExporter(pFormat);
        const QString file = fOut + "/report";
        EXPECT_TRUE(exporter->Export(fScan->Top(), file, TRecursionLevel::Full(), nullptr, nullptr));
        QFile in(file);
        EXPECT_TRUE(in.open(QIODevice::ReadOnly));
        QString text = QString::fromUtf8(in.readAll());
        if (text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
        return text.replace("\r\n", "\n");
    }
    // Runs the main thread's events until the condition holds (30 s at most).
    static bool WaitUntil(const std::function<bool()>& pCondition)
    {
        QElapsedTimer timer;
        timer.start();
        while (!pCondition() && timer.elapsed() < 30000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        return pCondition();
    }
    QStringList LoggedTexts() const
    {
        QStringList texts;
        for (const TEventLogStoreRecord& record : TEventLogStore("Application", fLogDir).ReadAll())
            texts << record.MessageText;
        return texts;
    }

    TestSmtpServers* fServers = nullptr;
    TKovGlobalOptionsPtr<TGlobalOptionsHM> fOptions;
    QString fLogDir;
};

// The tree as text and as HTML: the body is the exporter's report, the
// placeholders (any letter case) hold the title and the path, the chart
// image is attached.
TEST_F(EmailExportTest, TheTreeArrivesAsTheMailMediumsReport)
{
    const QString chart = TestEnv::writeFile(fOut + "/Harrowmere_Folders pie chart.jpg", QByteArray("\xff\xd8 chart"));
    for (const TMailFormat format : {mfText, mfHtml}) {
        SCOPED_TRACE(MailFormatName(format).toStdString());
        fServers->Clear();
        fOptions->fMail->SetFormat(format);
        const auto mail = TEmailExport::MakeShared(false);
        const QStringList charts{chart};
        // The report's date line has the minute it was written in: the
        // mailed one is compared with reports written just before and just
        // after it, one of which shares its minute.
        const QString before = ExporterReport(format);
        ASSERT_TRUE(mail->Export(fScan->Top(), QString(), TRecursionLevel::Full(), &charts, nullptr))
            << mail->FailureReason().toStdString();
        const QList<QJsonObject> got = fServers->WaitForMails(1, 20000);
        ASSERT_EQ(got.size(), 1);
        const QJsonObject& sent = got.first();
        EXPECT_EQ(sent["body_type"].toString(), format == mfHtml ? "text/html" : "text/plain");
        const QString body = sent["body"].toString();
        EXPECT_EQ(body, body == before ? before : ExporterReport(format));
        const QString title = FileNames::ForDisplay(fScan->Root()->GetTitleString({itPath}));
        const QString path = FileNames::ForDisplay(fScan->Top()->GetFullPath());
        EXPECT_EQ(sent["subject"].toString(), "Scan " + title + " at " + path + " (" + title + ")");
        EXPECT_EQ(sent["rcpt_tos"].toArray(), (QJsonArray{"admin@example.com", "o'brien@example.org"}));
        const QJsonArray attachments = sent["attachments"].toArray();
        ASSERT_EQ(attachments.size(), 1);
        EXPECT_EQ(attachments[0].toObject()["filename"].toString(), "Harrowmere_Folders pie chart.jpg");
        EXPECT_EQ(QByteArray::fromBase64(attachments[0].toObject()["data"].toString().toLatin1()),
                  QByteArray("\xff\xd8 chart"));
    }
}

// A notification icon that records what it was asked.
class TRecordedIcon : public IMailNotificationIcon {
public:
    void ShowBalloon(const QString& pTitle, const QString& pText) override { Balloons << pTitle + "|" + pText; }
    void Hide() override { ++Hidden; }
    QStringList Balloons;
    int Hidden = 0;
};

class TFixedBodyMail : public TEmailExportBase {
public:
    using TEmailExportBase::TEmailExportBase;

protected:
    bool PrepareMail(QString&) override
    {
        SetBody("fixed body");
        return true;
    }
};

// Invalid addresses or server settings refuse the send before anything is
// prepared: nothing arrives and no balloon shows.
TEST_F(EmailExportTest, InvalidSettingsSendNothing)
{
    struct TCase {
        const char* Name;
        std::function<void(TGlobalOptionsHM&)> Spoil;
        QString Message;
    };
    const QList<TCase> cases = {
        {"recipients", [](TGlobalOptionsHM& o) { o.fMail->SetMailTo("nobody at example"); },
         "Invalid email address entered for \"Mail To\"."},
        {"line feed", [](TGlobalOptionsHM& o) { o.fMail->SetMailTo("\"a\\\nBcc: x\"@example.com"); },
         "Invalid email address entered for \"Mail To\"."},
        {"sender", [](TGlobalOptionsHM& o) { o.fMail->SetMailFrom(""); },
         "Invalid email address entered for \"Mail From\"."},
        {"log-on", [](TGlobalOptionsHM& o) { o.fCdoTransportSettings->SetAuthenticationType(cdoBasic); },
         "Username and/or password not valid."},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString to = fOptions->fMail->GetMailTo();
        const QString from = fOptions->fMail->GetMailFrom();
        c.Spoil(*fOptions);
        auto icon = std::make_shared<TRecordedIcon>();
        const auto mail = std::make_shared<TFixedBodyMail>(true, icon);
        try {
            mail->Send();
            ADD_FAILURE() << "sent";
        } catch (const EInvalidArgumentValue& e) {
            EXPECT_EQ(e.Message(), c.Message);
        }
        EXPECT_TRUE(icon->Balloons.isEmpty());
        fOptions->fMail->SetMailTo(to);
        fOptions->fMail->SetMailFrom(from);
        fOptions->fCdoTransportSettings->SetAuthenticationType(cdoAnonymous);
    }
    EXPECT_TRUE(fServers->WaitForMails(1, 1000).isEmpty());
}

// A report whose export is cancelled, or whose writing fails, sends nothing
// and says so: the reason reaches the caller and the event log.
TEST_F(EmailExportTest, AReportThatCannotBeMadeSendsNothing)
{
    fOptions->fMail->SetFormat(mfText);
    {
        TRecordingProgress cancelling(0);
        const auto mail = TEmailExport::MakeShared(false);
        QString told;
        mail->OnSendDone = [&](bool pSent, const QString& pReason) { told = pSent ? "sent" : pReason; };
        EXPECT_FALSE(mail->Export(fScan->Top(), QString(), TRecursionLevel::Full(), nullptr, &cancelling));
        EXPECT_EQ(told, "The email was not sent: the report was cancelled.");
    }
    {
        // Any file larger than this cannot be written (the signal would end
        // the program instead of failing the write).
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit old{};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
        rlimit small = old;
        small.rlim_cur = 512;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        const auto mail = TEmailExport::MakeShared(false);
        const bool sent = mail->Export(fScan->Top(), QString(), TRecursionLevel::Full(), nullptr, nullptr);
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);
        EXPECT_FALSE(sent);
        EXPECT_EQ(mail->FailureReason(), "The email was not sent: the report could not be created.");
    }
    EXPECT_TRUE(fServers->WaitForMails(1, 1000).isEmpty());
    EXPECT_TRUE(LoggedTexts().contains("The email was not sent: the report was cancelled."))
        << LoggedTexts().join("\n").toStdString();
}

// A send the server refuses: the caller learns the server's reason before
// Send returns, and the event log holds it.
TEST_F(EmailExportTest, AFailedSendReachesTheCallerAndTheLog)
{
    // A free port nobody listens on.
    fOptions->fCdoTransportSettings->SetServerPort(LoopbackPort::Free());
    const auto mail = std::make_shared<TFixedBodyMail>(false, nullptr);
    QString told;
    mail->OnSendDone = [&](bool pSent, const QString& pReason) { told = pSent ? "sent" : pReason; };
    mail->Send();
    EXPECT_FALSE(mail->Sent());
    EXPECT_FALSE(told.isEmpty());
    EXPECT_NE(told, "sent");
    EXPECT_TRUE(LoggedTexts().contains(told.trimmed())) << LoggedTexts().join("\n").toStdString();
}

// What a transport was handed.
class TRecordingTransport : public TMail {
public:
    void Send() override
    {
        Format = GetFormat();
        Body = GetBody();
        Attachments = *GetAttachments();
        QFile first(Attachments.value(0));
        if (first.open(QIODevice::ReadOnly))
            FirstAttachment = QString::fromUtf8(first.readAll());
    }
    TMailFormat Format = mfHtml;
    QString Body;
    QStringList Attachments;
    QString FirstAttachment;
};

// The desktop client takes no HTML: an HTML report with two charts goes as
// text, the report as "Report.html" before the two images.
TEST_F(EmailExportTest, AnHtmlReportGoesToTheDesktopClientAsAttachment)
{
    TKOVCommonGlobalOptions::ResetAutomatedStartFlag();
    fOptions->fEmailTransportType = ettMapi;
    fOptions->fMail->SetFormat(mfHtml);
    const auto transport = std::make_shared<TRecordingTransport>();
    TEmailTransportType used = ettSmtp;
    const auto realTransport = TEmailExportBase::CreateTransport;
    TEmailExportBase::CreateTransport = [&](TEmailTransportType pType, TCdoTransportSettings*) {
        used = pType;
        return transport;
    };
    const QStringList charts{TestEnv::writeFile(fOut + "/one.jpg", "1"), TestEnv::writeFile(fOut + "/two.jpg", "2")};
    const auto mail = TEmailExport::MakeShared(false);
    bool done = false;
    mail->OnSendDone = [&](bool, const QString&) { done = true; };
    EXPECT_TRUE(mail->Export(fScan->Top(), QString(), TRecursionLevel::Full(), &charts, nullptr));
    EXPECT_TRUE(WaitUntil([&] { return done; }));
    TEmailExportBase::CreateTransport = realTransport;
    EXPECT_EQ(used, ettMapi);
    EXPECT_TRUE(mail->Sent());
    EXPECT_EQ(transport->Format, mfText);
    EXPECT_EQ(transport->Body, "Please find the scan report and additional charts attached.");
    ASSERT_EQ(transport->Attachments.size(), 3);
    EXPECT_EQ(QFileInfo(transport->Attachments[0]).fileName(), "Report.html");
    EXPECT_EQ(transport->Attachments.mid(1), charts);
    // The report itself (its bytes are checked against the exporter above).
    EXPECT_TRUE(transport->FirstAttachment.contains("<!DOCTYPE HTML>"));
    EXPECT_TRUE(transport->FirstAttachment.trimmed().endsWith("</BODY></HTML>"));
    QFile::remove(transport->Attachments[0]);
}

} // namespace
