#include "host/alarm_sound_player.h"

#include "host/channel_replies.h"

#include <QApplication>

using namespace Qt::StringLiterals;

namespace tirven {

AlarmSoundPlayer AlarmSoundPlayer::system()
{
    return {
        .play =
            [] {
                const QString platform = QGuiApplication::platformName();
                if (platform == u"offscreen"_s || platform == u"minimal"_s)
                    return false;
                QApplication::beep();
                return true;
            },
        // The bell is over as soon as it rang: nothing keeps playing.
        .stop = [] {},
    };
}

MethodReply handleSessionAlarm(AlarmSoundPlayer &player, const MethodCall &call)
{
    if (!call.arguments.isNull())
        return noArgumentsReply(u"alarm-arguments"_s);
    if (call.method == u"play"_s)
        return MethodReply::success(player.play());
    if (call.method == u"stop"_s) {
        player.stop();
        return MethodReply::success();
    }
    return MethodReply::notImplemented();
}

} // namespace tirven
