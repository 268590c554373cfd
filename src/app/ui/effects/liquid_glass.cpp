#include "ui/effects/liquid_glass.h"

#include "base/async.h"
#include "core/asset_bundle.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QTransform>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

std::optional<QFuture<QImage>> &mapLoad()
{
    static std::optional<QFuture<QImage>> load;
    return load;
}

QImage readMap(const QString &path)
{
    const auto failed = [](const QString &error) {
        qDebug("%s", qUtf8Printable(u"Vidro sem refração: "_s + error));
        return QImage();
    };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return failed(file.errorString());
    QBuffer bytes;
    bytes.setData(file.readAll());
    QImageReader reader(&bytes, "jpg");
    const QImage map = reader.read();
    if (map.isNull())
        return failed(reader.errorString());
    return map.convertToFormat(QImage::Format_RGB32);
}

// Where a panel coordinate `at` (of a panel `length` long) reads the map `size` pixels long:
// the map's first half along the panel's start, its last half along its end, its middle column
// (neutral) stretched between them.
int mapIndex(double at, double length, int size)
{
    const double half = size / 2.0;
    const double place = at < length / 2 ? std::min(at, half) : size - std::min(length - at, half);
    return std::clamp(int(std::floor(place)), 0, size - 1);
}

// A map channel's offset from neutral; the small wobble a JPEG leaves in flat parts is none.
inline int bendOf(int channel)
{
    const int offset = channel - 128;
    return std::abs(offset) <= 2 ? 0 : offset;
}

// The picture's pixel at (u, v), in its own pixel units, clamped to its edges.
class Sampler {
public:
    explicit Sampler(const QImage &picture)
        : _bits(picture.constBits())
        , _stride(picture.bytesPerLine())
        , _width(picture.width())
        , _height(picture.height())
    {
    }

    // The pixel a point lies on: its whole part clamped into the picture, the edge's past it.
    QRgb nearest(double u, double v) const
    {
        const int x = int(std::clamp(u, 0.0, _width - 1.0));
        const int y = int(std::clamp(v, 0.0, _height - 1.0));
        return pixel(x, y);
    }

    // Between the four pixels around a point.
    QRgb between(double u, double v) const
    {
        // Far outside the picture is its edge (and stays a number an int can hold).
        u = std::clamp(u, -1.0, _width + 1.0);
        v = std::clamp(v, -1.0, _height + 1.0);
        const double fu = u - 0.5;
        const double fv = v - 0.5;
        const double x0f = std::floor(fu);
        const double y0f = std::floor(fv);
        const uint tx = uint(std::lround((fu - x0f) * 256));
        const uint ty = uint(std::lround((fv - y0f) * 256));
        const int x0 = std::clamp(int(x0f), 0, _width - 1);
        const int y0 = std::clamp(int(y0f), 0, _height - 1);
        const int x1 = std::clamp(int(x0f) + 1, 0, _width - 1);
        const int y1 = std::clamp(int(y0f) + 1, 0, _height - 1);
        return mix(mix(pixel(x0, y0), pixel(x1, y0), tx), mix(pixel(x0, y1), pixel(x1, y1), tx), ty);
    }

private:
    QRgb pixel(int x, int y) const
    {
        return reinterpret_cast<const QRgb *>(_bits + qsizetype(y) * _stride)[x];
    }

    // a + (b - a) × t / 256 on each channel, t in [0, 256].
    static QRgb mix(QRgb a, QRgb b, uint t)
    {
        const uint s = 256 - t;
        const uint rb = (((a & 0xff00ff) * s + (b & 0xff00ff) * t) >> 8) & 0xff00ff;
        const uint ag = ((((a >> 8) & 0xff00ff) * s + ((b >> 8) & 0xff00ff) * t) >> 8) & 0xff00ff;
        return rb | (ag << 8);
    }

    const uchar *_bits;
    qsizetype _stride;
    int _width;
    int _height;
};

} // namespace

