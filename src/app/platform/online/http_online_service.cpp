/*
 * Turns the calls of the online service into HTTP requests and hands the JSON of the replies to
 * the readers in online_replies. A method that talks to the service fills an OnlineRequest;
 * onlineCall sends it, caps the reply, maps transport failures to texts for the user and returns
 * the object of a 200. Members are read before the first suspension and copied into the frame or
 * the request. Sign-in takes a longer path: a loopback server receives a code from the browser,
 * and a last POST through onlineCall trades it for the session.
 */
#include "platform/online/http_online_service.h"

#include "base/async.h"
#include "base/base64.h"
#include "base/json.h"
#include "base/random.h"
#include "platform/http_exchange.h"
#include "platform/online/online_replies.h"
#include "platform/online/sign_in_callback_server.h"

#include <QCoroSignal>
#include <QDesktopServices>

#include <nlohmann/json.hpp>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

// Upper end of the day ranges in friends() and community(), which clamp instead of refusing: 0 is
// sent as 1, and 1000 as 731.
constexpr int kMaxDays = 731;
// Replies above this size are parsed in a worker, away from the UI thread.
constexpr qsizetype kWorkerParseBytes = 64 * 1024;
// Random bytes behind the sign-in state; 24 bytes make 32 base64 characters with nothing left to
// pad.
constexpr qsizetype kStateBytes = 24;

// One request to the service, with everything it needs held by value.
struct OnlineRequest {
    QUrl base;
    Clock *clock = nullptr;
    QByteArray method;
    QString path;
    // Becomes a bearer authorization header; unset for the community calls and for the sign-in's
    // last POST, which then send no such header.
    std::optional<QString> token;
    QList<std::pair<QString, QString>> query;
    // JSON already turned to bytes. When set, onlineCall adds the JSON content type; signOut and
    // deleteAccount post without it.
    std::optional<QByteArray> body;
    /** Ends the call with "Entrada cancelada." when fired; alive for the whole call. */
    SignInCancel *cancel = nullptr;
};

// Deletes through the event loop instead of at once. signIn may resume from inside the server's
// own settled signal, where a direct delete would destroy the object that is still emitting.
struct LaterDeleter {
    void operator()(QObject *object) const { object->deleteLater(); }
};

// Escapes both sides of a pair before joining, so that a separator inside a value cannot split it:
// grupo with "a&b" gives grupo=a%26b. The result is plain ASCII, and callers set it in StrictMode
// to keep the escapes as written.
QString encodedQuery(const QList<std::pair<QString, QString>> &items)
{
    QByteArray query;
    for (const auto &[key, value] : items) {
        if (!query.isEmpty())
            query += '&';
        query += QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value);
    }
    return QString::fromLatin1(query);
}

// An Error from the parser becomes a null value, so that a failed reply with an HTML body can
// still be reported by its status.
Json parseReply(const QByteArray &bytes)
{
    try {
        return parseJson(bytes);
    } catch (const Error &) {
        return Json(); // no object
    }
}

