#include "ui/pages/sessions/session_hover_reveal.h"

#include "ui/kit/motion.h"
#include "ui/pages/sessions/session_hover_scope.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QVBoxLayout>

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
    return _fade ? _fade->opacity() : 1.0;
}

void SessionHoverReveal::setOpacity(double opacity)
{
    // A fully shown child paints without an effect: effects cost a pixmap per frame.
    if (opacity >= 1) {
        if (_fade) {
            setGraphicsEffect(nullptr);
            _fade = nullptr;
        }
        return;
    }
    if (!_fade) {
        _fade = new QGraphicsOpacityEffect(this);
        setGraphicsEffect(_fade);
    }
    _fade->setOpacity(opacity);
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
