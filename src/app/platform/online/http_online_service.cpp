#include "platform/online/http_online_service.h"

#include "base/async.h"
#include "base/base64.h"
#include "base/json.h"
#include "base/random.h"
#include "platform/online/online_replies.h"
#include "platform/online/sign_in_callback_server.h"

#include <QCoroSignal>
#include <QDesktopServices>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

constexpr int kMaxDays = 731;
// Replies above this size are parsed in a worker, away from the UI thread.
constexpr qsizetype kWorkerParseBytes = 64 * 1024;
constexpr qsizetype kStateBytes = 24;

// One request to the service, with everything it needs held by value.
struct OnlineRequest {
    QUrl base;
    Clock *clock = nullptr;
    QByteArray method;
    QString path;
    std::optional<QString> token;
    QList<std::pair<QString, QString>> query;
    std::optional<QByteArray> body;
    /** Ends the call with "Entrada cancelada." when fired; alive for the whole call. */
    SignInCancel *cancel = nullptr;
};

// What the signal handlers of one reply share with the waiting call.
struct Transfer {
    QByteArray buffer;
    bool tooLarge = false;
    bool timedOut = false;
    bool cancelled = false;
    Timer wait;
};

struct LaterDeleter {
    void operator()(QObject *object) const { object->deleteLater(); }
};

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

bool isTransportError(QNetworkReply::NetworkError error)
{
    return (error > QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied)
        && error != QNetworkReply::TooManyRedirectsError && error != QNetworkReply::InsecureRedirectError;
}

[[noreturn]] void throwTransportFailure(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::TimeoutError:
    case QNetworkReply::ProxyTimeoutError:
        throw OnlineException(u"O site demorou para responder."_s);
    case QNetworkReply::SslHandshakeFailedError:
        throw OnlineException(u"Conexão segura recusada."_s);
    default:
        throw OnlineException(u"Sem conexão com a internet."_s);
    }
}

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
    QUrl url = call.base;
    url.setPath(call.path);
    if (!call.query.isEmpty())
        url.setQuery(encodedQuery(call.query), QUrl::StrictMode);
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setHeader(QNetworkRequest::UserAgentHeader, QByteArrayLiteral("Tirven"));
    if (call.token)
        request.setRawHeader("authorization", "Bearer " + call.token->toUtf8());
    if (call.body)
        request.setHeader(QNetworkRequest::ContentTypeHeader,
                          QByteArrayLiteral("application/json; charset=utf-8"));

    // A client of its own for this one call: no connection, cookie or header is shared.
    std::unique_ptr<QNetworkAccessManager, LaterDeleter> manager(new QNetworkAccessManager);
    manager->setAutoDeleteReplies(false);
    QNetworkReply *reply = nullptr;
    if (call.body)
        reply = manager->sendCustomRequest(request, call.method, *call.body);
    else if (call.method == "GET")
        reply = manager->sendCustomRequest(request, call.method);
    else
        reply = manager->sendCustomRequest(request, call.method, QByteArray());

    auto transfer = std::make_shared<Transfer>();
    Clock *clock = call.clock;
    Transfer *state = transfer.get();
    const auto restartWait = [clock, state, reply] {
        state->wait = clock->singleShot(HttpOnlineService::kWaitLimitMs, [state, reply] {
            state->timedOut = true;
            reply->abort();
        });
    };
    const auto take = [state, reply] {
        if (state->tooLarge || state->timedOut || state->cancelled)
            return;
        state->buffer += reply->readAll();
        if (state->buffer.size() > HttpOnlineService::kMaxReplyBytes) {
            state->tooLarge = true;
            state->wait.cancel();
            state->buffer.clear();
            // Not from inside the reply's own readyRead, which QNetworkReply does not expect.
            QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
        }
    };
    // The handlers live as long as the reply; the transfer as long as its last handler.
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [transfer, take, restartWait] {
        take();
        if (!transfer->tooLarge && !transfer->timedOut)
            restartWait();
    });
    QObject::connect(reply, &QNetworkReply::requestSent, reply, [transfer, restartWait] {
        if (!transfer->tooLarge && !transfer->timedOut)
            restartWait();
    });
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [transfer, restartWait] {
        if (!transfer->tooLarge && !transfer->timedOut)
            restartWait();
    });
    restartWait();
    if (call.cancel)
        QObject::connect(call.cancel, &SignInCancel::fired, reply, [transfer, reply] {
            transfer->cancelled = true;
            transfer->wait.cancel();
            // Queued: whoever fired the cancel is not resumed into from inside its own call.
            QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
        });

    // Whatever happens below, the call ends with its client closed and every connection dropped.
    struct Closing {
        QNetworkReply *reply;
        Transfer *state;
        SignInCancel *cancel;
        ~Closing()
        {
            state->wait.cancel();
            if (cancel)
                QObject::disconnect(cancel, nullptr, reply, nullptr);
            // Only our own handlers (their context is the reply); the client keeps its own.
            QObject::disconnect(reply, nullptr, reply, nullptr);
            if (!reply->isFinished())
                reply->abort();
        }
    } closing{reply, state, call.cancel};

    if (!reply->isFinished())
        co_await qCoro(reply, &QNetworkReply::finished);
    transfer->wait.cancel();
    take();

    if (transfer->cancelled)
        throw OnlineException(u"Entrada cancelada."_s);
    if (transfer->tooLarge)
        throw OnlineException(u"Resposta grande demais."_s);
    if (transfer->timedOut)
        throw OnlineException(u"O site demorou para responder."_s);
    const QNetworkReply::NetworkError error = reply->error();
    if (isTransportError(error))
        throwTransportFailure(error);
    const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!statusAttribute.isValid())
        throw std::runtime_error("HTTP reply without a status");
    const int status = statusAttribute.toInt();

    QByteArray bytes = std::move(transfer->buffer);
    Json object;
    if (bytes.size() > kWorkerParseBytes)
        object = co_await runInWorker(&parseReply, std::move(bytes));
    else
        object = parseReply(bytes);
    const bool isObject = object.is_object();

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
    if (!isObject)
        throw OnlineException(u"Resposta inválida do site."_s);
    co_return object;
}

