/*
 * Downloads from two local servers and checks the text, the files on disk and the progress steps.
 * TOneShotServer speaks plain HTTP on a thread of its own and keeps the request, while
 * TTestHttpsServer serves files from its Root and downloads go to its Scratch folder. The fixture
 * installs a process-wide progress maker that hands out FProgress, and removes it after each test.
 * Failure tests look at the folder as well as the exception, since a leftover partial file would
 * count as a fault.
 */
#include "UrlDownload.h"
#include "ClipboardText.h"
#include "Exceptions.h"
#include "RecordingProgress.h"
#include "TestHttpsServer.h"
#include "TrustedAuthority.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QUrl>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

// A one-shot HTTP server on loopback: answers one request with a fixed
// response and keeps the request text.
class TOneShotServer {
public:
    explicit TOneShotServer(QByteArray response) : FResponse(std::move(response))
    {
        FSocket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(FSocket, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(FSocket, 1);
        // The port in addr was 0, so the system picked a free one; it is read back here for Url.
        socklen_t len = sizeof addr;
        ::getsockname(FSocket, reinterpret_cast<sockaddr*>(&addr), &len);
        FPort = ntohs(addr.sin_port);
        // Started once the socket listens, so no client comes too early. The request may arrive in
        // pieces and is read up to the blank line that ends its headers. MSG_NOSIGNAL matters when
        // the client hangs up early, as at the size limit: the send then fails instead of ending
        // the process with SIGPIPE.
        FThread = std::thread([this] {
            const int client = ::accept(FSocket, nullptr, nullptr);
            if (client < 0)
                return;
            char buf[4096];
            while (!FRequest.contains("\r\n\r\n")) {
                const ssize_t n = ::read(client, buf, sizeof buf);
                if (n <= 0)
                    break;
                FRequest.append(buf, n);
            }
            ::send(client, FResponse.constData(), size_t(FResponse.size()), MSG_NOSIGNAL);
            ::close(client);
        });
    }
    // The shutdown wakes an accept that no client has reached, or the join would hang. The socket
    // is closed after the join, when the thread no longer uses it.
    ~TOneShotServer()
    {
        ::shutdown(FSocket, SHUT_RDWR);
        FThread.join();
        ::close(FSocket);
    }
    QString Url(const char* path = "/") const
    {
        return QString("http://127.0.0.1:%1%2").arg(FPort).arg(path);
    }
    // Takes no lock, so call it once the answer has arrived: the thread stops appending before it
    // sends.
    QByteArray Request() const { return FRequest; }

private:
    QByteArray FResponse;
    QByteArray FRequest;
    int FSocket = -1;
    int FPort = 0;
    std::thread FThread;
};

QByteArray response(const char* status, const QByteArray& body)
{
    // The length counts bytes, not characters: "Version=1.2.3 ä" has 15 characters but 16 bytes in
    // UTF-8.
    return QByteArray("HTTP/1.0 ") + status + "\r\nContent-Length: " + QByteArray::number(body.size()) +
           "\r\n\r\n" + body;
}

// Every byte value, over and over.
QByteArray patternBytes(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    // Adding i / 256 shifts each block of 256 by one, so byte 0 is 0 and byte 256 is 1. A lost or
    // swapped block therefore shows up.
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + i / 256) & 0xFF);
    return bytes;
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    // The marker keeps a missing file apart from an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

class UrlDownloadHttpsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(FServer.Error(), "");
        // FProgress is read when a download asks for it, so a test may replace the object
        // beforehand. The lambda holds this, which is why TearDown has to remove it.
        SetDownloadProgressMaker([this](const TDownloadProgressRequest& request) {
            FRequest = request;
            return FProgress;
        });
    }
    void TearDown() override { SetDownloadProgressMaker(nullptr); }
    // The scratch folder holds only the named files.
    QStringList Entries() const
    {
        // Hidden files are included so that a temporary file under a dotted name would be noticed.
        return QDir(FServer.Scratch()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    TTestHttpsServer FServer;
    // Declared after FServer, whose CaFile it needs when it is built.
    TTrustedAuthority FTrust{FServer.CaFile()};
    std::shared_ptr<TRecordingProgress> FProgress = std::make_shared<TRecordingProgress>();
    TDownloadProgressRequest FRequest;
};

} // namespace

TEST(UrlDownloadTest, DownloadsTheAnswerAsText)
{
    QCoreApplication::setApplicationName("HarrowmereTest");
    QString text;
    {
        TOneShotServer server(response("200 OK", "Version=1.2.3 \xc3\xa4"));
        DownloadUrlAsText(server.Url("/version.txt"), true, 0, text);
        EXPECT_TRUE(server.Request().startsWith("GET /version.txt "));
        EXPECT_TRUE(server.Request().contains("User-Agent: HarrowmereTest\r\n"));
        EXPECT_TRUE(server.Request().contains("Cache-Control: no-cache\r\n"));
    }
    EXPECT_EQ(text, QString::fromUtf8("Version=1.2.3 \xc3\xa4"));
}

TEST(UrlDownloadTest, StopsOnceTheLimitIsExceeded)
{
    QString text;
    TOneShotServer server(response("200 OK", QByteArray(5000, 'x')));
    DownloadUrlAsText(server.Url(), false, 1500, text);
    // 5000 bytes are on offer. The text may pass the limit by up to 1024, so 1501 to 2524
    // characters are accepted.
    EXPECT_GT(text.size(), 1500);
    EXPECT_LE(text.size(), 1500 + 1024);
}

