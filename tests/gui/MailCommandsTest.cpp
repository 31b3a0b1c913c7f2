// The main window's mail commands over a scanned folder, sending to the
// tests' SMTP server: "Send by email" (the tree's report), "Send List" (the
// selected rows of the Details list) and "Send Chart" (the chart's image)
// each deliver one mail; the success message shows until its box is ticked;
// invalid addresses send nothing; unattended, a failed send leaves its
// reason with the window and in the event log.
#include "ScannedWindowFixture.h"

#include "ChartTabs.h"
#include "CommonGlobalOptions.h"
#include "DiskSpaceManagementController.h"
#include "EmailExport.h"
#include "LoopbackPort.h"
#include "OptionObjects.h"
#include "SendmailMessage.h"
#include "TestSmtpServers.h"

#include <QAction>
#include <QItemSelectionModel>
#include <QJsonArray>

#include <gtest/gtest.h>

namespace {

using WidgetTest::WaitFor;

const QString Success = "The email was sent successfully.";

class MailCommands : public TScannedWindowFixture {
protected:
    void SetUp() override
    {
        TScannedWindowFixture::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        QString whyNot;
        servers = TestSmtpServers::Get(&whyNot);
        if (!servers)
            GTEST_SKIP() << whyNot.toStdString();
        servers->Clear();
        folder = base + "/scanned";
        for (const char* name : {"alpha.txt", "beta.bin", "gamma.txt", "delta.dat"})
            WriteFile(folder + "/" + name, 10 + int(qstrlen(name)));
        WriteFile(folder + "/sub/inner.txt", 5);
        ScanWithBench(folder, cs);
        options().fMail->SetMailFrom("reports@example.net");
        options().fMail->SetMailTo("admin@example.com");
        options().fMail->SetFormat(mfText);
        options().fCdoTransportSettings->SetServerAddress("localhost");
        options().fCdoTransportSettings->SetServerPort(servers->Port("plain"));
        options().fCdoTransportSettings->SetConnectionTimeout(20);
        options().fEmailTransportType = ettSmtp;
        TSendmailMessage::SetSendmailPath(base + "/no-sendmail");
        Open(folder);
    }
    void TearDown() override
    {
        TKOVCommonGlobalOptions::ResetAutomatedStartFlag();
        TSendmailMessage::SetSendmailPath("/usr/sbin/sendmail");
        TScannedWindowFixture::TearDown();
    }
    int Shown(const QString& pText) const
    {
        int n = 0;
        for (const TDialogRequest& r : presenter->requests)
            n += TScriptedPresenter::Texts(r).contains(pText) ? 1 : 0;
        return n;
    }
    // The one mail that arrives, after the window has told its outcome.
    QJsonObject OneMail(int pSuccessDialogs)
    {
        const QList<QJsonObject> got = servers->WaitForMails(1, 30000);
        EXPECT_EQ(got.size(), 1);
        EXPECT_TRUE(WaitFor([&] { return Shown(Success) == pSuccessDialogs; }, 30000))
            << Shown(Success) << " " << LastTexts().toStdString();
        // Nothing else follows.
        EXPECT_EQ(servers->WaitForMails(2, 500).size(), 1);
        servers->Clear();
        return got.value(0);
    }
    QString LastTexts() const
    {
        return presenter->requests.isEmpty() ? QString() : TScriptedPresenter::Texts(presenter->requests.last());
    }

