#include "ui/kit/wrap_row.h"

#include <QEvent>

#include <algorithm>

namespace tirven {

namespace {

// What a control asks for, kept within its own least and greatest size.
QSize wrapControlSize(const QWidget *control)
{
    return control->sizeHint().expandedTo(control->minimumSize()).boundedTo(control->maximumSize());
}

} // namespace

WrapRow::WrapRow(int spacing, int lineSpacing, QWidget *parent)
    : QWidget(parent)
    , _spacing(spacing)
    , _lineSpacing(lineSpacing)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void WrapRow::add(QWidget *control)
{
    control->setParent(this);
    _controls.append(control);
    control->show();
    updateGeometry();
}

int WrapRow::heightForWidth(int width) const
{
    return arrange(width, false);
}

QSize WrapRow::sizeHint() const
{
    int w = 0;
    int h = 0;
    for (const QWidget *c : _controls) {
        if (c->isHidden())
            continue;
        const QSize s = wrapControlSize(c);
        w += (w > 0 ? _spacing : 0) + s.width();
        h = std::max(h, s.height());
    }
    return {w, h};
}

QSize WrapRow::minimumSizeHint() const
{
    // The height belongs to the width the row gets (heightForWidth): asking here for the height
    // of the narrowest row would make a scrolling parent keep that much room at every width.
    int w = 0;
    int h = 0;
    for (const QWidget *c : _controls) {
        if (!c->isHidden()) {
            w = std::max(w, wrapControlSize(c).width());
            h = std::max(h, wrapControlSize(c).height());
        }
    }
    return {w, h};
}

bool WrapRow::event(QEvent *event)
{
    // A control that changed its size (a new text, another font) may move to another line.
    if (event->type() == QEvent::LayoutRequest) {
        updateGeometry();
        arrange(width(), true);
    }
    return QWidget::event(event);
}

void WrapRow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrange(width(), true);
}

int WrapRow::arrange(int width, bool place) const
{
    struct Item {
        QWidget *control;
        QSize size;
    };
    QList<QList<Item>> lines(1);
    int x = 0;
    for (QWidget *c : _controls) {
        if (c->isHidden())
            continue;
        QSize s = wrapControlSize(c);
        s.setWidth(std::min(s.width(), std::max(width, 0)));
        if (c->hasHeightForWidth())
            s.setHeight(c->heightForWidth(s.width()));
        if (x > 0 && x + _spacing + s.width() > width) {
            lines.append(QList<Item>{});
            x = 0;
        }
        x += (x > 0 ? _spacing : 0) + s.width();
        lines.last().append({c, s});
    }
    int y = 0;
    for (const QList<Item> &line : std::as_const(lines)) {
        if (line.isEmpty())
            continue;
        int lineH = 0;
        for (const Item &item : line)
            lineH = std::max(lineH, item.size.height());
        if (place) {
            int left = 0;
            for (const Item &item : line) {
                item.control->setGeometry(left, y + (lineH - item.size.height()) / 2, item.size.width(),
                                          item.size.height());
                left += item.size.width() + _spacing;
            }
        }
        y += lineH + _lineSpacing;
    }
    return y > 0 ? y - _lineSpacing : 0;
}

} // namespace tirven
