// The sign-in callback's transport: a server on 127.0.0.1 that reads the head of each request
// made to it, answers it once with the bytes its owner gives for the request line, and closes
// that connection. Made by the network module (`makeLoopbackHeadServer`).
//
// Any local user may connect to the port, so what a connection may hold is bounded: a few open
// at a time (a new one drops the oldest), each for a short while, and a failed accept (no
// descriptors left) pauses the server only for a moment.
#pragma once

#include "base/clock.h"

#include <QByteArray>
#include <QtGlobal>

#include <functional>
#include <memory>

namespace tirven {

class LoopbackHeadServer {
public:
    /** Takes a request's first line ("GET /path HTTP/1.1") and gives the whole response. */
    using Answer = std::function<QByteArray(const QByteArray &requestLine)>;

    /** Connections open at a time; one more drops the oldest. */
    static constexpr int kMaxConnections = 16;
    /** How long a connection may stay open, from its accept. */
    static constexpr qint64 kConnectionLimitMs = 10'000;
    /** The pause after a failed accept before the server accepts again. */
    static constexpr qint64 kAcceptRetryMs = 1'000;

    virtual ~LoopbackHeadServer() = default;

    /** Binds 127.0.0.1 on a port the system chooses; false when it cannot. */
    [[nodiscard]] virtual bool listen() = 0;
    [[nodiscard]] virtual quint16 port() const = 0;
    /** Stops serving and drops every open connection; no answer is asked for after it. */
    virtual void close() = 0;
};

/** A server that answers with `answer` and times its connections on `clock`; none when the
 *  network module cannot be loaded. */
[[nodiscard]] std::unique_ptr<LoopbackHeadServer> makeLoopbackHeadServer(LoopbackHeadServer::Answer answer,
                                                                         Clock &clock);

} // namespace tirven
