// The Details page of an instance a client started over the session bus
// ("-EMBEDDING", through the program's own start-up with its automation
// server attached): a column the client hides or shows for the screen with
// ColumnVisible leaves or joins the page's header at once, while the rows
// listed stay as they are.
#include "StartedProgramFixture.h"

#include "AutomationServer.h"
#include "DetailsList.h"
#include "TestSessionBus.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QHeaderView>

namespace {

class AutomatedInstance : public TStartedProgramFixture {
protected:
    void TearDown() override
    {
        QDBusConnection::disconnectFromBus(QStringLiteral("client"));
        TStartedProgramFixture::TearDown();
    }

    // A member of "/Application" called by an outside client; the instance
    // answers in its own loop, which runs while the call waits.
    QDBusMessage Call(const QString& pMember, const QVariantList& pArguments)
    {
        QDBusMessage message = QDBusMessage::createMethodCall(
            THarrowmereAutomation::ApplicationName, QStringLiteral("/Application"),
            QStringLiteral("Harrowmere.IApplication"), pMember);
        message.setArguments(pArguments);
        const QDBusPendingCall call = QDBusConnection::connectToBus(fBus.Address(), QStringLiteral("client"))
                                          .asyncCall(message, 120000);
        WidgetTest::WaitFor([&] { return call.isFinished(); }, 120000);
        return call.reply();
    }

    // The program started as a client starts it; pBody runs in its loop
    // once its automation objects are served, then the program ends.
    int RunForClient(const std::function<void(TMainForm&)>& pBody)
    {
        THarrowmereAutomation::Attach(environment);
        const auto serve = environment.StartAutomation;
        bool ran = false;
        environment.StartAutomation = [&](TMainForm& pForm, const QStringList& pArguments) {
            const int code = serve(pForm, pArguments);
            auto* watch = new QTimer(&pForm);
            watch->setInterval(10);
            QObject::connect(watch, &QTimer::timeout, &pForm, [&, watch] {
                if (QThread::currentThread()->loopLevel() < 1)
                    return;
                watch->stop();
                ran = true;
                pBody(pForm);
                QCoreApplication::exit(0);
            });
            watch->start();
            return code;
        };
        const int code = THarrowmereStartup::Run({"Harrowmere", "-EMBEDDING"}, environment);
        EXPECT_TRUE(ran) << "the instance never served";
        return code;
    }

    TTestSessionBus fBus;
};

TEST_F(AutomatedInstance, ColumnVisibleForTheScreenChangesTheDetailsHeaderAtOnce)
{
    RunForClient([&](TMainForm& pForm) {
        const QDBusMessage root = Call("SetRootDirectory", {folder});
        ASSERT_EQ(root.type(), QDBusMessage::ReplyMessage) << root.errorMessage().toStdString();
        pForm.SetActivePage(TMainForm::DetailsSheet);
        TDetailsList* list = pForm.DetailsList();
        ASSERT_TRUE(WidgetTest::WaitFor([&] { return list->RowCount() > 0; }));
        const int rows = list->RowCount();
        // Size is shown on the screen at first, Extension is not.
        const struct {
            TViewType Column;
            bool Visible;
        } cases[] = {{vt_Size, false}, {vt_Extension, true}, {vt_Size, true}};
        for (const auto& c : cases) {
            SCOPED_TRACE(int(c.Column));
            const int column = list->ColumnOfViewType(c.Column);
            ASSERT_GE(column, 0);
            EXPECT_EQ(list->header()->isSectionHidden(column), c.Visible);
            const QDBusMessage reply = Call("SetColumnVisible", {5, int(c.Column), c.Visible});
            ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
            EXPECT_EQ(list->header()->isSectionHidden(column), !c.Visible);
            EXPECT_EQ(list->RowCount(), rows);
        }
    });
}

} // namespace
