#include "platform/settings/wallpaper_import.h"

#include "base/async.h"
#include "base/errors.h"
#include "domain/webp_image.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

constexpr int kMaxPictureSide = 2560;
constexpr double kGlassLumaCeiling = 0.4;
constexpr double kGlassSaturation = 1.9;

int roundClamped(double value, int high)
{
    // std::round takes halves away from zero, which is how every size here rounds.
    return int(std::clamp(std::round(value), 1.0, double(high)));
}

bool isPng(const QByteArray &b)
{
    return b.size() >= 8 && b.startsWith(QByteArray("\x89PNG", 4));
}

bool isJpeg(const QByteArray &b)
{
    return b.size() >= 3 && b.startsWith(QByteArray("\xFF\xD8\xFF", 3));
}

[[noreturn]] void undecodable()
{
    throw Error(u"Não foi possível usar essa imagem."_s);
}

// Qt maps a PNG quality of 80 to zlib's fastest level: the files come out about half as large
// again as at the default level, far below the store's limit, and are written several times
// faster.
constexpr int kPngQuality = 80;

QByteArray encodePng(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (image.isNull() || !image.save(&buffer, "PNG", kPngQuality))
        return {};
    return bytes;
}

// An opaque picture gets an opaque glass copy: three channels to encode instead of four.
QImage glassCopyToStore(const QImage &frame)
{
    QImage glass = glassCopy(frame);
    if (!frame.hasAlphaChannel())
        glass.convertTo(QImage::Format_RGB32);
    return glass;
}

WallpaperFiles buildFiles(const QImage &frame)
{
    // The picture is encoded on another worker while its glass copy is drawn and encoded here.
    QFuture<QByteArray> encoding = QtConcurrent::run([&frame] { return encodePng(frame); });
    QByteArray blurred;
    try {
        blurred = encodePng(glassCopyToStore(frame));
    } catch (...) {
        // The worker still reads `frame`: it ends before the frame goes. Waiting rethrows the
        // worker's own failure, so it is not done in a destructor, where that would abort.
        encoding.waitForFinished();
        throw;
    }
    // Rethrows a failure of the worker's encoding, which the caller reports.
    const QByteArray image = encoding.result();
    if (image.isEmpty() || blurred.isEmpty())
        throw FormatError(u"Não foi possível preparar a imagem."_s);
    return WallpaperFiles::make(image, blurred);
}

WallpaperFiles prepareNow(const QByteArray &bytes)
{
    const bool webp = hasWebPHeader(bytes);
    if ((!isPng(bytes) && !isJpeg(bytes) && !webp) || bytes.size() > kMaxWallpaperSourceBytes)
        throw FormatError(u"Use uma imagem PNG, JPEG ou WEBP estático com até 25 MB."_s);
    if (webp)
        validateStaticWebP(bytes);

    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The bytes decide the format, never a name.
    reader.setDecideFormatFromContent(true);
    const QSize source = reader.size();
    if (!source.isValid())
        undecodable();
    if (source.width() < 1 || source.height() < 1 || source.width() > kMaxWallpaperSourceSide
        || source.height() > kMaxWallpaperSourceSide
        || qint64(source.width()) * source.height() > kMaxWallpaperSourcePixels)
        throw FormatError(u"Imagem com dimensões muito grandes. Use uma versão menor."_s);
    if (webp && reader.imageCount() > 1)
        throw FormatError(u"WEBP animado ainda não é aceito. Use uma imagem estática."_s);

    const QSize target = wallpaperDecodeSize(source);
    if (target != source)
        reader.setScaledSize(target);
    QImage frame = reader.read();
    if (frame.isNull())
        undecodable();
    if (frame.size() != target)
        frame = frame.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return buildFiles(frame);
}

std::optional<WallpaperFiles> refreshNow(const WallpaperFiles &files)
{
    const int width = pngWidth(files.image());
    if (pngWidth(files.blurred()) == glassCopyWidth(width))
        return std::nullopt;
    QImage image;
    if (!image.loadFromData(files.image(), "PNG"))
        undecodable();
    const QByteArray blurred = encodePng(glassCopyToStore(image));
    if (blurred.isEmpty())
        throw FormatError(u"Não foi possível preparar a imagem."_s);
    return WallpaperFiles::make(files.image(), blurred);
}

QByteArray readSource(const QString &path)
{
    const qint64 length = QFileInfo(path).size();
    if (length < kMinWallpaperSourceBytes || length > kMaxWallpaperSourceBytes)
        throw FormatError(u"Escolha uma imagem com até 25 MB."_s);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileSystemError(u"Não foi possível ler a imagem."_s, path);
    // One byte more than announced tells a file that grew meanwhile.
    QByteArray bytes = file.read(length + 1);
    if (bytes.size() != length)
        throw FormatError(u"A imagem mudou durante a leitura. Tente de novo."_s);
    return bytes;
}

