// The loopback server on Qt Network: built into the network module that the app loads when it
// first talks to the network, so that the start-up loads no network library.
#include "platform/loopback_head_server.h"

#include <QHash>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

namespace tirven {

namespace {

// A browser's request head is far below this; anything longer is not a callback.
constexpr qsizetype kLoopbackMaxRequestHead = 16 * 1024;

class TcpLoopbackHeadServer final : public LoopbackHeadServer {
public:
    explicit TcpLoopbackHeadServer(Answer answer)
        : _answer(std::move(answer))
    {
        QObject::connect(&_server, &QTcpServer::newConnection, &_server, [this] { accept(); });
    }

    ~TcpLoopbackHeadServer() override { close(); }

    bool listen() override { return _server.listen(QHostAddress(QHostAddress::LocalHost), 0); }

    quint16 port() const override { return _server.serverPort(); }

    void close() override
    {
        _server.close();
        const QList<QTcpSocket *> sockets = _pending.keys();
        _pending.clear();
        for (QTcpSocket *socket : sockets) {
            socket->disconnect(&_server);
            socket->abort();
            socket->deleteLater();
        }
    }

private:
    void accept()
    {
        while (QTcpSocket *socket = _server.nextPendingConnection()) {
            _pending.insert(socket, {});
            QObject::connect(socket, &QTcpSocket::readyRead, &_server, [this, socket] { read(socket); });
            QObject::connect(socket, &QTcpSocket::disconnected, &_server, [this, socket] {
                if (_pending.remove(socket))
                    socket->deleteLater();
            });
            read(socket);
        }
    }

    void read(QTcpSocket *socket)
    {
        auto it = _pending.find(socket);
        if (it == _pending.end())
            return;
        it->append(socket->readAll());
        const qsizetype end = it->indexOf("\r\n\r\n");
        if (end < 0) {
            if (it->size() > kLoopbackMaxRequestHead) {
                _pending.erase(it);
                socket->abort();
                socket->deleteLater();
            }
            return;
        }
        const QByteArray head = it->left(end);
        _pending.erase(it);
        const qsizetype lineEnd = head.indexOf("\r\n");
        const QByteArray response = _answer(lineEnd < 0 ? head : head.left(lineEnd));
        socket->write(response);
        socket->disconnectFromHost();
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        if (socket->state() == QAbstractSocket::UnconnectedState)
            socket->deleteLater();
    }

    Answer _answer;
    QHash<QTcpSocket *, QByteArray> _pending;
    // Last, so that it goes first: its sockets are its children.
    QTcpServer _server;
};

} // namespace

std::unique_ptr<LoopbackHeadServer> makeLoopbackHeadServer(LoopbackHeadServer::Answer answer)
{
    return std::make_unique<TcpLoopbackHeadServer>(std::move(answer));
}

} // namespace tirven
