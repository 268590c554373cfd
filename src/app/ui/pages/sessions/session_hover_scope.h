// Tells the controls inside a tile whether the tile is hovered or holds the focus, so that
// they show themselves only then (`SessionHoverReveal`). Keyboard users see what the mouse
// would reveal: focus anywhere inside counts as hovering.
#pragma once

#include "base/clock.h"

#include <QPointer>
#include <QWidget>

namespace tirven {

class SessionHoverScope final : public QWidget {
    Q_OBJECT

public:
    /** Takes ownership of `child`; the reveals below animate on `clock`. */
    SessionHoverScope(QWidget *child, Clock &clock, QWidget *parent = nullptr);
    ~SessionHoverScope() override;

    /** Hovered or focused. */
    [[nodiscard]] bool isShown() const { return _hovered || _focused; }
    [[nodiscard]] Clock &clock() const { return _clock; }

    /** The nearest scope above `widget`, or null. */
    [[nodiscard]] static SessionHoverScope *of(const QWidget *widget);

Q_SIGNALS:
    void shownChanged(bool shown);

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void setFlags(bool hovered, bool focused);

    Clock &_clock;
    bool _hovered = false;
    bool _focused = false;
};

} // namespace tirven
