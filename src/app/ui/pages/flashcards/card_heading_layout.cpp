/*
 * Places up to three pieces of a heading on one line, or on two when the centred actions would
 * leave the heading too little room. The private arrange() does the arithmetic without moving
 * anything; heightForWidth() takes the height from it and setGeometry() applies its rectangles, so
 * the height reported and the layout made agree for the same width. A piece's role comes from its
 * slot in `_items`, which is filled in the order heading, actions, trailing row.
 */
#include "ui/pages/flashcards/card_heading_layout.h"

#include <QWidget>

#include <algorithm>
#include <utility>

namespace tirven {

namespace {

// A piece as wide as it asks, never past `room`; hidden pieces take no room.
int widthIn(const QLayoutItem *item, int room)
{
    // A null slot or a hidden widget counts as zero wide. Otherwise a hint of 120 in a room of 90
    // gives 90, and a negative room gives 0.
    if (!item || item->isEmpty())
        return 0;
    return std::clamp(item->sizeHint().width(), 0, std::max(0, room));
}

int heightAt(const QLayoutItem *item, int width)
{
    if (!item || item->isEmpty())
        return 0;
    return item->hasHeightForWidth() ? item->heightForWidth(width) : item->sizeHint().height();
}

} // namespace

CardHeadingLayout::CardHeadingLayout(QWidget *parent, QWidget *heading, QWidget *actions, QWidget *trailing)
    : QLayout(parent)
{
    setContentsMargins(0, 0, 0, 0);
    // addWidget() ends in addItem(), which fills the first free slot, so the order of this list
    // assigns the roles.
    for (QWidget *piece : {heading, actions, trailing})
        addWidget(piece);
}

CardHeadingLayout::~CardHeadingLayout()
{
    // Frees the layout items; the widgets belong to their parent widget.
    for (QLayoutItem *&item : _items) {
        delete item;
        item = nullptr;
    }
}

void CardHeadingLayout::addItem(QLayoutItem *item)
{
    // Filled in order: heading, actions, trailing row; a fourth piece has no place.
    for (QLayoutItem *&slot : _items) {
        if (!slot) {
            slot = item;
            return;
        }
    }
    // A layout owns the items it is given, so the refused one is deleted here and not leaked.
    delete item;
}

int CardHeadingLayout::count() const
{
    return int(
        std::count_if(_items.begin(), _items.end(), [](QLayoutItem *item) { return item != nullptr; }));
}

// Counts filled slots only, as count() does: with the actions taken out, index 1 is the trailing
// row. The index goes down just for filled slots.
QLayoutItem *CardHeadingLayout::itemAt(int index) const
{
    for (QLayoutItem *item : _items) {
        if (item && index-- == 0)
            return item;
    }
    return nullptr;
}

// Ownership passes to the caller. The slot becomes null and the others do not move up, so the
// remaining pieces keep their roles.
QLayoutItem *CardHeadingLayout::takeAt(int index)
{
    for (QLayoutItem *&item : _items) {
        if (item && index-- == 0)
            return std::exchange(item, nullptr);
    }
    return nullptr;
}

// Works from zero, without margins. With width 800, actions 200 and trailing 100, `right` is 688
// and `x` is 300, so the heading gets 288 on a shared line. With width 500, `right` is 388 and `x`
// is 150; the 138 left for the heading is under 160, so the actions go below and the heading gets
// 388.
CardHeadingLayout::Placed CardHeadingLayout::arrange(int width) const
{
    const auto [heading, actions, trailing] = _items;
    const int w = std::max(0, width);
    Placed placed;
    const int trailingWidth = widthIn(trailing, w);
    int actionsWidth = widthIn(actions, w);
    const int right = w - trailingWidth - kGap;
    int x = (w - actionsWidth) / 2;
    // The trailing row wins over exact centring: with width 800, actions 200 and trailing 300, `x`
    // moves from 300 to 288.
    if (x + actionsWidth > right)
        x = right - actionsWidth;
    const bool hasActions = actions && !actions->isEmpty();
    placed.stacked = hasActions && x - kGap < kLeastHeadingRoom;
    // Without actions on its line the heading runs up to the trailing row.
    const int headingWidth = std::clamp(placed.stacked || !hasActions ? right : x - kGap, 0, w);
    const int headingHeight = heightAt(heading, headingWidth);
    const int trailingHeight = heightAt(trailing, trailingWidth);
    int actionsHeight = heightAt(actions, actionsWidth);
    // Actions on their own line must not make the first line taller, so they count only when they
    // share it.
    const int line = std::max({headingHeight, trailingHeight, placed.stacked ? 0 : actionsHeight});
    placed.heading = QRect(0, line - headingHeight, headingWidth, headingHeight);
    placed.trailing = QRect(w - trailingWidth, line - trailingHeight, trailingWidth, trailingHeight);
    if (!placed.stacked) {
        placed.actions = QRect(x, line - actionsHeight, actionsWidth, actionsHeight);
        placed.height = line;
        return placed;
    }
    actionsWidth = std::min(actionsWidth, w);
    actionsHeight = heightAt(actions, actionsWidth);
    placed.actions =
        QRect(std::clamp((w - actionsWidth) / 2, 0, w), line + kLineGap, actionsWidth, actionsHeight);
    placed.height = line + kLineGap + actionsHeight;
    return placed;
}

int CardHeadingLayout::heightForWidth(int width) const
{
    const QMargins m = contentsMargins();
    return arrange(width - m.left() - m.right()).height + m.top() + m.bottom();
}

void CardHeadingLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    const QRect inside = rect.marginsRemoved(contentsMargins());
    const Placed placed = arrange(inside.width());
    // Recorded only here, so asking for a height at some trial width does not change what
    // stacked() reports.
    _stacked = placed.stacked;
    const std::array<QRect, 3> rects{placed.heading, placed.actions, placed.trailing};
    for (size_t i = 0; i < _items.size(); ++i) {
        if (_items[i])
            _items[i]->setGeometry(rects[i].translated(inside.topLeft()));
    }
}

