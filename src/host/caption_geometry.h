// Where the parts of the painted caption and the frame lie, in physical pixels for a given
// DPI: the band, the caption buttons, the title area, the resize zones and the content area.
// Pure functions, so that the frame's drawing and its hit-testing agree and can be tested.
#pragma once

#include <QList>
#include <QRect>

namespace tirven {

/** What a point of the frame does, with the codes of the system's hit-testing. */
enum class HitCode {
    Nowhere = 0,
    Client = 1,
    Caption = 2,
    MinButton = 8,
    MaxButton = 9,
    Left = 10,
    Right = 11,
    Top = 12,
    TopLeft = 13,
    TopRight = 14,
    Bottom = 15,
    BottomLeft = 16,
    BottomRight = 17,
    Close = 20,
    Pin = 21,
};

/** `logical` units at 96 DPI drawn at `dpi`, rounded to the nearest pixel, halves away from zero. */
[[nodiscard]] int scaledForDpi(int logical, int dpi);

/** The frame's sizes at one DPI. */
struct FrameMetrics {
    int captionHeight = 40;
    int buttonWidth = 46;
    int topResizeBand = 5;
    int cornerWidth = 11; // a quarter of the button width
    int titleInset = 14;
    int wordmarkHeight = 19;
    int sideBorder = 4; // resize border on the left, right and bottom edges

    [[nodiscard]] static FrameMetrics forDpi(int dpi);
};

class CaptionLayout {
public:
    /** `client` is the window's size in physical pixels. */
    CaptionLayout(QSize client, int dpi, bool maximised, bool pinStyle);

    [[nodiscard]] const FrameMetrics &metrics() const { return _metrics; }
    [[nodiscard]] QRect band() const;
    /** The caption buttons from left to right: minimise, maximise, close (or pin, minimise,
     *  close for a pin-style window). */
    [[nodiscard]] QList<HitCode> buttons() const;
    /** The rectangle of a button; empty for a button the window does not show. */
    [[nodiscard]] QRect buttonRect(HitCode button) const;
    /** From the title inset to the leftmost button, over the band's height. */
    [[nodiscard]] QRect titleArea() const;
    /** Where a wordmark of `image` size is drawn: 19 units high, narrowed to the title area. */
    [[nodiscard]] QRect wordmarkRect(QSize image) const;
    /** Below the band, inside the resize borders (none while maximised). */
    [[nodiscard]] QRect contentArea() const;
    [[nodiscard]] HitCode hitTest(QPoint point) const;

private:
    QSize _client;
    FrameMetrics _metrics;
    bool _maximised;
    bool _pinStyle;
};

} // namespace tirven
