#include "ui/effects/glass_blur.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tirven {

namespace {

// The four channels of a pixel side by side, in the order they lie in it (blue, green, red,
// alpha). A vector of the compiler's own, so one instruction adds all four.
using Lanes = qint32 __attribute__((vector_size(16)));
using FloatLanes = float __attribute__((vector_size(16)));

// A pixel's channels as lanes, and lanes (each in [0, 255], unrounded) rounded back into a
// pixel: three instructions each with SSE2, a lane at a time without it.
#if defined(__SSE2__)
Lanes lanesOf(quint32 p)
{
    const __m128i zero = _mm_setzero_si128();
    return std::bit_cast<Lanes>(_mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(int(p)), zero), zero));
}

quint32 pixelOf(FloatLanes channels)
{
    const __m128i whole = _mm_cvttps_epi32(std::bit_cast<__m128>(channels + 0.5f));
    const __m128i words = _mm_packs_epi32(whole, whole);
    return quint32(_mm_cvtsi128_si32(_mm_packus_epi16(words, words)));
}
#else
Lanes lanesOf(quint32 p)
{
    return Lanes{qint32(p & 0xFF), qint32((p >> 8) & 0xFF), qint32((p >> 16) & 0xFF), qint32(p >> 24)};
}

quint32 pixelOf(FloatLanes channels)
{
    const Lanes c = __builtin_convertvector(channels + 0.5f, Lanes);
    return quint32(c[0]) | quint32(c[1]) << 8 | quint32(c[2]) << 16 | quint32(c[3]) << 24;
}
#endif

// One line of the blur (a row, or a column laid out as a row): the box passes of `radii` along
// the `length` pixels of `in`, the line's ends repeating, for the `count` pixels from `from` on,
// each handed to `hand` (its index from 0, its four channels unrounded). A pass keeps its sums
// whole (no rounding between passes) and makes only what the passes after it read; the last
// sums are divided by the product of the widths once (`kWidestGlassBlur` keeps 255 times that
// product within 31 bits). `sums` is the working space, three lines of lanes.
class BlurLine {
public:
    BlurLine(const std::array<int, 3> &radii, int passes, std::array<std::vector<Lanes>, 3> &sums)
        : _radii(radii)
        , _passes(passes)
        , _sums(sums)
    {
        qint32 product = 1;
        for (int i = passes - 1; i >= 0; --i) {
            if (i + 1 < passes)
                _later[size_t(i)] = _later[size_t(i + 1)] + radii[size_t(i + 1)];
            product *= 2 * radii[size_t(i)] + 1;
        }
        _divide = FloatLanes{} + 1.0f / float(product);
    }

    template<typename Hand>
    void blur(const quint32 *in, int length, int from, int count, Hand &&hand)
    {
        for (std::vector<Lanes> &sums : _sums)
            if (sums.size() < size_t(length))
                sums.resize(size_t(length));
        Lanes *line = _sums[0].data();
        for (int x = 0; x < length; ++x)
            line[x] = lanesOf(in[x]);
        for (int i = 0; i < _passes; ++i) {
            const int first = std::max(0, from - _later[size_t(i)]);
            const int end = std::min(length - 1, from + count - 1 + _later[size_t(i)]);
            Lanes *next = _sums[size_t(1 + i % 2)].data();
            box(line, next, length, first, end, _radii[size_t(i)]);
            line = next;
        }
        for (int x = 0; x < count; ++x)
            hand(x, __builtin_convertvector(line[from + x], FloatLanes) * _divide);
    }

private:
    // One box pass: the sums of `in` over [x - radius, x + radius] into `out[x]` for x in
    // [first, end]. `in` holds what the previous pass made there and within `radius` of it.
    static void box(const Lanes *in, Lanes *out, int length, int first, int end, int radius)
    {
        const int last = length - 1;
        Lanes sum{};
        for (int i = first - radius; i <= first + radius; ++i)
            sum += in[std::clamp(i, 0, last)];
        // In the middle, both ends of the box lie inside the line.
        const int middleFrom = std::clamp(radius, first, end + 1);
        const int middleTo = std::clamp(last - radius - 1, middleFrom - 1, end);
        int x = first;
        for (; x < middleFrom; ++x) {
            out[x] = sum;
            sum += in[std::min(x + radius + 1, last)] - in[std::max(x - radius, 0)];
        }
        for (; x <= middleTo; ++x) {
            out[x] = sum;
            sum += in[x + radius + 1] - in[x - radius];
        }
        for (; x <= end; ++x) {
            out[x] = sum;
            sum += in[std::min(x + radius + 1, last)] - in[std::max(x - radius, 0)];
        }
    }