const Json &memberOf(const Json &reply, const char *key)
{
    static const Json missing;
    const auto it = reply.find(key);
    return it == reply.end() ? missing : *it;
}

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

bool loopbackHttpAllowed()
{
#ifdef NDEBUG
    return false;
#else
    return true;
#endif
}

} // namespace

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

void SignInCancel::fire()
{
    if (_fired)
        return;
    _fired = true;
    Q_EMIT fired();
}

OnlineService::~OnlineService() = default;

QCoro::Task<> openInBrowser(QUrl address)
{
    if (!QDesktopServices::openUrl(address))
        throw Error(u"Não foi possível abrir o navegador."_s);
    co_return;
}

QUrl onlineSiteAddress()
{
    return QUrl(u"https://tirven.app"_s);
}

HttpOnlineService::HttpOnlineService(QUrl baseUri, BrowserOpener openBrowser, Clock &clock)
    : _baseUri(std::move(baseUri))
    , _openBrowser(std::move(openBrowser))
    , _clock(&clock)
{
    const bool plain = _baseUri.scheme() == u"http"_s;
    const bool shapeOk = _baseUri.isValid() && !_baseUri.host().isEmpty() && _baseUri.userInfo().isEmpty()
        && (_baseUri.path().isEmpty() || _baseUri.path() == u"/"_s) && !_baseUri.hasQuery()
        && !_baseUri.hasFragment();
    const bool schemeOk = _baseUri.scheme() == u"https"_s
        || (plain && _baseUri.host() == u"127.0.0.1"_s && loopbackHttpAllowed());
    if (!shapeOk || !schemeOk || !_openBrowser)
        throw ArgumentError(u"Endereço do site inválido."_s);
}

HttpOnlineService::~HttpOnlineService() = default;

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

QCoro::Task<> HttpOnlineService::signOut(QString token)
{
    OnlineRequest call{
        .base = _baseUri, .clock = _clock, .method = "POST", .path = u"/api/conta/sair"_s, .token = token};
    co_await onlineCall(std::move(call));
}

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
    BrowserOpener open = _openBrowser;
    co_await open(std::move(address));
}

QCoro::Task<OnlineSession> HttpOnlineService::signIn(std::shared_ptr<SignInCancel> cancel)
{
    const QUrl base = _baseUri;
    Clock *clock = _clock;
    BrowserOpener open = _openBrowser;
    const QString state = toBase64Url(secureRandomBytes(kStateBytes));

    std::unique_ptr<SignInCallbackServer, LaterDeleter> server(new SignInCallbackServer(state));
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
    co_await open(std::move(page));

    SignInCallbackServer *waiting = server.get();
    const auto cancelled = [waiting] {
        waiting->fail(std::make_exception_ptr(OnlineException(u"Entrada cancelada."_s)));
    };
    if (cancel && cancel->hasFired())
        cancelled();
    if (cancel)
        QObject::connect(cancel.get(), &SignInCancel::fired, waiting, cancelled);
    Timer limit = clock->singleShot(kSignInLimitMs, [waiting] {
        waiting->fail(std::make_exception_ptr(OnlineException(u"A entrada demorou demais."_s)));
    });
    if (!server->isSettled())
        co_await qCoro(waiting, &SignInCallbackServer::settled);
    limit.cancel();
    if (cancel)
        QObject::disconnect(cancel.get(), nullptr, waiting, nullptr);
    if (server->failure())
        std::rethrow_exception(server->failure());

    if (cancel && cancel->hasFired())
        throw OnlineException(u"Entrada cancelada."_s);

    Json body = Json::object();
    body["codigo"] = utf8(*server->code());
    body["estado"] = utf8(state);
    OnlineRequest call{.base = base,
                       .clock = clock,
                       .method = "POST",
                       .path = u"/api/conta/sessao"_s,
                       .body = bodyOf(body),
                       .cancel = cancel.get()};
    const Json reply = co_await onlineCall(std::move(call));
    const Json &token = memberOf(reply, "token");
    if (!token.is_string() || token.get_ref<const std::string &>().empty())
        throw OnlineException(u"Resposta inválida do site."_s);
    OnlineAccount account = onlineAccountFromJson(memberOf(reply, "conta"));
    co_return OnlineSession{.token = qstr(token.get_ref<const std::string &>()),
                            .account = std::move(account)};
}

} // namespace tirven
