// One HTTP exchange on a client of its own: no redirect followed, the user agent "Tirven", a
// limit on every wait (until the reply's head, then between pieces of the body) on the injected
// clock, and the body handed piece by piece to a reader that may stop it. Transport failures come
// back as a kind; each caller words them for its user.
#pragma once

#include "base/clock.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace tirven {

enum class HttpFailure {
    none,
    /** The reader asked to stop. */
    stopped,
    /** `HttpStop::stop` was called. */
    cancelled,
    /** A wait passed its limit. */
    timeout,
    /** The secure connection was refused. */
    tls,
    /** No connection, or it broke. */
    connection,
};

/** Lets a caller end a running exchange from outside; the exchange ends with `cancelled`. */
class HttpStop {
public:
    void stop();
    [[nodiscard]] bool stopped() const { return _stopped; }

private:
    friend struct HttpExchangeAccess;
    bool _stopped = false;
    std::function<void()> _onStop;
};

struct HttpExchange {
    QUrl url;
    QByteArray method = "GET";
    /** Raw header lines besides the user agent. */
    QList<std::pair<QByteArray, QByteArray>> headers;
    std::optional<QByteArray> body;
    Clock *clock = nullptr;
    /** Longest wait for the connection and the reply's head. */
    qint64 headWaitMs = 20'000;
    /** Longest wait between two pieces of the body. */
    qint64 bodyWaitMs = 20'000;
    std::shared_ptr<HttpStop> stop;
};

struct HttpOutcome {
    /** The reply's status; 0 when no head arrived. */
    int status = 0;
    HttpFailure failure = HttpFailure::none;
};

/**
 * Takes each piece of the body with the reply's status; returns false to stop reading (the
 * exchange then ends with `stopped`). Never called after it returned false.
 */
using HttpBodyReader = std::function<bool(int status, const QByteArray &piece)>;

/**
 * The address of the service's web site that this build talks to: a build setting, https unless
 * the build was made to look at the program against a site on this computer
 * (http://127.0.0.1:<port>).
 */
[[nodiscard]] QUrl builtSiteAddress();

/**
 * Whether the build's site address `site` lets plain http reach `url`: only when the site itself
 * is plain http on 127.0.0.1, and only at its port.
 */
[[nodiscard]] bool siteLetsLoopbackHttpIn(const QUrl &site, const QUrl &url);

/**
 * Whether the program may talk to `url`: https only, or also plain http to 127.0.0.1 while test
 * support allows it for its loopback site (`allowLoopbackHttpForTests`) or at the port of a
 * loopback site the build names (`siteLetsLoopbackHttpIn`).
 */
[[nodiscard]] bool httpSchemeAllowed(const QUrl &url);

/**
 * Whether a reply's body ended before the length its head announced (`announcedLength` < 0 when
 * it announced none): the connection broke mid-body. The client library may hand such a reply
 * over as finished when the break races its last read. A reply without a body (to HEAD, 1xx, 204,
 * 304) or one whose body was decoded on the way never counts.
 */
[[nodiscard]] bool httpBodyCutShort(const QByteArray &method, int status, qint64 announcedLength,
                                    bool decoded, qint64 received);

/** Runs the exchange to its end; the client is closed and every connection dropped on return. */
[[nodiscard]] QCoro::Task<HttpOutcome> runHttpExchange(HttpExchange exchange, HttpBodyReader reader);

} // namespace tirven
