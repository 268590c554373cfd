/*
 * Turns chosen files into cleaned, size-checked imports and tests whether a material's bytes match
 * its record. Reading takes two passes: the first plans every file from its name and length, the
 * second loads the content, so a bad last file is refused before the first is read.
 * pickStudyMaterials and readMaterialSelection both lead to readMaterialSelectionNow, which runs
 * in a worker when reached through them. Reading does not look at the content; that is the
 * separate task of verifyStudyMaterial.
 */
#include "platform/materials/material_import.h"

#include "base/async.h"
#include "base/errors.h"
#include "base/files.h"
#include "base/text.h"
#include "domain/materials/material_selection.h"
#include "domain/webp_image.h"

#include <QBuffer>
#include <QFileInfo>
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
    // The record's rules come first, and for a PDF they are the whole check.
    validateMaterialBytes(material, bytes);
    if (material.isPdf())
        return;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The format is taken from the bytes, not guessed from a name.
    reader.setDecideFormatFromContent(true);
    // Read ahead of the pixels, so the limits below apply before the full decode.
    const QSize size = reader.size();
    if (!size.isValid())
        throw Error(u"Não foi possível ler a imagem."_s);
    // Both limits count: 12,000 by 1,600 is 19.2 million pixels and passes, while 12,000 by 2,000
    // keeps within the side limit but is refused at 24 million.
    if (size.width() < 1 || size.height() < 1 || size.width() > kMaxSide || size.height() > kMaxSide
        || qint64(size.width()) * size.height() > kMaxPixels)
        throw FormatError(u"Imagem muito grande. Use até 20 megapixels."_s);
    if (material.extension == u"webp"_s && reader.imageCount() != 1)
        throw FormatError(u"WEBP animado ainda não é aceito. Use uma imagem estática."_s);
    const int longer = std::max(size.width(), size.height());
    // Pictures are only ever scaled down. 4,000 by 3,000 has the factor 0.032 and becomes 128 by
    // 96. For 12,000 by 10 the short side rounds to 0, and the clamp lifts it to 1 so that the
    // size stays valid.
    const double factor = longer <= kThumbnailSide ? 1.0 : double(kThumbnailSide) / longer;
    const auto side = [&](int v) {
        return int(std::clamp(std::round(v * factor), 1.0, double(kThumbnailSide)));
    };
    reader.setScaledSize(QSize(side(size.width()), side(size.height())));
    // Decoding the first frame proves the whole picture reads; the pixels are dropped.
    if (reader.read().isNull())
        throw Error(u"Não foi possível ler a imagem."_s);
}

// Counts the dot, so ".jpeg" is 5 units. It matters only for names that have to be cut.
constexpr qsizetype kMaxImportExtension = 8;
constexpr qint64 kMinImportSize = 8;

const QStringList &importExtensions()
{
    static const QStringList extensions{u"pdf"_s, u"png"_s, u"jpg"_s, u"jpeg"_s, u"webp"_s};
    return extensions;
}

// A name without a dot gives an empty string, which is not among the accepted extensions and so is
// refused by the caller.
QString importExtensionOf(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.sliced(dot + 1).toLower();
}

} // namespace

