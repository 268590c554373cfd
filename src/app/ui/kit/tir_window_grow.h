// The motion every dialog shares: it grows from 90 % while fading in (320 ms,
// ease-out-cubic) and shrinks toward 95 % while fading out (220 ms,
// ease-in-cubic); with reduced motion it simply appears and disappears.
#pragma once

#include <QEasingCurve>
#include <QWidget>

namespace tirven {

class TirDialogRoute;

struct TirWindowStyle {
    bool animated = true;
    int forwardMs = 320;
    int reverseMs = 220;
    QEasingCurve curve;
    QEasingCurve reverseCurve;
};

/** No animation while reduced motion is on; otherwise 320 ms ease-out-cubic in, 220 ms ease-in-cubic out. */
[[nodiscard]] TirWindowStyle tirWindowStyle();

/** The content's scale at route value `t` (0…1): 0.90 → 1 while opening, 1 → 0.95 while closing. */
[[nodiscard]] qreal tirWindowGrowScale(qreal t, bool closing);

/** Scales its child about its centre while the enclosing dialog route moves; elsewhere it shows the child as
 * it is. */
class TirWindowGrow final : public QWidget {
public:
    /** Takes ownership of `child`. */
    explicit TirWindowGrow(QWidget *child, QWidget *parent = nullptr);

    [[nodiscard]] QWidget *child() const { return _child; }
    /** The scale in force now (1 outside a route or once it is open). */
    [[nodiscard]] qreal scale() const;
    /** Re-reads the route's value; the route calls it on every frame. */
    void refresh();

private:
    QWidget *_child;
    class ScaleEffect *_effect;
};

} // namespace tirven
