// The images of the note clipboard: device-independent bitmaps checked field by field before any
// decoder sees them, bitmaps shrunk to 1600 pixels a side and encoded as PNG, and the 32-bit
// top-down bitmap written beside a copied PNG for programs that take no PNG. Pure functions.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

namespace tirven {

/** PNG bytes, or the error text (empty bytes then). */
struct ImageReadResult {
    QByteArray png;
    QString error;
};

/** The one text of every image decoding, checking and encoding failure. */
[[nodiscard]] const QString &clipboardImageError();

/** The largest DIB block read, 80 MiB plus 4 KiB. */
inline constexpr qsizetype kMaxDibBytes = 83'890'176;

/** The offset of the pixels in a DIB block, or -1 when a header field lies or breaks a limit
 *  (sizes, planes, depth, compression, masks, palette, pixel bytes, colour profile). */
[[nodiscard]] qint64 dibPixelOffset(const QByteArray &dib);

/** A DIB block checked, decoded and encoded by encodeClipboardPng. */
[[nodiscard]] ImageReadResult dibToPng(const QByteArray &dib);

/** The image as PNG, shrunk so that its longer side is at most 1600 pixels (each side times
 *  1600 / longer side, plus 0.5, truncated, at least 1). */
[[nodiscard]] ImageReadResult encodeClipboardPng(const QImage &image);

/** The 124-byte-header, 32-bit, top-down BGRA bitmap of a PNG of 1 to 1600 pixels a side; empty
 *  for anything else. */
[[nodiscard]] QByteArray pngToDib(const QByteArray &png);

} // namespace tirven