// With heading 200, actions 150 and trailing 100, the heading's room is 212 and the width is the
// larger of 574 and 474. At 574 the centred actions start at 212, which leaves the heading its
// full 200.
QSize CardHeadingLayout::sizeHint() const
{
    const auto [heading, actions, trailing] = _items;
    const int headingWidth = heading && !heading->isEmpty() ? heading->sizeHint().width() : 0;
    const int actionsWidth = actions && !actions->isEmpty() ? actions->sizeHint().width() : 0;
    const int trailingWidth = trailing && !trailing->isEmpty() ? trailing->sizeHint().width() : 0;
    // One line: the actions centred with the heading's room at their left, or pushed left by the
    // trailing row.
    const int headingRoom = std::max(kLeastHeadingRoom, headingWidth) + kGap;
    const QMargins m = contentsMargins();
    const int width =
        std::max(2 * headingRoom + actionsWidth, headingRoom + actionsWidth + kGap + trailingWidth);
    return {width + m.left() + m.right(), heightForWidth(width + m.left() + m.right())};
}

QSize CardHeadingLayout::minimumSize() const
{
    const auto [heading, actions, trailing] = _items;
    // The heading and the trailing row always share the first line.
    int width = 0;
    if (heading && !heading->isEmpty())
        width += heading->minimumSize().width();
    if (trailing && !trailing->isEmpty())
        width += kGap + trailing->sizeHint().width();
    // The actions can have a line to themselves, so they compete with the first line's width and
    // are not added to it.
    if (actions && !actions->isEmpty())
        width = std::max(width, actions->minimumSize().width());
    const QMargins m = contentsMargins();
    width += m.left() + m.right();
    return {width, heightForWidth(width)};
}

} // namespace tirven
