#include "ui/effects/glass_blur.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace tirven {

namespace {

// The averages of one box width: for each possible sum of a channel (at most 255 × width), the
// sum times a fixed-point reciprocal of the width, rounded.
struct BoxAverages {
    int width = 0;
    std::vector<quint8> of;
    void prepare(int radius)
    {
        const int w = 2 * radius + 1;
        if (w == width)
            return;
        width = w;
        const quint64 scale = (quint64(1) << 32) / quint64(w);
        of.resize(size_t(255) * size_t(w) + 1);
        for (size_t sum = 0; sum < of.size(); ++sum)
            of[sum] = quint8((quint64(sum) * scale + (quint64(1) << 31)) >> 32);
    }
};

// One box pass along each of the `height` rows of `width` samples of one channel; the ends
// repeat. The middle of a row needs no clamping.
void boxRows(const quint8 *src, quint8 *dst, int width, int height, int radius, const quint8 *of)
{
    for (int row = 0; row < height; ++row) {
        const quint8 *in = src + qsizetype(row) * width;
        quint8 *out = dst + qsizetype(row) * width;
        quint32 sum = 0;
        for (int i = -radius; i <= radius; ++i)
            sum += in[std::clamp(i, 0, width - 1)];
        const int last = width - 1;
        const int middleFrom = std::min(radius, width);
        const int middleTo = std::max(middleFrom, width - radius - 1);
        int i = 0;
        for (; i < middleFrom; ++i) {
            out[i] = of[sum];
            sum += quint32(in[std::min(i + radius + 1, last)]) - in[std::max(i - radius, 0)];
        }
        for (; i < middleTo; ++i) {
            out[i] = of[sum];
            sum += quint32(in[i + radius + 1]) - in[i - radius];
        }
        for (; i < width; ++i) {
            out[i] = of[sum];
            sum += quint32(in[std::min(i + radius + 1, last)]) - in[std::max(i - radius, 0)];
        }
    }
}

// The same pass down the columns, walked a row at a time (the sums of every column kept side
// by side), so the samples are read in the order they lie in memory.
void boxColumns(const quint8 *src, quint8 *dst, int width, int height, int radius, const quint8 *of,
                std::vector<quint32> &sums)
{
    sums.assign(size_t(width), 0);
    quint32 *sum = sums.data();
    const auto line = [&](int y) { return src + qsizetype(std::clamp(y, 0, height - 1)) * width; };
    for (int i = -radius; i <= radius; ++i) {
        const quint8 *in = line(i);
        for (int x = 0; x < width; ++x)
            sum[x] += in[x];
    }
    for (int y = 0; y < height; ++y) {
        quint8 *out = dst + qsizetype(y) * width;
        for (int x = 0; x < width; ++x)
            out[x] = of[sum[x]];
        const quint8 *add = line(y + radius + 1);
        const quint8 *drop = line(y - radius);
        for (int x = 0; x < width; ++x)
            sum[x] += quint32(add[x]) - quint32(drop[x]);
    }
}

// The saturation's products, one table per matrix entry and channel value, so a pixel costs
// three look-ups and two additions per channel (the same sums, in the same order).
struct SaturationTable {
    std::array<std::array<std::array<float, 256>, 3>, 3> product{};
    SaturationTable()
    {
        const std::array<float, 20> &m = glassSaturation();
        for (size_t row = 0; row < 3; ++row)
            for (size_t column = 0; column < 3; ++column)
                for (size_t v = 0; v < 256; ++v)
                    product[row][column][v] = m[row * 5 + column] * float(v);
    }
};

const SaturationTable &saturationTable()
{
    static const SaturationTable table;
    return table;
}

// Saturates `count` pixels given by their four channels into `out`; premultiplied colours stay
// within their alpha.
void saturateRow(const std::array<const quint8 *, 4> &in, QRgb *out, int count)
{
    const auto &t = saturationTable().product;
    for (int x = 0; x < count; ++x) {
        const int b = in[0][x];
        const int g = in[1][x];
        const int r = in[2][x];
        const int a = in[3][x];
        const auto channel = [&](size_t row) {
            const float v = t[row][0][size_t(r)] + t[row][1][size_t(g)] + t[row][2][size_t(b)];
            return v <= 0 ? 0 : std::min(int(v + 0.5f), a);
        };
        out[x] = qRgba(channel(0), channel(1), channel(2), a);
    }
}

// Reused between blurs: a capture every few frames does not allocate its working space again.
struct BlurScratch {
    std::vector<quint8> channels; // four planes of one channel each (blue, green, red, alpha)
    std::vector<quint8> pass;
    std::vector<quint32> sums;
    BoxAverages averages;
};

BlurScratch &blurScratch()
{
    thread_local BlurScratch scratch;
    return scratch;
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

int glassBlurReach(double sigma)
{
    int reach = 0;
    for (const int width : glassBoxWidths(sigma))
        reach += (width - 1) / 2;
    return reach;
}

void blurAndSaturate(QImage &image, double sigma)
{
    if (image.isNull())
        return;
    if (image.format() != QImage::Format_ARGB32_Premultiplied)
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    blurAndSaturateArea(image, image, image.rect(), sigma);
}

void blurAndSaturateArea(const QImage &from, QImage &into, const QRect &area, double sigma)
{
    if (from.isNull() || from.size() != into.size() || from.format() != QImage::Format_ARGB32_Premultiplied
        || into.format() != QImage::Format_ARGB32_Premultiplied)
        return;
    const QRect out = area.intersected(from.rect());
    if (out.isEmpty())
        return;
    // A pixel of `out` depends on the pixels within the blur's reach of it: blurring that much
    // around it, with the picture's own edges clamped as a whole blur clamps them, gives the
    // whole blur's pixels in `out` (the patch's cut edges only spoil what lies outside `out`).
    const int reach = sigma > 0 ? glassBlurReach(sigma) : 0;
    const QRect in = out.adjusted(-reach, -reach, reach, reach).intersected(from.rect());
    const int w = in.width();
    const int h = in.height();
    BlurScratch &s = blurScratch();
    const size_t plane = size_t(w) * size_t(h);
    if (s.channels.size() < plane * 4)
        s.channels.resize(plane * 4);
    std::array<quint8 *, 4> planes{};
    for (size_t c = 0; c < 4; ++c)
        planes[c] = s.channels.data() + c * plane;
    for (int y = 0; y < h; ++y) {
        const auto *line = reinterpret_cast<const quint32 *>(from.constScanLine(in.top() + y)) + in.left();
        const qsizetype at = qsizetype(y) * w;
        for (int x = 0; x < w; ++x) {
            const quint32 p = line[x];
            planes[0][at + x] = quint8(p);
            planes[1][at + x] = quint8(p >> 8);
            planes[2][at + x] = quint8(p >> 16);
            planes[3][at + x] = quint8(p >> 24);
        }
    }
    if (sigma > 0) {
        if (s.pass.size() < plane)
            s.pass.resize(plane);
        for (const int width : glassBoxWidths(sigma)) {
            const int radius = (width - 1) / 2;
            if (radius <= 0)
                continue;
            s.averages.prepare(radius);
            for (quint8 *channel : planes) {
                boxRows(channel, s.pass.data(), w, h, radius, s.averages.of.data());
                boxColumns(s.pass.data(), channel, w, h, radius, s.averages.of.data(), s.sums);
            }
        }
    }
    for (int y = out.top(); y <= out.bottom(); ++y) {
        const qsizetype at = qsizetype(y - in.top()) * w + (out.left() - in.left());
        saturateRow({planes[0] + at, planes[1] + at, planes[2] + at, planes[3] + at},
                    reinterpret_cast<QRgb *>(into.scanLine(y)) + out.left(), out.width());
    }
}

} // namespace tirven
