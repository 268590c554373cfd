#include "ui/kit/tir_menu.h"

#include "ui/kit/surfaces.h"
#include "ui/kit/tir_colors.h"
#include "ui/kit/tir_fonts.h"
#include "ui/kit/tir_theme.h"

#include <QAction>
#include <QApplication>
#include <QFontMetrics>
#include <QHash>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleOptionMenuItem>

#include <algorithm>

namespace tirven {

namespace {

constexpr qreal kRadius = 8;
// The check mark's width and the gap before it.
constexpr int kMarkWidth = 12;
constexpr int kMarkRoom = kMarkWidth + 8;
// An entry's icon (at most this wide and high) and the gap after it.
constexpr int kIconSide = 16;
constexpr int kIconRoom = kIconSide + 8;

// Gives the menu its entry sizes and margins; the menu paints itself.
class TirMenuStyle final : public QProxyStyle {
public:
    explicit TirMenuStyle(int entryHeight)
        : _entryHeight(entryHeight)
    {
    }

    int pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const override
    {
        switch (metric) {
        case PM_MenuPanelWidth:
            return 1;
        case PM_MenuHMargin:
            return 0;
        case PM_MenuVMargin:
            return TirMenu::kVerticalPadding - 1;
        case PM_MenuDesktopFrameWidth:
            return 0;
        default:
            return QProxyStyle::pixelMetric(metric, option, widget);
        }
    }

    QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                           const QWidget *widget) const override
    {
        const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option);
        if (type != CT_MenuItem || !item)
            return QProxyStyle::sizeFromContents(type, option, size, widget);
        if (item->menuItemType == QStyleOptionMenuItem::Separator)
            return {TirMenu::kMinimumWidth, TirMenu::kDividerHeight};
        int text = QFontMetrics(TirFonts::text(14)).horizontalAdvance(item->text);
        // A checkable entry keeps room for its mark at the end, checked or not.
        if (item->checkType != QStyleOptionMenuItem::NotCheckable)
            text += kMarkRoom;
        if (!item->icon.isNull())
            text += kIconRoom;
        return {std::max(TirMenu::kMinimumWidth - 2, text + 2 * TirMenu::kHorizontalPadding), _entryHeight};
    }

private:
    int _entryHeight;
};

// One style per entry height, kept by the application: a widget must never outlive its style.
QStyle *menuStyle(int entryHeight)
{
    static QHash<int, QPointer<TirMenuStyle>> styles;
    QPointer<TirMenuStyle> &style = styles[entryHeight];
    if (!style) {
        style = new TirMenuStyle(entryHeight);
        style->setParent(qApp);
    }
    return style;
}

} // namespace

TirMenu::TirMenu(QWidget *parent, int entryHeight)
    : QMenu(parent)
    , _entryHeight(entryHeight > 0 ? entryHeight : kEntryHeight)
{
    setStyle(menuStyle(_entryHeight));
    setFont(TirFonts::text(14));
}

void TirMenu::resizeEvent(QResizeEvent *event)
{
    QMenu::resizeEvent(event);
    // Rounded corners by a mask: a see-through popup turns black where no compositor runs.
    QPainterPath outline;
    outline.addRoundedRect(QRectF(rect()), kRadius, kRadius);
    setMask(QRegion(outline.toFillPolygon().toPolygon()));
}

void TirMenu::paintEvent(QPaintEvent *)
{
    const TirThemeRef theme = tirThemeOf(this);
    const AppSurfaces tones = surfaces(this);
    const TirPopupMenuTheme look = theme
        ? theme->popupMenu
        : TirPopupMenuTheme{tones.highest(), kRadius, TirBorderSide{tones.border(), 1}, Qt::transparent};
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), look.background);
    painter.setPen(QPen(look.side.color, look.side.width));
    painter.setBrush(look.background);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), look.radius, look.radius);

    const QColor ink = QColor::fromRgba(TirColors::lightInk);
    painter.setFont(font());
    for (QAction *action : actions()) {
        if (!action->isVisible())
            continue;
        const QRect box = actionGeometry(action);
        if (action->isSeparator()) {
            painter.setPen(QPen(tones.border(), 1));
            const qreal y = box.center().y() + 0.5;
            painter.drawLine(QPointF(box.left(), y), QPointF(box.right() + 1, y));
            continue;
        }
        const bool enabled = action->isEnabled();
        if (enabled && action == activeAction())
            painter.fillRect(box, TirColors::hairline(0.08));
        painter.setPen(enabled ? ink : TirColors::withAlpha(Qt::white, 0.38));
        if (action->isCheckable() && action->isChecked()) {
            // A check mark at the entry's end.
            const QPointF end(box.right() - kHorizontalPadding, box.center().y());
            painter.save();
            painter.setPen(QPen(painter.pen().color(), 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter.drawPolyline(
                QPolygonF{end + QPointF(-kMarkWidth, 0), end + QPointF(-8, 4), end + QPointF(0, -4)});
            painter.restore();
        }
        int textLeft = kHorizontalPadding;
        if (const QIcon icon = action->icon(); !icon.isNull()) {
            const QSize side = icon.actualSize(QSize(kIconSide, kIconSide));
            const QRect place(box.left() + kHorizontalPadding + (kIconSide - side.width()) / 2,
                              box.center().y() - side.height() / 2 + 1, side.width(), side.height());
            icon.paint(&painter, place, Qt::AlignCenter, enabled ? QIcon::Normal : QIcon::Disabled);
            textLeft += kIconRoom;
        }
        const int textRight = kHorizontalPadding + (action->isCheckable() ? kMarkRoom : 0);
        painter.drawText(box.adjusted(textLeft, 0, -textRight, 0),
                         Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine | Qt::TextShowMnemonic,
                         action->text());
    }
}

QPoint TirMenu::placeUnder(const QRect &anchor, const QSize &size, const QRect &bounds)
{
    int x = std::min(anchor.left(), bounds.right() + 1 - size.width());
    x = std::max(x, bounds.left());
    int y = anchor.bottom() + 1;
    if (y + size.height() > bounds.bottom() + 1 && anchor.top() - size.height() >= bounds.top())
        y = anchor.top() - size.height();
    return {x, y};
}

void TirMenu::popupUnder(QWidget *anchor)
{
    QWidget *window = anchor->window();
    const QRect bounds(window->mapToGlobal(QPoint(0, 0)), window->size());
    const QRect at(anchor->mapToGlobal(QPoint(0, 0)), anchor->size());
    popup(placeUnder(at, sizeHint(), bounds));
}

} // namespace tirven
