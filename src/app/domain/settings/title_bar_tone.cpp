/*
 * Derives the title bar tone from a wallpaper, given as file bytes or as a decoded picture. Both
 * paths shrink it to 160 pixels wide, pack it as RGBA, average a band near the top and darken that
 * average. The coroutines run this in a worker, while titleBarToneOfDecoded does it on the calling
 * thread.
 */
#include "domain/settings/title_bar_tone.h"

#include "base/async.h"
#include "base/errors.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

constexpr int kTitleToneDecodeWidth = 160;

// The size a picture of `full` size is read at for its tone.
QSize titleToneSize(QSize full)
{
    // Keeps the proportions: 1920 × 1080 becomes 160 × 90. At least one row remains for very wide
    // pictures, and the caller must rule out a width of 0.
    const int height =
        std::max(1, int(std::lround(double(full.height()) * kTitleToneDecodeWidth / full.width())));
    return {kTitleToneDecodeWidth, height};
}

quint32 titleToneOfScaled(QImage image)
{
    image = image.convertToFormat(QImage::Format_RGBA8888);
    if (image.isNull() || image.width() <= 0 || image.height() <= 0)
        return kPlainTitleBarTone;
    // The buffer is read as tightly packed rows.
    QByteArray packed(qsizetype(image.width()) * image.height() * 4, Qt::Uninitialized);
    // Copied row by row because a QImage scan line may be longer than its pixels.
    for (int y = 0; y < image.height(); ++y)
        std::copy_n(image.constScanLine(y), image.width() * 4,
                    packed.data() + qsizetype(y) * image.width() * 4);
    return titleBarToneOfPixels(reinterpret_cast<const uchar *>(packed.constData()), image.width(),
                                image.height());
}

quint32 titleToneOfBytes(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize full = reader.size();
    // When the format does not tell its size in advance, the picture is read at full size and its
    // tone is taken from that.
    if (full.isValid() && full.width() > 0)
        reader.setScaledSize(titleToneSize(full));
    QImage image;
    if (!reader.read(&image))
        throw FormatError(u"Não foi possível ler a imagem do papel de parede."_s);
    return titleToneOfScaled(std::move(image));
}

} // namespace

// The reader's scaled read, done on the decoded picture: the same smooth scaling of the same pixels.
quint32 titleBarToneOfDecoded(const QImage &picture)
{
    if (picture.isNull() || picture.width() <= 0)
        return kPlainTitleBarTone;
    const QSize size = titleToneSize(picture.size());
    if (size == picture.size())
        return titleToneOfScaled(picture);
    return titleToneOfScaled(picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

quint32 titleBarTone(double r, double g, double b)
{
    const double luma = 0.2126 * r + 0.7152 * g + 0.0722 * b;
    // Scales luma down to 30 and leaves darker colours as they are; black gives 1, with no
    // division by zero.
    const double e = luma > 30 ? 30 / luma : 1;
    const auto channel = [&](double c) {
        // Distance from the luma is stretched by 1.8 to keep the hue visible when dark. An average
        // of (200, 100, 50) has luma 117.65 and gives 67, 21 and, raised by the clamp, 10.
        const double value = std::floor(luma * e + (c - luma) * e * 1.8);
        return quint32(std::clamp(value, 10.0, 80.0));
    };
    return channel(r) << 16 | channel(g) << 8 | channel(b);
}

quint32 titleBarToneOfPixels(const uchar *rgba, int width, int height)
{
    // The largest centred 16:9 area: in a 160 × 120 picture it is 160 × 90 from row 15, and the
    // band is its first 7 rows.
    const double cw = std::min(double(width), height * 16.0 / 9.0);
    const double ch = cw / (16.0 / 9.0);
    const int x0 = int(std::floor((width - cw) / 2));
    const int y0 = int(std::floor((height - ch) / 2));
    const int x1 = std::min(width, std::max(x0 + 1, int(std::floor(x0 + cw))));
    const int y1 = std::min(height, std::max(y0 + 1, y0 + int(std::ceil(ch * 0.07777777777777778))));
    double r = 0;
    double g = 0;
    double b = 0;
    qint64 count = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const uchar *p = rgba + (qsizetype(y) * width + x) * 4;
            r += p[0];
            g += p[1];
            b += p[2];
            ++count;
        }
    }
    if (count == 0)
        return kPlainTitleBarTone;
    return titleBarTone(r / count, g / count, b / count);
}

// Taken by value, so the coroutine owns the bytes even if it outlives the caller's buffer.
QCoro::Task<quint32> titleBarToneOfImage(QByteArray bytes)
{
    co_return co_await runInWorker(titleToneOfBytes, std::move(bytes));
}

QCoro::Task<quint32> titleBarToneOfPicture(QImage picture)
{
    co_return co_await runInWorker(titleBarToneOfDecoded, std::move(picture));
}

} // namespace tirven
