// The tone of the host's painted title bar taken from a wallpaper: the average colour of the top
// band of the picture's centred 16:9 crop, darkened to a luma of at most 30 with its hue kept.
#pragma once

#include <QByteArray>
#include <QCoroTask>

class QImage;

namespace tirven {

/** The tone painted when no picture gives one (plain wallpaper, unreadable pixels). */
inline constexpr quint32 kPlainTitleBarTone = 0x181818;

/** 0xRRGGBB from the average red, green and blue (0..255) of a region. */
[[nodiscard]] quint32 titleBarTone(double r, double g, double b);

/** The tone of an RGBA buffer (4 bytes a pixel, rows of `width` pixels, top row first);
 *  `rgba` must hold width × height pixels of a non-empty picture. */
[[nodiscard]] quint32 titleBarToneOfPixels(const uchar *rgba, int width, int height);

/** Decodes `bytes` 160 pixels wide in a worker and gives their tone; kPlainTitleBarTone when the
 *  picture has no pixels. A picture that cannot be decoded fails with a FormatError. */
[[nodiscard]] QCoro::Task<quint32> titleBarToneOfImage(QByteArray bytes);

/** The tone of a picture already decoded, made 160 pixels wide in a worker as `titleBarToneOfImage`
 *  does: the same tone as its file's, without decoding it again. kPlainTitleBarTone for a null
 *  picture. */
[[nodiscard]] QCoro::Task<quint32> titleBarToneOfPicture(QImage picture);

/** What `titleBarToneOfPicture` gives, on the calling thread (any). */
[[nodiscard]] quint32 titleBarToneOfDecoded(const QImage &picture);

} // namespace tirven
