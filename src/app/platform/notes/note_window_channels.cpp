/*
 * Carries note requests between the app and its host over two method channels, in both directions.
 * Outgoing calls from both classes go through noteWindowCall, which builds a channel for that one
 * call. Incoming calls need listen first: it keeps a MethodChannel in _incoming and installs a
 * callback that answers directly or starts a coroutine owning the MethodResult. Failures of the
 * app's handlers are sent back as errors under the note-windows code instead of escaping into the
 * messenger.
 */
#include "platform/notes/note_window_channels.h"

#include "base/errors.h"
#include "base/method_channel.h"

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

const QString kNoteWindowsChannel = u"tirvenapp/note-windows"_s;
const QString kFloatingNoteChannel = u"tirvenapp/floating-note"_s;
const QString kNoteWindowsError = u"note-windows"_s;

// A free coroutine: the channel lives in its frame for as long as the call waits.
QCoro::Task<Value> noteWindowCall(BinaryMessenger *messenger, QString channel, QString method,
                                  Value arguments)
{
    const MethodChannel calls(*messenger, std::move(channel));
    co_return co_await calls.invokeMethod(std::move(method), std::move(arguments));
}

// Runs the app's handler for one relayed request and answers it once, whatever happens.
QCoro::Task<> noteWindowsAnswer(WindowsNoteWindows::Handler handler, QString method, QString key,
                                Value payload, MethodResult result)
{
    // The handler is called inside the try as well, so one that throws before returning its task
    // still gets an error answer. An Error supplies its own message, while other exceptions go
    // through failureText.
    try {
        QCoro::Task<Value> answering = handler(std::move(method), std::move(key), std::move(payload));
        Value reply = co_await std::move(answering);
        result.success(std::move(reply));
    } catch (const Error &error) {
        result.error(kNoteWindowsError, error.message());
    } catch (const std::exception &error) {
        result.error(kNoteWindowsError, failureText(error));
    }
}

QCoro::Task<> floatingPrepareCloseAnswer(std::function<QCoro::Task<bool>()> prepareClose, MethodResult result)
{
    try {
        QCoro::Task<bool> preparing = prepareClose();
        const bool ready = co_await std::move(preparing);
        // Both true and false are successful answers; only an exception is reported as an error,
        // so the host can tell "not ready" from "failed".
        result.success(ready);
    } catch (const std::exception &error) {
        result.error(kNoteWindowsError, failureText(error));
    }
}

} // namespace

WindowsNoteWindows::WindowsNoteWindows(BinaryMessenger &messenger)
    : _messenger(&messenger)
{
}

// Defined here because destroying the owned MethodChannel needs its complete type, which this file
// includes.
WindowsNoteWindows::~WindowsNoteWindows() = default;

QCoro::Task<bool> WindowsNoteWindows::open(QString key, QString title) const
{
    Value arguments = ValueMap{{u"key"_s, std::move(key)}, {u"title"_s, std::move(title)}};
    QCoro::Task<Value> calling =
        noteWindowCall(_messenger, kNoteWindowsChannel, u"open"_s, std::move(arguments));
    const Value reply = co_await std::move(calling);
    // A null reply or one of another type counts as not opened, so a caller must not read false as
    // a definite refusal by the host.
    co_return reply.is<bool>() && reply.toBool();
}

QCoro::Task<> WindowsNoteWindows::close(QString key) const
{
    Value arguments = ValueMap{{u"key"_s, std::move(key)}};
    QCoro::Task<Value> calling =
        noteWindowCall(_messenger, kNoteWindowsChannel, u"close"_s, std::move(arguments));
    // The reply's content is ignored; the wait is there so that channel errors reach the caller.
    co_await std::move(calling);
}

QCoro::Task<> WindowsNoteWindows::publish(QString key, Value snapshot) const
{
    Value arguments = ValueMap{{u"key"_s, std::move(key)}, {u"snapshot"_s, std::move(snapshot)}};
    QCoro::Task<Value> calling =
        noteWindowCall(_messenger, kNoteWindowsChannel, u"publish"_s, std::move(arguments));
    co_await std::move(calling);
}

QCoro::Task<> WindowsNoteWindows::setAccent(qint32 rgb) const
{
    QCoro::Task<Value> calling = noteWindowCall(_messenger, kNoteWindowsChannel, u"setAccent"_s, Value(rgb));
    co_await std::move(calling);
}