// The one request helper: sends, reads the whole body (at most kMaxReplyBytes, never waiting
// more than kWaitLimitMs for the next step), and gives the reply object of a 200.
QCoro::Task<Json> onlineCall(OnlineRequest call)
{
    // The constructor admits only an empty path or "/", so replacing the path loses nothing.
    QUrl url = call.base;
    url.setPath(call.path);
    if (!call.query.isEmpty())
        url.setQuery(encodedQuery(call.query), QUrl::StrictMode);

    HttpExchange exchange{.url = url,
                          .method = call.method,
                          .body = call.body,
                          .clock = call.clock,
                          .headWaitMs = HttpOnlineService::kWaitLimitMs,
                          .bodyWaitMs = HttpOnlineService::kWaitLimitMs};
    if (call.token)
        exchange.headers.emplaceBack("authorization", "Bearer " + call.token->toUtf8());
    if (call.body)
        exchange.headers.emplaceBack("content-type", "application/json; charset=utf-8");
    // Shared with the exchange and the cancel's connection, so that it stays valid for whichever
    // of them uses it last.
    auto stop = std::make_shared<HttpStop>();
    exchange.stop = stop;
    // The cancel outlives the call; its connection ends with the call.
    QMetaObject::Connection cancelConnection;
    // Only a fire after this connection is noticed. signIn therefore checks hasFired() right
    // before it calls.
    if (call.cancel)
        cancelConnection = QObject::connect(call.cancel, &SignInCancel::fired, [stop] { stop->stop(); });
    // Runs on every way out, exceptions included. Without a cancel the connection is empty, and
    // disconnecting it does nothing.
    struct Disconnecting {
        QMetaObject::Connection *connection;
        ~Disconnecting() { QObject::disconnect(*connection); }
    } disconnecting{&cancelConnection};

    // The reader is moved into the exchange, while this frame needs the bytes afterwards; both
    // hold the buffer.
    auto buffer = std::make_shared<QByteArray>();
    HttpBodyReader reader = [buffer](int, const QByteArray &piece) {
        *buffer += piece;
        // Checked after the piece is added: a body of exactly 4194304 bytes passes, one byte more
        // is refused. The refusal comes back below as HttpFailure::stopped.
        if (buffer->size() <= HttpOnlineService::kMaxReplyBytes)
            return true;
        buffer->clear();
        return false;
    };
    const HttpOutcome outcome = co_await runHttpExchange(std::move(exchange), std::move(reader));
    switch (outcome.failure) {
    case HttpFailure::none:
        break;
    case HttpFailure::cancelled:
        throw OnlineException(u"Entrada cancelada."_s);
    case HttpFailure::stopped:
        throw OnlineException(u"Resposta grande demais."_s);
    case HttpFailure::timeout:
        throw OnlineException(u"O site demorou para responder."_s);
    case HttpFailure::tls:
        throw OnlineException(u"Conexão segura recusada."_s);
    case HttpFailure::connection:
        throw OnlineException(u"Sem conexão com a internet."_s);
    }
    const int status = outcome.status;

    QByteArray bytes = std::move(*buffer);
    Json object;
    // The bytes are moved, so the worker shares nothing with this frame. A reply of exactly 65536
    // bytes is still parsed here.
    if (bytes.size() > kWorkerParseBytes)
        object = co_await runInWorker(&parseReply, std::move(bytes));
    else
        object = parseReply(bytes);
    const bool isObject = object.is_object();

    // Only 200 is success; even a 204 throws. The user sees the reply's "mensagem" if it is a
    // string, else the status: a 502 with an HTML page gives "O site respondeu 502. Tente mais
    // tarde."
    if (status != 200) {
        const auto text = [&](const char *key) -> std::optional<QString> {
            if (!isObject)
                return std::nullopt;
            const auto it = object.find(key);
            if (it == object.end() || !it->is_string())
                return std::nullopt;
            return qstr(it->get_ref<const std::string &>());
        };
        throw OnlineException(
            text("mensagem").value_or(u"O site respondeu %1. Tente mais tarde."_s.arg(status)), status,
            text("erro"));
    }
    // Past this check the callers may look members up without testing the type first.
    if (!isObject)
        throw OnlineException(u"Resposta inválida do site."_s);
    co_return object;
}

// A missing member becomes a shared null, which the reader it is passed to then refuses like a
// wrong type. The result points into `reply`, which must outlive its use.
const Json &memberOf(const Json &reply, const char *key)
{
    static const Json missing;
    const auto it = reply.find(key);
    return it == reply.end() ? missing : *it;
}

// No default case, so that a compiler can warn when a new action has no path.
QString friendActionPath(FriendAction action)
{
    switch (action) {
    case FriendAction::request:
        return u"/api/amigos/pedir"_s;
    case FriendAction::accept:
        return u"/api/amigos/aceitar"_s;
    case FriendAction::decline:
        return u"/api/amigos/recusar"_s;
    case FriendAction::remove:
        return u"/api/amigos/remover"_s;
    }
    return {};
}

QByteArray bodyOf(const Json &json)
{
    return toJsonUtf8(json);
}

Json boolBody(const char *key, bool value)
{
    Json body = Json::object();
    body[key] = value;
    return body;
}

} // namespace

// onlineCall passes `code` (the HTTP status) and `erro` (the reply's "erro" text) only for a
// status other than 200; its other failures carry a message alone.
OnlineException::OnlineException(QString message, std::optional<int> code, std::optional<QString> erro)
    : Error(std::move(message))
    , _code(code)
    , _erro(std::move(erro))
{
}

