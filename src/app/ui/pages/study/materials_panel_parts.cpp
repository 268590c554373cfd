#include "ui/pages/study/materials_panel_parts.h"

#include "ui/kit/surfaces.h"
#include "ui/kit/tir_colors.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace tirven {

int materialRowHeight(qreal textScale)
{
    return 14 * textScale > 20 ? 160 : 72;
}

int materialListHeight(qsizetype rows, int rowHeight)
{
    return int(std::clamp<qint64>(qint64(rows) * rowHeight, 72, 296));
}

QString materialSizeText(qint64 size)
{
    constexpr qint64 kMebibyte = 1'048'576;
    if (size >= kMebibyte)
        return QString::number(double(size) / kMebibyte, 'f', 1) + u" MB"_s;
    return QString::number((size + 1023) / 1024) + u" KB"_s;
}

PanelGlyph::PanelGlyph(Kind kind, QWidget *parent)
    : TirPaintedIcon(parent)
    , _kind(kind)
{
}

void PanelGlyph::setKind(Kind kind)
{
    if (_kind == kind)
        return;
    _kind = kind;
    update();
}

void PanelGlyph::paintIcon(QPainter &painter, qreal side, const QColor &color) const
{
    paint(painter, side, _kind, color);
}

void PanelGlyph::paint(QPainter &painter, qreal side, Kind kind, const QColor &color)
{
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal u = side / 24.0;
    QPen pen(color, 2 * u, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    switch (kind) {
    case Kind::search:
    case Kind::searchOff:
        painter.drawEllipse(QPointF(10 * u, 10 * u), 6 * u, 6 * u);
        painter.drawLine(QPointF(14.5 * u, 14.5 * u), QPointF(20 * u, 20 * u));
        if (kind == Kind::searchOff)
            painter.drawLine(QPointF(4 * u, 4 * u), QPointF(20 * u, 20 * u));
        break;
    case Kind::close:
        painter.drawLine(QPointF(6 * u, 6 * u), QPointF(18 * u, 18 * u));
        painter.drawLine(QPointF(18 * u, 6 * u), QPointF(6 * u, 18 * u));
        break;
    case Kind::folder: {
        QPainterPath path;
        path.moveTo(3 * u, 7 * u);
        path.lineTo(9 * u, 7 * u);
        path.lineTo(11 * u, 9 * u);
        path.lineTo(21 * u, 9 * u);
        path.lineTo(21 * u, 19 * u);
        path.lineTo(3 * u, 19 * u);
        path.closeSubpath();
        painter.drawPath(path);
        break;
    }
    case Kind::upload:
    case Kind::pdf:
    case Kind::image: {
        QPainterPath page;
        page.moveTo(6 * u, 3 * u);
        page.lineTo(14 * u, 3 * u);
        page.lineTo(19 * u, 8 * u);
        page.lineTo(19 * u, 21 * u);
        page.lineTo(6 * u, 21 * u);
        page.closeSubpath();
        painter.drawPath(page);
        if (kind == Kind::upload) {
            painter.drawLine(QPointF(12.5 * u, 18 * u), QPointF(12.5 * u, 11 * u));
            painter.drawLine(QPointF(9.5 * u, 14 * u), QPointF(12.5 * u, 11 * u));
            painter.drawLine(QPointF(15.5 * u, 14 * u), QPointF(12.5 * u, 11 * u));
        } else if (kind == Kind::pdf) {
            painter.drawLine(QPointF(9 * u, 12 * u), QPointF(16 * u, 12 * u));
            painter.drawLine(QPointF(9 * u, 16 * u), QPointF(14 * u, 16 * u));
        } else {
            painter.drawEllipse(QPointF(10 * u, 10 * u), 1.5 * u, 1.5 * u);
            painter.drawPolyline(QPolygonF{QPointF(7 * u, 19 * u), QPointF(11 * u, 14 * u),
                                           QPointF(13 * u, 16 * u), QPointF(16 * u, 12 * u),
                                           QPointF(19 * u, 17 * u)});
        }
        break;
    }
    }
}

PanelTab::PanelTab(QWidget *parent)
    : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
}

