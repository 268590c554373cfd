/*
 * Paints a centred caption with a thin line on either side, at a fixed height of 32 pixels. The
 * size hint and the painting measure the same label in the same font, so their gaps must stay in
 * step.
 */
#include "ui/kit/suspended_divider.h"

#include "ui/kit/tir_colors.h"
#include "ui/kit/tir_fonts.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

QString label()
{
    return u"SUSPENSAS"_s;
}
QFont labelFont()
{
    return TirFonts::text(11, 600, 1.2);
}

} // namespace

SuspendedDivider::SuspendedDivider(const QString &key, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(key);
    setToolTip(u"Disciplinas fora das sessões de concentração"_s);
    setFixedHeight(32);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize SuspendedDivider::sizeHint() const
{
    // The 16 is the two 8 pixel gaps beside the label, and the 40 leaves 20 pixels for each line
    // at the hinted width.
    return QSize(int(std::ceil(QFontMetricsF(labelFont()).horizontalAdvance(label()))) + 16 + 40, 32);
}

void SuspendedDivider::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QFont font = labelFont();
    const qreal text = QFontMetricsF(font).horizontalAdvance(label());
    // Clamped at 0, so a widget narrower than the label draws no lines rather than negative ones.
    const qreal line = std::max(0.0, (width() - text - 16) / 2);
    const qreal y = height() / 2.0;
    painter.fillRect(QRectF(0, std::floor(y), line, 1), TirColors::hairline(0.14));
    painter.fillRect(QRectF(width() - line, std::floor(y), line, 1), TirColors::hairline(0.14));
    painter.setFont(font);
    painter.setPen(QColor::fromRgba(TirColors::muted));
    painter.drawText(QRectF(line + 8, 0, text + 1, height()), Qt::AlignCenter | Qt::TextSingleLine, label());
}

} // namespace tirven