LiquidUniforms liquidUniforms(const QSizeF &panel, const QTransform &toWindow, const QRectF &area)
{
    const double rw = area.width();
    const double rh = area.height();
    return {float(panel.width()),
            float(panel.height()),
            float(toWindow.m11() / rw),
            float(toWindow.m22() / rh),
            float((toWindow.dx() - area.left()) / rw),
            float((toWindow.dy() - area.top()) / rh),
            float(1 / rw),
            float(1 / rh),
            -80.0F,
            -92.0F,
            -104.0F};
}

QImage refractLiquidGlass(const LiquidUniforms &uniforms, const QImage &source, const QImage &sourceMap,
                          bool smooth, double scale, const QRect &skip)
{
    const double width = uniforms[0];
    const double height = uniforms[1];
    if (source.isNull() || !(width > 0) || !(height > 0) || !(scale > 0) || !std::isfinite(scale))
        return {};
    const QImage picture =
        source.format() == QImage::Format_ARGB32_Premultiplied || source.format() == QImage::Format_RGB32
        ? source
        : source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage map = sourceMap.isNull() || sourceMap.format() == QImage::Format_RGB32
        ? sourceMap
        : sourceMap.convertToFormat(QImage::Format_RGB32);
    const int outWidth = std::max(1, int(std::ceil(width * scale)));
    const int outHeight = std::max(1, int(std::ceil(height * scale)));
    QImage out(outWidth, outHeight, QImage::Format_ARGB32_Premultiplied);
    out.setDevicePixelRatio(scale); // drawn at the panel's size
    if (!skip.isEmpty())
        out.fill(Qt::transparent);
    const double pictureWidth = picture.width();
    const double pictureHeight = picture.height();

    // Per column and row: where the unbent point lies in the picture's pixels, and the map's
    // column or row that bends it.
    std::vector<double> across(static_cast<size_t>(outWidth));
    std::vector<int> mapColumn(static_cast<size_t>(outWidth), 0);
    for (int i = 0; i < outWidth; ++i) {
        const double x = (i + 0.5) / scale;
        across[size_t(i)] = (x * uniforms[2] + uniforms[4]) * pictureWidth;
        if (!map.isNull())
            mapColumn[size_t(i)] = mapIndex(x, width, map.width());
    }
    // One bend unit (a map offset of 1 of 255) in the picture's pixels, per colour.
    std::array<double, 3> bendAcross{};
    std::array<double, 3> bendDown{};
    for (size_t c = 0; c < 3; ++c) {
        bendAcross[c] = uniforms[8 + c] / 255.0 * uniforms[6] * pictureWidth;
        bendDown[c] = uniforms[8 + c] / 255.0 * uniforms[7] * pictureHeight;
    }

    const Sampler sampler(picture);
    // Without sampling between pixels, an unbent point's pixel is known per column and row.
    std::vector<int> nearColumn(static_cast<size_t>(outWidth));
    for (int i = 0; i < outWidth; ++i)
        nearColumn[size_t(i)] = int(std::clamp(across[size_t(i)], 0.0, pictureWidth - 1));
    const auto bendRow = [&](auto smoothly, QRgb *row, int from, int to, const QRgb *bends, double down) {
        const auto sample = [&](double u, double v) {
            if constexpr (decltype(smoothly)::value)
                return sampler.between(u, v);
            else
                return sampler.nearest(u, v);
        };
        const auto *line = reinterpret_cast<const QRgb *>(
            picture.constScanLine(int(std::clamp(down, 0.0, pictureHeight - 1))));
        for (int i = from; i < to; ++i) {
            const QRgb bend = bends ? bends[mapColumn[size_t(i)]] : qRgb(128, 128, 128);
            const int bx = bendOf(qRed(bend));
            const int by = bendOf(qGreen(bend));
            const double u = across[size_t(i)];
            if (bx == 0 && by == 0) {
                if constexpr (decltype(smoothly)::value)
                    row[i] = sampler.between(u, down);
                else
                    row[i] = line[nearColumn[size_t(i)]];
                continue;
            }
            // Each colour from its own bent point: the rim's slight rainbow.
            const QRgb red = sample(u + bx * bendAcross[0], down + by * bendDown[0]);
            const QRgb green = sample(u + bx * bendAcross[1], down + by * bendDown[1]);
            const QRgb blue = sample(u + bx * bendAcross[2], down + by * bendDown[2]);
            const int alpha = qAlpha(green);
            row[i] = qRgba(std::min(qRed(red), alpha), qGreen(green), std::min(qBlue(blue), alpha), alpha);
        }
    };
    for (int j = 0; j < outHeight; ++j) {
        const double y = (j + 0.5) / scale;
        const double down = (y * uniforms[3] + uniforms[5]) * pictureHeight;
        const QRgb *bends = map.isNull()
            ? nullptr
            : reinterpret_cast<const QRgb *>(map.constScanLine(mapIndex(y, height, map.height())));
        auto *row = reinterpret_cast<QRgb *>(out.scanLine(j));
        // The pixels left and right of what is skipped on this row.
        const bool skipping = j >= skip.top() && j <= skip.bottom();
        const int to = skipping ? std::clamp(skip.left(), 0, outWidth) : outWidth;
        const int from = skipping ? std::clamp(skip.right() + 1, to, outWidth) : outWidth;
        for (const auto &[a, b] : {std::pair(0, to), std::pair(from, outWidth)}) {
            if (smooth)
                bendRow(std::true_type{}, row, a, b, bends, down);
            else
                bendRow(std::false_type{}, row, a, b, bends, down);
        }
    }
    return out;
}

