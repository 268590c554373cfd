/*
 * Paints a dot and a one-line name, cutting the name to the current width at each paint. The size
 * hints and `shownText` reserve the same dot and gap, so they must change together.
 */
#include "ui/kit/study_subject_label.h"

#include <QPainter>

namespace tirven {

StudySubjectLabel::StudySubjectLabel(const QString &name, const QColor &color, QWidget *parent)
    : QWidget(parent)
    , _name(name)
    , _color(color)
{
    QFont f = font();
    f.setPixelSize(12);
    setFont(f);
    setAccessibleName(name);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

QString StudySubjectLabel::shownText(int width) const
{
    // At width 60 the text gets 60 - 7 - 8 = 45; below 15 the limit stays at zero.
    return fontMetrics().elidedText(_name, Qt::ElideRight, std::max(0, width - kDot - kGap));
}

QSize StudySubjectLabel::sizeHint() const
{
    const QFontMetrics metrics = fontMetrics();
    // With the spare pixel, a label at its hinted width shows the whole name.
    return {kDot + kGap + metrics.horizontalAdvance(_name) + 1, std::max(kDot, metrics.height())};
}

QSize StudySubjectLabel::minimumSizeHint() const
{
    return {kDot + kGap + fontMetrics().horizontalAdvance(QStringLiteral("…")), sizeHint().height()};
}

void StudySubjectLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(_color);
    painter.drawEllipse(QRectF(0, (height() - kDot) / 2.0, kDot, kDot));
    painter.setPen(QColor::fromRgba(kInk));
    painter.drawText(QRect(kDot + kGap, 0, width() - kDot - kGap, height()), Qt::AlignVCenter | Qt::AlignLeft,
                     shownText(width()));
}

} // namespace tirven
