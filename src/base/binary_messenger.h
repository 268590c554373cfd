// Carries messages as bytes on named channels between the host and the app. A message gets
// exactly one reply; the empty reply means no handler answered (not implemented).
#pragma once

#include <QByteArray>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>

namespace tirven {

/** Answers one message; calling it a second time does nothing. */
using BinaryReply = std::function<void(const QByteArray &reply)>;
/** Handles one incoming message and answers it through `reply`, now or later. */
using BinaryMessageHandler = std::function<void(const QByteArray &message, BinaryReply reply)>;

class BinaryMessenger {
public:
    virtual ~BinaryMessenger() = default;

    /** Sends `message` on `channel`; the result is the reply, empty when nobody answered. */
    [[nodiscard]] virtual QCoro::Task<QByteArray> send(QString channel, QByteArray message) = 0;
    /** Sets the handler for messages that arrive on `channel`; an empty handler removes it. */
    virtual void setMessageHandler(const QString &channel, BinaryMessageHandler handler) = 0;
};

} // namespace tirven
