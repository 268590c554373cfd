/*
 * Paints a popup menu itself on top of QMenu and scrolls its entries in one column when they are
 * taller than the menu. A shared style gives Qt's layout the entry sizes, so Qt's geometry and the
 * painting here agree. popupUnder() sets the room, sizeHint() caps the height to it, and scrolls()
 * then decides who handles input: QMenu while everything fits, otherwise the handlers here. Those
 * work on entryPlaces(), shifted by the scroll offset.
 */
#include "ui/kit/tir_menu.h"

#include "ui/kit/surfaces.h"
#include "ui/kit/tir_colors.h"
#include "ui/kit/tir_fonts.h"
#include "ui/kit/tir_theme.h"

#include <QAction>
#include <QApplication>
#include <QFontMetrics>
#include <QHash>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleOptionMenuItem>
#include <QWheelEvent>

#include <algorithm>

namespace tirven {

namespace {

constexpr qreal kRadius = 8;
// The check mark's width and the gap before it.
constexpr int kMarkWidth = 12;
// This room and the icon's below are used both to measure an entry and to paint it; if the two
// differed, text would run into the mark or be cut off.
constexpr int kMarkRoom = kMarkWidth + 8;
// An entry's icon (at most this wide and high) and the gap after it.
constexpr int kIconSide = 16;
constexpr int kIconRoom = kIconSide + 8;
// The scroll thumb of a menu that scrolls: this wide, this far from the right edge, no shorter.
constexpr int kThumbWidth = 4;
constexpr int kThumbInset = 4;
constexpr int kThumbMinimum = 24;

// Gives the menu its entry sizes and margins; the menu paints itself.
class TirMenuStyle final : public QProxyStyle {
public:
    explicit TirMenuStyle(int entryHeight)
        : _entryHeight(entryHeight)
    {
    }

    int pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const override
    {
        // Panel width and vertical margin add up to kVerticalPadding, the height at which
        // entryPlaces() puts the first entry. Change one alone and scrolled entries no longer sit
        // where Qt's layout has them.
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

    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        // The menu scrolls by itself (see TirMenu); Qt's own scrolling would move the entries
        // under it.
        if (hint == SH_Menu_Scrollable)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }

    QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                           const QWidget *widget) const override
    {
        // For entries the passed size is ignored, which lets sizeHint() hand in an empty one.
        // Other contents, or an option of another type, get the default answer.
        const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option);
        if (type != CT_MenuItem || !item)
            return QProxyStyle::sizeFromContents(type, option, size, widget);
        if (item->menuItemType == QStyleOptionMenuItem::Separator)
            return {TirMenu::kMinimumWidth, TirMenu::kDividerHeight};
        // Measured in the font the constructor sets on the menu and paintEvent() draws with;
        // change them together.
        int text = QFontMetrics(TirFonts::text(14)).horizontalAdvance(item->text);
        // A checkable entry keeps room for its mark at the end, checked or not.
        if (item->checkType != QStyleOptionMenuItem::NotCheckable)
            text += kMarkRoom;
        if (!item->icon.isNull())
            text += kIconRoom;
        // The 2 taken off is the frame, 1 on either side, which comes on top of the entry's width.
        return {std::max(TirMenu::kMinimumWidth - 2, text + 2 * TirMenu::kHorizontalPadding), _entryHeight};
    }

private:
    int _entryHeight;
};

// One style per entry height, kept by the application: a widget must never outlive its style.
QStyle *menuStyle(int entryHeight)
{
    static QHash<int, QPointer<TirMenuStyle>> styles;
    // A reference to the slot in the table, so the assignment below fills it. The guarded pointer
    // turns null when the application deletes the style, and the next call then makes a new one.
    QPointer<TirMenuStyle> &style = styles[entryHeight];
    if (!style) {
        style = new TirMenuStyle(entryHeight);
        style->setParent(qApp);
    }
    return style;
}

} // namespace