QMarginsF liquidRims(const QImage &sourceMap)
{
    if (sourceMap.isNull())
        return {};
    const QImage map = sourceMap.format() == QImage::Format_RGB32
        ? sourceMap
        : sourceMap.convertToFormat(QImage::Format_RGB32);
    // A panel point `at` from its start reads the map's index `at` until the middle; `at` from
    // its end, index `size - at`; the middle index all along its middle. So a map pixel is left
    // out of a panel's middle by a margin past its index on one side; the rims take, for every
    // bending pixel, its nearest side, the same all round.
    const int width = map.width();
    const int height = map.height();
    constexpr double kEverywhere = 1 << 20;
    const auto need = [](int index, int size) {
        const int half = size / 2;
        const double fromStart = index < half ? index + 1.0 : kEverywhere;
        const double fromEnd = index > half ? double(size - index) + 1 : kEverywhere;
        return std::min(fromStart, fromEnd);
    };
    double rim = 0;
    for (int y = 0; y < height; ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(map.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            if (bendOf(qRed(line[x])) != 0 || bendOf(qGreen(line[x])) != 0)
                rim = std::max(rim, std::min(need(x, width), need(y, height)));
        }
    }
    return {rim, rim, rim, rim};
}

QFuture<QImage> LiquidGlass::load()
{
    auto &load = mapLoad();
    if (!load)
        // In the program's own workers: Qt's painting waits for its turn in its global pool.
        load = QtConcurrent::run(&workerPool(), readMap, AssetBundle::path(QString::fromUtf16(kMapAsset)));
    return *load;
}

QImage LiquidGlass::ready()
{
    const auto &load = mapLoad();
    return load && load->isResultReadyAt(0) ? load->resultAt(0) : QImage();
}

void LiquidGlass::forget()
{
    auto &load = mapLoad();
    if (load)
        load->waitForFinished();
    load.reset();
}

const QImage &LiquidRefraction::refracted(const LiquidUniforms &uniforms, const QImage &picture,
                                          const QImage &map, bool smooth, double scale, const QRect &skip)
{
    if (_image.isNull() || uniforms != _uniforms || picture.cacheKey() != _picture || map.cacheKey() != _map
        || smooth != _smooth || scale != _scale || skip != _skip) {
        _uniforms = uniforms;
        _picture = picture.cacheKey();
        _map = map.cacheKey();
        _smooth = smooth;
        _scale = scale;
        _skip = skip;
        _image = refractLiquidGlass(uniforms, picture, map, smooth, scale, skip);
        ++_computations;
    }
    return _image;
}

} // namespace tirven