// Horizontal pass over one row of `width` RGBA pixels; the row is first padded with its edge
// pixels so that the taps run over contiguous memory without a bounds check.
void blurRow(const float *in, float *out, int width, const std::vector<float> &kernel,
             std::vector<float> &padded)
{
    const int radius = int(kernel.size() / 2);
    const size_t channels = size_t(width) * 4;
    padded.resize(channels + size_t(radius) * 8);
    float *p = padded.data();
    for (int k = 0; k < radius; ++k) {
        std::copy(in, in + 4, p + size_t(k) * 4);
        std::copy(in + channels - 4, in + channels, p + size_t(radius) * 4 + channels + size_t(k) * 4);
    }
    std::copy(in, in + channels, p + size_t(radius) * 4);
    std::fill(out, out + channels, 0.0f);
    for (size_t k = 0; k < kernel.size(); ++k) {
        const float w = kernel[k];
        const float *tap = p + k * 4;
        for (size_t i = 0; i < channels; ++i)
            out[i] += w * tap[i];
    }
}

// Vertical pass: each output row is the weighted sum of whole input rows, which keeps the reads
// sequential (a column walk would touch a new cache line at every tap).
void blurColumns(const std::vector<float> &in, std::vector<float> &out, int width, int height,
                 const std::vector<float> &kernel)
{
    const int radius = int(kernel.size() / 2);
    const size_t channels = size_t(width) * 4;
    for (int y = 0; y < height; ++y) {
        float *row = out.data() + size_t(y) * channels;
        std::fill(row, row + channels, 0.0f);
        for (int k = -radius; k <= radius; ++k) {
            const float w = kernel[size_t(k + radius)];
            const float *source = in.data() + size_t(std::clamp(y + k, 0, height - 1)) * channels;
            for (size_t i = 0; i < channels; ++i)
                row[i] += w * source[i];
        }
    }
}

} // namespace

QSize wallpaperDecodeSize(QSize source)
{
    const int longer = std::max(source.width(), source.height());
    const double scale = longer <= kMaxPictureSide ? 1.0 : double(kMaxPictureSide) / longer;
    return {roundClamped(source.width() * scale, kMaxWallpaperSourceSide),
            roundClamped(source.height() * scale, kMaxWallpaperSourceSide)};
}

int glassCopyWidth(int width)
{
    return roundClamped(width * 0.75, kMaxGlassCopyWidth);
}

QSize glassCopySize(QSize picture)
{
    const int width = glassCopyWidth(picture.width());
    const double height = picture.width() > 0 ? double(width) * picture.height() / picture.width() : 1.0;
    return {width, roundClamped(height, kMaxWallpaperSourceSide)};
}

double glassBlurSigma(int width)
{
    return width * 10.4 / 1920.0;
}

double brightLuma(const QImage &image)
{
    // Straight colours: a premultiplied or indexed picture is converted, the common 32-bit ones
    // are read in place.
    const QImage::Format format = image.format();
    const QImage pixels = format == QImage::Format_RGB32 || format == QImage::Format_ARGB32
        ? image
        : image.convertToFormat(QImage::Format_ARGB32);
    const qint64 count = qint64(pixels.width()) * pixels.height();
    std::array<qint64, 256> histogram{};
    for (int y = 0; y < pixels.height(); ++y) {
        const auto *p = reinterpret_cast<const QRgb *>(pixels.constScanLine(y));
        for (int x = 0; x < pixels.width(); ++x) {
            // 0.299 R + 0.587 G + 0.114 B in thousandths, rounded half up: exact, unlike doubles.
            const int luma = (299 * qRed(p[x]) + 587 * qGreen(p[x]) + 114 * qBlue(p[x]) + 500) / 1000;
            ++histogram[size_t(luma)];
        }
    }
    const double wanted = 0.95 * double(count);
    qint64 sum = 0;
    for (int j = 0; j < 256; ++j) {
        sum += histogram[size_t(j)];
        if (count > 0 && double(sum) >= wanted)
            return j / 255.0;
    }
    return 1.0;
}

std::array<double, 20> glassLight(double factor)
{
    constexpr double weights[3] = {0.299, 0.587, 0.114};
    std::array<double, 20> m{};
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            const double value =
                (1.0 - kGlassSaturation) * weights[column] + (row == column ? kGlassSaturation : 0.0);
            m[size_t(row * 5 + column)] = value * factor;
        }
    }
    m[18] = 1.0;
    return m;
}