// An entry height of zero or less means the standard one.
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
    // Clamps the offset again for the new height: with 300 of entries, a menu grown from 200 to
    // 260 can be scrolled by 40 at most, no longer by 100.
    scrollTo(_offset);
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
    // The clip keeps entries that are half scrolled out off the padding and the border.
    const bool scrolling = scrolls();
    if (scrolling)
        painter.setClipRect(view());
    for (QAction *action : actions()) {
        if (!action->isVisible())
            continue;
        const QRect box = entryRect(action);
        if (scrolling && !box.intersects(view()))
            continue;
        if (action->isSeparator()) {
            painter.setPen(QPen(tones.border(), 1));
            // The half pixel keeps the line sharp, and QRect's right edge is inclusive, hence the
            // 1 added below.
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
            // Saved so that the thicker round pen does not stay set for the text.
            painter.save();
            painter.setPen(QPen(painter.pen().color(), 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter.drawPolyline(
                QPolygonF{end + QPointF(-kMarkWidth, 0), end + QPointF(-8, 4), end + QPointF(0, -4)});
            painter.restore();
        }
        int textLeft = kHorizontalPadding;
        if (const QIcon icon = action->icon(); !icon.isNull()) {
            const QSize side = icon.actualSize(QSize(kIconSide, kIconSide));
            // An icon smaller than its slot is centred in it: one 12 wide moves right by (16 - 12)
            // / 2 = 2. The text starts after the full slot either way, so entries with icons line
            // up.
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
    if (!scrolling)
        return;
    // The thumb: the shown share of the entries, where the scrolling has got to.
    painter.setClipping(false);
    // With a track of 184 in a menu 200 high and 800 of entries, the thumb is 184 * 200 / 800 = 46
    // high. At offset 300 of the 600 hidden it sits (184 - 46) * 300 / 600 = 69 below the track's
    // top.
    const QRect track = view();
    const int hidden = contentHeight() - height();
    const int thumb =
        std::clamp(track.height() * height() / std::max(contentHeight(), 1), kThumbMinimum, track.height());
    const int top = track.top() + (hidden > 0 ? (track.height() - thumb) * _offset / hidden : 0);
    painter.setPen(Qt::NoPen);
    painter.setBrush(TirColors::hairline(0.22));
    painter.drawRoundedRect(QRectF(width() - kThumbInset - kThumbWidth, top, kThumbWidth, thumb),
                            kThumbWidth / 2.0, kThumbWidth / 2.0);
}

// Puts the menu under the anchor, moved left if it would pass the right edge: in bounds 400 wide,
// a menu 100 wide for an anchor at 350 starts at 300. If it is wider than the bounds, the left
// edge wins. It goes above only when it fits there whole, and otherwise stays below even if it
// sticks out, which fitUnder() then deals with.
QPoint TirMenu::placeUnder(const QRect &anchor, const QSize &size, const QRect &bounds)
{
    int x = std::min(anchor.left(), bounds.right() + 1 - size.width());
    x = std::max(x, bounds.left());
    int y = anchor.bottom() + 1;
    if (y + size.height() > bounds.bottom() + 1 && anchor.top() - size.height() >= bounds.top())
        y = anchor.top() - size.height();
    return {x, y};
}

QRect TirMenu::fitUnder(const QRect &anchor, const QSize &size, const QRect &bounds)
{
    const QPoint at = placeUnder(anchor, size, bounds);
    // QRect's bottom is inclusive, so this difference is the exact number of free rows: an anchor
    // ending at 99 in bounds ending at 399 leaves 300.
    const int below = bounds.bottom() - anchor.bottom();
    const int above = anchor.top() - bounds.top();
    // These are the same conditions placeUnder() tests, so its answer is already on a side where
    // the whole menu fits. Failing both, the menu is cut to the larger side, with a tie going
    // below; the lower limit of 0 covers an anchor that reaches outside the bounds.
    if (size.height() <= below || size.height() <= above)
        return {at, size};
    if (below >= above)
        return {at.x(), anchor.bottom() + 1, size.width(), std::max(below, 0)};
    return {at.x(), bounds.top(), size.width(), std::max(above, 0)};
}

void TirMenu::popupUnder(QWidget *anchor)
{
    QWidget *window = anchor->window();
    // The menu is kept within the anchor's window, not the screen.
    const QRect bounds(window->mapToGlobal(QPoint(0, 0)), window->size());
    const QRect at(anchor->mapToGlobal(QPoint(0, 0)), anchor->size());
    // Zero means no limit, so the size hint below is not capped by the room of an earlier opening.
    // The new room must be set before popup(), which asks for the size again.
    _room = 0;
    const QRect place = fitUnder(at, sizeHint(), bounds);
    _room = place.height();
    popup(place.topLeft());
    // Qt places a menu taller than the screen at the screen's top; this one shows where it fits.
    if (geometry() != place)
        setGeometry(place);
}

// Places in unscrolled menu coordinates, one for each action in the same order. Hidden actions and
// dropped dividers keep an empty rectangle, so indexes still match actions().
QList<QRect> TirMenu::entryPlaces() const
{
    const QList<QAction *> all = actions();
    QList<QRect> places(all.size());
    // Dividers at either end or after another divider are left out, as Qt leaves them out.
    const bool collapse = separatorsCollapsible();
    // The last entry that is sure to be shown; dividers after it are trailing ones.
    qsizetype last = -1;
    for (qsizetype i = 0; i < all.size(); ++i)
        if (all.at(i)->isVisible() && !(collapse && all.at(i)->isSeparator()))
            last = i;
    int y = kVerticalPadding;
    // Starting as if after a divider drops a leading one. When collapsing, divider, Copy, divider,
    // divider, Paste, divider becomes Copy, divider, Paste.
    bool afterDivider = true;
    for (qsizetype i = 0; i < all.size(); ++i) {
        const QAction *action = all.at(i);
        if (!action->isVisible())
            continue;
        if (action->isSeparator() && collapse && (afterDivider || i > last))
            continue;
        afterDivider = action->isSeparator();
        // Each entry as high as Qt lays it out: an entry drawn by a widget of its own takes
        // the widget's height.
        const int h = actionGeometry(const_cast<QAction *>(action)).height();
        places[i] = QRect(1, y, std::max(width() - 2, 0), h);
        y += h;
    }
    return places;
}

// Entries left out have height 0 and add nothing. The padding is counted at both ends, so the sum
// compares directly with the menu's height.
int TirMenu::contentHeight() const
{
    int height = 2 * kVerticalPadding;
    for (const QRect &place : entryPlaces())
        height += place.height();
    return height;
}

QSize TirMenu::sizeHint() const
{
    const QSize whole = QMenu::sizeHint();
    // The room counts only while popupUnder() has set it; otherwise the maximum height alone is
    // the limit.
    const int limit = _room > 0 ? std::min(maximumHeight(), _room) : maximumHeight();
    if (contentHeight() <= limit)
        return whole;
    // Entries in one column, as wide as the widest asks (Qt lays a menu taller than the
    // screen out in several).
    int width = kMinimumWidth;
    for (QAction *action : actions()) {
        if (!action->isVisible())
            continue;
        QStyleOptionMenuItem option;
        initStyleOption(&option, action);
        width = std::max(width,
                         style()->sizeFromContents(QStyle::CT_MenuItem, &option, QSize(), this).width() + 2);
    }
    // The upper bound is raised to the minimum width where needed, since std::clamp requires its
    // bounds in order.
    return {std::clamp(width, minimumWidth(), std::max(minimumWidth(), maximumWidth())), limit};
}

// Depends on the current height, so it is asked afresh for each event and each paint rather than
// stored.
bool TirMenu::scrolls() const
{
    return contentHeight() > height();
}

QRect TirMenu::view() const
{
    return QRect(1, kVerticalPadding, width() - 2, height() - 2 * kVerticalPadding);
}

// While everything fits Qt's own geometry is used; when scrolling, the place from entryPlaces()
// moved up by the offset. An action that is not in this menu gives an empty rectangle.
QRect TirMenu::entryRect(QAction *action) const
{
    if (!scrolls())
        return actionGeometry(action);
    const qsizetype i = actions().indexOf(action);
    return i < 0 ? QRect() : entryPlaces().at(i).translated(0, -_offset);
}

QAction *TirMenu::entryAt(const QPoint &point) const
{
    // Entries scrolled partly under the padding must not be hit there. Dividers and disabled
    // entries are returned too; the callers sort them out.
    if (!view().contains(point))
        return nullptr;
    const QList<QAction *> all = actions();
    const QList<QRect> places = entryPlaces();
    for (qsizetype i = 0; i < all.size(); ++i)
        if (places.at(i).translated(0, -_offset).contains(point))
            return all.at(i);
    return nullptr;
}

void TirMenu::scrollTo(int offset)
{
    // With 800 of entries in a menu 200 high the offset runs from 0 to 600; when everything fits
    // it can only be 0.
    const int next = std::clamp(offset, 0, std::max(contentHeight() - height(), 0));
    if (next == _offset)
        return;
    _offset = next;
    update();
}

void TirMenu::reveal(QAction *action)
{
    const qsizetype i = action ? actions().indexOf(action) : -1;
    if (i < 0)
        return;
    const QRect place = entryPlaces().at(i);
    // The visible area moved into the unscrolled coordinates of entryPlaces(). The menu then
    // scrolls only as far as needed: an entry above lands on the first visible row, one below ends
    // on the last, and one already in view moves nothing.
    const QRect shown = view().translated(0, _offset);
    if (place.top() < shown.top())
        scrollTo(place.top() - kVerticalPadding);
    else if (place.bottom() > shown.bottom())
        scrollTo(place.bottom() + 1 + kVerticalPadding - height());
}

void TirMenu::hover(const QPoint &point)
{
    QAction *action = entryAt(point);
    // Over a divider, a disabled entry or no entry, nothing is active, so a release there chooses
    // nothing.
    if (action && (action->isSeparator() || !action->isEnabled()))
        action = nullptr;
    if (action != activeAction())
        setActiveAction(action);
}

void TirMenu::hideEvent(QHideEvent *event)
{
    // The next opening starts at the top, and one made without popupUnder() is not held to the old
    // room.
    _offset = 0;
    _room = 0;
    QMenu::hideEvent(event);
}

void TirMenu::mousePressEvent(QMouseEvent *event)
{
    // A press outside closes the menu, as Qt's does.
    if (!scrolls() || !rect().contains(event->position().toPoint())) {
        QMenu::mousePressEvent(event);
        return;
    }
    // The pressed entry becomes active even if no move came before, because the release accepts
    // only the active one.
    hover(event->position().toPoint());
    event->accept();
}

void TirMenu::mouseMoveEvent(QMouseEvent *event)
{
    if (!scrolls()) {
        QMenu::mouseMoveEvent(event);
        return;
    }
    // Outside the menu the active entry is left as it is; hover() would clear it.
    if (rect().contains(event->position().toPoint()))
        hover(event->position().toPoint());
    event->accept();
}

void TirMenu::mouseReleaseEvent(QMouseEvent *event)
{
    if (!scrolls()) {
        QMenu::mouseReleaseEvent(event);
        return;
    }
    event->accept();
    QAction *action = entryAt(event->position().toPoint());
    if (!action || action != activeAction() || !action->isEnabled())
        return;
    // Chosen the way Enter chooses, so that the menu closes and exec() returns the entry.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QMenu::keyPressEvent(&enter);
}

void TirMenu::wheelEvent(QWheelEvent *event)
{
    if (!scrolls()) {
        QMenu::wheelEvent(event);
        return;
    }
    // A notch moves one entry.
    const int delta = !event->pixelDelta().isNull() ? event->pixelDelta().y()
                                                    : event->angleDelta().y() * _entryHeight / 120;
    // A positive delta scrolls towards the top. With entries 40 high, a notch of 120 gives 120 *
    // 40 / 120 = 40.
    scrollTo(_offset - delta);
    // The entries have moved under a pointer that may be still, so the active one is looked up
    // again.
    hover(event->position().toPoint());
    event->accept();
}

void TirMenu::keyPressEvent(QKeyEvent *event)
{
    if (!scrolls()) {
        QMenu::keyPressEvent(event);
        return;
    }
    // Home, End and the page keys count only entries that can be chosen, so they never land on a
    // divider or a disabled entry.
    QList<QAction *> choosable;
    for (QAction *action : actions())
        if (action->isVisible() && !action->isSeparator() && action->isEnabled())
            choosable.append(action);
    const qsizetype at = choosable.indexOf(activeAction());
    // A view 184 high with entries 40 high pages by 4: Page Up goes from entry 7 to 3, and from 2
    // to 0.
    const qsizetype page = std::max<qsizetype>(view().height() / _entryHeight, 1);
    qsizetype next = -1;
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
        // One column: nothing lies sideways.
        event->accept();
        return;
    case Qt::Key_Home:
        next = 0;
        break;
    case Qt::Key_End:
        next = choosable.size() - 1;
        break;
    case Qt::Key_PageUp:
        next = std::max<qsizetype>(at < 0 ? 0 : at - page, 0);
        break;
    case Qt::Key_PageDown:
        next = std::min<qsizetype>(at < 0 ? page : at + page, choosable.size() - 1);
        break;
    default:
        // QMenu moves the active entry for the arrow keys without knowing of the offset, so the
        // entry is brought into view afterwards, unless the key closed the menu.
        QMenu::keyPressEvent(event);
        if (isVisible())
            reveal(activeAction());
        return;
    }
    event->accept();
    // With nothing to choose from, End and Page Down give -1 and Home gives 0, and this check
    // turns them all away.
    if (next >= 0 && next < choosable.size()) {
        setActiveAction(choosable.at(next));
        reveal(choosable.at(next));
    }
}

} // namespace tirven
