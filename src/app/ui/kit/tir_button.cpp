/*
 * Lays out and paints a text label with an optional icon child on top of the shared button base.
 * buttonStyle decides the look, and sizing, icon placement and painting each ask it afresh, so
 * nothing of the theme is cached. The label is painted here while the icon is a widget of its own,
 * so placeLeading keeps its position and colour in step with the text.
 */
#include "ui/kit/tir_button.h"

#include "ui/kit/tir_buttons.h"
#include "ui/kit/tir_painted_icon.h"
#include "ui/kit/tir_theme.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace tirven {

TirButton::TirButton(const QString &text, TirButtonKind kind, QWidget *parent)
    : TirButtonBase(parent)
    , _kind(kind)
{
    setText(text);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void TirButton::setButtonStyle(std::optional<TirButtonStyle> style)
{
    _style = std::move(style);
    // A style can change font, padding and minimum size, so the layout must ask for the hints
    // again.
    updateGeometry();
    update();
}

void TirButton::setLeadingIcon(TirPaintedIcon *icon)
{
    // Setting the same icon again must stop here, or the delete below would destroy the icon being
    // set.
    if (icon == _leading)
        return;
    delete _leading;
    _leading = icon;
    if (_leading) {
        _leading->setParent(this);
        _leading->setIconSize(kLeadingIconSize);
        placeLeading();
        _leading->show();
    }
    updateGeometry();
    update();
}

qreal TirButton::leadingWidth() const
{
    return _leading ? kLeadingIconSize + kLeadingIconGap : 0;
}

// Runs on resize, on state changes and again before painting, which also catches a new text or
// theme. With a width of 200, padding of 16 and a label of 58, icon, gap and label take 84 of 168,
// so the icon starts at 16 + 42 = 58.
void TirButton::placeLeading()
{
    if (!_leading)
        return;
    const TirButtonStyle style = buttonStyle();
    const QRectF content = QRectF(rect()).marginsRemoved(style.padding);
    const qreal label = QFontMetricsF(style.font).horizontalAdvance(text());
    // Capped at the content width, so with a label too long to fit the icon stands at the left
    // padding.
    const qreal used = std::min(content.width(), leadingWidth() + label);
    const qreal left = content.left() + std::max(0.0, (content.width() - used) / 2);
    const int side = int(std::ceil(kLeadingIconSize));
    const QRect place(int(std::round(left)), int(std::round((height() - side) / 2.0)), side, side);
    if (_leading->geometry() != place)
        _leading->setGeometry(place);
    _leading->setColor(style.foregroundAt(states()));
}

void TirButton::resizeEvent(QResizeEvent *event)
{
    TirButtonBase::resizeEvent(event);
    placeLeading();
}

void TirButton::statesChanged()
{
    placeLeading();
}

// An explicit style wins, then the nearest theme's style for the kind, then built-in styles with
// the default accent when no theme is found.
TirButtonStyle TirButton::buttonStyle() const
{
    if (_style)
        return *_style;
    if (const TirThemeRef theme = tirThemeOf(this)) {
        switch (_kind) {
        case TirButtonKind::text:
            return theme->textButton;
        case TirButtonKind::outlined:
            return theme->outlinedButton;
        case TirButtonKind::filled:
            return theme->filledButton;
        }
    }
    const QColor accent = QColor::fromRgba(TirColors::defaultAccent);
    switch (_kind) {
    case TirButtonKind::text:
        return tirTextButtonStyle(accent);
    case TirButtonKind::outlined:
        return tirNeutralButtonStyle();
    case TirButtonKind::filled:
        return tirAccentButtonStyle(accent);
    }
    return tirNeutralButtonStyle();
}

QSize TirButton::sizeHint() const
{
    const TirButtonStyle style = buttonStyle();
    if (style.fixedSize)
        return style.fixedSize->toSize();
    const QFontMetricsF metrics(style.font);
    const qreal width =
        metrics.horizontalAdvance(text()) + leadingWidth() + style.padding.left() + style.padding.right();
    const qreal height = std::max(metrics.height(), _leading ? kLeadingIconSize : 0.0) + style.padding.top()
        + style.padding.bottom();
    // Rounded up, so a fractional text width does not elide the label at its hinted size.
    return QSize(int(std::ceil(qMax(width, style.minimumSize.width()))),
                 int(std::ceil(qMax(height, style.minimumSize.height()))));
}

QSize TirButton::minimumSizeHint() const
{
    const TirButtonStyle style = buttonStyle();
    if (style.fixedSize)
        return style.fixedSize->toSize();
    // The width may shrink to the style's minimum, where the label is elided; the height keeps the
    // full hint.
    return QSize(int(std::ceil(style.minimumSize.width())), sizeHint().height());
}

void TirButton::paintEvent(QPaintEvent *)
{
    const TirButtonStyle style = buttonStyle();
    QPainter painter(this);
    paintBox(painter, style);
    QRectF content = QRectF(rect()).marginsRemoved(style.padding);
    painter.setFont(style.font);
    painter.setPen(style.foregroundAt(states()));
    if (_leading) {
        // The label follows the icon; the two stand centred together (placeLeading).
        placeLeading();
        // QRect::right() is the last pixel inside, hence the 1: an icon at 58 ends at 75, and the
        // label starts at 84.
        content.setLeft(_leading->geometry().right() + 1 + kLeadingIconGap);
        const QString shown =
            QFontMetricsF(style.font).elidedText(text(), Qt::ElideRight, std::max(0.0, content.width()));
        painter.drawText(content, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
        return;
    }
    const QString shown = QFontMetricsF(style.font).elidedText(text(), Qt::ElideRight, content.width());
    painter.drawText(content, Qt::AlignCenter | Qt::TextSingleLine, shown);
}

} // namespace tirven
