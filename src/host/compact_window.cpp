/*
 * Switches the main window between its normal form and a small topmost one. enter() gathers the
 * old placement and the topmost flag before it changes the window, and stores them in _state once
 * the change is made. exit() restores from _state and then clears it. handle() maps the channel's
 * two methods to these and turns their messages into replies.
 */
#include "host/compact_window.h"

#include "host/channel_replies.h"

#include <QScreen>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

constexpr int kContentWidth = 320;
constexpr int kContentHeight = 240;
constexpr int kMargin = 16;

// Changing a window flag hides a shown window; show it again without taking the focus.
void setTopmost(QWidget *window, bool topmost)
{
    if (window->windowFlags().testFlag(Qt::WindowStaysOnTopHint) == topmost)
        return;
    const bool visible = window->isVisible();
    // The attribute is borrowed for this one show() and then put back to the window's own value.
    const bool quiet = window->testAttribute(Qt::WA_ShowWithoutActivating);
    window->setWindowFlag(Qt::WindowStaysOnTopHint, topmost);
    if (visible) {
        window->setAttribute(Qt::WA_ShowWithoutActivating, true);
        window->show();
        window->setAttribute(Qt::WA_ShowWithoutActivating, quiet);
    }
}

} // namespace

// A 1920 x 1040 area at the origin gives 328 x 284 at (1576, 16). In an area too small for that,
// the size shrinks to fit and the margin gives way before the window leaves the area.
QRect compactWindowGeometry(QRect workArea, int captionHeight, int sideBorder)
{
    const int width = std::min(kContentWidth + 2 * sideBorder, workArea.width());
    const int height = std::min(kContentHeight + captionHeight + sideBorder, workArea.height());
    const int x = std::max(workArea.left(), workArea.left() + workArea.width() - width - kMargin);
    const int y = std::min(workArea.top() + kMargin, workArea.top() + workArea.height() - height);
    return {x, y, width, height};
}

MethodReply CompactWindow::handle(const MethodCall &call)
{
    static const QString code = u"compact-window"_s;
    // Checked before the method name, so an unknown method with an argument gets this error too.
    if (!call.arguments.isNull())
        return noArgumentsReply(u"compact-arguments"_s);
    if (call.method == u"enter"_s)
        return replyFor(enter(), code);
    if (call.method == u"exit"_s)
        return replyFor(exit(), code);
    return MethodReply::notImplemented();
}

QString CompactWindow::enter()
{
    QWidget *window = _mainWindow;
    if (!window)
        return u"Janela inválida."_s;
    if (_state.active) {
        // A repeated enter succeeds without touching _state; saving again would replace the real
        // placement with the compact one.
        if (_state.window == window)
            return {};
        return u"Outra janela já está compacta."_s;
    }
    QScreen *screen = window->screen();
    if (!screen)
        return u"Não foi possível guardar a posição da janela."_s;
    // A maximised window's geometry() is the maximised frame, so the normal one is taken instead.
    const SavedPlacement placement{
        .normalGeometry = window->isMaximized() ? window->normalGeometry() : window->geometry(),
        .maximised = window->isMaximized(),
        .visible = window->isVisible(),
    };
    if (window->devicePixelRatioF() <= 0)
        return u"Não foi possível conferir a escala da janela."_s;
    const QRect target = compactWindowGeometry(screen->availableGeometry());
    const bool wasTopmost = window->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
    if (window->isMaximized())
        window->showNormal();
    setTopmost(window, true);
    window->setGeometry(target);
    _state = {.window = window, .active = true, .wasTopmost = wasTopmost, .placement = placement};
    return {};
}

QString CompactWindow::exit()
{
    if (!_state.active)
        return {};
    QWidget *window = _state.window;
    // The QPointer turns null when the window is destroyed, so a dead window is refused here.
    if (!window || window != _mainWindow)
        return u"Janela compacta inválida."_s;
    setTopmost(window, _state.wasTopmost);
    const SavedPlacement &saved = _state.placement;
    // Set before showMaximized, so that the saved frame is the one to return to when the window is
    // later restored.
    window->setGeometry(saved.normalGeometry);
    if (saved.maximised)
        window->showMaximized();
    else if (saved.visible)
        window->showNormal();
    else
        window->hide();
    _state = {};
    return {};
}

} // namespace tirven
