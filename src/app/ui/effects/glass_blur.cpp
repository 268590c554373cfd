#include "ui/effects/glass_blur.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace tirven {

namespace {

// One box pass along `count` lines of `length` pixels; `step` is the distance between two
// pixels of a line and `next` between two lines (both in pixels). Edges repeat the end pixel.
void boxPass(const quint32 *src, quint32 *dst, int length, int count, qsizetype step, qsizetype next,
             int radius)
{
    if (radius <= 0 || length <= 0) {
        for (int line = 0; line < count; ++line)
            for (int i = 0; i < length; ++i)
                dst[line * next + i * step] = src[line * next + i * step];
        return;
    }
    const int width = 2 * radius + 1;
    // Fixed-point reciprocal: sums stay below 255 × width, far from overflowing 64 bits.
    const quint64 scale = (quint64(1) << 32) / quint64(width);
    for (int line = 0; line < count; ++line) {
        const quint32 *in = src + line * next;
        quint32 *out = dst + line * next;
        auto at = [&](int i) { return in[qsizetype(std::clamp(i, 0, length - 1)) * step]; };
        std::array<quint32, 4> sum{};
        for (int i = -radius; i <= radius; ++i) {
            const quint32 p = at(i);
            for (int c = 0; c < 4; ++c)
                sum[size_t(c)] += (p >> (8 * c)) & 0xFF;
        }
        for (int i = 0; i < length; ++i) {
            quint32 value = 0;
            for (int c = 0; c < 4; ++c)
                value |= quint32((quint64(sum[size_t(c)]) * scale + (quint64(1) << 31)) >> 32) << (8 * c);
            out[qsizetype(i) * step] = value;
            const quint32 add = at(i + radius + 1);
            const quint32 drop = at(i - radius);
            for (int c = 0; c < 4; ++c)
                sum[size_t(c)] += ((add >> (8 * c)) & 0xFF) - ((drop >> (8 * c)) & 0xFF);
        }
    }
}

void saturate(QImage &image)
{
    const std::array<float, 20> &m = glassSaturation();
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<quint32 *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = line[x];
            const float r = float(qRed(p));
            const float g = float(qGreen(p));
            const float b = float(qBlue(p));
            const int a = qAlpha(p);
            // Premultiplied colours stay within their alpha.
            auto channel = [&](int row) {
                const float v =
                    m[size_t(row * 5)] * r + m[size_t(row * 5 + 1)] * g + m[size_t(row * 5 + 2)] * b;
                return std::clamp(int(std::lround(v)), 0, a);
            };
            line[x] = qRgba(channel(0), channel(1), channel(2), a);
        }
    }
}

} // namespace

const std::array<float, 20> &glassSaturation()
{
    static const std::array<float, 20> matrix = [] {
        constexpr double s = 1.9;
        constexpr std::array<double, 3> luma{0.299, 0.587, 0.114};
        std::array<float, 20> m{};
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 3; ++column)
                m[size_t(row * 5 + column)] =
                    float((1 - s) * luma[size_t(column)] + (row == column ? s : 0.0));
        m[18] = 1;
        return m;
    }();
    return matrix;
}

std::array<int, 3> glassBoxWidths(double sigma)
{
    if (!(sigma > 0))
        return {1, 1, 1};
    constexpr int n = 3;
    const double ideal = std::sqrt(12 * sigma * sigma / n + 1);
    int lower = int(std::floor(ideal));
    if (lower % 2 == 0)
        --lower;
    const int upper = lower + 2;
    const double m = (12 * sigma * sigma - n * lower * lower - 4 * n * lower - 3 * n) / (-4.0 * lower - 4);
    const int smaller = int(std::lround(m));
    std::array<int, 3> widths{};
    for (int i = 0; i < n; ++i)
        widths[size_t(i)] = i < smaller ? lower : upper;
    return widths;
}

void blurAndSaturate(QImage &image, double sigma)
{
    if (image.isNull())
        return;
    if (image.format() != QImage::Format_ARGB32_Premultiplied)
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int w = image.width();
    const int h = image.height();
    if (sigma > 0) {
        // Both buffers are packed (no scan-line padding) so a pass can walk rows or columns.
        std::vector<quint32> a(size_t(w) * size_t(h));
        std::vector<quint32> b(a.size());
        for (int y = 0; y < h; ++y) {
            const auto *line = reinterpret_cast<const quint32 *>(image.constScanLine(y));
            std::copy(line, line + w, a.begin() + qsizetype(y) * w);
        }
        for (const int width : glassBoxWidths(sigma)) {
            const int radius = (width - 1) / 2;
            boxPass(a.data(), b.data(), w, h, 1, w, radius);
            boxPass(b.data(), a.data(), h, w, w, 1, radius);
        }
        for (int y = 0; y < h; ++y)
            std::copy(a.begin() + qsizetype(y) * w, a.begin() + qsizetype(y + 1) * w,
                      reinterpret_cast<quint32 *>(image.scanLine(y)));
    }
    saturate(image);
}

} // namespace tirven
