/*
 * Keeps a shield button in step with the blocker and the study session. A change in either
 * controller runs refresh(), which picks the tooltip, the error dot and a target brightness of 0
 * or 1. The animation then moves the current brightness toward that target through
 * setBrightness(), which recolours the button and fills the shield. The dot is painted over the
 * finished button.
 */
#include "ui/pages/sites/site_blocker_button.h"

#include "application/sites/site_blocker_controller.h"
#include "application/study/study_controller.h"
#include "ui/kit/motion.h"
#include "ui/kit/surfaces.h"
#include "ui/kit/tir_buttons.h"
#include "ui/kit/tir_colors.h"
#include "ui/kit/tir_shield_icon.h"
#include "ui/kit/tir_theme.h"
#include "ui/pages/sites/site_blocker_dialog.h"

#include <QPainter>
#include <QVariantAnimation>

using namespace Qt::StringLiterals;

namespace tirven {

SiteBlockerButton::SiteBlockerButton(SiteBlockerController &controller, QWidget *parent)
    : TirIconButton(new TirShieldIcon(0), parent)
    , _controller(&controller)
    , _animation(new QVariantAnimation(this))
{
    // The base was built with a TirShieldIcon, so the downcast holds as long as icon() returns
    // that one.
    _shield = static_cast<TirShieldIcon *>(icon());
    setObjectName(u"site-blocker-lock"_s);
    _animation->setEasingCurve(TirCurves::easeInOut());
    connect(_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { setBrightness(value.toReal()); });
    connect(&controller, &ChangeNotifier::changed, this, &SiteBlockerButton::refresh);
    connect(&controller.studyController(), &ChangeNotifier::changed, this, &SiteBlockerButton::refresh);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (_controller)
            (void)showSiteBlockerDialog(this, *_controller);
    });
    refresh();
    // refresh() leaves the brightness alone when the target is still the default 0, so this call
    // gives the button its first colours.
    setBrightness(_target);
}

void SiteBlockerButton::refresh()
{
    if (!_controller)
        return;
    const SiteBlockerController &c = *_controller;
    const bool running = c.studyController().activeBlockId().has_value();
    const QString tip = running && !c.active() && !c.busy() && c.error().isEmpty()
        ? u"Sessão em andamento · nenhum site bloqueado agora"_s
        : c.label();
    setToolTip(tip);
    setAccessibleName(tip);
    _errorDot = !c.error().isEmpty();
    const qreal target = running || c.active() ? 1 : 0;
    // Repeated notifications with the same target do not restart the animation.
    if (target != _target) {
        _target = target;
        const int duration = gentleDuration(450);
        _animation->stop();
        if (duration <= 0) {
            setBrightness(target);
        } else {
            _animation->setDuration(duration);
            // Starting from the current brightness avoids a jump on a reversal: stopped at 0.4 on
            // the way to 1, it goes from 0.4 back to 0.
            _animation->setStartValue(_brightness);
            _animation->setEndValue(target);
            _animation->start();
        }
    }
    update();
}

void SiteBlockerButton::setBrightness(qreal t)
{
    _brightness = t;
    const QColor color = TirColors::blend(QColor::fromRgba(TirColors::muted), brandAccent(this), t);
    setButtonStyle(tirBareIconStyle(color, TirColors::blend(color, Qt::white, 0.45)));
    _shield->setFill(t);
    update();
}

void SiteBlockerButton::paintEvent(QPaintEvent *event)
{
    TirIconButton::paintEvent(event);
    if (!_errorDot)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const TirThemeRef theme = tirThemeOf(this);
    painter.setPen(Qt::NoPen);
    painter.setBrush(theme ? theme->colorScheme.error : QColor(0xFFFFB4AB));
    // A 6 px dot just off the shield's upper right corner (the icon square is centred).
    const qreal half = _shield->iconSize() / 2;
    // With a 20 px icon, half is 10 and the dot's centre lies 10 px right of and 8 px above the
    // button's centre.
    const QPointF centre = QRectF(rect()).center() + QPointF(half, -half + 2);
    painter.drawEllipse(centre, 3, 3);
}

} // namespace tirven
