// Password and keyboard-interactive log-ins against a small SSH server of the
// test's own (the test sshd takes keys only).
#include "FileNames.h"
#include "LoopbackPort.h"
#include "TestEnv.h"
#include "UnixCommunicatorSSH.h"

#include <QFile>
#include <QProcess>

#include <libssh/libssh.h>
#include <libssh/server.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// The server compares the whole string, so the apostrophe and the blanks must arrive unaltered.
const char* const Password = "it's a secret";

// The message form of the server API is enough for one connection.
QByteArray PasswordOf(ssh_message pMessage)
{
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    // The text belongs to the message; the copy stays valid after ssh_message_free.
    return QByteArray(ssh_message_auth_password(pMessage));
#pragma GCC diagnostic pop
}

// Accepts one connection on a loopback port: a log-in by the one method
// asked for, then a session channel with an exec request.
class TLoginServer {
public:
    // The host key must exist before ssh_bind_listen, which loads it. Listening starts before the
    // thread does, so a client may connect as soon as the constructor returns, even if Serve
    // hasn't reached its accept yet.
    TLoginServer(int pMethod, const QString& pDir) : fMethod(pMethod)
    {
        QProcess keygen;
        keygen.start("ssh-keygen", {"-q", "-t", "ed25519", "-N", "", "-f", pDir + "/host"});
        keygen.waitForFinished(10000);
        QFile pub(pDir + "/host.pub");
        pub.open(QIODevice::ReadOnly);
        // The .pub file holds type, key and comment, separated by blanks. The first two fields are
        // what a known_hosts line needs behind the host, so the comment is cut off.
        HostKey = pub.readAll().split(' ').mid(0, 2).join(' ');
        Port = LoopbackPort::Free();
        fBind = ssh_bind_new();
        // libssh reads this option through a pointer to unsigned int, hence the copy of the int.
        const unsigned int port = static_cast<unsigned int>(Port);
        ssh_bind_options_set(fBind, SSH_BIND_OPTIONS_BINDADDR, "127.0.0.1");
        ssh_bind_options_set(fBind, SSH_BIND_OPTIONS_BINDPORT, &port);
        const QByteArray key = FileNames::Encode(pDir + "/host");
        ssh_bind_options_set(fBind, SSH_BIND_OPTIONS_HOSTKEY, key.constData());
        Listening = ssh_bind_listen(fBind) == SSH_OK;
        if (Listening)
            fThread = std::thread([this] { Serve(); });
    }
    // Serve uses fBind, so the thread has to end before it is freed. Accept blocks until someone
    // connects, which means a listening server needs a client before it goes out of scope.
    ~TLoginServer()
    {
        if (fThread.joinable())
            fThread.join();
        ssh_bind_free(fBind);
    }
    int Port = 0;
    QByteArray HostKey;
    bool Listening = false;
    // Both counters are raised by the server thread and read by the test thread, hence atomic.
    std::atomic<int> Prompts{0};
    std::atomic<int> AuthRequests{0};
    // Waits until the client went away.
    void Join()
    {
        // A joined thread is no longer joinable, so the destructor can still run its own join
        // check afterwards.
        if (fThread.joinable())
            fThread.join();
    }

private:
    // Runs on fThread for a single client: key exchange, log-in, session channel, exec request.
    // Each message is answered in its branch, which sets replied, or else gets libssh's default
    // reply, a refusal. The loop also ends when ssh_message_get returns null because the
    // connection is gone.
    void Serve()
    {
        ssh_session session = ssh_new();
        if (ssh_bind_accept(fBind, session) != SSH_OK || ssh_handle_key_exchange(session) != SSH_OK) {
            ssh_free(session);
            return;
        }
        ssh_set_auth_methods(session, fMethod);
        bool authenticated = false;
        ssh_channel channel = nullptr;
        while (ssh_message message = ssh_message_get(session)) {
            const int type = ssh_message_type(message);
            const int subtype = ssh_message_subtype(message);
            bool replied = false;
            if (type == SSH_REQUEST_AUTH)
                ++AuthRequests;
            // A wrong password fails this condition and falls through to the general log-in
            // branch, where it is refused.
            if (type == SSH_REQUEST_AUTH && subtype == SSH_AUTH_METHOD_PASSWORD &&
                fMethod == SSH_AUTH_METHOD_PASSWORD && PasswordOf(message) == Password) {
                authenticated = true;
                ssh_message_auth_reply_success(message, 0);
                replied = true;
            } else if (type == SSH_REQUEST_AUTH && subtype == SSH_AUTH_METHOD_INTERACTIVE &&
                       fMethod == SSH_AUTH_METHOD_INTERACTIVE) {
                // The interactive method takes two rounds. The first request carries no answers
                // and gets the two prompts, the password without echo. The next message brings the
                // answers, of which the first alone is compared; a wrong one leaves replied false
                // and is refused.
                if (!ssh_message_auth_kbdint_is_response(message)) {
                    const char* prompts[] = {"Password: ", "Token: "};
                    char echo[] = {0, 1};
                    ++Prompts;
                    ssh_message_auth_interactive_request(message, "login", "", 2, prompts, echo);
                    replied = true;
                } else if (QByteArray(ssh_userauth_kbdint_getanswer(session, 0)) == Password) {
                    authenticated = true;
                    ssh_message_auth_reply_success(message, 0);
                    replied = true;
                }
            } else if (type == SSH_REQUEST_AUTH) {
                // The refusal that follows names the allowed method, so a client that asks without
                // credentials learns which one to use.
                ssh_message_auth_set_methods(message, fMethod);
            } else if (authenticated && type == SSH_REQUEST_CHANNEL_OPEN && subtype == SSH_CHANNEL_SESSION) {
                channel = ssh_message_channel_request_open_reply_accept(message);
                replied = true;
            } else if (channel && type == SSH_REQUEST_CHANNEL && subtype == SSH_CHANNEL_REQUEST_EXEC) {
                ssh_message_channel_request_reply_success(message);
                // Freed here because the break skips the call at the end of the loop.
                ssh_message_free(message);
                break;
            }
            if (!replied)
                ssh_message_reply_default(message);
            ssh_message_free(message);
        }
        if (channel) {
            // Holds the channel until the client goes.
            char buffer[256];
            // Blocks until data comes and drops it; a result of 0 or less means the client has
            // closed the channel or the connection.
            while (ssh_channel_read(channel, buffer, sizeof buffer, 0) > 0) {
            }
            ssh_channel_free(channel);
        }
        ssh_disconnect(session);
        ssh_free(session);
    }