void PanelTab::setSelected(bool selected)
{
    if (_selected == selected)
        return;
    _selected = selected;
    update();
}

QSize PanelTab::sizeHint() const
{
    return {fontMetrics().horizontalAdvance(text()) + 16, 38};
}

void PanelTab::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont f = font();
    f.setPixelSize(13);
    f.setWeight(_selected ? QFont::DemiBold : QFont::Normal);
    painter.setFont(f);
    const QColor muted = QColor::fromRgba(TirColors::muted);
    painter.setPen(_selected ? QColor(Qt::white) : (underMouse() ? muted.lighter(125) : muted));
    const QRect box = rect().adjusted(4, 0, -4, -4);
    painter.drawText(box, Qt::AlignCenter,
                     painter.fontMetrics().elidedText(text(), Qt::ElideRight, box.width()));
    if (_selected)
        painter.fillRect(QRectF(0, height() - 2, width(), 2), brandAccent(this));
}

PanelRow::PanelRow(StudyMaterialRef material, QString categoryLabel, QWidget *parent)
    : QWidget(parent)
    , _material(std::move(material))
    , _categoryLabel(std::move(categoryLabel))
{
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setAccessibleName(_material->name);
    setAccessibleDescription(subtitle());
    setToolTip(_material->name);
}

QString PanelRow::subtitle() const
{
    return _material->extension.toUpper() + u" · "_s + materialSizeText(_material->size) + u" · "_s
        + _categoryLabel;
}

void PanelRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor accent = brandAccent(this);
    if (underMouse() || hasFocus())
        painter.fillRect(rect(), TirColors::withAlpha(Qt::white, 0.04));
    const QRectF square(8, (height() - 36) / 2.0, 36, 36);
    painter.setPen(Qt::NoPen);
    painter.setBrush(TirColors::withAlpha(accent, 0.12));
    painter.drawRoundedRect(square, 8, 8);
    painter.save();
    painter.translate(square.topLeft() + QPointF(8, 8));
    PanelGlyph::paint(painter, 20, _material->isPdf() ? PanelGlyph::Kind::pdf : PanelGlyph::Kind::image,
                      isEnabled() ? accent : TirColors::withAlpha(accent, 0.5));
    painter.restore();

    const qreal left = square.right() + 14;
    const qreal width = this->width() - left - 8;
    QFont title = font();
    title.setPixelSize(14);
    QFont small = font();
    small.setPixelSize(12);
    const QFontMetricsF titleMetrics(title);
    // Two lines at most, the second cut with an ellipsis.
    QString first = _material->name;
    QString second;
    if (titleMetrics.horizontalAdvance(first) > width) {
        qsizetype cut = first.size();
        while (cut > 1 && titleMetrics.horizontalAdvance(first.left(cut)) > width)
            --cut;
        second = titleMetrics.elidedText(first.mid(cut), Qt::ElideRight, width);
        first = first.left(cut);
    }
    const qreal lines = second.isEmpty() ? 1 : 2;
    const qreal block = lines * titleMetrics.height() + 4 + QFontMetricsF(small).height();
    qreal y = (height() - block) / 2;
    painter.setFont(title);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(QRectF(left, y, width, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter, first);
    if (!second.isEmpty()) {
        y += titleMetrics.height();
        painter.drawText(QRectF(left, y, width, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         second);
    }
    y += titleMetrics.height() + 4;
    painter.setFont(small);
    painter.setPen(QColor::fromRgba(TirColors::muted));
    painter.drawText(QRectF(left, y, width, QFontMetricsF(small).height()), Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(small).elidedText(subtitle(), Qt::ElideRight, width));
}

void PanelRow::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && isEnabled())
        Q_EMIT activated();
}

void PanelRow::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)
        && isEnabled()) {
        Q_EMIT activated();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace tirven