    std::array<int, 3> _radii;
    int _passes;
    std::array<int, 3> _later{}; // the reach of the passes after each
    FloatLanes _divide;
    std::array<std::vector<Lanes>, 3> &_sums;
};

// The saturation of `glassSaturation` on the four channels (blue, green, red, alpha): the
// matrix's columns laid out in the channels' order, so a pixel is four products added.
struct SaturationColumns {
    std::array<FloatLanes, 4> of{};
    SaturationColumns()
    {
        const std::array<float, 20> &m = glassSaturation();
        // The matrix's rows are red, green, blue and alpha; its columns R, G, B, A.
        for (int channel = 0; channel < 4; ++channel) {
            const int column = channel == 3 ? 3 : 2 - channel;
            for (int lane = 0; lane < 4; ++lane) {
                const int row = lane == 3 ? 3 : 2 - lane;
                of[size_t(channel)][lane] = m[size_t(row * 5 + column)];
            }
        }
    }
};

const SaturationColumns &saturationColumns()
{
    static const SaturationColumns columns;
    return columns;
}

// A pixel saturated from its four channels (unrounded); premultiplied colours stay within their
// alpha.
quint32 saturated(FloatLanes c, const SaturationColumns &m)
{
    FloatLanes v = m.of[0] * c[0] + m.of[1] * c[1] + m.of[2] * c[2] + m.of[3] * c[3];
    const FloatLanes alpha = FloatLanes{} + c[3];
    v = v < 0 ? FloatLanes{} : v;
    v = v > alpha ? alpha : v;
    return pixelOf(v);
}

// Reused between blurs: a capture every few frames does not allocate its working space again.
struct BlurScratch {
    std::vector<quint32> across; // the patch blurred along its rows, a column per row
    std::array<std::vector<Lanes>, 3> sums; // a line's passes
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
    sigma = std::min(sigma, kWidestGlassBlur);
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
    std::array<int, 3> radii{};
    int passes = 0;
    int reach = 0;
    for (const int width : glassBoxWidths(sigma))
        if (width > 1) {
            radii[size_t(passes++)] = (width - 1) / 2;
            reach += (width - 1) / 2;
        }
    const SaturationColumns &saturation = saturationColumns();
    if (passes == 0) {
        for (int y = out.top(); y <= out.bottom(); ++y) {
            const auto *line = reinterpret_cast<const quint32 *>(from.constScanLine(y)) + out.left();
            QRgb *target = reinterpret_cast<QRgb *>(into.scanLine(y)) + out.left();
            for (int x = 0; x < out.width(); ++x)
                target[x] = saturated(__builtin_convertvector(lanesOf(line[x]), FloatLanes), saturation);
        }
        return;
    }
    // A pixel of `out` depends on the pixels within the blur's reach of it: blurring that much
    // around it, with the picture's own edges clamped as a whole blur clamps them, gives the
    // whole blur's pixels in `out`. The rows of `in` are blurred along into the columns of
    // `out`, kept a column per row (rounded to 8 bits) so that the blur down them runs along a
    // line too.
    const QRect in = out.adjusted(-reach, -reach, reach, reach).intersected(from.rect());
    const int h = in.height();
    const int columns = out.width();
    BlurScratch &s = blurScratch();
    if (s.across.size() < size_t(columns) * size_t(h))
        s.across.resize(size_t(columns) * size_t(h));
    BlurLine line(radii, passes, s.sums);
    for (int y = 0; y < h; ++y) {
        const auto *row = reinterpret_cast<const quint32 *>(from.constScanLine(in.top() + y)) + in.left();
        quint32 *column = s.across.data() + y;
        line.blur(row, in.width(), out.left() - in.left(), columns,
                  [column, h](int x, FloatLanes c) { column[qsizetype(x) * h] = pixelOf(c); });
    }
    // The rows of `into` are written after every row of `from` is read (they may be one picture).
    const qsizetype stride = into.bytesPerLine() / qsizetype(sizeof(QRgb));
    QRgb *target = reinterpret_cast<QRgb *>(into.bits()) + qsizetype(out.top()) * stride + out.left();
    for (int x = 0; x < columns; ++x)
        line.blur(s.across.data() + qsizetype(x) * h, h, out.top() - in.top(), out.height(),
                  [column = target + x, stride, &saturation](int y, FloatLanes c) {
                      column[qsizetype(y) * stride] = saturated(c, saturation);
                  });
}

} // namespace tirven
