/*
 * Collects the bytes of each connection in a buffer of its own until a whole HTTP request is
 * there, records it, and answers from the test's handler or, when that gives nothing, from the
 * scripted routes. A connection carries one request. The browser half reads the callback port from
 * a sign-in page's query and fetches the scripted targets one after another. Both halves work on
 * Qt signals, so the event loop must run for requests and answers to travel.
 */
#include "support/fakes/fake_online_site.h"

#include "base/errors.h"
#include "platform/loopback_http_for_tests.h"

#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTcpServer>
#include <QTcpSocket>

using namespace Qt::StringLiterals;

namespace tirven::test {

namespace {

// Statuses not listed still get a valid status line: 500 goes out as "HTTP/1.1 500 Status".
QByteArray reasonOf(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 302:
        return "Found";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 404:
        return "Not Found";
    default:
        return "Status";
    }
}

// Plain http to 127.0.0.1 is allowed while at least one fake site lives.
int livingSites = 0;

} // namespace

FakeOnlineSite::FakeOnlineSite(quint16 port)
    : _server(new QTcpServer(this))
{
    connect(_server, &QTcpServer::newConnection, this, &FakeOnlineSite::accept);
    if (!_server->listen(QHostAddress(QHostAddress::LocalHost), port))
        throw Error(u"The fake site could not listen."_s);
    _port = _server->serverPort();
    // Counted only after listening has succeeded: a constructor that throws runs no destructor, so
    // an earlier increment would never be taken back and plain http would stay allowed.
    if (livingSites++ == 0)
        allowLoopbackHttpForTests(true);
}

FakeOnlineSite::~FakeOnlineSite()
{
    close();
    if (--livingSites == 0)
        allowLoopbackHttpForTests(false);
}

QUrl FakeOnlineSite::address() const
{
    return QUrl(u"http://127.0.0.1:%1"_s.arg(_port));
}

quint16 FakeOnlineSite::port() const
{
    return _port;
}

void FakeOnlineSite::close()
{
    _server->close();
    const QList<QTcpSocket *> sockets = findChildren<QTcpSocket *>();
    _buffers.clear();
    for (QTcpSocket *socket : sockets) {
        // Disconnected first because abort() emits disconnected, whose handler would change the
        // buffers and schedule the deletion as well.
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
}

void FakeOnlineSite::on(const QString &route, FakeReply reply)
{
    _routes.insert(route, std::move(reply));
}

void FakeOnlineSite::onJson(const QString &route, const QByteArray &json, int status)
{
    on(route, FakeReply{.status = status, .body = json});
}

QList<FakeRequest> FakeOnlineSite::requestsTo(const QString &route) const
{
    QList<FakeRequest> found;
    for (const FakeRequest &request : _requests)
        if (QString::fromLatin1(request.method) + u' ' + request.path == route)
            found.append(request);
    return found;
}

void FakeOnlineSite::accept()
{
    while (QTcpSocket *socket = _server->nextPendingConnection()) {
        socket->setParent(this);
        _buffers.insert(socket, {});
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            _buffers.remove(socket);
            socket->deleteLater();
        });
        // Bytes may have arrived before readyRead was connected, and no signal would come for
        // those.
        read(socket);
    }
}

void FakeOnlineSite::read(QTcpSocket *socket)
{
    auto it = _buffers.find(socket);
    // The buffer is erased once its request is taken, so later bytes on the same connection end
    // here.
    if (it == _buffers.end())
        return;
    it->append(socket->readAll());
    // Comes before any parsing and, through the direct call in accept(), even before the first
    // byte; such a connection leaves no entry in requests().
    if (answerPlainText) {
        _buffers.erase(it);
        socket->write("HTTP/1.1 400 Bad Request\r\nConnection: close\r\n\r\n");
        socket->disconnectFromHost();
        return;
    }
    const qsizetype headEnd = it->indexOf("\r\n\r\n");
    if (headEnd < 0)
        return;
    // Splitting at the line feed leaves a carriage return on the lines, which the trimmed() calls
    // below remove.
    const QList<QByteArray> lines = it->left(headEnd).split('\n');
    FakeRequest request;
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    request.method = first.value(0);
    const QUrl target = QUrl::fromEncoded(first.value(1));
    request.path = target.path();
    request.query = QUrlQuery(target);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0)
            request.headers.insert(lines[i].left(colon).trimmed().toLower(),
                                   lines[i].mid(colon + 1).trimmed());
    }
    // A missing length counts as 0. With a head of 100 bytes and a length of 20, the request is
    // complete at 100 + 4 + 20 = 124 bytes; until then the buffer waits for the next readyRead.
    const qsizetype length = request.headers.value("content-length", "0").toLongLong();
    if (it->size() < headEnd + 4 + length)
        return;
    request.body = it->mid(headEnd + 4, length);
    _buffers.erase(it);
    const QString route = QString::fromLatin1(request.method) + u' ' + request.path;
    // Recorded before the handler runs, so the handler finds the current request in requests(),
    // and stalled or dropped requests are listed too.
    _requests.append(request);
    if (handler)
        if (std::optional<FakeReply> reply = handler(request)) {
            answer(socket, *reply);
            return;
        }
    answer(socket,
           _routes.value(route, FakeReply{.status = 404, .body = R"({"mensagem":"Rota desconhecida."})"}));
}

