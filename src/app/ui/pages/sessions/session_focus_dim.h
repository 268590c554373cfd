// Darkens and slightly shrinks every tile but the running one, so the eye stays on the block
// that runs; hovering a dimmed tile lifts the film a little. Honours reduced motion.
#pragma once

#include "ui/pages/sessions/session_tween.h"

#include <QWidget>

namespace tirven {

class SessionFocusDim final : public QWidget {
public:
    /** Takes ownership of `child`. */
    SessionFocusDim(QWidget *child, Clock &clock, bool dimmed = false, QWidget *parent = nullptr);

    void setDimmed(bool dimmed);
    [[nodiscard]] bool isDimmed() const { return _dimmed; }
    [[nodiscard]] bool isHovered() const { return _hovered; }

    /** The film's opacity and the scale shown now (mid-motion while they change). */
    [[nodiscard]] double filmAlpha() const;
    [[nodiscard]] double scale() const;

    /** Where the dim wants to rest: film alpha and scale for the flags. */
    [[nodiscard]] static double targetFilmAlpha(bool dimmed, bool hovered);
    [[nodiscard]] static double targetScale(bool dimmed, bool hovered);
    /** Where the tile is shown inside a dim of size `full` at `scale`: centred, whole pixels. */
    [[nodiscard]] static QRect scaledBox(QSize full, double scale);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void retarget();
    void place();

    QWidget *_scaled;
    QWidget *_child;
    QWidget *_film;
    QWidget *_rehearsal;
    bool _dimmed;
    bool _hovered = false;
    double _fromAlpha = 0;
    double _toAlpha = 0;
    double _fromScale = 1;
    double _toScale = 1;
    SessionTween _motion;
};

} // namespace tirven
