// The exchange itself, on Qt Network: built into the network module that the app loads when it
// first talks to the network, so that the start-up loads no network library.
#include "platform/http_exchange.h"

#include <QCoroSignal>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <stdexcept>

namespace tirven {

struct HttpExchangeAccess {
    static void setOnStop(HttpStop &stop, std::function<void()> onStop) { stop._onStop = std::move(onStop); }
};

namespace {

// What the signal handlers of one reply share with the waiting exchange.
struct HttpTransferState {
    HttpBodyReader reader;
    bool stopped = false;
    bool timedOut = false;
    bool cancelled = false;
    bool headSeen = false;
    /** Body bytes handed to the reader. */
    qint64 received = 0;
    Timer wait;
};

struct HttpLaterDeleter {
    void operator()(QObject *object) const { object->deleteLater(); }
};

bool isHttpTransportError(QNetworkReply::NetworkError error)
{
    return (error > QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied)
        && error != QNetworkReply::TooManyRedirectsError && error != QNetworkReply::InsecureRedirectError;
}

HttpFailure httpTransportFailure(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::TimeoutError:
    case QNetworkReply::ProxyTimeoutError:
        return HttpFailure::timeout;
    case QNetworkReply::SslHandshakeFailedError:
        return HttpFailure::tls;
    default:
        return HttpFailure::connection;
    }
}

// Queued, and only for a reply still running: one that finished meanwhile keeps its outcome.
void abortLater(QNetworkReply *reply)
{
    QMetaObject::invokeMethod(
        reply,
        [reply] {
            if (!reply->isFinished())
                reply->abort();
        },
        Qt::QueuedConnection);
}

int replyStatus(QNetworkReply *reply)
{
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    return status.isValid() ? status.toInt() : 0;
}

bool replyCutShort(QNetworkReply *reply, const QByteArray &method, qint64 received)
{
    bool known = false;
    const qint64 announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
    // A chunked body ends with its last chunk: a length the head gives beside it does not count.
    const bool chunked = reply->rawHeader("Transfer-Encoding").toLower().contains("chunked");
    const QByteArray encoding = reply->rawHeader("Content-Encoding").trimmed().toLower();
    const bool decoded = !encoding.isEmpty() && encoding != "identity";
    return httpBodyCutShort(method, replyStatus(reply), known && !chunked ? announced : -1, decoded,
                            received);
}

} // namespace

QCoro::Task<HttpOutcome> runHttpExchange(HttpExchange exchange, HttpBodyReader reader)
{
    if (exchange.stop && exchange.stop->stopped())
        co_return HttpOutcome{.failure = HttpFailure::cancelled};

    QNetworkRequest request(exchange.url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setHeader(QNetworkRequest::UserAgentHeader, QByteArrayLiteral("Tirven"));
    for (const auto &[name, value] : exchange.headers)
        request.setRawHeader(name, value);

    // A client of its own for this one exchange: no connection, cookie or header is shared.
    std::unique_ptr<QNetworkAccessManager, HttpLaterDeleter> manager(new QNetworkAccessManager);
    manager->setAutoDeleteReplies(false);
    QNetworkReply *reply = nullptr;
    if (exchange.body)
        reply = manager->sendCustomRequest(request, exchange.method, *exchange.body);
    else if (exchange.method == "GET")
        reply = manager->sendCustomRequest(request, exchange.method);
    else
        reply = manager->sendCustomRequest(request, exchange.method, QByteArray());

    auto shared = std::make_shared<HttpTransferState>();
    shared->reader = std::move(reader);
    Clock *clock = exchange.clock;
    HttpTransferState *state = shared.get();
    const qint64 headWaitMs = exchange.headWaitMs;
    const qint64 bodyWaitMs = exchange.bodyWaitMs;
    const auto restartWait = [clock, state, reply, headWaitMs, bodyWaitMs] {
        if (state->stopped || state->timedOut || state->cancelled)
            return;
        state->wait = clock->singleShot(state->headSeen ? bodyWaitMs : headWaitMs, [state, reply] {
            state->timedOut = true;
            reply->abort();
        });
    };
    const auto take = [state, reply] {
        if (state->stopped || state->timedOut || state->cancelled)
            return;
        const QByteArray piece = reply->readAll();
        if (piece.isEmpty())
            return;
        state->received += piece.size();
        if (!state->reader(replyStatus(reply), piece)) {
            state->stopped = true;
            state->wait.cancel();
            // Not from inside the reply's own readyRead, which QNetworkReply does not expect.
            abortLater(reply);
        }
    };
    // The handlers live as long as the reply; the state as long as its last handler.
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [shared, take, restartWait] {
        take();
        restartWait();
    });
    QObject::connect(reply, &QNetworkReply::requestSent, reply, [shared, restartWait] { restartWait(); });
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [shared, restartWait] {
        shared->headSeen = true;
        restartWait();
    });
    restartWait();
    if (exchange.stop)
        HttpExchangeAccess::setOnStop(*exchange.stop, [shared, reply] {
            shared->cancelled = true;
            shared->wait.cancel();
            // Queued: whoever stopped the exchange is not resumed into from inside its own call.
            abortLater(reply);
        });

    // Whatever happens below, the exchange ends with its client closed and every connection dropped.
    struct Closing {
        QNetworkReply *reply;
        HttpTransferState *state;
        HttpStop *stop;
        ~Closing()
        {
            state->wait.cancel();
            if (stop)
                HttpExchangeAccess::setOnStop(*stop, {});
            // Only our own handlers (their context is the reply); the client keeps its own.
            QObject::disconnect(reply, nullptr, reply, nullptr);
            if (!reply->isFinished())
                reply->abort();
        }
    } closing{reply, state, exchange.stop.get()};

    if (!reply->isFinished())
        co_await qCoro(reply, &QNetworkReply::finished);
    shared->wait.cancel();
    take();

    HttpOutcome outcome{.status = replyStatus(reply)};
    if (shared->cancelled)
        outcome.failure = HttpFailure::cancelled;
    else if (shared->stopped)
        outcome.failure = HttpFailure::stopped;
    else if (shared->timedOut)
        outcome.failure = HttpFailure::timeout;
    else if (isHttpTransportError(reply->error()))
        outcome.failure = httpTransportFailure(reply->error());
    else if (replyCutShort(reply, exchange.method, shared->received))
        outcome.failure = HttpFailure::connection;
    else if (outcome.status == 0)
        throw std::runtime_error("HTTP reply without a status");
    co_return outcome;
}

} // namespace tirven
