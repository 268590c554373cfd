#include "ui/kit/tir_button.h"

#include "ui/kit/tir_buttons.h"
#include "ui/kit/tir_theme.h"

#include <QFontMetricsF>
#include <QPainter>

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
    updateGeometry();
    update();
}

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
    const qreal width = metrics.horizontalAdvance(text()) + style.padding.left() + style.padding.right();
    const qreal height = metrics.height() + style.padding.top() + style.padding.bottom();
    return QSize(int(std::ceil(qMax(width, style.minimumSize.width()))),
                 int(std::ceil(qMax(height, style.minimumSize.height()))));
}

QSize TirButton::minimumSizeHint() const
{
    const TirButtonStyle style = buttonStyle();
    if (style.fixedSize)
        return style.fixedSize->toSize();
    return QSize(int(std::ceil(style.minimumSize.width())), sizeHint().height());
}

void TirButton::paintEvent(QPaintEvent *)
{
    const TirButtonStyle style = buttonStyle();
    QPainter painter(this);
    paintBox(painter, style);
    const QRectF content = QRectF(rect()).marginsRemoved(style.padding);
    painter.setFont(style.font);
    painter.setPen(style.foregroundAt(states()));
    const QString shown = QFontMetricsF(style.font).elidedText(text(), Qt::ElideRight, content.width());
    painter.drawText(content, Qt::AlignCenter | Qt::TextSingleLine, shown);
}

} // namespace tirven
