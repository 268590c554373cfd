/*
 * Paints one of seven line glyphs in the caller's colour, either as a widget that sits inside a
 * button or as a picture wrapped in a QIcon. paintIcon holds all the drawing and picks its strokes
 * by the glyph fixed at construction. flashcardPageMenuIcon builds a temporary icon without a
 * parent just to run that same painting onto a transparent pixmap, so buttons and menus share
 * their shapes.
 */
#include "ui/pages/flashcards/flashcard_page_icons.h"

#include "ui/kit/tir_colors.h"

#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace tirven {

FlashcardPageIcon::FlashcardPageIcon(FlashcardPageGlyph glyph, QWidget *parent)
    : TirPaintedIcon(parent)
    , _glyph(glyph)
{
    // Lets presses and hovering fall through to the widget underneath, so a button stays clickable
    // where the icon covers it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void FlashcardPageIcon::paintIcon(QPainter &painter, qreal side, const QColor &color) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // From here on coordinates are grid units, and the pen width of 2 scales with them. The
    // surrounding save and restore keep that scale out of the caller's painter.
    scaleToIconGrid(painter, side);
    painter.setPen(QPen(color, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    switch (_glyph) {
    case FlashcardPageGlyph::tune:
        // Three sliders with their knobs at different places.
        for (const auto &[y, knob] : {std::pair{6.0, 15.0}, {12.0, 8.0}, {18.0, 13.0}}) {
            // A knob is hollow, so the line has to stop at its rim: knob 15 gives a line from 4 to
            // 13, a circle from 13 to 17, then a line from 17 to 20.
            painter.drawLine(QPointF(4, y), QPointF(knob - 2, y));
            painter.drawLine(QPointF(knob + 2, y), QPointF(20, y));
            painter.drawEllipse(QPointF(knob, y), 2, 2);
        }
        break;
    case FlashcardPageGlyph::download:
        painter.drawLine(QPointF(12, 4), QPointF(12, 15));
        painter.drawPolyline(QPolygonF({QPointF(7.5, 10.5), QPointF(12, 15), QPointF(16.5, 10.5)}));
        painter.drawPolyline(QPolygonF({QPointF(5, 16), QPointF(5, 20), QPointF(19, 20), QPointF(19, 16)}));
        break;
    case FlashcardPageGlyph::upload:
        painter.drawLine(QPointF(12, 15), QPointF(12, 4));
        painter.drawPolyline(QPolygonF({QPointF(7.5, 8.5), QPointF(12, 4), QPointF(16.5, 8.5)}));
        painter.drawPolyline(QPolygonF({QPointF(5, 16), QPointF(5, 20), QPointF(19, 20), QPointF(19, 16)}));
        break;
    case FlashcardPageGlyph::transfer:
        // An arrow up on the left, an arrow down on the right.
        painter.drawLine(QPointF(8, 19), QPointF(8, 5));
        painter.drawPolyline(QPolygonF({QPointF(4.5, 8.5), QPointF(8, 5), QPointF(11.5, 8.5)}));
        painter.drawLine(QPointF(16, 5), QPointF(16, 19));
        painter.drawPolyline(QPolygonF({QPointF(12.5, 15.5), QPointF(16, 19), QPointF(19.5, 15.5)}));
        break;
    case FlashcardPageGlyph::add:
        painter.drawLine(QPointF(12, 5), QPointF(12, 19));
        painter.drawLine(QPointF(5, 12), QPointF(19, 12));
        break;
    case FlashcardPageGlyph::newFolder: {
        QPainterPath folder;
        folder.moveTo(3, 7);
        folder.lineTo(3, 19);
        folder.lineTo(21, 19);
        folder.lineTo(21, 8);
        folder.lineTo(12, 8);
        folder.lineTo(10, 5);
        folder.lineTo(3, 5);
        folder.closeSubpath();
        painter.drawPath(folder);
        painter.drawLine(QPointF(12, 11), QPointF(12, 16));
        painter.drawLine(QPointF(9.5, 13.5), QPointF(14.5, 13.5));
        break;
    }
    case FlashcardPageGlyph::list:
        for (const qreal y : {7.0, 12.0, 17.0}) {
            // A point has no length; the round cap of the 2-unit pen is what turns it into a dot.
            painter.drawPoint(QPointF(5, y));
            painter.drawLine(QPointF(9, y), QPointF(19, y));
        }
        break;
    }
    painter.restore();
}

QIcon flashcardPageMenuIcon(FlashcardPageGlyph glyph, qreal pixelRatio)
{
    constexpr int kSide = 16;
    // At a ratio of 1.5 this holds 24 by 24 device pixels, while the painter still works in an
    // area of 16 by 16.
    QPixmap picture(QSize(kSide, kSide) * pixelRatio);
    picture.setDevicePixelRatio(pixelRatio);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    const FlashcardPageIcon icon(glyph);
    icon.paintIcon(painter, kSide, QColor::fromRgba(TirColors::lightInk));
    return QIcon(picture);
}

} // namespace tirven
