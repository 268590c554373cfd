// The loopback server on Qt Network: built into the network module that the app loads when it
// first talks to the network, so that the start-up loads no network library.
#include "platform/loopback_head_server.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <algorithm>
#include <list>

namespace tirven {

namespace {

// A browser's request head is far below this; anything longer is not a callback.
constexpr qsizetype kLoopbackMaxRequestHead = 16 * 1024;

class TcpLoopbackHeadServer final : public LoopbackHeadServer {
public:
    TcpLoopbackHeadServer(Answer answer, Clock &clock)
        : _answer(std::move(answer))
        , _clock(clock)
    {
        QObject::connect(&_server, &QTcpServer::newConnection, &_server, [this] { accept(); });
        // Qt stops accepting after a failed accept (no descriptors left, say) and never starts
        // again by itself: the browser's callback would then find the port deaf.
        QObject::connect(&_server, &QTcpServer::acceptError, &_server, [this] {
            _resume = _clock.singleShot(kAcceptRetryMs, [this] {
                if (_server.isListening())
                    _server.resumeAccepting();
            });
        });
    }

    ~TcpLoopbackHeadServer() override { close(); }

    bool listen() override { return _server.listen(QHostAddress(QHostAddress::LocalHost), 0); }

    quint16 port() const override { return _server.serverPort(); }

    void close() override
    {
        _server.close();
        _resume.cancel();
        while (!_open.empty())
            drop(_open.front().socket);
    }

private:
    struct Connection {
        QTcpSocket *socket = nullptr;
        QByteArray head;
        bool answered = false;
        Timer limit;
    };

    void accept()
    {
        while (QTcpSocket *socket = _server.nextPendingConnection()) {
            // Every local user may connect: only a few connections stay open at a time, so
            // that idle ones cannot use up the program's descriptors.
            makeRoom();
            _open.push_back({.socket = socket});
            _open.back().limit = _clock.singleShot(kConnectionLimitMs, [this, socket] { drop(socket); });
            QObject::connect(socket, &QTcpSocket::readyRead, &_server, [this, socket] { read(socket); });
            QObject::connect(socket, &QTcpSocket::disconnected, &_server, [this, socket] { drop(socket); });
            read(socket);
        }
    }

    // Drops connections until one more fits. Someone who keeps opening connections must not
    // push out the browser's: a connection whose request is already in is answered instead
    // (its answer then only has to go out), and one already answered goes only when no other
    // is left.
    void makeRoom()
    {
        while (_open.size() >= std::size_t(kMaxConnections)) {
            const auto waiting = std::find_if(_open.begin(), _open.end(),
                                              [](const Connection &open) { return !open.answered; });
            if (waiting == _open.end()) {
                drop(_open.front().socket);
                continue;
            }
            QTcpSocket *socket = waiting->socket;
            // Its bytes may have come in with no notice handled yet: this takes them now, and
            // its readyRead answers it (or drops it) before we choose.
            socket->waitForReadyRead(0);
            const auto it = find(socket);
            if (it != _open.end() && !it->answered)
                drop(socket);
        }
    }

    std::list<Connection>::iterator find(QTcpSocket *socket)
    {
        return std::find_if(_open.begin(), _open.end(),
                            [socket](const Connection &open) { return open.socket == socket; });
    }

    void drop(QTcpSocket *socket)
    {
        const auto it = find(socket);
        if (it == _open.end())
            return;
        _open.erase(it);
        socket->disconnect(&_server);
        socket->abort();
        socket->deleteLater();
    }

    void read(QTcpSocket *socket)
    {
        const auto it = find(socket);
        if (it == _open.end())
            return;
        if (it->answered) {
            socket->readAll();
            return;
        }
        it->head.append(socket->readAll());
        const qsizetype end = it->head.indexOf("\r\n\r\n");
        if (end < 0) {
            if (it->head.size() > kLoopbackMaxRequestHead)
                drop(socket);
            return;
        }
        const QByteArray head = it->head.left(end);
        it->answered = true;
        it->head.clear();
        const qsizetype lineEnd = head.indexOf("\r\n");
        const QByteArray response = _answer(lineEnd < 0 ? head : head.left(lineEnd));
        socket->write(response);
        // Closes once the answer is sent; the connection's time limit still bounds a peer
        // that does not take it.
        socket->disconnectFromHost();
        if (socket->state() == QAbstractSocket::UnconnectedState)
            drop(socket);
    }

    Answer _answer;
    Clock &_clock;
    // Oldest first.
    std::list<Connection> _open;
    Timer _resume;
    // Last, so that it goes first: its sockets are its children.
    QTcpServer _server;
};

} // namespace

std::unique_ptr<LoopbackHeadServer> makeLoopbackHeadServer(LoopbackHeadServer::Answer answer, Clock &clock)
{
    return std::make_unique<TcpLoopbackHeadServer>(std::move(answer), clock);
}

} // namespace tirven