void FakeOnlineSite::answer(QTcpSocket *socket, const FakeReply &reply)
{
    if (reply.stall)
        return;
    if (reply.drop) {
        socket->abort();
        return;
    }
    QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonOf(reply.status) + "\r\n";
    head += "Content-Type: application/json; charset=utf-8\r\n";
    // Announces the full body even when stallAfterBytes cuts it short: for a body of 10 bytes cut
    // after 4, the client is told 10 and keeps waiting for the other 6.
    head += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    head += "Connection: close\r\n";
    for (const QByteArray &line : reply.headers)
        head += line + "\r\n";
    head += "\r\n";
    if (reply.stallAfterBytes) {
        socket->write(head + reply.body.left(*reply.stallAfterBytes));
        return;
    }
    socket->write(head + reply.body);
    // Closes only after the written bytes have been sent, whereas abort() would discard them.
    socket->disconnectFromHost();
}

QByteArray accountJson(const QString &name, const QString &friendCode, const QString &group)
{
    // The quotes belong to the value here, so that an empty group becomes a bare JSON null. Texts
    // are inserted without JSON escaping.
    const QByteArray groupText =
        group.isEmpty() ? QByteArray("null") : QByteArray('"' + group.toUtf8() + '"');
    return R"({"nome":")" + name.toUtf8() + R"(","email":"a@b.c","codigoAmigo":")" + friendCode.toUtf8()
        + R"(","comunidade":true,"grupo":)" + groupText + R"(,"grupoNome":null,"mostraTempo":true})";
}

FakeBrowser::FakeBrowser()
    : _network(new QNetworkAccessManager(this))
{
}

FakeBrowser::~FakeBrowser() = default;

std::function<QCoro::Task<>(QUrl)> FakeBrowser::opener()
{
    return [this](QUrl page) -> QCoro::Task<> {
        // Recorded before the refusal, so opened() also lists pages the browser failed to open.
        _opened.append(page);
        if (refuse)
            throw Error(u"Não foi possível abrir o navegador."_s);
        const QUrlQuery query(page);
        // Only starts the first request; the task finishes without waiting for the callback's
        // answer, which arrives later through the event loop.
        if (page.path() == u"/api/conta/google"_s && visits)
            visit(quint16(query.queryItemValue(u"porta"_s).toUInt()), visits(page));
        co_return;
    };
}

QString FakeBrowser::lastState() const
{
    // Searches from the newest page back and skips those that are not sign-in pages; without one
    // the result is a null string.
    for (auto it = _opened.crbegin(); it != _opened.crend(); ++it)
        if (it->path() == u"/api/conta/google"_s)
            return QUrlQuery(*it).queryItemValue(u"estado"_s, QUrl::FullyDecoded);
    return {};
}

QString FakeBrowser::callback(const QUrl &page, const QString &extraQuery)
{
    const QString state = QUrlQuery(page).queryItemValue(u"estado"_s, QUrl::FullyDecoded);
    // The state was fully decoded above and must be encoded again, or its reserved characters
    // would split the query: "a&b" travels as "a%26b".
    return u"/volta?estado="_s + QString::fromLatin1(QUrl::toPercentEncoding(state))
        + (extraQuery.isEmpty() ? QString() : u"&"_s + extraQuery);
}

// Takes the first target and calls itself with the rest once that reply has finished, so the pages
// keep the order of the targets. A failed request also adds its body, possibly empty, and the
// chain goes on.
void FakeBrowser::visit(quint16 port, QStringList targets)
{
    if (targets.isEmpty())
        return;
    const QString target = targets.takeFirst();
    QNetworkRequest request(QUrl(u"http://127.0.0.1:%1%2"_s.arg(port).arg(target)));
    QNetworkReply *reply = _network->get(request);
    connect(reply, &QNetworkReply::finished, this, [this, reply, port, targets] {
        _pages.append(reply->readAll());
        reply->deleteLater();
        visit(port, targets);
    });
}

} // namespace tirven::test
