// A one-shot reveal for a row that appears in a list: it unfolds to full
// height (first 264 ms), then fades in (last 216 ms). Without animation, or
// with reduced motion, the row is simply there.
#pragma once

#include <QWidget>

class QGraphicsOpacityEffect;
class QVariantAnimation;

namespace tirven {

class EntranceReveal final : public QWidget {
public:
    /** Takes ownership of `child`. */
    EntranceReveal(bool animate, QWidget *child, QWidget *parent = nullptr);

    [[nodiscard]] QWidget *child() const { return _child; }
    /** The reveal's progress, 1 when fully shown. */
    [[nodiscard]] qreal progress() const;
    [[nodiscard]] qreal heightFactor() const;
    [[nodiscard]] qreal opacity() const;
    [[nodiscard]] QVariantAnimation *animation() const { return _animation; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;
    [[nodiscard]] bool hasHeightForWidth() const override;
    [[nodiscard]] int heightForWidth(int width) const override;

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void apply();
    [[nodiscard]] int childHeight(int width) const;

    bool _animate;
    bool _started = false;
    QWidget *_child;
    QVariantAnimation *_animation;
    QGraphicsOpacityEffect *_fade = nullptr;
};

} // namespace tirven
