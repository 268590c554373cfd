/*
 * Builds a button style, a label and two vector icons, each icon laid out on a 24-unit square and
 * scaled to the side asked for, so its coordinates hold at any size.
 */
#include "ui/editor/note_dialog_pieces.h"

#include "ui/kit/tir_buttons.h"
#include "ui/kit/tir_colors.h"
#include "ui/kit/tir_fonts.h"

#include <QAction>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

constexpr QRgb kChoiceText = 0xFFECEAF2;

} // namespace

TirButtonStyle noteChoiceButtonStyle()
{
    TirButtonStyle style = tirTextButtonStyle(QColor::fromRgba(kChoiceText));
    // The states are ignored, so the text keeps one colour while the background alone answers to
    // selection.
    style.foreground = [](TirStates) { return QColor::fromRgba(kChoiceText); };
    style.background = [](TirStates s) {
        return s & TirState::selected ? TirColors::withAlpha(Qt::white, 0.1) : QColor(Qt::transparent);
    };
    return style;
}

QLabel *noteDialogNote(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setFont(TirFonts::text(12, 400));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor::fromRgba(TirColors::muted));
    label->setPalette(palette);
    return label;
}

void addNoteSearchIcon(QLineEdit *field)
{
    // Drawn at twice the size so that it stays sharp on a high-density screen.
    QPixmap glass(18 * 2, 18 * 2);
    // At ratio 2 the 36 pixel pixmap measures 18 logical units, which is why the icon is painted
    // with side 18 and not 36.
    glass.setDevicePixelRatio(2);
    glass.fill(Qt::transparent);
    {
        // The block ends the painter before the pixmap is copied into the icon.
        QPainter painter(&glass);
        NoteSearchIcon().paintIcon(painter, 18, QColor::fromRgba(TirColors::muted));
    }
    QAction *icon = field->addAction(QIcon(glass), QLineEdit::LeadingPosition);
    // The name is derived once, here, so the caller must name the field first.
    icon->setObjectName(field->objectName() + u"-icon"_s);
}

void NoteWandIcon::paintIcon(QPainter &painter, qreal side, const QColor &color) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // At side 18 the factor is 0.75, so the point (4, 20) lands at (3, 15).
    painter.scale(side / 24, side / 24);
    painter.setPen(thinStroke(color));
    // The wand from bottom left up to the right, and three sparks around its tip.
    painter.drawLine(QPointF(4, 20), QPointF(15, 9));
    painter.drawLine(QPointF(17, 3), QPointF(17, 7));
    painter.drawLine(QPointF(15, 5), QPointF(19, 5));
    painter.drawLine(QPointF(20, 10), QPointF(20, 13));
    painter.drawLine(QPointF(18.5, 11.5), QPointF(21.5, 11.5));
    painter.drawLine(QPointF(10, 3), QPointF(10, 6));
    painter.drawLine(QPointF(8.5, 4.5), QPointF(11.5, 4.5));
    painter.restore();
}

void NoteSearchIcon::paintIcon(QPainter &painter, qreal side, const QColor &color) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(side / 24, side / 24);
    painter.setPen(thinStroke(color));
    // The circle spans 4 to 16 on both axes; the handle starts just outside it, about 6.4 from the
    // centre against a radius of 6.
    painter.drawEllipse(QPointF(10, 10), 6, 6);
    painter.drawLine(QPointF(14.5, 14.5), QPointF(20, 20));
    painter.restore();
}

} // namespace tirven
