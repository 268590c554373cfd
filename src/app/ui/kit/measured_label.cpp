/*
 * Caches the heights QLabel computes for recent widths, so repeated layout queries skip measuring
 * the text again. The cache is dropped when a property captured by source() differs or a change
 * event arrives.
 */
#include "ui/kit/measured_label.h"

#include <QEvent>

namespace tirven {

MeasuredLabel::MeasuredLabel(QWidget *parent)
    : QLabel(parent)
{
}

MeasuredLabel::MeasuredLabel(const QString &text, QWidget *parent)
    : QLabel(text, parent)
{
}

// A property that affects the height but is missing here would leave stale heights in the cache.
MeasuredLabel::Source MeasuredLabel::source() const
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
        .minimum = minimumSize(),
        .wordWrap = wordWrap(),
        .buddy = buddy() != nullptr,
    };
}

void MeasuredLabel::forget() const
{
    _count = 0;
    _next = 0;
}

int MeasuredLabel::heightForWidth(int width) const
{
    // Compared on each query, because setters such as setIndent need not send a change event.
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
    // The slots form a ring: once all kKept are filled, the oldest entry is overwritten.
    _next = (_next + 1) % kKept;
    _count = std::min(_count + 1, kKept);
    return height;
}

int MeasuredLabel::measureHeight(int width) const
{
    return QLabel::heightForWidth(width);
}

void MeasuredLabel::changeEvent(QEvent *event)
{
    // The font, the style, the screen's metrics: whatever the label hears of may change its lines.
    forget();
    QLabel::changeEvent(event);
}

bool MeasuredLabel::event(QEvent *event)
{
    if (event->type() == QEvent::ScreenChangeInternal)
        forget();
    return QLabel::event(event);
}

} // namespace tirven
