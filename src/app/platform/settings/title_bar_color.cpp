// The host's title bar: each operation is one call carrying the colour as a 32-bit integer.
#include "platform/settings/title_bar_color.h"

#include "base/method_channel.h"

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

// A free coroutine: the channel lives in its frame for as long as the call waits.
QCoro::Task<> titleBarCall(BinaryMessenger *messenger, QString method, quint32 rgb)
{
    const MethodChannel calls(*messenger, u"tirvenapp/title-bar"_s);
    co_await calls.invokeMethod(std::move(method), Value(qint32(rgb & 0xFFFFFFu)));
}

} // namespace

QCoro::Task<> WindowsTitleBarColor::set(quint32 rgb) const
{
    co_await titleBarCall(_messenger, u"setColor"_s, rgb);
}

QCoro::Task<> WindowsTitleBarColor::setNameColor(quint32 rgb) const
{
    co_await titleBarCall(_messenger, u"setNameColor"_s, rgb);
}

} // namespace tirven
