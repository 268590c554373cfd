/*
 * Paints the panel's box and fades its fill when the theme's tone changes. Painting, palette
 * changes and parent changes all lead to followTone, which compares the theme's tone with _target
 * and starts or skips the fade. The animation then blends _from into _target, and paintEvent draws
 * the result from _shown.
 */
#include "ui/kit/panel.h"

#include "ui/kit/motion.h"
#include "ui/kit/surfaces.h"
#include "ui/kit/tir_colors.h"

#include <QEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

using namespace Qt::StringLiterals;

namespace tirven {

QList<PanelLedge> panelLedges(std::optional<qreal> width)
{
    // At width 92 the strip runs from 16 to 76, just the 60 needed; at 91 there is none.
    if (!width || *width - 32 < 60)
        return {};
    return {PanelLedge{16, *width - 16, 0}};
}

Panel::Panel(QWidget *child, qreal padding, PanelVariant variant, QWidget *parent)
    : QWidget(parent)
    , _child(child)
    , _variant(variant)
{
    auto *layout = new QVBoxLayout(this);
    const int pad = int(std::lround(padding));
    layout->setContentsMargins(pad, pad, pad, pad);
    if (child)
        layout->addWidget(child);
    _fade = new QVariantAnimation(this);
    _fade->setStartValue(0.0);
    _fade->setEndValue(1.0);
    _fade->setEasingCurve(TirCurves::easeOut());
    connect(_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &t) {
        _shown = TirColors::blend(_from, _target, t.toReal());
        update();
    });
    _target = _shown = surfaces(this).panel();
}

QList<PanelLedge> Panel::ledges() const
{
    // A widget resized while hidden gets its resize event only when shown; WA_Resized covers that
    // gap.
    const bool sized = _laidOut || testAttribute(Qt::WA_Resized);
    return panelLedges(sized ? std::optional<qreal>(width()) : std::nullopt);
}

void Panel::followTone()
{
    const QColor tone = surfaces(this).panel();
    // Ends the repaints too: each fade step repaints and comes back here, and must not start the
    // fade again.
    if (tone == _target)
        return;
    // Starts from the colour on screen, so a change in mid-fade does not jump.
    _from = _shown;
    _target = tone;
    const int ms = gentleDuration(180);
    if (ms == 0 || !isVisible()) {
        _fade->stop();
        _shown = tone;
        update();
        return;
    }
    _fade->stop();
    _fade->setDuration(ms);
    _fade->start();
}

void Panel::paintEvent(QPaintEvent *)
{
    // Themes are read at paint time; a changed tone starts its fade from here.
    followTone();
    QPainter painter(this);
    TirBoxDecoration decoration = tirPanelDecoration(surfaces(this));
    decoration.fill = _shown;
    decoration.paint(painter, rect());
}

void Panel::resizeEvent(QResizeEvent *event)
{
    _laidOut = true;
    QWidget::resizeEvent(event);
}

bool Panel::event(QEvent *event)
{
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::PaletteChange)
        followTone();
    return QWidget::event(event);
}

} // namespace tirven
