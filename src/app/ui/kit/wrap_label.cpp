/*
 * Remembers the heights measured for the last few widths, so that repeated layout queries need not
 * wrap the text again. Each query first compares the label's current properties with those the
 * heights were measured for, and a difference drops them all; change events and screen changes
 * drop them too.
 */
#include "ui/kit/wrap_label.h"

#include <QEvent>

namespace tirven {

WrapLabel::WrapLabel(QWidget *parent)
    : QLabel(parent)
{
    setWordWrap(true);
}

WrapLabel::WrapLabel(const QString &text, QWidget *parent)
    : QLabel(text, parent)
{
    setWordWrap(true);
}

WrapLabel::Source WrapLabel::source() const
{
    return {
        .text = text(),
        .font = font(),
        .contents = contentsMargins(),
        .frame = frameWidth(),
        .margin = margin(),
        .indent = indent(),
        .alignment = alignment(),
        .format = textFormat(),
        .wordWrap = wordWrap(),
    };
}

void WrapLabel::forget() const
{
    // The old entries stay in the array, but a count of 0 keeps them from being read.
    _count = 0;
    _next = 0;
}

int WrapLabel::heightForWidth(int width) const
{
    // QLabel's setters are not virtual, so changes are found by comparing here.
    if (Source now = source(); !(now == _source)) {
        _source = std::move(now);
        forget();
    }
    for (int i = 0; i < _count; ++i) {
        if (_heights[i].width() == width)
            return _heights[i].height();
    }
    const int height = measureHeight(width);
    _heights[_next] = QSize(width, height);
    // The slots form a ring: once all are filled, `_next` points to the oldest entry, which the
    // next new width overwrites.
    _next = (_next + 1) % kKept;
    _count = std::min(_count + 1, kKept);
    return height;
}

int WrapLabel::measureHeight(int width) const
{
    return QLabel::heightForWidth(width);
}

void WrapLabel::changeEvent(QEvent *event)
{
    // The font, the style, the screen's metrics: whatever the label hears of may change its lines.
    forget();
    QLabel::changeEvent(event);
}

bool WrapLabel::event(QEvent *event)
{
    if (event->type() == QEvent::ScreenChangeInternal)
        forget();
    return QLabel::event(event);
}

} // namespace tirven
