/*
 * Drives the service log-on page, both directly and through its modal query, and checks the
 * account name, the check code and the "/log" string that come out. The modal tests queue their
 * answer with OnNextModal before they call QueryInnoSetupPage, because that call returns only once
 * the page has closed. One test hands the returned string to the agent program and looks for the
 * user in the unit file it writes.
 */
#include "SetupPage.h"

#include "Dialog.h"
#include "QtDialogPresenter.h"
#include "TestEnv.h"
#include "WidgetTestUtils.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>

#include <gtest/gtest.h>

using WidgetTest::OnNextModal;

namespace {

// Fills the next log-on page and presses Next.
void fillNextPage(const QString& user, const QString& domain)
{
    // Captures copies of user and domain, because the lambda runs after this function has
    // returned.
    OnNextModal([=](QWidget* w) {
        auto* page = qobject_cast<TServiceLogOnForm*>(w);
        ASSERT_TRUE(page);
        page->UserNameEdit()->setText(user);
        page->DomainEdit()->setText(domain);
        page->NextButton()->click();
    });
}

} // namespace

TEST(ServiceLogOn, AccountNamesAndChecks)
{
    TServiceLogOnForm page;
    const struct {
        const char* user;
        const char* domain;
        const char* account;
        quint32 check;
        const char* result;
    } cases[] = {
        {"", "", "", 0, ""},
        {"system", "", ".\\system", 0, ""},
        {"nobody", "", ".\\nobody", 0, "/log .\\nobody"},
        {"scan", "CORP\\", "CORP\\scan", 1315, "/log CORP\\scan"},
        {"no-such-user-here", "", ".\\no-such-user-here", 1315, "/log .\\no-such-user-here"},
        {"  ", "", ".\\  ", 1315, ""},
    };
    // One page serves all rows, so each row sets both edits. An empty domain becomes ".\" unless
    // the user is empty too, and "CORP\" gets no second backslash. The result does not follow the
    // check alone: "scan" gives 1315 and still "/log CORP\scan", while "system" gives 0 and an
    // empty result.
    for (const auto& c : cases) {
        page.UserNameEdit()->setText(c.user);
        page.DomainEdit()->setText(c.domain);
        EXPECT_EQ(page.GetAccountName(), c.account) << c.user;
        EXPECT_EQ(page.CheckAccount(), c.check) << c.user;
        EXPECT_EQ(page.GetPageResult(), c.result) << c.user;
        EXPECT_FALSE(page.GetPageResult().contains("pwd", Qt::CaseInsensitive));
    }
}

TEST(ServiceLogOn, AnUnknownNameWarnsAndNoGivesTheSystemAccount)
{
    TQtDialogPresenter::Register();
    fillNextPage("no-such-user-here", "");
    // The warning: No keeps the system account and closes the page.
    OnNextModal([](QWidget* w) {
        for (auto* b : w->findChildren<QPushButton*>())
            if (b->text().contains("No")) {
                OnNextModal([](QWidget*) {}); // nothing else may open
                b->click();
                return;
            }
        ADD_FAILURE() << "no No button";
    });
    EXPECT_EQ(TServiceLogOnForm::QueryInnoSetupPage(), "");
    TDialog::SetPresenter(nullptr);
}

TEST(ServiceLogOn, TheResultMakesTheAgentRunAsThatUser)
{
    fillNextPage("nobody", "");
    const QString result = TServiceLogOnForm::QueryInnoSetupPage();
    ASSERT_EQ(result, "/log .\\nobody");

    const QString units = TestEnv::makeTempDir("units");
    QProcess agent;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The unit file goes to a temporary folder, where the test can read it.
    env.insert("HARROWMERE_UNITDIR", units);
    agent.setProcessEnvironment(env);
    // Splitting at the space turns "/log .\nobody" into two arguments after "/install".
    agent.start(HM_AGENT_PROGRAM, QStringList{"/install"} + result.split(' '));
    ASSERT_TRUE(agent.waitForFinished(30000));
    EXPECT_EQ(agent.exitCode(), 0) << agent.readAllStandardError().toStdString();
    QFile unit(units + "/Harrowmere_Agent.service");
    ASSERT_TRUE(unit.open(QIODevice::ReadOnly)) << QDir(units).entryList().join(",").toStdString();
    // The line breaks on both sides make this match a whole line, so "User=nobody2" would not
    // pass.
    EXPECT_TRUE(unit.readAll().contains("\nUser=nobody\n"));
    // The same QProcess keeps its environment, so this works on the same unit folder.
    agent.start(HM_AGENT_PROGRAM, {"/uninstall"});
    agent.waitForFinished(30000);
}

TEST(ServiceLogOn, NobodyToAskAnswersEmpty)
{
    const bool old = TKovGlobalOptions::ApplicationShowMainForm;
    // With this false the query returns without opening a page, so no answer is queued.
    TKovGlobalOptions::ApplicationShowMainForm = false;
    EXPECT_EQ(TServiceLogOnForm::QueryInnoSetupPage(), "");
    TKovGlobalOptions::ApplicationShowMainForm = old;
}
