#include "platform/materials/material_import.h"

#include "base/async.h"
#include "base/errors.h"
#include "domain/webp_image.h"

#include <QBuffer>
#include <QImageReader>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

constexpr int kMaxSide = 12'000;
constexpr qint64 kMaxPixels = 20'000'000;
constexpr int kThumbnailSide = 128;

void verifyNow(const StudyMaterial &material, const QByteArray &bytes)
{
    validateMaterialBytes(material, bytes);
    if (material.isPdf())
        return;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    const QSize size = reader.size();
    if (!size.isValid())
        throw Error(u"Não foi possível ler a imagem."_s);
    if (size.width() < 1 || size.height() < 1 || size.width() > kMaxSide || size.height() > kMaxSide
        || qint64(size.width()) * size.height() > kMaxPixels)
        throw FormatError(u"Imagem muito grande. Use até 20 megapixels."_s);
    if (material.extension == u"webp"_s && reader.imageCount() != 1)
        throw FormatError(u"WEBP animado ainda não é aceito. Use uma imagem estática."_s);
    const int longer = std::max(size.width(), size.height());
    const double factor = longer <= kThumbnailSide ? 1.0 : double(kThumbnailSide) / longer;
    const auto side = [&](int v) {
        return int(std::clamp(std::round(v * factor), 1.0, double(kThumbnailSide)));
    };
    reader.setScaledSize(QSize(side(size.width()), side(size.height())));
    // Decoding the first frame proves the whole picture reads; the pixels are dropped.
    if (reader.read().isNull())
        throw Error(u"Não foi possível ler a imagem."_s);
}

} // namespace

QCoro::Task<> verifyStudyMaterial(StudyMaterial material, QByteArray bytes)
{
    co_await runInWorker(verifyNow, std::move(material), std::move(bytes));
}

} // namespace tirven
