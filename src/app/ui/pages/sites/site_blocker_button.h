// The lock button of the sessions page's queue tools: a shield that lights up while a block runs
// or the blocker is active, with a red dot while the blocker has an error; its tooltip is the
// blocker's state. Pressing it opens the blocker dialog.
#pragma once

#include "ui/kit/tir_icon_button.h"

#include <QPointer>

class QVariantAnimation;

namespace tirven {

class SiteBlockerController;
class TirShieldIcon;

/** Key "site-blocker-lock". */
class SiteBlockerButton final : public TirIconButton {
    Q_OBJECT

public:
    explicit SiteBlockerButton(SiteBlockerController &controller, QWidget *parent = nullptr);

    /** The brightness now: 0 grey, 1 the brand accent. */
    [[nodiscard]] qreal brightness() const { return _brightness; }
    /** The brightness the button is moving toward. */
    [[nodiscard]] qreal targetBrightness() const { return _target; }
    /** The error dot is shown. */
    [[nodiscard]] bool showsErrorDot() const { return _errorDot; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();
    void setBrightness(qreal t);

    QPointer<SiteBlockerController> _controller;
    TirShieldIcon *_shield;
    QVariantAnimation *_animation;
    qreal _brightness = 0;
    qreal _target = 0;
    bool _errorDot = false;
};

} // namespace tirven
