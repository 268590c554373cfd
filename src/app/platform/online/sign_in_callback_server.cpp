#include "platform/online/sign_in_callback_server.h"

#include "base/errors.h"
#include "platform/online/online_service.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

// A browser's request head is far below this; anything longer is not a callback.
constexpr qsizetype kMaxRequestHead = 16 * 1024;

} // namespace

SignInCallbackServer::SignInCallbackServer(QString state, QObject *parent)
    : QObject(parent)
    , _state(std::move(state))
    , _server(new QTcpServer(this))
{
    connect(_server, &QTcpServer::newConnection, this, &SignInCallbackServer::accept);
}

SignInCallbackServer::~SignInCallbackServer()
{
    close();
}

void SignInCallbackServer::listen()
{
    if (!_server->listen(QHostAddress(QHostAddress::LocalHost), 0))
        throw Error(u"Não foi possível abrir a porta local da entrada."_s);
}

quint16 SignInCallbackServer::port() const
{
    return _server->serverPort();
}

void SignInCallbackServer::close()
{
    _server->close();
    const QList<QTcpSocket *> sockets = _pending.keys();
    _pending.clear();
    for (QTcpSocket *socket : sockets) {
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
}

void SignInCallbackServer::fail(std::exception_ptr failure)
{
    settle(std::nullopt, std::move(failure));
}

QByteArray SignInCallbackServer::page(const QString &message)
{
    return (u"<!doctype html><meta charset=\"utf-8\"><title>Tirven</title><body "
            u"style=\"font-family:system-ui;"
            u"background:#11131a;color:#eee;display:grid;place-items:center;min-height:90vh\"><p>"_s
            + message.toHtmlEscaped() + u"</p></body>"_s)
        .toUtf8();
}

void SignInCallbackServer::accept()
{
    while (QTcpSocket *socket = _server->nextPendingConnection()) {
        socket->setParent(this);
        _pending.insert(socket, {});
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            if (_pending.remove(socket))
                socket->deleteLater();
        });
        read(socket);
    }
}

void SignInCallbackServer::read(QTcpSocket *socket)
{
    auto it = _pending.find(socket);
    if (it == _pending.end())
        return;
    it->append(socket->readAll());
    const qsizetype end = it->indexOf("\r\n\r\n");
    if (end < 0) {
        if (it->size() > kMaxRequestHead) {
            _pending.erase(it);
            socket->abort();
            socket->deleteLater();
        }
        return;
    }
    const QByteArray head = it->left(end);
    _pending.erase(it);
    const qsizetype lineEnd = head.indexOf("\r\n");
    answer(socket, lineEnd < 0 ? head : head.left(lineEnd));
}

void SignInCallbackServer::answer(QTcpSocket *socket, const QByteArray &requestLine)
{
    // "GET /volta?estado=…&codigo=… HTTP/1.1", whatever the method.
    const QList<QByteArray> parts = requestLine.split(' ');
    const QUrl target = parts.size() == 3 ? QUrl::fromEncoded(parts[1], QUrl::StrictMode) : QUrl();
    const QUrlQuery query(target);
    const bool valid = target.isValid() && target.isRelative() && target.host().isEmpty()
        && target.path() == u"/volta"_s && query.hasQueryItem(u"estado"_s)
        && query.queryItemValue(u"estado"_s, QUrl::FullyDecoded) == _state;
    std::optional<QString> code;
    if (valid && query.hasQueryItem(u"codigo"_s))
        code = query.queryItemValue(u"codigo"_s, QUrl::FullyDecoded);
    const QString message = !valid ? u"Endereço desconhecido."_s
        : code                     ? u"Pronto! Pode fechar esta aba e voltar ao Tirven."_s
                                   : u"A entrada não terminou. Volte ao Tirven e tente de novo."_s;
    const QByteArray body = page(message);
    socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: "
                  + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
    socket->disconnectFromHost();
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    if (socket->state() == QAbstractSocket::UnconnectedState)
        socket->deleteLater();
    if (!valid)
        return;
    if (code) {
        settle(code, nullptr);
        return;
    }
    const QString erro = query.queryItemValue(u"erro"_s, QUrl::FullyDecoded);
    settle(std::nullopt,
           std::make_exception_ptr(OnlineException(
               erro == u"cancelado"_s ? u"Entrada cancelada no Google."_s
                                      : u"O Google não confirmou a conta. Tente de novo."_s)));
}

void SignInCallbackServer::settle(std::optional<QString> code, std::exception_ptr failure)
{
    if (_settled)
        return;
    _settled = true;
    _code = std::move(code);
    _failure = std::move(failure);
    // From the event loop, so that whoever waits resumes outside the handler that settled it.
    QTimer::singleShot(0, this, [this] { Q_EMIT settled(); });
}

} // namespace tirven
