// The three session channels of the host: each operation is one call without arguments.
#include "platform/sessions/compact_window.h"
#include "platform/sessions/session_alarm_sound.h"
#include "platform/sessions/session_attention.h"

#include "base/method_channel.h"

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

// A free coroutine: the channel lives in its frame for as long as the call waits.
QCoro::Task<Value> sessionChannelCall(BinaryMessenger *messenger, QString channel, QString method)
{
    const MethodChannel calls(*messenger, std::move(channel));
    co_return co_await calls.invokeMethod(std::move(method));
}

} // namespace

QCoro::Task<bool> WindowsSessionAlarmSound::play() const
{
    const Value reply = co_await sessionChannelCall(_messenger, u"tirvenapp/session-alarm"_s, u"play"_s);
    co_return reply.is<bool>() && reply.toBool();
}

QCoro::Task<> WindowsSessionAlarmSound::stop() const
{
    co_await sessionChannelCall(_messenger, u"tirvenapp/session-alarm"_s, u"stop"_s);
}

QCoro::Task<> WindowsSessionAttention::start() const
{
    co_await sessionChannelCall(_messenger, u"tirvenapp/session-attention"_s, u"start"_s);
}

QCoro::Task<> WindowsSessionAttention::stop() const
{
    co_await sessionChannelCall(_messenger, u"tirvenapp/session-attention"_s, u"stop"_s);
}

QCoro::Task<> WindowsCompactWindow::enter() const
{
    co_await sessionChannelCall(_messenger, u"tirvenapp/compact-window"_s, u"enter"_s);
}

QCoro::Task<> WindowsCompactWindow::exit() const
{
    co_await sessionChannelCall(_messenger, u"tirvenapp/compact-window"_s, u"exit"_s);
}

} // namespace tirven
