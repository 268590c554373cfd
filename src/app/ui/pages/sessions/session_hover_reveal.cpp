#include "ui/pages/sessions/session_hover_reveal.h"

#include "ui/kit/motion.h"
#include "ui/pages/sessions/session_hover_scope.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QRegion>
#include <QVBoxLayout>

#include <algorithm>

namespace tirven {

namespace {
constexpr int kHoverRevealMs = 120;
} // namespace

SessionHoverReveal::SessionHoverReveal(QWidget *child, QWidget *parent)
    : QWidget(parent)
    , _child(child)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (_child)
        layout->addWidget(_child);
    attach();
}

double SessionHoverReveal::opacity() const
{
    return _opacity;
}

void SessionHoverReveal::setOpacity(double opacity)
{
    _opacity = std::clamp(opacity, 0.0, 1.0);
    // At either end the child paints without an effect: effects cost a pixmap per frame, and one
    // kept at rest inside a widget fading under an effect of its own (a page leaving) is painted
    // by Qt on a device that is already being painted, which fails. A hidden child is masked out
    // instead of hidden, so that it keeps its place and the keyboard still reaches it.
    if (_opacity <= 0 || _opacity >= 1) {
        if (_fade) {
            setGraphicsEffect(nullptr);
            _fade = nullptr;
        }
        if (_opacity <= 0)
            setMask(QRegion(-1, -1, 1, 1));
        else
            clearMask();
        return;
    }
    clearMask();
    if (!_fade) {
        _fade = new QGraphicsOpacityEffect(this);
        setGraphicsEffect(_fade);
    }
    _fade->setOpacity(_opacity);
}

bool SessionHoverReveal::event(QEvent *event)
{
    // A reveal is often placed before its tile enters a scope: look again when shown.
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show)
        attach();
    return QWidget::event(event);
}

void SessionHoverReveal::attach()
{
    SessionHoverScope *scope = SessionHoverScope::of(this);
    if (scope == _scope)
        return;
    if (_scope)
        disconnect(_scope, nullptr, this, nullptr);
    _scope = scope;
    _motion.reset();
    if (!_scope) {
        show(true);
        return;
    }
    _motion.emplace(
        _scope->clock(), [this] { setOpacity(_motion->value()); }, _scope->isShown() ? 1 : 0);
    setOpacity(_motion->value());
    _shown = _scope->isShown();
    setAttribute(Qt::WA_TransparentForMouseEvents, !_shown);
    connect(_scope, &SessionHoverScope::shownChanged, this, [this](bool shown) { show(shown); });
}

void SessionHoverReveal::show(bool shown)
{
    _shown = shown;
    setAttribute(Qt::WA_TransparentForMouseEvents, !shown);
    if (!_motion) {
        setOpacity(shown ? 1 : 0);
        return;
    }
    _motion->run(_motion->value(), shown ? 1 : 0, gentleDuration(kHoverRevealMs));
}

} // namespace tirven
