/*
 * Paints a day number over a month abbreviation on a rounded tint. The size hint and the painting
 * take their row heights from the same two helpers, so what is reserved matches what is drawn. The
 * setters only repaint, since neither date nor colour affects the size.
 */
#include "ui/kit/tir_date_badge.h"

#include "ui/kit/tir_colors.h"
#include "ui/kit/tir_fonts.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

constexpr qreal kWidth = 44;
constexpr qreal kMinHeight = 46;
constexpr qreal kPadding = 4;
constexpr qreal kDayLineHeight = 1.1;

QFont dayFont()
{
    return TirFonts::text(16, 700);
}
QFont monthFont()
{
    return TirFonts::text(11, 600, 0.8);
}

qreal dayLine()
{
    // The 16 repeats the size in `dayFont`, so the two must change together; the row is 16 × 1.1 =
    // 17.6 high.
    return 16 * kDayLineHeight;
}
qreal monthLine()
{
    return QFontMetricsF(monthFont()).height();
}

} // namespace

TirDateBadge::TirDateBadge(const QDate &date, const QColor &color, QWidget *parent)
    : QWidget(parent)
    , _date(date)
    , _color(color)
{
    // The width is fixed, but a layout may make the badge taller than its hint.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Minimum);
}

void TirDateBadge::setDate(const QDate &date)
{
    if (date == _date)
        return;
    _date = date;
    update();
}

void TirDateBadge::setColor(const QColor &color)
{
    if (color == _color)
        return;
    _color = color;
    update();
}

QString TirDateBadge::monthAbbreviation(int month)
{
    static const QStringList names{u"JAN"_s, u"FEV"_s, u"MAR"_s, u"ABR"_s, u"MAI"_s, u"JUN"_s,
                                   u"JUL"_s, u"AGO"_s, u"SET"_s, u"OUT"_s, u"NOV"_s, u"DEZ"_s};
    // Months count from 1 and the list from 0, so 5 reads names[4], "MAI". Anything outside 1 to
    // 12, such as the month 0 of an invalid date, gives an empty string.
    return month >= 1 && month <= 12 ? names[month - 1] : QString();
}

QString TirDateBadge::dayText() const
{
    return QString::number(_date.day());
}

QString TirDateBadge::monthText() const
{
    return monthAbbreviation(_date.month());
}

QSize TirDateBadge::sizeHint() const
{
    // The minimum of 46 holds until the month row is higher than 46 − 17.6 − 8 = 20.4. Rounding up
    // keeps a fraction of a pixel from being cut off.
    const qreal content = dayLine() + monthLine() + 2 * kPadding;
    return QSize(int(kWidth), int(std::ceil(qMax(kMinHeight, content))));
}

void TirDateBadge::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(TirColors::withAlpha(_color, 0.14));
    painter.drawRoundedRect(QRectF(rect()), 8, 8);

    const qreal total = dayLine() + monthLine();
    // Centres both rows as one block in the real height: at 46 with a month row of 14, the block
    // is 31.6 high and starts at 7.2.
    const qreal top = (height() - total) / 2;
    painter.setFont(dayFont());
    painter.setPen(_color);
    painter.drawText(QRectF(0, top, width(), dayLine()), Qt::AlignCenter, dayText());
    painter.setFont(monthFont());
    painter.setPen(TirColors::withAlpha(_color, 0.85));
    // Letter spacing also follows the last letter; shift by half of it to stay centred.
    painter.drawText(QRectF(0.4, top + dayLine(), width(), monthLine()), Qt::AlignCenter, monthText());
}

} // namespace tirven
