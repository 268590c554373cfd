// The one-time HTTP server on 127.0.0.1 that the browser comes back to after the sign-in on the
// service's web site. It answers every request with a small page and keeps the first valid
// outcome: the one-time code of a callback to "/volta" that carries this attempt's state value,
// or the failure that callback reports. Cancel and time-out settle it from outside.
#pragma once

#include "base/clock.h"

#include <QObject>
#include <QString>

#include <exception>
#include <memory>
#include <optional>

namespace tirven {

class LoopbackHeadServer;

class SignInCallbackServer final : public QObject {
    Q_OBJECT

public:
    /** `state` is the value a callback must carry in "estado"; `clock` times the connections. */
    SignInCallbackServer(QString state, Clock &clock, QObject *parent = nullptr);
    ~SignInCallbackServer() override;

    /** Binds 127.0.0.1 on a port the system chooses; fails when it cannot. */
    void listen();
    [[nodiscard]] quint16 port() const;
    /** Stops serving and drops every open connection. */
    void close();

    [[nodiscard]] bool isSettled() const { return _settled; }
    /** The code of the first valid callback; none while unsettled or after a failure. */
    [[nodiscard]] const std::optional<QString> &code() const { return _code; }
    /** The failure that settled it, or null. */
    [[nodiscard]] std::exception_ptr failure() const { return _failure; }
    /** Settles with `failure` unless already settled. */
    void fail(std::exception_ptr failure);

    /** The page the browser is shown, with `message` escaped. */
    [[nodiscard]] static QByteArray page(const QString &message);

Q_SIGNALS:
    /** Emitted once, from the event loop, after the outcome is known. */
    void settled();

private:
    QByteArray answer(const QByteArray &requestLine);
    void settle(std::optional<QString> code, std::exception_ptr failure);

    QString _state;
    std::unique_ptr<LoopbackHeadServer> _server;
    bool _settled = false;
    std::optional<QString> _code;
    std::exception_ptr _failure;
};

} // namespace tirven
