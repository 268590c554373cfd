// The sign-in callback's transport: a server on 127.0.0.1 that reads the head of each request
// made to it, answers it once with the bytes its owner gives for the request line, and closes
// that connection. Made by the network module (`makeLoopbackHeadServer`).
#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <functional>
#include <memory>

namespace tirven {

class LoopbackHeadServer {
public:
    /** Takes a request's first line ("GET /path HTTP/1.1") and gives the whole response. */
    using Answer = std::function<QByteArray(const QByteArray &requestLine)>;

    virtual ~LoopbackHeadServer() = default;

    /** Binds 127.0.0.1 on a port the system chooses; false when it cannot. */
    [[nodiscard]] virtual bool listen() = 0;
    [[nodiscard]] virtual quint16 port() const = 0;
    /** Stops serving and drops every open connection; no answer is asked for after it. */
    virtual void close() = 0;
};

/** A server that answers with `answer`; none when the network module cannot be loaded. */
[[nodiscard]] std::unique_ptr<LoopbackHeadServer> makeLoopbackHeadServer(LoopbackHeadServer::Answer answer);

} // namespace tirven
