#include "host/attention_flasher.h"

#include "host/channel_replies.h"

#include <QApplication>
#include <QWindow>

using namespace Qt::StringLiterals;

namespace tirven {

AttentionFlasher::System AttentionFlasher::System::real()
{
    return {
        // Until the window is activated: the window system clears the request then.
        .flash = [](QWidget *window) { QApplication::alert(window, 0); },
        // The window system offers no way to withdraw a pending request; it ends when the
        // user activates the window.
        .stopFlash = [](QWidget *) {},
        .foregroundIsOurs = [] { return QApplication::activeWindow() != nullptr; },
    };
}

QString AttentionFlasher::start(QWidget *window)
{
    if (!window)
        return u"Janela de aviso inválida."_s;
    if (!_owner) {
        if (!_system.foregroundIsOurs()) {
            _system.flash(window);
            _owner = window;
        }
        return {};
    }
    if (_owner == window)
        return {};
    return u"Outra janela já possui o aviso."_s;
}

QString AttentionFlasher::stop(QWidget *window)
{
    if (!window)
        return u"Janela de aviso inválida."_s;
    if (!_owner)
        return {};
    if (_owner != window)
        return u"Janela de aviso inválida."_s;
    _system.stopFlash(window);
    _owner = nullptr;
    return {};
}

MethodReply handleSessionAttention(AttentionFlasher &flasher, QWidget *mainWindow, const MethodCall &call)
{
    static const QString code = u"session-attention"_s;
    if (!call.arguments.isNull())
        return noArgumentsReply(u"attention-arguments"_s);
    if (call.method == u"start"_s)
        return replyFor(flasher.start(mainWindow), code);
    if (call.method == u"stop"_s)
        return replyFor(flasher.stop(mainWindow), code);
    return MethodReply::notImplemented();
}

} // namespace tirven
