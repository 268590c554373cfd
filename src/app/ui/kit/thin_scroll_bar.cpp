/*
 * Replaces the geometry and painting of a scroll bar with a private proxy style. subControlRect
 * works out where the thumb and the page areas lie, and both hit testing and drawing ask it, so
 * what is shown and what reacts to the mouse agree. Other controls and metrics pass through to the
 * base style. makeThinScrollBar ties one such style to one bar.
 */
#include "ui/kit/thin_scroll_bar.h"

#include <QPainter>
#include <QPainterPath>
#include <QProxyStyle>
#include <QScrollBar>
#include <QStyleOptionSlider>

#include <algorithm>

namespace tirven {

namespace {

class ThinScrollBarStyle final : public QProxyStyle {
public:
    explicit ThinScrollBarStyle(const ThinScrollBarLook &look)
        : _look(look)
    {
    }

    int pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const override
    {
        if (metric == PM_ScrollBarExtent)
            return _look.thickness;
        if (metric == PM_ScrollBarSliderMin)
            return _look.minimumThumb;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }

    QRect subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl part,
                         const QWidget *widget) const override
    {
        const auto *bar = qstyleoption_cast<const QStyleOptionSlider *>(option);
        if (control != CC_ScrollBar || !bar)
            return QProxyStyle::subControlRect(control, option, part, widget);
        const QRect groove = bar->rect;
        const bool vertical = bar->orientation == Qt::Vertical;
        const int length = vertical ? groove.height() : groove.width();
        // Taken in 64 bits, since the difference of two ints, and the product below, can overflow
        // an int.
        const qint64 range = qint64(bar->maximum) - bar->minimum;
        int thumb = length;
        // The thumb's share of the length is the page's share of the content. With 0 to 300, a
        // page of 100 and a length of 200 it is 100 * 200 / 400 = 50; without a range it fills the
        // bar.
        if (range > 0)
            thumb = int(qint64(bar->pageStep) * length / (range + std::max(1, bar->pageStep)));
        // The lower bound gives way on a bar shorter than minimumThumb, because std::clamp needs
        // its bounds in order.
        thumb = std::clamp(thumb, std::min(_look.minimumThumb, length), length);
        // The thumb travels over the length it leaves free: in the example above, position 150 of
        // 300 gives 75 of 150.
        const int start = sliderPositionFromValue(bar->minimum, bar->maximum, bar->sliderPosition,
                                                  length - thumb, bar->upsideDown);
        const auto span = [&](int from, int size) {
            return vertical ? QRect(groove.left(), groove.top() + from, groove.width(), size)
                            : QRect(groove.left() + from, groove.top(), size, groove.height());
        };
        switch (part) {
        case SC_ScrollBarGroove:
            return groove;
        case SC_ScrollBarSlider:
            return span(start, thumb);
        case SC_ScrollBarSubPage:
            return span(0, start);
        case SC_ScrollBarAddPage:
            return span(start + thumb, length - start - thumb);
        default:
            // No arrows and no jump-to-end buttons.
            return {};
        }
    }

    SubControl hitTestComplexControl(ComplexControl control, const QStyleOptionComplex *option,
                                     const QPoint &point, const QWidget *widget) const override
    {
        if (control != CC_ScrollBar)
            return QProxyStyle::hitTestComplexControl(control, option, point, widget);
        // The three areas adjoin without overlapping, so the order of the tests does not matter.
        // With a thumb of 50 at 75, pixel 74 is the page before it and 75 the thumb.
        for (const SubControl part : {SC_ScrollBarSlider, SC_ScrollBarSubPage, SC_ScrollBarAddPage}) {
            if (subControlRect(control, option, part, widget).contains(point))
                return part;
        }
        return SC_None;
    }

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                            const QWidget *widget) const override
    {
        if (control != CC_ScrollBar) {
            QProxyStyle::drawComplexControl(control, option, painter, widget);
            return;
        }
        const QRectF thumb = subControlRect(control, option, SC_ScrollBarSlider, widget);
        if (thumb.isEmpty())
            return;
        // A thumb held down keeps the hovered colour even when the drag leaves the bar.
        const bool hovered = option->state.testFlag(State_MouseOver)
            || (option->activeSubControls & SC_ScrollBarSlider && option->state.testFlag(State_Sunken));
        const qreal radius = std::min(thumb.width(), thumb.height()) / 2;
        // The painter belongs to the caller, so its render hints are put back.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(thumb, radius, radius);
        painter->fillPath(shape, hovered ? _look.hoveredThumb : _look.thumb);
        painter->restore();
    }

private:
    ThinScrollBarLook _look;
};

} // namespace

void makeThinScrollBar(QScrollBar *bar, const ThinScrollBarLook &look)
{
    auto *style = new ThinScrollBarStyle(look);
    // setStyle takes no ownership; as a child of the bar, the style is deleted with it.
    style->setParent(bar);
    bar->setStyle(style);
    // Hover events repaint the bar when the mouse enters or leaves, so the thumb's colour follows.
    bar->setAttribute(Qt::WA_Hover);
    bar->setAutoFillBackground(false);
    // The orientation is read once here, so it must be set before this call.
    if (bar->orientation() == Qt::Vertical)
        bar->setFixedWidth(look.thickness);
    else
        bar->setFixedHeight(look.thickness);
}

} // namespace tirven