    TestSmtpServers* servers = nullptr;
    QString folder;
};

// "Send by email" mails the root's report; the success message shows, and
// keeps showing until its do-not-ask-again box is ticked.
TEST_F(MailCommands, SendByEmailDeliversTheReportAndTellsUntilTicked)
{
    QAction* mail = form->ExportEmailAction;
    ASSERT_TRUE(mail->isEnabled());
    mail->trigger();
    const QJsonObject first = OneMail(1);
    EXPECT_EQ(first["rcpt_tos"].toArray(), QJsonArray{"admin@example.com"});
    for (const char* name : {"alpha.txt", "delta.dat", "inner.txt"})
        EXPECT_TRUE(first["body"].toString().contains(name)) << name << first["body"].toString().toStdString();
    EXPECT_FALSE(presenter->requests.last().CheckBoxText.isEmpty());

    // Ticked the second time: not shown the third.
    presenter->checks = {true};
    mail->trigger();
    OneMail(2);
    mail->trigger();
    OneMail(2);
}

// "Send List" with three selected rows of the Details list: the header line
// and those rows, separated by tabs, and no chart (none is visible).
TEST_F(MailCommands, SendListDeliversTheSelectedRowsAsText)
{
    TDetailsList* list = ShowDetails();
    ASSERT_TRUE(WaitFor([&] { return list->model()->rowCount() >= 4; }, 10000));
    QItemSelectionModel* selection = list->selectionModel();
    selection->clearSelection();
    QList<int> rows{0, 2, 3};
    for (int row : rows)
        selection->select(list->model()->index(row, 0),
                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
    form->UpdateListCommandActions();
    ASSERT_TRUE(form->ListEmailAction->isEnabled());
    form->ListEmailAction->trigger();
    const QJsonObject sent = OneMail(1);

    QStringList expected;
    QStringList header;
    const QHeaderView* columns = list->header();
    QList<int> shown;
    for (int visual = 0; visual < columns->count(); ++visual)
        if (!columns->isSectionHidden(columns->logicalIndex(visual)))
            shown << columns->logicalIndex(visual);
    for (int column : shown)
        header << list->model()->headerData(column, Qt::Horizontal).toString();
    expected << header.join('\t');
    for (int row : rows) {
        QStringList values;
        for (int column : shown)
            values << list->model()->index(row, column).data().toString();
        expected << values.join('\t');
    }
    EXPECT_EQ(sent["body"].toString(), expected.join('\n') + '\n');
    EXPECT_TRUE(sent["attachments"].toArray().isEmpty());
}

// "Send Chart" on the Charts page: the pie chart's image is attached.
TEST_F(MailCommands, SendChartAttachesTheChartsImage)
{
    form->SetActivePage(TMainForm::ChartSheet);
    QAction* send = form->ChartTabs()->ChartEmailAction;
    ASSERT_TRUE(WaitFor([&] {
        form->ChartTabs()->UpdateActions();
        return send->isEnabled();
    }, 10000));
    EXPECT_TRUE(send->isVisible());
    send->trigger();
    const QJsonObject sent = OneMail(1);
    const QJsonArray attachments = sent["attachments"].toArray();
    ASSERT_EQ(attachments.size(), 1);
    const QJsonObject image = attachments[0].toObject();
    EXPECT_TRUE(image["filename"].toString().endsWith("pie chart.jpg")) << image["filename"].toString().toStdString();
    EXPECT_TRUE(QByteArray::fromBase64(image["data"].toString().toLatin1()).startsWith("\xff\xd8"));
}

// Invalid recipients: the settings dialog says why and nothing is sent.
TEST_F(MailCommands, InvalidRecipientsSendNothing)
{
    options().fMail->SetMailTo("admin at example");
    form->ExportEmailAction->trigger();
    EXPECT_EQ(Shown("Invalid email address entered for \"Mail To\"."), 1) << LastTexts().toStdString();
    EXPECT_TRUE(servers->WaitForMails(1, 1000).isEmpty());
    EXPECT_EQ(Shown(Success), 0);
}

// Unattended (automation), a send that fails or is refused has ended when
// the command returns; its reason waits for the caller and is in the event
// log.
TEST_F(MailCommands, UnattendedFailuresAreNoted)
{
    const QString logDir = base + "/log";
    SetEventLogFolder(logDir);
    struct TLogBack {
        ~TLogBack() { SetEventLogFolder(QString()); }
    } logBack;
    ShowDetails();
    TKOVCommonGlobalOptions::SetAutomatedStartFlag(true);
    // A free port nobody listens on.
    options().fCdoTransportSettings->SetServerPort(LoopbackPort::Free());
    form->TakeLastMailError();
    EXPECT_FALSE(form->Export(top, cmMail));
    const QString reason = form->TakeLastMailError();
    EXPECT_FALSE(reason.isEmpty());
    EXPECT_TRUE(form->TakeLastMailError().isEmpty());
    bool logged = false;
    for (const TEventLogStoreRecord& record : TEventLogStore("Application", logDir).ReadAll())
        logged = logged || record.MessageText.contains(reason.trimmed());
    EXPECT_TRUE(logged) << reason.toStdString();

    options().fMail->SetMailTo("admin at example");
    EXPECT_FALSE(form->EmailActiveList());
    EXPECT_EQ(form->TakeLastMailError(), "Invalid email address entered for \"Mail To\".");
    EXPECT_TRUE(servers->WaitForMails(1, 500).isEmpty());
}

} // namespace
