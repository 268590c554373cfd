#include "platform/settings/crystal_avatar.h"

#include "base/method_channel.h"

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

// A free coroutine: the channel lives in its frame for as long as the call waits.
QCoro::Task<> crystalAvatarCall(BinaryMessenger *messenger, QString method, Value argument)
{
    const MethodChannel calls(*messenger, u"tirvenapp/crystal-avatar"_s);
    co_await calls.invokeMethod(std::move(method), std::move(argument));
}

} // namespace

QCoro::Task<> WindowsCrystalAvatar::setTheme(BrandTheme theme) const
{
    return crystalAvatarCall(_messenger, u"setTheme"_s, Value(nameOf(theme)));
}

QCoro::Task<> WindowsCrystalAvatar::setCharacter(CharacterTheme character) const
{
    return crystalAvatarCall(_messenger, u"setCharacter"_s, Value(nameOf(character)));
}

QCoro::Task<> WindowsCrystalAvatar::setActive(bool active) const
{
    return crystalAvatarCall(_messenger, u"setActive"_s, Value(active));
}

} // namespace tirven