QCoro::Task<> WindowsNoteWindows::setTitle(QString key, QString title) const
{
    Value arguments = ValueMap{{u"key"_s, std::move(key)}, {u"title"_s, std::move(title)}};
    QCoro::Task<Value> calling =
        noteWindowCall(_messenger, kNoteWindowsChannel, u"setTitle"_s, std::move(arguments));
    co_await std::move(calling);
}

void WindowsNoteWindows::listen(Handler handler)
{
    // An empty handler stops listening by destroying the channel object; a later call with a real
    // handler creates a new one.
    if (!handler) {
        _incoming.reset();
        return;
    }
    if (!_incoming)
        _incoming = std::make_unique<MethodChannel>(*_messenger, kNoteWindowsChannel);
    // Calling listen again replaces the handler on the same channel. Requests already running are
    // unaffected, since noteWindowsAnswer takes its handler by value and keeps that copy in its
    // frame.
    _incoming->setMethodCallHandler(
        [handler = std::move(handler)](const MethodCall &call, MethodResult result) {
            const ValueMap *arguments = call.arguments.as<ValueMap>();
            const Value *key = arguments ? arguments->find(u"key"_s) : nullptr;
            // A request without a text key is answered at once and does not reach the handler. An
            // empty string still counts as a key, so the handler must deal with that itself.
            if (!key || !key->isString()) {
                result.error(kNoteWindowsError, u"Nota inválida."_s);
                return;
            }
            // A missing payload is passed on as a null Value, which the handler can't tell from a
            // payload sent as null.
            const Value *payload = arguments->find(u"payload"_s);
            (void)noteWindowsAnswer(handler, call.method, key->toString(), payload ? *payload : Value(),
                                    std::move(result));
        });
}

ChannelFloatingNoteBridge::ChannelFloatingNoteBridge(BinaryMessenger &messenger)
    : _messenger(&messenger)
{
}

ChannelFloatingNoteBridge::~ChannelFloatingNoteBridge() = default;

QCoro::Task<Value> ChannelFloatingNoteBridge::read() const
{
    // The task is returned without a coroutine of its own. That works because noteWindowCall takes
    // its arguments by value, so the waiting call depends on the messenger but not on this bridge.
    return noteWindowCall(_messenger, kFloatingNoteChannel, u"read"_s, Value());
}

QCoro::Task<Value> ChannelFloatingNoteBridge::save(qint64 base, QString documentText) const
{
    return noteWindowCall(_messenger, kFloatingNoteChannel, u"save"_s,
                          ValueMap{{u"base"_s, base}, {u"document"_s, std::move(documentText)}});
}

QCoro::Task<Value> ChannelFloatingNoteBridge::paste(qint64 base, qint64 start, qint64 end) const
{
    return noteWindowCall(_messenger, kFloatingNoteChannel, u"paste"_s,
                          ValueMap{{u"base"_s, base}, {u"start"_s, start}, {u"end"_s, end}});
}

QCoro::Task<QByteArray> ChannelFloatingNoteBridge::image(QString id) const
{
    Value arguments = ValueMap{{u"id"_s, std::move(id)}};
    QCoro::Task<Value> calling =
        noteWindowCall(_messenger, kFloatingNoteChannel, u"image"_s, std::move(arguments));
    const Value reply = co_await std::move(calling);
    // Any reply that isn't bytes becomes an empty array, so callers must treat empty as "no
    // image"; only channel errors are thrown.
    const QByteArray *bytes = reply.as<QByteArray>();
    co_return bytes ? *bytes : QByteArray();
}

void ChannelFloatingNoteBridge::listen(std::function<QCoro::Task<bool>()> prepareClose,
                                       std::function<void(const Value &)> received)
{
    // The channel is created once and kept; a second call only swaps the two callbacks.
    if (!_incoming)
        _incoming = std::make_unique<MethodChannel>(*_messenger, kFloatingNoteChannel);
    _incoming->setMethodCallHandler([prepareClose = std::move(prepareClose), received = std::move(received)](
                                        const MethodCall &call, MethodResult result) {
        if (call.method == u"snapshot"_s) {
            try {
                // Runs to completion before the answer, so the host's success means the snapshot
                // was taken in, and an exception from the callback becomes an error reply.
                received(call.arguments);
                result.success();
            } catch (const std::exception &error) {
                result.error(kNoteWindowsError, failureText(error));
            }
        } else if (call.method == u"prepareClose"_s) {
            (void)floatingPrepareCloseAnswer(prepareClose, std::move(result));
        } else {
            // Unlike WindowsNoteWindows, which forwards any method name to its handler, this side
            // accepts just the two names above.
            result.notImplemented();
        }
    });
}

} // namespace tirven