QString sitePagePath(SitePage page)
{
    switch (page) {
    case SitePage::account:
        return u"/conta.html"_s;
    case SitePage::privacy:
        return u"/privacidade.html"_s;
    case SitePage::terms:
        return u"/termos.html"_s;
    }
    return u"/"_s;
}

// Works once. The flag is set before the signal, so a slot that asks sees it set, and code that
// connects too late can still learn of the cancel from it.
void SignInCancel::fire()
{
    if (_fired)
        return;
    _fired = true;
    Q_EMIT fired();
}

OnlineService::~OnlineService() = default;

// Never suspends; it is a coroutine to fit BrowserOpener, and a refusal reaches the caller when
// the task is awaited.
QCoro::Task<> openInBrowser(QUrl address)
{
    if (!QDesktopServices::openUrl(address))
        throw Error(u"Não foi possível abrir o navegador."_s);
    co_return;
}

QUrl onlineSiteAddress()
{
    return builtSiteAddress();
}

HttpOnlineService::HttpOnlineService(QUrl baseUri, BrowserOpener openBrowser, Clock &clock)
    : _baseUri(std::move(baseUri))
    , _openBrowser(std::move(openBrowser))
    , _clock(&clock)
{
    // Calls replace the path but leave the user, and often the query, as they are, so extras here
    // would travel with requests. A lone "/" passes; "/app" does not.
    const bool shapeOk = _baseUri.isValid() && !_baseUri.host().isEmpty() && _baseUri.userInfo().isEmpty()
        && (_baseUri.path().isEmpty() || _baseUri.path() == u"/"_s) && !_baseUri.hasQuery()
        && !_baseUri.hasFragment();
    // An empty opener is refused here, so signIn and openSitePage can call it without a test.
    if (!shapeOk || !httpSchemeAllowed(_baseUri) || !_openBrowser)
        throw ArgumentError(u"Endereço do site inválido."_s);
}

HttpOnlineService::~HttpOnlineService() = default;

// A 200 whose "conta" is missing or incomplete throws the reader's FormatError, not an
// OnlineException.
QCoro::Task<OnlineAccount> HttpOnlineService::me(QString token)
{
    OnlineRequest call{
        .base = _baseUri, .clock = _clock, .method = "GET", .path = u"/api/eu"_s, .token = token};
    const Json reply = co_await onlineCall(std::move(call));
    co_return onlineAccountFromJson(memberOf(reply, "conta"));
}

QCoro::Task<FriendsList> HttpOnlineService::friends(QString token, int days)
{
    OnlineRequest call{.base = _baseUri,
                       .clock = _clock,
                       .method = "GET",
                       .path = u"/api/amigos"_s,
                       .token = token,
                       .query = {{u"dias"_s, QString::number(std::clamp(days, 1, kMaxDays))}}};
    const Json reply = co_await onlineCall(std::move(call));
    co_return friendsListFromJson(reply);
}

// The action went through in either case; nullopt says only that the reply had no "amigos" member
// and so brought no new lists.
QCoro::Task<std::optional<FriendsList>> HttpOnlineService::friendAction(QString token, FriendAction action,
                                                                        QString code)
{
    Json body = Json::object();
    body["codigo"] = utf8(code);
    OnlineRequest call{.base = _baseUri,
                       .clock = _clock,
                       .method = "POST",
                       .path = friendActionPath(action),
                       .token = token,
                       .body = bodyOf(body)};
    const Json reply = co_await onlineCall(std::move(call));
    if (!reply.contains("amigos"))
        co_return std::nullopt;
    co_return friendsListFromJson(reply);
}

// Returns the account as the service reports it after the change, not a local copy altered with
// `value`.
QCoro::Task<OnlineAccount> HttpOnlineService::setShowsTime(QString token, bool value)
{
    OnlineRequest call{.base = _baseUri,
                       .clock = _clock,
                       .method = "POST",
                       .path = u"/api/eu/tempo"_s,
                       .token = token,
                       .body = bodyOf(boolBody("mostra", value))};
    const Json reply = co_await onlineCall(std::move(call));
    co_return onlineAccountFromJson(memberOf(reply, "conta"));
}

QCoro::Task<OnlineAccount> HttpOnlineService::setCommunity(QString token, bool value)
{
    OnlineRequest call{.base = _baseUri,
                       .clock = _clock,
                       .method = "POST",
                       .path = u"/api/eu/comunidade"_s,
                       .token = token,
                       .body = bodyOf(boolBody("participa", value))};
    const Json reply = co_await onlineCall(std::move(call));
    co_return onlineAccountFromJson(memberOf(reply, "conta"));
}

