/*
 * Runs the local end of a browser sign-in: `listen` opens the port, the loopback server hands each
 * request line to `answer`, and that builds the page to send back. A callback with the right path
 * and state also settles the attempt with a code or a failure. `fail` reaches the same `settle`
 * from outside, so both routes share one outcome, and the first to arrive stays. The owner hears
 * of it through `settled`.
 */
#include "platform/online/sign_in_callback_server.h"

#include "base/errors.h"
#include "platform/loopback_head_server.h"
#include "platform/online/online_service.h"

#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

using namespace Qt::StringLiterals;

namespace tirven {

SignInCallbackServer::SignInCallbackServer(QString state, Clock &clock, QObject *parent)
    : QObject(parent)
    , _state(std::move(state))
    , _server(makeLoopbackHeadServer([this](const QByteArray &requestLine) { return answer(requestLine); },
                                     clock))
{
}

// The handler captures `this`, and `_code` and `_failure` are destroyed before `_server`, so
// serving has to stop here first.
SignInCallbackServer::~SignInCallbackServer()
{
    close();
}

void SignInCallbackServer::listen()
{
    if (!_server || !_server->listen())
        throw Error(u"Não foi possível abrir a porta local da entrada."_s);
}

quint16 SignInCallbackServer::port() const
{
    return _server ? _server->port() : 0;
}

void SignInCallbackServer::close()
{
    if (_server)
        _server->close();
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

QByteArray SignInCallbackServer::answer(const QByteArray &requestLine)
{
    // "GET /volta?estado=…&codigo=… HTTP/1.1", whatever the method.
    const QList<QByteArray> parts = requestLine.split(' ');
    // A line without exactly three parts gives an empty URL, which is not valid and so fails the
    // check below.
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
    // The page is already UTF-8 here because Content-Length counts bytes, and "ç" takes two.
    const QByteArray body = page(message);
    const QByteArray response =
        "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: "
        + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    // Settling only posts the news, so the browser has its page before anyone hears of it.
    if (!valid)
        return response;
    if (code) {
        settle(code, nullptr);
        return response;
    }
    // A missing "erro" reads as empty text and gets the general message, like any word but
    // "cancelado".
    const QString erro = query.queryItemValue(u"erro"_s, QUrl::FullyDecoded);
    settle(std::nullopt,
           std::make_exception_ptr(OnlineException(
               erro == u"cancelado"_s ? u"Entrada cancelada no Google."_s
                                      : u"O Google não confirmou a conta. Tente de novo."_s)));
    return response;
}

void SignInCallbackServer::settle(std::optional<QString> code, std::exception_ptr failure)
{
    // A repeated callback, or a `fail` after a code, changes nothing and emits no second signal.
    if (_settled)
        return;
    _settled = true;
    _code = std::move(code);
    _failure = std::move(failure);
    // From the event loop, so that whoever waits resumes outside the handler that settled it.
    QTimer::singleShot(0, this, [this] { Q_EMIT settled(); });
}

} // namespace tirven
