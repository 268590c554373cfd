#include "base/messenger_link.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThread>

#include <coroutine>

namespace tirven {

namespace {

// One reply on its way back to a suspended sender.
struct PendingReply {
    bool done = false;
    QByteArray bytes;
    std::coroutine_handle<> waiter;

    void complete(const QByteArray &reply)
    {
        if (done)
            return;
        done = true;
        bytes = reply;
        if (auto handle = std::exchange(waiter, {}))
            handle.resume();
    }
};

// Held by every copy of a message on its way and of its reply, never by the sender: when the last
// copy goes unanswered (the link closed, or a handler let go of its reply), the sender resumes
// with an empty reply, as for a channel without a handler, on the UI thread.
struct UnansweredGuard {
    std::shared_ptr<PendingReply> pending;

    explicit UnansweredGuard(std::shared_ptr<PendingReply> reply)
        : pending(std::move(reply))
    {
    }
    UnansweredGuard(const UnansweredGuard &) = delete;
    UnansweredGuard &operator=(const UnansweredGuard &) = delete;
    ~UnansweredGuard()
    {
        if (pending->done)
            return;
        QCoreApplication *app = QCoreApplication::instance();
        if (app && QThread::currentThread() != app->thread()) {
            QMetaObject::invokeMethod(
                app, [pending = pending] { pending->complete({}); }, Qt::QueuedConnection);
            return;
        }
        pending->complete({});
    }
};

// A plain pointer (the sender's frame keeps the reply alive): g++ 12 may destroy a temporary
// awaiter twice, which a shared_ptr member would not survive.
struct ReplyAwaiter {
    PendingReply *state;

    bool await_ready() const noexcept { return state->done; }
    void await_suspend(std::coroutine_handle<> handle) noexcept { state->waiter = handle; }
    QByteArray await_resume() { return std::move(state->bytes); }
};

} // namespace

class MessengerLink::End final : public BinaryMessenger {
public:
    explicit End(QObject *context)
        : _context(context)
    {
    }

    void setPeer(End *peer) { _peer = peer; }

    void close() { _closed = true; }

    QCoro::Task<QByteArray> send(QString channel, QByteArray message) override
    {
        if (_closed)
            co_return QByteArray();
        auto pending = std::make_shared<PendingReply>();
        QPointer<QObject> context = _context;
        End *peer = _peer;
        // The reply travels back through the event loop too, so the sender resumes on a
        // clean stack whatever the handler does.
        BinaryReply reply = [context, pending,
                             guard = std::make_shared<UnansweredGuard>(pending)](const QByteArray &bytes) {
            if (!context || pending->done)
                return;
            QMetaObject::invokeMethod(
                context, [pending, guard, bytes] { pending->complete(bytes); }, Qt::QueuedConnection);
        };
        QMetaObject::invokeMethod(
            _context,
            [peer, channel, message, reply = std::move(reply)] {
                const auto handler = peer->_handlers.value(channel);
                if (!handler) {
                    reply({});
                    return;
                }
                // Exactly one reply reaches the sender, whatever the handler does.
                auto once = std::make_shared<bool>(false);
                handler(message, [once, reply](const QByteArray &bytes) {
                    if (std::exchange(*once, true))
                        return;
                    reply(bytes);
                });
            },
            Qt::QueuedConnection);
        co_return co_await ReplyAwaiter{pending.get()};
    }

    void setMessageHandler(const QString &channel, BinaryMessageHandler handler) override
    {
        if (handler)
            _handlers.insert(channel, std::move(handler));
        else
            _handlers.remove(channel);
    }

private:
    QObject *_context;
    End *_peer = nullptr;
    bool _closed = false;
    QHash<QString, BinaryMessageHandler> _handlers;
};

MessengerLink::MessengerLink()
    : _host(std::make_unique<End>(&_context))
    , _app(std::make_unique<End>(&_context))
{
    _host->setPeer(_app.get());
    _app->setPeer(_host.get());
}

MessengerLink::~MessengerLink()
{
    // Senders whose messages or replies are still queued resume now with an empty reply; what
    // they send next gets one at once.
    _host->close();
    _app->close();
    QCoreApplication::removePostedEvents(&_context);
}

BinaryMessenger &MessengerLink::hostSide()
{
    return *_host;
}

BinaryMessenger &MessengerLink::appSide()
{
    return *_app;
}

} // namespace tirven
