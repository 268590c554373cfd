// The sign-in's loopback server against other local programs: idle connections cannot pile up
// (a few at a time, each for a short while) and a failed accept does not leave the port deaf.
#include "platform/loopback_head_server.h"

#include "support/fakes/fake_clock.h"
#include "support/wait_for.h"

#include <QHostAddress>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <deque>
#include <dirent.h>
#include <memory>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace tirven {
namespace {

constexpr char kRequest[] = "GET /volta HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
constexpr char kResponse[] = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";

class LoopbackHeadServerTest : public ::testing::Test {
protected:
    test::FakeClock clock;
    std::unique_ptr<LoopbackHeadServer> server =
        makeLoopbackHeadServer([](const QByteArray &) { return QByteArray(kResponse); }, clock);

    void SetUp() override { ASSERT_TRUE(server->listen()); }

    [[nodiscard]] std::unique_ptr<QTcpSocket> connectClient() const
    {
        auto socket = std::make_unique<QTcpSocket>();
        socket->connectToHost(QHostAddress(QHostAddress::LocalHost), server->port());
        return socket;
    }

    // The whole answer the server sent before it closed, or "" when it sent none in time.
    [[nodiscard]] static QByteArray answerOf(QTcpSocket &socket)
    {
        QByteArray answer;
        (void)test::waitFor([&] {
            answer += socket.readAll();
            return socket.state() == QAbstractSocket::UnconnectedState;
        });
        return answer + socket.readAll();
    }
};

TEST_F(LoopbackHeadServerTest, idleConnectionsAreCappedAndTimedOut)
{
    constexpr int kIdle = LoopbackHeadServer::kMaxConnections + 8;
    std::vector<std::unique_ptr<QTcpSocket>> idle;
    for (int i = 0; i < kIdle; ++i) {
        idle.push_back(connectClient());
        idle.back()->write("GET /volta HTTP/1.1\r\n"); // a head that never ends
    }
    // A browser's request after them still gets its answer: the oldest idle ones made room.
    const std::unique_ptr<QTcpSocket> browser = connectClient();
    browser->write(kRequest);
    EXPECT_EQ(answerOf(*browser), QByteArray(kResponse));

    const auto closed = [&idle] {
        std::vector<bool> states;
        for (const auto &socket : idle)
            states.push_back(socket->state() == QAbstractSocket::UnconnectedState);
        return states;
    };
    // Only the newest connections stay open: the browser's took the place of one more.
    const int dropped = kIdle + 1 - LoopbackHeadServer::kMaxConnections;
    std::vector<bool> expected(std::size_t(kIdle), false);
    std::fill_n(expected.begin(), dropped, true);
    EXPECT_TRUE(test::waitFor([&] { return closed() == expected; }));
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(closed(), expected);

    // And those stay only for a short while.
    clock.advance(LoopbackHeadServer::kConnectionLimitMs);
    EXPECT_TRUE(test::waitFor([&] { return closed() == std::vector<bool>(std::size_t(kIdle), true); }));
}

// A plain descriptor connected to the server: the connect completes in the kernel before the
// server accepts it, so a test can line up a browser and many others in one accept round.
int connectRaw(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

TEST_F(LoopbackHeadServerTest, connectionsOpenedAfterTheBrowsersCannotDropItsAnswer)
{
    // The browser's whole request is there; then another local program opens connection after
    // connection, more than the server keeps open.
    const int browser = connectRaw(server->port());
    ASSERT_GE(browser, 0);
    ASSERT_EQ(::send(browser, kRequest, sizeof kRequest - 1, MSG_NOSIGNAL), ssize_t(sizeof kRequest - 1));
    std::vector<int> others;
    for (int i = 0; i < 2 * LoopbackHeadServer::kMaxConnections; ++i) {
        others.push_back(connectRaw(server->port()));
        ASSERT_GE(others.back(), 0);
    }

    QByteArray answer;
    bool ended = false;
    (void)test::waitFor([&] {
        char buffer[512];
        for (;;) {
            const ssize_t n = ::recv(browser, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n > 0) {
                answer.append(buffer, n);
                continue;
            }
            ended = n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
            return ended;
        }
    });
    EXPECT_TRUE(ended);
    EXPECT_EQ(answer, QByteArray(kResponse));
    ::close(browser);
    for (const int fd : others)
        ::close(fd);
}

int highestOpenDescriptor()
{
    int highest = 2;
    DIR *folder = ::opendir("/proc/self/fd");
    if (!folder)
        return 1024;
    while (const dirent *entry = ::readdir(folder))
        highest = std::max(highest, std::atoi(entry->d_name));
    ::closedir(folder);
    return highest;
}

TEST_F(LoopbackHeadServerTest, acceptsAgainAfterAFailedAccept)
{
    // The process runs out of descriptors: the client's socket takes the last one, so the
    // server's accept of it fails.
    // The sanitizer's first check of an object's type borrows a pipe: a whole exchange with a
    // server of its own first makes those checks (sockets, timers) while there are descriptors
    // to spare, not in the window below where every one is taken. It is gone before the count.
    {
        const std::unique_ptr<LoopbackHeadServer> warmServer =
            makeLoopbackHeadServer([](const QByteArray &) { return QByteArray(kResponse); }, clock);
        ASSERT_TRUE(warmServer->listen());
        QTcpSocket warm;
        warm.connectToHost(QHostAddress(QHostAddress::LocalHost), warmServer->port());
        warm.write(kRequest);
        ASSERT_EQ(answerOf(warm), QByteArray(kResponse));
        clock.advance(LoopbackHeadServer::kAcceptRetryMs);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    struct rlimit before { };
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &before), 0);
    struct rlimit low = before;
    low.rlim_cur = rlim_t(highestOpenDescriptor() + 8);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    std::vector<int> fillers;
    for (int fd = ::dup(0); fd >= 0; fd = ::dup(0))
        fillers.push_back(fd);
    ASSERT_FALSE(fillers.empty());
    ::close(fillers.back());
    fillers.pop_back();
    const std::unique_ptr<QTcpSocket> first = connectClient();
    const bool connected = test::waitFor([&] { return first->state() == QAbstractSocket::ConnectedState; });
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    for (const int fd : fillers)
        ::close(fd);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &before), 0);
    ASSERT_TRUE(connected);

    // Descriptors are free again; after a short pause the server accepts once more.
    first->write(kRequest);
    const std::unique_ptr<QTcpSocket> second = connectClient();
    second->write(kRequest);
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(second->bytesAvailable(), 0) << "it waits for the pause";
    clock.advance(LoopbackHeadServer::kAcceptRetryMs);
    EXPECT_EQ(answerOf(*first), QByteArray(kResponse));
    EXPECT_EQ(answerOf(*second), QByteArray(kResponse));
}

} // namespace
} // namespace tirven
