// Shows its child only while the nearest `SessionHoverScope` is hovered or focused, fading
// over 120 ms; a hidden child takes no pointer events. Outside any scope it is always shown.
#pragma once

#include "ui/pages/sessions/session_tween.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QGraphicsOpacityEffect;

namespace tirven {

class SessionHoverScope;

class SessionHoverReveal final : public QWidget {
public:
    /** Takes ownership of `child`. */
    explicit SessionHoverReveal(QWidget *child, QWidget *parent = nullptr);

    [[nodiscard]] bool isShown() const { return _shown; }
    /** The opacity shown now. */
    [[nodiscard]] double opacity() const;

protected:
    bool event(QEvent *event) override;

private:
    void attach();
    void show(bool shown);
    void setOpacity(double opacity);

    QWidget *_child;
    QGraphicsOpacityEffect *_fade = nullptr;
    QPointer<SessionHoverScope> _scope;
    std::optional<SessionTween> _motion;
    bool _shown = true;
    double _opacity = 1;
};

} // namespace tirven