QImage applyColorMatrix(const QImage &image, const std::array<double, 20> &m)
{
    QImage out = image.convertToFormat(QImage::Format_RGBA8888);
    for (int y = 0; y < out.height(); ++y) {
        uchar *p = out.scanLine(y);
        for (int x = 0; x < out.width(); ++x, p += 4) {
            const double in[4] = {double(p[0]), double(p[1]), double(p[2]), double(p[3])};
            for (int row = 0; row < 4; ++row) {
                const double *r = &m[size_t(row * 5)];
                const double v = r[0] * in[0] + r[1] * in[1] + r[2] * in[2] + r[3] * in[3] + r[4];
                p[row] = uchar(std::clamp(std::round(v), 0.0, 255.0));
            }
        }
    }
    return out;
}

QImage gaussianBlur(const QImage &image, double sigma)
{
    QImage source = image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    if (sigma <= 0 || source.isNull())
        return source;
    const int radius = std::max(1, int(std::ceil(sigma * 3)));
    std::vector<float> kernel(size_t(2 * radius + 1));
    double total = 0;
    for (int k = -radius; k <= radius; ++k) {
        const double w = std::exp(-(k * k) / (2 * sigma * sigma));
        kernel[size_t(k + radius)] = float(w);
        total += w;
    }
    for (float &w : kernel)
        w = float(w / total);

    const int width = source.width();
    const int height = source.height();
    const size_t channels = size_t(width) * 4;
    std::vector<float> a(channels * size_t(height));
    std::vector<float> b(a.size());
    std::vector<float> line(channels);
    std::vector<float> padded;
    for (int y = 0; y < height; ++y) {
        const uchar *p = source.constScanLine(y);
        std::copy(p, p + channels, line.begin());
        blurRow(line.data(), a.data() + size_t(y) * channels, width, kernel, padded);
    }
    blurColumns(a, b, width, height, kernel);
    for (int y = 0; y < height; ++y) {
        uchar *p = source.scanLine(y);
        const float *q = b.data() + size_t(y) * channels;
        for (size_t i = 0; i < channels; ++i)
            p[i] = uchar(std::clamp(int(q[i] + 0.5f), 0, 255));
    }
    return source;
}

QImage glassCopy(const QImage &image)
{
    const QSize size = glassCopySize(image.size());
    const double luma = brightLuma(image);
    const double factor = luma > kGlassLumaCeiling ? kGlassLumaCeiling / luma : 1.0;
    const double sigma = glassBlurSigma(size.width());
    // A blur this wide leaves no detail finer than a few pixels, so it is drawn at half the size
    // and scaled up: the same picture for an eighth of the work.
    const bool halved = sigma >= 4.0;
    const QSize work = halved ? QSize(std::max(1, size.width() / 2), std::max(1, size.height() / 2)) : size;
    const QImage scaled = image.scaled(work, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QImage blurred =
        gaussianBlur(applyColorMatrix(scaled, glassLight(factor)), sigma * work.width() / size.width());
    if (halved)
        blurred = blurred.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return blurred;
}

int pngWidth(const QByteArray &png)
{
    if (png.size() < 20)
        return 0;
    const auto *p = reinterpret_cast<const uchar *>(png.constData()) + 16;
    return int((quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]));
}

QCoro::Task<WallpaperFiles> prepareWallpaper(QByteArray bytes)
{
    co_return co_await runInWorker(prepareNow, std::move(bytes));
}

QCoro::Task<WallpaperFiles> readWallpaperFile(QString path)
{
    QByteArray bytes = co_await runInWorker(readSource, std::move(path));
    co_return co_await prepareWallpaper(std::move(bytes));
}

FileTypeGroup wallpaperFileTypes()
{
    return FileTypeGroup{
        .label = u"Imagens PNG, JPEG e WEBP estático"_s,
        .mediaTypes = {u"image/png"_s, u"image/jpeg"_s, u"image/webp"_s},
        .extensions = {u"png"_s, u"jpg"_s, u"jpeg"_s, u"webp"_s},
        .uniformTypeIdentifiers = {u"public.png"_s, u"public.jpeg"_s, u"org.webmproject.webp"_s}};
}

QCoro::Task<std::optional<WallpaperFiles>> pickWallpaper(FileOpenPicker pick)
{
    QCoro::Task<std::optional<QString>> picking = pick(wallpaperFileTypes());
    std::optional<QString> path = co_await std::move(picking);
    if (!path)
        co_return std::nullopt;
    QCoro::Task<WallpaperFiles> reading = readWallpaperFile(std::move(*path));
    WallpaperFiles files = co_await std::move(reading);
    co_return files;
}

QCoro::Task<std::optional<WallpaperFiles>> refreshGlassCopy(WallpaperFiles files)
{
    co_return co_await runInWorker(refreshNow, std::move(files));
}

} // namespace tirven
