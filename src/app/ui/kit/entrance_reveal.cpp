/*
 * Animates a wrapped child by reporting a growing height to the parent layout and then fading the
 * child in. A single animation runs from 0 to 1; heightFactor() and opacity() each derive their
 * own part from it. The first show event starts it, and each tick goes through apply(), which
 * updates the fade and asks the layout to read the size hints again.
 */
#include "ui/kit/entrance_reveal.h"

#include "ui/kit/motion.h"

#include <QGraphicsOpacityEffect>
#include <QVariantAnimation>

#include <cmath>

namespace tirven {

EntranceReveal::EntranceReveal(bool animate, QWidget *child, QWidget *parent)
    : QWidget(parent)
    , _animate(animate)
    , _child(child)
    , _animation(new QVariantAnimation(this))
{
    _child->setParent(this);
    _animation->setStartValue(0.0);
    _animation->setEndValue(1.0);
    _animation->setDuration(480);
    // At rest the row is fully shown.
    _animation->setCurrentTime(480);
    // Connected after the jump to the end above, so construction does not run apply().
    connect(_animation, &QVariantAnimation::valueChanged, this, [this] { apply(); });
    connect(_animation, &QVariantAnimation::finished, this, [this] { apply(); });
    setSizePolicy(_child->sizePolicy());
}

qreal EntranceReveal::progress() const
{
    return _animation->currentValue().toReal();
}

qreal EntranceReveal::heightFactor() const
{
    // Half of the unfolding time, 132 ms, is progress 0.275 and gives 0.5 here. Past 264 ms the
    // argument exceeds 1, so full height relies on ease() holding it there.
    return ease(TirCurves::easeOutCubic(), progress() / 0.55);
}

qreal EntranceReveal::opacity() const
{
    // Negative until progress 0.55, so the row unfolds as empty space first; at 372 ms, progress
    // 0.775, the argument is 0.5.
    return ease(TirCurves::easeOut(), (progress() - 0.55) / 0.45);
}

namespace {

// The size a layout would give the widget: its hint within its own limits.
QSize natural(const QWidget *w)
{
    return w->sizeHint()
        .expandedTo(w->minimumSizeHint())
        .expandedTo(w->minimumSize())
        .boundedTo(w->maximumSize())
        .expandedTo(QSize(0, 0));
}

} // namespace

int EntranceReveal::childHeight(int width) const
{
    if (_child->hasHeightForWidth() && width > 0)
        return qBound(_child->minimumHeight(), _child->heightForWidth(width), _child->maximumHeight());
    return natural(_child).height();
}

QSize EntranceReveal::sizeHint() const
{
    const QSize hint = natural(_child);
    return QSize(hint.width(), int(std::ceil(hint.height() * heightFactor())));
}

QSize EntranceReveal::minimumSizeHint() const
{
    const QSize hint = _child->minimumSizeHint().expandedTo(_child->minimumSize()).expandedTo(QSize(0, 0));
    // The minimum shrinks too; at full size it would keep the layout from starting the row at zero
    // height.
    return QSize(hint.width(), int(std::ceil(hint.height() * heightFactor())));
}

bool EntranceReveal::hasHeightForWidth() const
{
    return _child->hasHeightForWidth();
}

int EntranceReveal::heightForWidth(int width) const
{
    return int(std::ceil(childHeight(width) * heightFactor()));
}

void EntranceReveal::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (_started)
        return;
    // Set even when nothing is animated: hiding and showing the row again does not replay the
    // reveal.
    _started = true;
    if (_animate && !reducedMotion()) {
        _animation->setCurrentTime(0);
        _animation->start();
    }
    apply();
}

void EntranceReveal::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Top-centred at its full height; this widget's own bounds clip it while it unfolds.
    const int w = qBound(_child->minimumWidth(), width(), _child->maximumWidth());
    // A child whose minimum exceeds the width is cut equally on both sides: 140 in 100 starts at
    // -20.
    _child->setGeometry((width() - w) / 2, 0, w, childHeight(w));
}

void EntranceReveal::apply()
{
    const qreal o = opacity();
    if (o < 1.0) {
        if (!_fade) {
            _fade = new QGraphicsOpacityEffect(this);
            _child->setGraphicsEffect(_fade);
        }
        _fade->setOpacity(o);
    } else if (_fade) {
        // Removing the effect also deletes it, so the pointer must be cleared; the child then
        // paints directly again.
        _child->setGraphicsEffect(nullptr);
        _fade = nullptr;
    }
    updateGeometry();
}

} // namespace tirven
