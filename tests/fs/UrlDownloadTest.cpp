#include "UrlDownload.h"
#include "Exceptions.h"

#include <QCoreApplication>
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
        socklen_t len = sizeof addr;
        ::getsockname(FSocket, reinterpret_cast<sockaddr*>(&addr), &len);
        FPort = ntohs(addr.sin_port);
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
    return QByteArray("HTTP/1.0 ") + status + "\r\nContent-Length: " + QByteArray::number(body.size()) +
           "\r\n\r\n" + body;
}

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
    EXPECT_EQ(text, "");
    EXPECT_THROW(DownloadUrlAsText("file:///etc/passwd", false, 0, text), EInternetException);
    EXPECT_THROW(DownloadUrlAsText("not a url", false, 0, text), EInternetException);
    int port = 0;
    {
        TOneShotServer closed(response("200 OK", ""));
        port = QUrl(closed.Url()).port();
    }
    EXPECT_THROW(DownloadUrlAsText(QString("http://127.0.0.1:%1/").arg(port), false, 0, text),
                 EInternetException);
}