TEST(UrlDownloadTest, FailuresRaise)
{
    QString text;
    {
        TOneShotServer server(response("404 Not Found", "<html>missing</html>"));
        EXPECT_THROW(DownloadUrlAsText(server.Url(), false, 0, text), EInternetException);
    }
    // The body of the 404 page must not end up in the text.
    EXPECT_EQ(text, "");
    EXPECT_THROW(DownloadUrlAsText("file:///etc/passwd", false, 0, text), EInternetException);
    EXPECT_THROW(DownloadUrlAsText("not a url", false, 0, text), EInternetException);
    int port = 0;
    {
        TOneShotServer closed(response("200 OK", ""));
        // Taken while the server exists; after the block nothing listens on that port and the
        // connection is refused.
        port = QUrl(closed.Url()).port();
    }
    EXPECT_THROW(DownloadUrlAsText(QString("http://127.0.0.1:%1/").arg(port), false, 0, text),
                 EInternetException);
}

TEST_F(UrlDownloadHttpsTest, SavesTheWholeAnswerAndCountsKiB)
{
    const QByteArray bytes = patternBytes(5000000);
    ASSERT_TRUE(writeFile(FServer.Root() + "/big.bin", bytes));
    const QString target = FServer.Scratch() + "/new folder/big.bin";
    EXPECT_TRUE(DownloadUrlToFile(FServer.Url("/big.bin"), target, false, true));
    // Compared inside EXPECT_TRUE, as EXPECT_EQ would print both arrays of 5000000 bytes on a
    // mismatch.
    EXPECT_TRUE(readFile(target) == bytes);
    // 5000000 / 1024 is 4882 full KiB with 832 bytes left over; the remainder makes no step.
    EXPECT_EQ(FProgress->Max, 4882);
    EXPECT_EQ(FProgress->Steps, 4882);
    EXPECT_TRUE(FProgress->Shown);
    EXPECT_TRUE(FProgress->Closed);
    EXPECT_EQ(FRequest.LeftCaption, "Left Kb:");
    EXPECT_EQ(FRequest.DoneCaption, "Downloaded Kb:");
    EXPECT_TRUE(FRequest.Caption.endsWith(" Download Progress"));
    EXPECT_EQ(FRequest.DelayMs, 500u);
    EXPECT_EQ(QDir(FServer.Scratch() + "/new folder").entryList(QDir::Files | QDir::Hidden),
              QStringList{"big.bin"});

    // Without progress and through the second client the same bytes arrive;
    // a redirect that stays on https is followed.
    const QString again = FServer.Scratch() + "/again.bin";
    EXPECT_TRUE(DownloadUrlToFileWinInet(FServer.Url("/redirect?to=" + FServer.Url("/big.bin", "localhost")),
                                         again));
    EXPECT_TRUE(readFile(again) == bytes);
    // Unchanged, so the second download reported no steps to this object.
    EXPECT_EQ(FProgress->Steps, 4882);
}

TEST_F(UrlDownloadHttpsTest, CancelGivesFalseAndLeavesNoFile)
{
    ASSERT_TRUE(writeFile(FServer.Root() + "/big.bin", patternBytes(5000000)));
    // Cancel is pressed once the first KiB arrived.
    FProgress = std::make_shared<TRecordingProgress>(1);
    const QString target = FServer.Scratch() + "/big.bin";
    EXPECT_FALSE(DownloadUrlToFile(FServer.Url("/big.bin"), target, false, true));
    EXPECT_GT(FProgress->Steps, 0);
    // Fewer steps than the full 4882 show that the transfer stopped early instead of being thrown
    // away at its end.
    EXPECT_LT(FProgress->Steps, 4882);
    EXPECT_TRUE(FProgress->Closed);
    EXPECT_EQ(Entries(), QStringList());
}

// Each failure raises, writes nothing and leaves an earlier file as it was;
// the second client also leaves the URL on the clipboard.
TEST_F(UrlDownloadHttpsTest, FailuresWriteNoFile)
{
    ASSERT_TRUE(writeFile(FServer.Root() + "/small.txt", "new content"));
    TOneShotServer plain(response("200 OK", "insecure content"));
    QStringList copied;
    // Holds a reference to the local list, so the writer must be reset before the test returns.
    SetClipboardWriter([&copied](const QString& text) {
        copied.append(text);
        return true;
    });
    struct TCase {
        const char* Name;
        QString Url;
        QString Authority;
    };
    const TCase cases[] = {
        {"not found", FServer.Url("/missing.txt"), FServer.CaFile()},
        {"unknown authority", FServer.Url("/small.txt"), FServer.OtherCaFile()},
        {"redirect to http", FServer.Url("/redirect?to=" + plain.Url("/small.txt")), FServer.CaFile()},
    };
    const QString target = FServer.Scratch() + "/kept.txt";
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Applies to this pass; with the other authority the server's certificate can't be
        // verified.
        TTrustedAuthority trust(c.Authority);
        ASSERT_TRUE(writeFile(target, "earlier"));
        EXPECT_THROW(DownloadUrlToFile(c.Url, target, false, true), EInternetException);
        // Forgets what came before, so the list shows the copies of the second client alone.
        copied.clear();
        EXPECT_THROW(DownloadUrlToFileWinInet(c.Url, target), EInternetException);
        EXPECT_EQ(copied, QStringList{c.Url});
        QString text;
        EXPECT_THROW(DownloadUrlAsText(c.Url, false, 0, text), EInternetException);
        EXPECT_EQ(readFile(target), "earlier");
        EXPECT_EQ(Entries(), QStringList{"kept.txt"});
    }
    SetClipboardWriter(nullptr);
    // The redirect was refused before any request went out over plain HTTP.
    EXPECT_EQ(plain.Request(), "");
    // Equal either way: a progress display that was shown was closed too, or none was shown at
    // all.
    EXPECT_EQ(FProgress->Shown, FProgress->Closed);
}
