#include "ui/shell/progress_tab_button.h"

#include "ui/kit/motion.h"
#include "ui/kit/surfaces.h"
#include "ui/kit/tir_colors.h"
#include "ui/kit/tir_fonts.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <cmath>

namespace tirven {

namespace {

constexpr qreal kRadius = 8;
constexpr QRgb kFrame = 0xFF4C77A2;
// The focus ring's stroke runs 2.5 to 4.5 px in from the edge: a dark gap between it and the frame.
constexpr qreal kFocusWidth = 2;
constexpr qreal kFocusInset = 3;

} // namespace

ProgressTabButton::ProgressTabButton(const QString &key, const QString &label, QWidget *parent)
    : QAbstractButton(parent)
    , _fade(new QVariantAnimation(this))
{
    setObjectName(key);
    setText(label);
    setAccessibleName(label);
    setCheckable(true);
    // As every kit button: a click leaves no focus ring behind, Tab still reaches the tab.
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    _fade->setEasingCurve(TirCurves::easeOut());
    connect(_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        _amount = value.toReal();
        update();
    });
}

void ProgressTabButton::setSelected(bool selected)
{
    if (selected == isChecked())
        return;
    setChecked(selected);
    const qreal target = selected ? 1 : 0;
    _fade->stop();
    // A button not yet on screen takes its look at once: the page opens on its tab, not fading
    // towards it.
    const int duration = isVisible() ? gentleDuration(180) : 0;
    if (duration == 0) {
        _amount = target;
        update();
        return;
    }
    _fade->setDuration(duration);
    _fade->setStartValue(_amount);
    _fade->setEndValue(target);
    _fade->start();
}

void ProgressTabButton::setCompact(bool compact)
{
    if (compact == _compact)
        return;
    _compact = compact;
    updateGeometry();
}

QColor ProgressTabButton::fillColor() const
{
    return TirColors::scaleAlpha(brandTint(this, surfaces(this).selected(), 0.14), _amount);
}

QColor ProgressTabButton::borderColor() const
{
    return TirColors::scaleAlpha(brandTint(this, QColor::fromRgba(kFrame), 0.5), _amount);
}

QColor ProgressTabButton::labelColor() const
{
    return TirColors::blend(QColor::fromRgba(TirColors::muted), brandAccent(this), _amount);
}

QFont ProgressTabButton::labelFont() const
{
    return TirFonts::text(14, _amount >= 0.5 ? 600 : 400);
}

QSize ProgressTabButton::sizeHint() const
{
    const QFontMetricsF metrics(TirFonts::text(14, 600));
    return QSize(int(std::ceil(metrics.horizontalAdvance(text()))) + 32, _compact ? 36 : 48);
}

QSize ProgressTabButton::minimumSizeHint() const
{
    return QSize(32, _compact ? 36 : 48);
}

void ProgressTabButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(box, kRadius, kRadius);
    painter.fillPath(shape, fillColor());
    if (underMouse() || isDown())
        painter.fillPath(shape, TirColors::hairline(isDown() ? 0.08 : 0.04));
    painter.setPen(QPen(borderColor(), 1));
    painter.drawPath(shape);
    if (hasFocus()) {
        // The selected frame and label are tinted with the accent: a ring in the accent would melt
        // into the frame. Light ink, 2 px, apart from the frame reads as focus in every theme.
        painter.setPen(QPen(QColor::fromRgba(TirColors::lightInk), kFocusWidth));
        painter.drawRoundedRect(box.adjusted(kFocusInset, kFocusInset, -kFocusInset, -kFocusInset),
                                kRadius - kFocusInset, kRadius - kFocusInset);
    }
    const QFont font = labelFont();
    painter.setFont(font);
    painter.setPen(labelColor());
    const QRectF content = QRectF(rect()).adjusted(12, 0, -12, 0);
    painter.drawText(content, Qt::AlignCenter | Qt::TextSingleLine,
                     QFontMetricsF(font).elidedText(text(), Qt::ElideRight, content.width()));
}

} // namespace tirven
