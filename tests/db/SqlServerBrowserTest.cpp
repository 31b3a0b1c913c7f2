// Finding SQL Server instances: the answers' parsing, which must keep out
// everything a stranger on the network could send, and the query against a
// stand-in browser service on loopback.
#include "SqlServerBrowser.h"

#include "DBUtils.h"
#include "SqlBrowserResponder.h"

#include <gtest/gtest.h>

namespace {

// A record is a row of keys and values split by semicolons and closed by an empty key. MSSQLSERVER
// is the name of the default instance, so the server is addressed as ALPHA alone.
const QByteArray Default = "ServerName;ALPHA;InstanceName;MSSQLSERVER;IsClustered;No;Version;15.0.2000.5;tcp;1433;;";
// This instance listens on a named pipe only. Without a tcp entry its port is read as 0, which
// means "unknown".
const QByteArray Named = "ServerName;BETA;InstanceName;REPORTS;IsClustered;Yes;Version;16.0.1000.6;np;\\\\BETA\\pipe\\"
                         "MSSQL$REPORTS\\sql\\query;;";

// The browser settings point at the responder while a test runs.
struct TBrowserAt {
    explicit TBrowserAt(quint16 pPort, int pWaitMs)
    {
        TSqlServerBrowser::SetPort(pPort);
        TSqlServerBrowser::SetWaitMs(pWaitMs);
        TSqlServerBrowser::SetTargets({"127.0.0.1"});
    }
    // The settings are static and outlive the test, so they are put back here; otherwise later
    // code would go on asking a responder that is gone.
    ~TBrowserAt()
    {
        TSqlServerBrowser::SetPort(0);
        TSqlServerBrowser::SetWaitMs(1500);
        TSqlServerBrowser::SetTargets({});
    }
};

} // namespace

TEST(SqlServerBrowser, SoundAnswersGiveTheirInstances)
{
    const auto two = TSqlServerBrowser::ParseResponse(TSqlBrowserResponder::Answer(Default + Named));
    ASSERT_EQ(two.size(), 2);
    EXPECT_EQ(two[0].SourceName(), QString("ALPHA"));
    EXPECT_EQ(two[0].Version, QString("15.0.2000.5"));
    EXPECT_EQ(two[0].TcpPort, 1433);
    EXPECT_FALSE(two[0].Clustered);
    EXPECT_EQ(two[1].SourceName(), QString("BETA\\REPORTS"));
    EXPECT_TRUE(two[1].Clustered);
    EXPECT_EQ(two[1].TcpPort, 0);
}

TEST(SqlServerBrowser, UnsoundAnswersAreLeftOutWhole)
{
    const QByteArray good = TSqlBrowserResponder::Answer(Default);
    QByteArray longer = good;
    // Byte 1 is the low byte of the length of the records. The size of the whole datagram also
    // counts the header before them, so the claim is just a little too large.
    longer[1] = char(good.size()); // claims more than it holds
    QByteArray wrongKind = good;
    wrongKind[0] = 0x04;
    // The literals holding zero bytes need their length given, or they would end at the first one.
    // The last case matters most: a sound record is dropped too if its neighbour is broken. Port
    // 70000 lies above the limit of 65535.
    const struct {
        const char* why;
        QByteArray datagram;
    } cases[] = {
        {"empty", QByteArray()},
        {"header only", QByteArray("\x05\x00", 2)},
        {"zero length", QByteArray("\x05\x00\x00", 3)},
        {"length beyond the datagram", longer},
        {"not an answer", wrongKind},
        {"record cut off", good.left(good.size() - 6)},
        {"key without value", TSqlBrowserResponder::Answer("ServerName;ALPHA;InstanceName;;")},
        {"no instance name", TSqlBrowserResponder::Answer("ServerName;ALPHA;tcp;1433;;")},
        {"name that would end a connection string value",
         TSqlBrowserResponder::Answer("ServerName;A}x=1;InstanceName;MSSQLSERVER;;")},
        {"blank in a name", TSqlBrowserResponder::Answer("ServerName;A B;InstanceName;MSSQLSERVER;;")},
        {"control character", TSqlBrowserResponder::Answer("ServerName;A\x01;InstanceName;MSSQLSERVER;;")},
        {"port out of range", TSqlBrowserResponder::Answer("ServerName;A;InstanceName;I;tcp;70000;;")},
        {"version not a number", TSqlBrowserResponder::Answer("ServerName;A;InstanceName;I;Version;x;;")},
        {"not UTF-8", TSqlBrowserResponder::Answer("ServerName;A\xff;InstanceName;I;;")},
        {"a sound record beside a broken one", TSqlBrowserResponder::Answer(Default + "ServerName;B;;")},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(TSqlServerBrowser::ParseResponse(c.datagram).isEmpty()) << c.why;
}

TEST(SqlServerBrowser, TheQueryListsWhatAnswersAndIgnoresTheRest)
{
    TSqlBrowserResponder responder({
        QByteArray("\x05\xff", 2),                          // short
        TSqlBrowserResponder::Answer(Default),             // one server
        TSqlBrowserResponder::Answer("junk;;"),            // malformed
        TSqlBrowserResponder::Answer(Named + Default),     // another, and the first again
    });
    ASSERT_NE(responder.Port(), 0);
    // Declared after the responder and so destroyed before it: the settings are reset while the
    // port is still being served.
    TBrowserAt browser(responder.Port(), 1000);
    // Entries already in the list stay as they are and come first. ALPHA is answered twice but
    // equals "alpha" apart from case, so only BETA\REPORTS is added.
    QStringList list{"alpha", "STORED"};
    TDbUtils::GetAccessibleMSSQLServers(list);
    EXPECT_EQ(list, QStringList({"alpha", "STORED", "BETA\\REPORTS"}));
    EXPECT_EQ(responder.Queries(), 1);
}

TEST(SqlServerBrowser, NoAnswerWithinTheWaitGivesNothing)
{
    TSqlBrowserResponder responder({});
    TBrowserAt browser(responder.Port(), 200);
    EXPECT_TRUE(TSqlServerBrowser::Discover().isEmpty());
    // A target that is no address gives an empty result, not an exception. The destructor of
    // browser clears it again.
    TSqlServerBrowser::SetTargets({"not an address"});
    EXPECT_TRUE(TSqlServerBrowser::Discover().isEmpty());
}
