// Pixel helpers the glass surfaces share (the frosted panels and the session rows' strips):
// where a picture covering the window lies, blank premultiplied pictures (those of the window's
// size made ahead for the first frame: the start-up asks for them), the premultiplied byte
// product and whole device-pixel places. Otherwise internal to the effects.
#pragma once

#include <QPoint>
#include <QRectF>
#include <QRgb>

#include <optional>

class QImage;
class QSize;

namespace tirven::glass {

/** Where a picture of size `picture` covering a window of size `window` lies: scaled to cover,
 *  centred. Empty when either is empty. */
[[nodiscard]] QRectF coverOf(const QSize &picture, const QSizeF &window);

/** A transparent premultiplied picture of `size` logical pixels at pixel ratio `ratio`. */
[[nodiscard]] QImage blankImage(const QSize &size, qreal ratio);

/**
 * Starts making `count` transparent pictures of `size` at `ratio` in a worker, which
 * `blankImage` hands out for that size while they last, once made (it never waits). The glass
 * of the window's first frame asks for pictures of the window's size, one per tint: made on the
 * interface thread, their memory is touched for the first time inside that frame. Replaces what
 * an earlier call prepared. Interface thread only.
 */
void prepareBlankImages(const QSize &size, qreal ratio, int count);

/** Lets go of the pictures `prepareBlankImages` made that nobody took. */
void forgetBlankImages();

/**
 * An empty alpha-only picture of `size` logical pixels at pixel ratio `ratio`: for what is drawn
 * in white alone (an outline's coverage, a white rim), whose premultiplied pixels are their alpha
 * in every channel. A quarter of the memory of a full picture, which a start-up pays for in
 * pages touched for the first time.
 */
[[nodiscard]] QImage blankAlpha(const QSize &size, qreal ratio);

/** The premultiplied white of alpha `a`. */
inline QRgb whiteOf(uchar a)
{
    return QRgb(a) * 0x01010101u;
}

/** Something `offset` logical pixels into the window, in device pixels, when that is a whole
 *  pixel; none otherwise. */
[[nodiscard]] std::optional<QPoint> devicePlace(const QPoint &offset, qreal ratio);

/** x × a / 255 on each channel of a premultiplied pixel, rounded as the raster engine rounds. */
inline QRgb byteMul(QRgb x, uint a)
{
    uint t = (x & 0xff00ff) * a;
    t = (t + ((t >> 8) & 0xff00ff) + 0x800080) >> 8;
    t &= 0xff00ff;
    x = ((x >> 8) & 0xff00ff) * a;
    x = (x + ((x >> 8) & 0xff00ff) + 0x800080);
    x &= 0xff00ff00;
    return x | t;
}

} // namespace tirven::glass
