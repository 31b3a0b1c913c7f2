// "Connect Network Drive": the shares the input names, and the asking again
// with the reason while a login fails, against stand-in share logins.
#include "NetConnection.h"

#include "Fernwicket.h"
#include "Network.h"

#include <gtest/gtest.h>

namespace {

// One login attempt as the share login callback received it.
struct TLogOn {
    QString Path, User, Password;
};

// Stand-in share logins: "//files/data" takes the user "ann" with "right".
class NetConnectionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The first callback returns 0 for success, or an error number along with a text in error,
        // and that text is what the next prompt is expected to show. The second one returns 0 for
        // whatever it is given.
        TNetwork::SetShareLogins(
            [this](const QString& path, const QString& user, const QString& password, QString& error) {
                logOns.append({path, user, password});
                if (path.startsWith("//files/data") && user == "ann" && password == "right")
                    return 0u;
                error = "The login to \"" + path + "\" was refused.";
                return 5u;
            },
            [](const QString&) { return 0u; });
    }
    void TearDown() override
    {
        // The callbacks are static and capture this fixture, so they must be taken out before it
        // is destroyed.
        TNetwork::SetShareLogins(nullptr, nullptr);
        TNetConnection::SetPrompt(nullptr);
    }
    // The prompt answers with the inputs in turn and cancels after them.
    void Answer(const QList<TNetConnectionRequest>& inputs)
    {
        // The inputs are captured by value because the prompt runs after Answer has returned and
        // its argument may be gone.
        TNetConnection::SetPrompt([this, inputs](TNetConnectionRequest& request) {
            // The request is stored before it is filled in, so asked shows what the prompt was
            // offered, including the error of the previous try. The size is already one higher
            // afterwards: the first call sees 1 and takes inputs[0], and with three inputs a
            // fourth call would cancel.
            asked.append(request);
            if (asked.size() > inputs.size())
                return false;
            const TNetConnectionRequest& next = inputs[asked.size() - 1];
            request.Share = next.Share;
            request.User = next.User;
            request.Password = next.Password;
            return true;
        });
    }
    QList<TLogOn> logOns;
    QList<TNetConnectionRequest> asked;
};

} // namespace

TEST(NetConnectionShares, TheInputNamesAShareInAnyOfItsForms)
{
    // Spaces around the input, the kind of slash, doubled slashes, a slash at the end and the case
    // of "smb" make no difference. An empty result means that no share is named, as for a server
    // alone or a local path.
    const struct {
        const char* input;
        const char* share;
    } cases[] = {
        {"\\\\files\\data", "//files/data"},
        {" //files/data/ ", "//files/data"},
        {"smb://files/data/sub", "//files/data/sub"},
        {"SMB://files//data", "//files/data"},
        {"//files", ""},
        {"files/data", ""},
        {"/mnt/data", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TNetConnection::ShareResource(c.input), QString(c.share)) << c.input;
}

TEST_F(NetConnectionTest, AFailedLoginIsAskedAgainWithItsReasonAndTheRightOneConnects)
{
    // "files" fails before any login is tried, the second input is refused by the callback and the
    // third connects. That makes three prompts but only two logins.
    Answer({{"files", "ann", "right", {}}, {"\\\\files\\data", "ann", "wrong", {}}, {"smb://files/data", "ann", "right", {}}});
    EXPECT_TRUE(TFernwicket().ShowNetConnectionDialog());
    ASSERT_EQ(asked.size(), 3);
    EXPECT_TRUE(asked[0].Error.isEmpty());
    EXPECT_TRUE(asked[1].Error.contains("names no share")) << asked[1].Error.toStdString();
    EXPECT_EQ(asked[2].Error, QString("The login to \"//files/data\" was refused."));
    // The user stays for the next try; the password is typed again.
    EXPECT_EQ(asked[2].User, QString("ann"));
    EXPECT_TRUE(asked[2].Password.isEmpty());
    ASSERT_EQ(logOns.size(), 2);
    EXPECT_EQ(logOns[1].Path, QString("//files/data"));
}

TEST_F(NetConnectionTest, CancellingOrNoPromptConnectsNothing)
{
    Answer({{"//files/data", "ann", "wrong", {}}});
    EXPECT_FALSE(TFernwicket().ShowNetConnectionDialog());
    // The second prompt is the one that cancels, after the refused login.
    EXPECT_EQ(asked.size(), 2);
    TNetConnection::SetPrompt(nullptr);
    EXPECT_FALSE(TFernwicket().ShowNetConnectionDialog());
    // Still the one login from the first dialog: without a prompt the dialog gives up before it
    // tries to connect.
    EXPECT_EQ(logOns.size(), 1);
}