// The reply must still be a 200 with a JSON object, though its content is dropped.
QCoro::Task<> HttpOnlineService::setStudying(QString token, bool value)
{
    OnlineRequest call{.base = _baseUri,
                       .clock = _clock,
                       .method = "POST",
                       .path = u"/api/eu/estudando"_s,
                       .token = token,
                       .body = bodyOf(boolBody("estudando", value))};
    co_await onlineCall(std::move(call));
}

// An empty list is sent too, as {"dias":[]}.
QCoro::Task<> HttpOnlineService::sendStudy(QString token, QList<StudiedDay> days)
{
    OnlineRequest call{.base = _baseUri,
                       .clock = _clock,
                       .method = "POST",
                       .path = u"/api/estudo"_s,
                       .token = token,
                       .body = bodyOf(studyUploadJson(days))};
    co_await onlineCall(std::move(call));
}

// Without a group the request asks for "geral"; a group that is present but empty is sent as it
// is.
QCoro::Task<CommunityChart> HttpOnlineService::community(int days, std::optional<QString> group)
{
    OnlineRequest call{.base = _baseUri,
                       .clock = _clock,
                       .method = "GET",
                       .path = u"/api/comunidade"_s,
                       .query = {{u"grupo"_s, group.value_or(u"geral"_s)},
                                 {u"dias"_s, QString::number(std::clamp(days, 1, kMaxDays))}}};
    const Json reply = co_await onlineCall(std::move(call));
    co_return communityChartFromJson(reply);
}

QCoro::Task<CommunityDayDetail> HttpOnlineService::communitySubjects(QDate day, std::optional<QString> group)
{
    OnlineRequest call{.base = _baseUri,
                       .clock = _clock,
                       .method = "GET",
                       .path = u"/api/comunidade/disciplinas"_s,
                       .query = {{u"grupo"_s, group.value_or(u"geral"_s)}, {u"dia"_s, dayKey(day)}}};
    const Json reply = co_await onlineCall(std::move(call));
    co_return communityDayDetailFromJson(reply);
}

// A negative cursor is sent as 0.
QCoro::Task<ChatPage> HttpOnlineService::messages(QString token, qint64 cursor)
{
    OnlineRequest call{.base = _baseUri,
                       .clock = _clock,
                       .method = "GET",
                       .path = u"/api/mensagens"_s,
                       .token = token,
                       .query = {{u"depois"_s, QString::number(std::max<qint64>(cursor, 0))}}};
    const Json reply = co_await onlineCall(std::move(call));
    co_return chatPageFromJson(reply);
}

// `key` goes out as "chave" and is read back into ChatUpdate::key, so the caller can match the
// reply to its message. A timeout leaves open whether the service took the message.
QCoro::Task<ChatUpdate> HttpOnlineService::sendMessage(QString token, QString code, QString key, QString text)
{
    Json body = Json::object();
    body["codigo"] = utf8(code);
    body["texto"] = utf8(text);
    body["chave"] = utf8(key);
    OnlineRequest call{.base = _baseUri,
                       .clock = _clock,
                       .method = "POST",
                       .path = u"/api/mensagens"_s,
                       .token = token,
                       .body = bodyOf(body)};
    const Json reply = co_await onlineCall(std::move(call));
    co_return chatUpdateFromJson(memberOf(reply, "mensagem"));
}

QCoro::Task<> HttpOnlineService::markRead(QString token, QString code, qint64 upTo)
{
    Json body = Json::object();
    body["codigo"] = utf8(code);
    body["ate"] = upTo;
    OnlineRequest call{.base = _baseUri,
                       .clock = _clock,
                       .method = "POST",
                       .path = u"/api/mensagens/lidas"_s,
                       .token = token,
                       .body = bodyOf(body)};
    co_await onlineCall(std::move(call));
}

// Ends the session at the service only; dropping the stored one is left to the caller.
QCoro::Task<> HttpOnlineService::signOut(QString token)
{
    OnlineRequest call{
        .base = _baseUri, .clock = _clock, .method = "POST", .path = u"/api/conta/sair"_s, .token = token};
    co_await onlineCall(std::move(call));
}

