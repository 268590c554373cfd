#include "ui/pages/sessions/session_hover_scope.h"

#include <QApplication>
#include <QEnterEvent>
#include <QVBoxLayout>

namespace tirven {

SessionHoverScope::SessionHoverScope(QWidget *child, Clock &clock, QWidget *parent)
    : QWidget(parent)
    , _clock(clock)
{
    // The scope itself never takes the focus; it only watches where the focus is.
    setFocusPolicy(Qt::NoFocus);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (child)
        layout->addWidget(child);
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget *, QWidget *now) { setFlags(_hovered, now && isAncestorOf(now)); });
}

SessionHoverScope::~SessionHoverScope()
{
    // A focused child destroyed with the scope reports its focus change from ~QWidget, when this
    // is no scope any more.
    disconnect(qApp, nullptr, this, nullptr);
}

SessionHoverScope *SessionHoverScope::of(const QWidget *widget)
{
    for (QWidget *w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget()) {
        if (auto *scope = qobject_cast<SessionHoverScope *>(w))
            return scope;
    }
    return nullptr;
}

void SessionHoverScope::enterEvent(QEnterEvent *)
{
    setFlags(true, _focused);
}

void SessionHoverScope::leaveEvent(QEvent *)
{
    setFlags(false, _focused);
}

void SessionHoverScope::setFlags(bool hovered, bool focused)
{
    const bool was = isShown();
    _hovered = hovered;
    _focused = focused;
    if (isShown() != was)
        Q_EMIT shownChanged(isShown());
}

} // namespace tirven
