/*
 * Draws a pill behind a child label that carries the text. The layout sizes the badge from the
 * label plus its margins, so a new text resizes it. The accent is looked up at each paint instead
 * of being stored, while the label's ink is fixed and set again when the palette changes.
 */
#include "ui/kit/tir_badge.h"

#include "ui/kit/surfaces.h"
#include "ui/kit/tir_colors.h"
#include "ui/kit/tir_fonts.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace tirven {

TirBadge::TirBadge(const QString &text, const QString &textKey, QWidget *parent)
    : QWidget(parent)
    , _label(new QLabel(text, this))
{
    _label->setObjectName(textKey);
    _label->setFont(TirFonts::text(11, 600));
    QPalette palette = _label->palette();
    palette.setColor(QPalette::WindowText, QColor::fromRgba(TirColors::lightInk));
    _label->setPalette(palette);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 4, 10, 4);
    layout->addWidget(_label);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QString TirBadge::text() const
{
    return _label->text();
}

void TirBadge::setText(const QString &text)
{
    _label->setText(text);
}

void TirBadge::paintEvent(QPaintEvent *)
{
    const QColor accent = brandAccent(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel inwards, so the 1 pixel border lies on whole pixels inside the widget. A height
    // of 24 gives a box of 23 and a radius of 11.5.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = box.height() / 2; // a pill at any height
    painter.setPen(QPen(TirColors::withAlpha(accent, 0.28), 1));
    painter.setBrush(TirColors::withAlpha(accent, 0.14));
    painter.drawRoundedRect(box, radius, radius);
}

void TirBadge::changeEvent(QEvent *event)
{
    // A new theme above changes the accent; the label keeps its own ink.
    if (event->type() == QEvent::PaletteChange) {
        // This changes the label's palette, not the badge's, so it does not bring the event back
        // here.
        QPalette palette = _label->palette();
        palette.setColor(QPalette::WindowText, QColor::fromRgba(TirColors::lightInk));
        _label->setPalette(palette);
    }
    QWidget::changeEvent(event);
}

} // namespace tirven
