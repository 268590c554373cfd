/*
 * Breaks a row of layout items into lines that fit a given width. `arrange` does both the
 * measuring for `heightForWidth` and the placing for `setGeometry`, so the height reported for a
 * width follows the same line breaks as the placement. Items that report themselves empty take no
 * room and no gap. The layout owns its items until `takeAt` hands one to the caller.
 */
#include "ui/kit/flow_layout.h"

#include <algorithm>

namespace tirven {

FlowLayout::FlowLayout(QWidget *parent, int columnGap, int lineGap)
    : QLayout(parent)
    , _columnGap(columnGap)
    , _lineGap(lineGap)
{
}

FlowLayout::~FlowLayout()
{
    // `takeAt(0)` gives null once the list is empty, which ends the loop.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem *item)
{
    _items.append(item);
}

int FlowLayout::count() const
{
    return int(_items.size());
}

QLayoutItem *FlowLayout::itemAt(int index) const
{
    // `value()` gives null for an index out of range, as QLayout's callers expect when they step
    // past the end.
    return _items.value(index);
}

QLayoutItem *FlowLayout::takeAt(int index)
{
    return index >= 0 && index < _items.size() ? _items.takeAt(index) : nullptr;
}

int FlowLayout::heightForWidth(int width) const
{
    const QMargins m = contentsMargins();
    return arrange(QRect(0, 0, width - m.left() - m.right(), 0), false) + m.top() + m.bottom();
}

void FlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    arrange(rect.marginsRemoved(contentsMargins()), true);
}

QSize FlowLayout::sizeHint() const
{
    int width = 0;
    int height = 0;
    for (QLayoutItem *item : _items) {
        if (item->isEmpty())
            continue;
        width += (width > 0 ? _columnGap : 0) + item->sizeHint().width();
        height = std::max(height, item->sizeHint().height());
    }
    const QMargins m = contentsMargins();
    return QSize(width, height).grownBy(m);
}

QSize FlowLayout::minimumSize() const
{
    QSize size(0, 0);
    for (QLayoutItem *item : _items) {
        if (!item->isEmpty())
            size = size.expandedTo(item->minimumSize());
    }
    return size.grownBy(contentsMargins());
}

int FlowLayout::arrange(const QRect &rect, bool place) const
{
    QList<QList<QLayoutItem *>> lines(1);
    int x = 0;
    for (QLayoutItem *item : _items) {
        if (item->isEmpty())
            continue;
        const int w = std::min(item->sizeHint().width(), std::max(rect.width(), item->minimumSize().width()));
        // `x > 0` keeps a line's first item from wrapping, however wide it is. With width 200 and
        // gap 8, items of 90, 90 and 50 bring x to 90, then 188; 188 + 8 + 50 = 246 passes 200, so
        // the third starts a new line.
        if (x > 0 && x + _columnGap + w > rect.width()) {
            lines.append(QList<QLayoutItem *>());
            x = 0;
        }
        x += (x > 0 ? _columnGap : 0) + w;
        lines.last().append(item);
    }
    int y = rect.y();
    for (const QList<QLayoutItem *> &line : std::as_const(lines)) {
        int tallest = 0;
        for (QLayoutItem *item : line)
            tallest = std::max(tallest, item->sizeHint().height());
        if (place) {
            int left = rect.x();
            for (QLayoutItem *item : line) {
                QSize size = item->sizeHint();
                // An item wider than the whole line gets the line, down to its own minimum.
                size.setWidth(std::min(size.width(), std::max(rect.width(), item->minimumSize().width())));
                item->setGeometry(QRect(QPoint(left, y + (tallest - size.height()) / 2), size));
                left += size.width() + _columnGap;
            }
        }
        y += tallest + _lineGap;
    }
    // The loop adds a gap after the last line too, so one is taken off; without items the single
    // empty line leaves 0.
    return std::max(0, y - _lineGap - rect.y());
}

} // namespace tirven