// The token alone tells which account to delete; asking the user first is left to the caller.
QCoro::Task<> HttpOnlineService::deleteAccount(QString token)
{
    OnlineRequest call{
        .base = _baseUri, .clock = _clock, .method = "POST", .path = u"/api/conta/apagar"_s, .token = token};
    co_await onlineCall(std::move(call));
}

QCoro::Task<> HttpOnlineService::openSitePage(SitePage page)
{
    QUrl address = _baseUri;
    address.setPath(sitePagePath(page));
    // A lambda coroutine reads its captures from the function object, so this copy keeps them
    // alive until the opener completes, even if the service goes first.
    BrowserOpener open = _openBrowser;
    co_await open(std::move(address));
}

// The order is fixed: the page's address needs the port, which needs the listening server, and the
// last POST needs the code that the browser brings back.
QCoro::Task<OnlineSession> HttpOnlineService::signIn(std::shared_ptr<SignInCancel> cancel)
{
    const QUrl base = _baseUri;
    Clock *clock = _clock;
    BrowserOpener open = _openBrowser;
    // Fresh for each attempt and given to the server, the page and the last POST, which ties the
    // three together.
    const QString state = toBase64Url(secureRandomBytes(kStateBytes));

    // Declared before `closing`: locals are destroyed in reverse, so the server is closed first
    // and then handed to deleteLater.
    std::unique_ptr<SignInCallbackServer, LaterDeleter> server(new SignInCallbackServer(state, *clock));
    // Closed before the outcome, whatever it is, reaches the caller.
    struct Closing {
        SignInCallbackServer *server;
        ~Closing() { server->close(); }
    } closing{server.get()};
    server->listen();

    QUrl page = base;
    page.setPath(u"/api/conta/google"_s);
    page.setQuery(encodedQuery({{u"porta"_s, QString::number(server->port())}, {u"estado"_s, state}}),
                  QUrl::StrictMode);
    // The time limit starts only after this, so the opener's own time does not count. If it
    // throws, `closing` still closes the server.
    co_await open(std::move(page));

    SignInCallbackServer *waiting = server.get();
    const auto cancelled = [waiting] {
        waiting->fail(std::make_exception_ptr(OnlineException(u"Entrada cancelada."_s)));
    };
    // A cancel fired while the browser was opening found nobody connected, so the flag is read
    // before connecting.
    if (cancel && cancel->hasFired())
        cancelled();
    if (cancel)
        QObject::connect(cancel.get(), &SignInCancel::fired, waiting, cancelled);
    Timer limit = clock->singleShot(kSignInLimitMs, [waiting] {
        waiting->fail(std::make_exception_ptr(OnlineException(u"A entrada demorou demais."_s)));
    });
    // The browser may have answered during the opening, or the cancel above may have settled the
    // server; awaiting a signal already emitted would never end.
    if (!server->isSettled())
        co_await qCoro(waiting, &SignInCallbackServer::settled);
    // The limit and the cancel stop acting on the server here; from now on the cancel reaches the
    // exchange through onlineCall.
    limit.cancel();
    if (cancel)
        QObject::disconnect(cancel.get(), nullptr, waiting, nullptr);
    if (server->failure())
        std::rethrow_exception(server->failure());

    // A cancel fired after the code arrived need not show as the server's failure, and onlineCall
    // would not notice it either.
    if (cancel && cancel->hasFired())
        throw OnlineException(u"Entrada cancelada."_s);

    Json body = Json::object();
    body["codigo"] = utf8(*server->code());
    body["estado"] = utf8(state);
    // The request holds a bare pointer to the cancel; the shared_ptr parameter in this frame keeps
    // it alive for the call.
    OnlineRequest call{.base = base,
                       .clock = clock,
                       .method = "POST",
                       .path = u"/api/conta/sessao"_s,
                       .body = bodyOf(body),
                       .cancel = cancel.get()};
    const Json reply = co_await onlineCall(std::move(call));
    // An empty token is refused like a missing one, so no session is returned without one.
    const Json &token = memberOf(reply, "token");
    if (!token.is_string() || token.get_ref<const std::string &>().empty())
        throw OnlineException(u"Resposta inválida do site."_s);
    OnlineAccount account = onlineAccountFromJson(memberOf(reply, "conta"));
    co_return OnlineSession{.token = qstr(token.get_ref<const std::string &>()),
                            .account = std::move(account)};
}

} // namespace tirven