QString materialImportName(QStringView name)
{
    // Either separator ends the folder part. With neither, both searches give -1 and the slice
    // starts at 0, keeping the whole name.
    const qsizetype slash = std::max(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\'));
    QString cleaned;
    for (const QChar c : name.sliced(slash + 1)) {
        if (c.unicode() > 0x1f)
            cleaned += c;
    }
    cleaned = text::trim(cleaned);
    if (cleaned.size() <= kMaxMaterialNameLength)
        return cleaned;
    const qsizetype dot = cleaned.lastIndexOf(u'.');
    const QString extension = dot < 0 ? QString() : cleaned.sliced(dot);
    if (extension.size() > kMaxImportExtension)
        throw FormatError(u"Nome de arquivo inválido."_s);
    // The extension is kept whole and the stem gives way: a name of 170 units ending in ".pdf"
    // keeps 156 units and comes out at 160.
    qsizetype keep = kMaxMaterialNameLength - extension.size();
    // A high surrogate in the last kept place would lose its other half, so the cut moves back one
    // unit.
    if (keep > 0 && cleaned.at(keep - 1).isHighSurrogate())
        --keep;
    return cleaned.left(keep) + extension;
}

QList<ImportedStudyMaterial> readMaterialSelectionNow(const QList<MaterialFileChoice> &files)
{
    if (files.size() > kMaxMaterialFiles)
        throw FormatError(u"Selecione até 10 arquivos por vez."_s);
    struct Planned {
        QString name;
        QString extension;
        qint64 length = 0;
    };
    // Filled in the order of `files`, so the same index names the same file in both lists during
    // the second pass.
    QList<Planned> planned;
    qint64 total = 0;
    for (const MaterialFileChoice &file : files) {
        const QString name = materialImportName(file.name);
        const QString extension = importExtensionOf(name);
        if (!importExtensions().contains(extension))
            throw FormatError(name
                              + u": use PDF, PNG, JPEG ou WEBP estático. Nenhum arquivo foi adicionado."_s);
        // Only a regular file has a length to trust; anything else reads as empty and is refused.
        const QFileInfo info(file.path);
        const qint64 length = info.isFile() ? info.size() : 0;
        if (length < kMinImportSize || length > kMaxMaterialSize)
            throw FormatError(
                name + u": escolha um arquivo de até 20 MB, não vazio. Nenhum arquivo foi adicionado."_s);
        total += length;
        // Checked inside the loop, so planning stops at the first file that takes the sum over the
        // limit.
        if (total > kMaxMaterialSelectionBytes)
            throw FormatError(u"O conjunto excede 64 MiB. Selecione menos arquivos por vez."_s);
        planned.push_back({name, extension, length});
    }
    QList<ImportedStudyMaterial> imported;
    for (qsizetype i = 0; i < files.size(); ++i) {
        const Planned &file = planned[i];
        // Read as the regular file it was measured as: a FIFO or device put in its place never
        // blocks the worker, and the read goes no further than the length planned.
        const QString changed = file.name + u" mudou durante a leitura. Selecione novamente."_s;
        const QByteArray bytes =
            readRegularFile(files[i].path,
                            {.minBytes = 0,
                             .maxBytes = file.length,
                             .wrongSize = file.name + u" excedeu o limite durante a leitura."_s,
                             .changed = changed,
                             .failure = u"Não foi possível abrir o arquivo."_s,
                             .afterRead = {}});
        // Fewer bytes than planned mean that the file shrank after it was measured. Throwing here
        // also drops the files already read.
        if (bytes.size() != file.length)
            throw FormatError(changed);
        imported.push_back({bytes, file.name, file.extension});
    }
    return imported;
}

QCoro::Task<QList<ImportedStudyMaterial>> readMaterialSelection(QList<MaterialFileChoice> files)
{
    auto reading = runInWorker(readMaterialSelectionNow, std::move(files));
    co_return co_await std::move(reading);
}

FileTypeGroup materialFileTypes()
{
    // The dialog shares its extension list with the check in readMaterialSelectionNow, so a type
    // added there is offered and accepted together.
    return {.label = u"PDF e imagens"_s,
            .mediaTypes = {u"application/pdf"_s, u"image/png"_s, u"image/jpeg"_s, u"image/webp"_s},
            .extensions = importExtensions(),
            .uniformTypeIdentifiers = {}};
}

QCoro::Task<QList<ImportedStudyMaterial>> pickStudyMaterials(FilesOpenPicker pick)
{
    auto picking = pick(materialFileTypes());
    const QStringList chosen = co_await std::move(picking);
    // A cancelled dialog returns here, before any worker is started.
    if (chosen.isEmpty())
        co_return {};
    QList<MaterialFileChoice> files;
    for (const QString &path : chosen)
        files.push_back({QFileInfo(path).fileName(), path});
    auto reading = readMaterialSelection(std::move(files));
    co_return co_await std::move(reading);
}

QCoro::Task<> verifyStudyMaterial(StudyMaterial material, QByteArray bytes)
{
    // Both values are moved into the worker, so the check does not depend on data the caller still
    // holds.
    co_await runInWorker(verifyNow, std::move(material), std::move(bytes));
}

} // namespace tirven