    int fMethod;
    ssh_bind fBind = nullptr;
    std::thread fThread;
};

struct LoginCase {
    int Method;
    const char* Password;
    bool Expected;
};

} // namespace

TEST(UnixLogin, PasswordThenKeyboardInteractive)
{
    if (!QFile::exists("/usr/bin/ssh-keygen"))
        GTEST_SKIP() << "ssh-keygen is not installed";
    const LoginCase cases[] = {{SSH_AUTH_METHOD_PASSWORD, Password, true},
                               {SSH_AUTH_METHOD_PASSWORD, "wrong", false},
                               {SSH_AUTH_METHOD_INTERACTIVE, Password, true},
                               {SSH_AUTH_METHOD_INTERACTIVE, "wrong", false}};
    for (const LoginCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Method << " " << c.Password);
        const QString dir = TestEnv::makeTempDir("login");
        TLoginServer server(c.Method, dir);
        ASSERT_TRUE(server.Listening);
        TUnixConnectInfo info;
        info.Host = "127.0.0.1";
        info.Port = server.Port;
        info.User = "tester";
        info.Password = c.Password;
        info.ConfigDir = dir + "/client";
        info.TimeOutMs = 10000;
        // Must be written before Connect: with an unknown key the client stops before the log-in,
        // and even the right password would fail. A port other than 22 calls for the form
        // "[host]:port".
        TestEnv::writeFile(info.KnownHostsFile(),
                           QString("[127.0.0.1]:%1 ").arg(server.Port).toUtf8() + server.HostKey + "\n");
        TUnixCommunicatorSSH communicator(info);
        EXPECT_EQ(communicator.Connect(), c.Expected) << communicator.LastError().toStdString();
        if (!c.Expected) {
            // Makes sure the log-in itself failed, not the network or the host key check.
            EXPECT_TRUE(communicator.LastError().contains("access denied"))
                << communicator.LastError().toStdString();
        }
        if (c.Method == SSH_AUTH_METHOD_INTERACTIVE) {
            // Shows that the prompts were really used. The number may be higher, as a client may
            // start the method again after a refusal.
            EXPECT_GE(server.Prompts.load(), 1);
        }
        // Lets Serve leave its loop, which the join in the server's destructor waits for.
        communicator.Disconnect();
    }
}

TEST(UnixLogin, NoLogInReachesAHostWhoseKeyIsUnknownOrChanged)
{
    if (!QFile::exists("/usr/bin/ssh-keygen"))
        GTEST_SKIP() << "ssh-keygen is not installed";
    for (const bool changed : {false, true}) {
        SCOPED_TRACE(changed ? "changed" : "unknown");
        const QString dir = TestEnv::makeTempDir("hostkey");
        TLoginServer server(SSH_AUTH_METHOD_PASSWORD, dir);
        ASSERT_TRUE(server.Listening);
        TUnixConnectInfo info;
        info.Host = "127.0.0.1";
        info.Port = server.Port;
        info.User = "tester";
        info.Password = Password;
        info.ConfigDir = dir + "/client";
        info.TimeOutMs = 10000;
        if (changed) {
            QProcess keygen;
            keygen.start("ssh-keygen", {"-q", "-t", "ed25519", "-N", "", "-f", dir + "/other"});
            ASSERT_TRUE(keygen.waitForFinished(10000));
            QFile pub(dir + "/other.pub");
            ASSERT_TRUE(pub.open(QIODevice::ReadOnly));
            // Names the right host and port but the key of another pair. In the "unknown" pass the
            // test writes no entry.
            TestEnv::writeFile(info.KnownHostsFile(), QString("[127.0.0.1]:%1 ").arg(server.Port).toUtf8() +
                                                          pub.readAll().split(' ').mid(0, 2).join(' ') +
                                                          "\n");
        }
        {
            // The block destroys the communicator before Join, which would otherwise wait for a
            // connection still held open here.
            TUnixCommunicatorSSH communicator(info);
            EXPECT_FALSE(communicator.Connect());
            EXPECT_TRUE(communicator.LastError().contains("SHA256:"))
                << communicator.LastError().toStdString();
        }
        server.Join();
        // Read after Join, so no late request is missed. Serve counts every kind of log-in
        // request, even one without a password.
        EXPECT_EQ(server.AuthRequests.load(), 0);
    }
}
