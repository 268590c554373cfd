/*
 * Derives the caption's rectangles and hit codes from the window size, the DPI and two flags, all
 * fixed at construction. The metrics are scaled once and the rectangles are then built from them.
 * The list from buttons() sets the button positions; the title area, the wordmark and the hit test
 * all go through buttonRect, so a change of order moves them together.
 */
#include "host/caption_geometry.h"

#include <cmath>

namespace tirven {

int scaledForDpi(int logical, int dpi)
{
    // Multiplied as a double, so halves survive until lround: 5 units at 144 DPI give 7.5 and
    // become 8.
    return int(std::lround(double(logical) * dpi / 96.0));
}

FrameMetrics FrameMetrics::forDpi(int dpi)
{
    FrameMetrics m;
    m.captionHeight = scaledForDpi(40, dpi);
    m.buttonWidth = scaledForDpi(46, dpi);
    m.topResizeBand = scaledForDpi(5, dpi);
    // A quarter of the already scaled width, truncated: at 192 DPI 92 / 4 is 23, where scaling 11
    // would give 22.
    m.cornerWidth = m.buttonWidth / 4;
    m.titleInset = scaledForDpi(14, dpi);
    m.wordmarkHeight = scaledForDpi(19, dpi);
    m.sideBorder = scaledForDpi(4, dpi);
    return m;
}

CaptionLayout::CaptionLayout(QSize client, int dpi, bool maximised, bool pinStyle)
    : _client(client)
    , _metrics(FrameMetrics::forDpi(dpi))
    , _maximised(maximised)
    , _pinStyle(pinStyle)
{
}

QRect CaptionLayout::band() const
{
    return {0, 0, _client.width(), std::min(_metrics.captionHeight, _client.height())};
}

QList<HitCode> CaptionLayout::buttons() const
{
    if (_pinStyle)
        return {HitCode::Pin, HitCode::MinButton, HitCode::Close};
    return {HitCode::MinButton, HitCode::MaxButton, HitCode::Close};
}

QRect CaptionLayout::buttonRect(HitCode button) const
{
    // Buttons are counted from the right edge: close is the first.
    const QList<HitCode> order = buttons();
    const qsizetype index = order.indexOf(button);
    if (index < 0)
        return {};
    // Close has index 2 of 3, so k is 1; in an 800-pixel window at 96 DPI it covers x 754 to 799,
    // both included.
    const int k = int(order.size() - index);
    const int right = _client.width();
    return QRect(QPoint(right - k * _metrics.buttonWidth, 0),
                 QPoint(right - (k - 1) * _metrics.buttonWidth - 1, _metrics.captionHeight - 1));
}

QRect CaptionLayout::titleArea() const
{
    const int left = _metrics.titleInset;
    const int right = buttonRect(buttons().front()).left();
    return {left, 0, std::max(0, right - left), _metrics.captionHeight};
}

QRect CaptionLayout::wordmarkRect(QSize image) const
{
    if (image.isEmpty())
        return {};
    const QRect area = titleArea();
    int height = _metrics.wordmarkHeight;
    // Keeps the image's proportions: 400 x 100 at 19 high becomes 76 wide. The product is taken in
    // 64 bits so that it cannot overflow.
    int width = int(qint64(height) * image.width() / image.height());
    if (width > area.width()) {
        const int narrowed = area.width();
        // The height must shrink by the old width, so it is computed before width is replaced.
        height = width == 0 ? 0 : int(qint64(height) * narrowed / width);
        width = narrowed;
    }
    return {area.left(), (_metrics.captionHeight - height) / 2, width, height};
}

QRect CaptionLayout::contentArea() const
{
    const int border = _maximised ? 0 : _metrics.sideBorder;
    const int top = std::min(_metrics.captionHeight, _client.height());
    // The corners are inclusive, hence the - 1. A window shorter than the caption gets an area of
    // height zero, not a negative one.
    return QRect(QPoint(border, top),
                 QPoint(_client.width() - border - 1, std::max(top, _client.height() - border) - 1));
}

HitCode CaptionLayout::hitTest(QPoint p) const
{
    if (!QRect(QPoint(0, 0), _client).contains(p))
        return HitCode::Nowhere;
    const int right = _client.width();
    const FrameMetrics &m = _metrics;
    if (!_maximised) {
        // Tested before the buttons, so the topmost pixels of a button resize the window; a
        // maximised window skips all resize zones.
        if (p.y() < m.topResizeBand) {
            if (p.x() < m.cornerWidth)
                return HitCode::TopLeft;
            if (p.x() >= right - m.cornerWidth)
                return HitCode::TopRight;
            return HitCode::Top;
        }
        const int bottom = _client.height();
        if (p.y() >= m.captionHeight) {
            // The bottom zones come before the side borders, so a corner wins where the two meet.
            const bool atBottom = p.y() >= bottom - m.sideBorder;
            if (atBottom && p.x() < m.cornerWidth)
                return HitCode::BottomLeft;
            if (atBottom && p.x() >= right - m.cornerWidth)
                return HitCode::BottomRight;
            if (atBottom)
                return HitCode::Bottom;
        }
        if (p.x() < m.sideBorder && p.y() >= m.captionHeight)
            return HitCode::Left;
        if (p.x() >= right - m.sideBorder && p.y() >= m.captionHeight)
            return HitCode::Right;
    }
    if (p.y() >= m.captionHeight)
        return HitCode::Client;
    const HitCode order[] = {HitCode::Close, _pinStyle ? HitCode::Pin : HitCode::MaxButton,
                             HitCode::MinButton};
    for (HitCode button : order) {
        if (buttonRect(button).contains(p))
            return button;
    }
    return HitCode::Caption;
}

} // namespace tirven
