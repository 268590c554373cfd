// The kit's small progress spinner: an open ring that turns once a second while it is shown (it
// stands still under reduced motion). A painted icon like the others, so a button can show it in
// place of its icon while it works.
#pragma once

#include "ui/kit/tir_painted_icon.h"

class QVariantAnimation;

namespace tirven {

class TirSpinner final : public TirPaintedIcon {
public:
    explicit TirSpinner(QWidget *parent = nullptr);

    /** One turn, in milliseconds. */
    static constexpr int kTurnMs = 1000;
    /** The turning; it runs only while the spinner is shown and motion is not reduced. */
    [[nodiscard]] QVariantAnimation *turning() const { return _turning; }

    void paintIcon(QPainter &painter, qreal side, const QColor &color) const override;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QVariantAnimation *_turning = nullptr;
};

} // namespace tirven
