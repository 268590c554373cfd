/*
 * Turns encoded image bytes into a PNG of bounded size with a cleaned name, and checks stored PNGs
 * against their recorded size. A picked path goes through pickNoteImage, readNoteImageFile and
 * importNoteImage in turn, each handing its result to the next, so all three ways in end in
 * intakeNow. That function and verifyNow share checkPngHeader, which means an imported image has
 * already passed the header gate used for verification. File reading, decoding and encoding run in
 * workers; the functions here share no mutable state.
 */
#include "platform/notes/note_image_import.h"

#include "base/async.h"
#include "base/errors.h"
#include "base/files.h"
#include "domain/webp_image.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QtEndian>

#include <cmath>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

// The smallest size that holds the 8-byte signature and a complete IHDR chunk: 4 bytes of length,
// 4 of type, 13 of data and 4 of checksum.
constexpr qsizetype kMinPngBytes = 33;
constexpr qsizetype kMaxPngBytes = 8 * 1024 * 1024;
constexpr quint32 kMaxSide = 1600;

// The same header gate as the image store's: signature, IHDR first, sides 1 to 1600.
void checkPngHeader(const QByteArray &bytes)
{
    static const QByteArray signature("\x89PNG\r\n\x1a\n", 8);
    // The length test must come first, because the reads below use fixed offsets up to byte 23.
    // PNG stores its integers big-endian: the IHDR length at 8, its type at 12, the width at 16
    // and the height at 20.
    if (bytes.size() < kMinPngBytes || bytes.size() > kMaxPngBytes || !bytes.startsWith(signature)
        || qFromBigEndian<quint32>(bytes.constData() + 8) != 13 || bytes.mid(12, 4) != "IHDR")
        throw FormatError(u"Imagem PNG inválida ou grande demais."_s);
    const quint32 width = qFromBigEndian<quint32>(bytes.constData() + 16);
    const quint32 height = qFromBigEndian<quint32>(bytes.constData() + 20);
    if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide)
        throw FormatError(u"Dimensões de imagem inválidas."_s);
}

void verifyNow(const QByteArray &bytes, int width, int height)
{
    // The cheap header gate runs before the decoder, so a PNG that declares sides above 1600 is
    // refused without being decoded.
    checkPngHeader(bytes);
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    const QImage frame = reader.read();
    if (frame.isNull() || frame.width() != width || frame.height() != height)
        throw FormatError(u"Dimensões da imagem não correspondem ao backup."_s);
}

constexpr qint64 kIntakeMinFileBytes = 8;
constexpr int kIntakeMaxInputSide = 12'000;
constexpr qint64 kIntakeMaxInputPixels = 20'000'000;
constexpr qsizetype kIntakeMaxNameUnits = 160;

enum class IntakeKind { none, png, jpeg, webp };

// Goes by the leading bytes alone, not by the file name. A match only selects the decoder; damaged
// content behind a good start is refused later, when reading fails.
IntakeKind intakeKindOf(const QByteArray &bytes)
{
    if (bytes.size() >= 8 && bytes.startsWith("\x89PNG"))
        return IntakeKind::png;
    if (bytes.size() >= 3 && bytes.startsWith("\xFF\xD8\xFF"))
        return IntakeKind::jpeg;
    if (hasWebPHeader(bytes))
        return IntakeKind::webp;
    return IntakeKind::none;
}

ImportedNoteImage intakeNow(const QByteArray &bytes, const QString &name)
{
    // Empty and oversized input is folded into none, so it gets the same message as an unknown
    // format.
    const IntakeKind kind =
        bytes.isEmpty() || bytes.size() > kMaxPngBytes ? IntakeKind::none : intakeKindOf(bytes);
    if (kind == IntakeKind::none)
        throw FormatError(u"Use uma imagem PNG, JPEG ou WEBP estático com até 8 MB."_s);
    if (kind == IntakeKind::webp)
        validateStaticWebP(bytes);

    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    const char *format = kind == IntakeKind::png ? "png" : kind == IntakeKind::jpeg ? "jpeg" : "webp";
    QImageReader reader(&buffer, format);
    // The size comes from the header: nothing is decoded before the limits are checked.
    const QSize size = reader.size();
    if (!size.isValid())
        throw FormatError(u"Não foi possível preparar a imagem."_s);
    // Both limits count: 12,000 × 1,000 passes with 12,000,000 pixels, while 5,000 × 5,000 is
    // refused for its 25,000,000 although each side is allowed.
    if (size.width() < 1 || size.height() < 1 || size.width() > kIntakeMaxInputSide
        || size.height() > kIntakeMaxInputSide
        || qint64(size.width()) * size.height() > kIntakeMaxInputPixels)
        throw FormatError(u"Imagem com dimensões muito grandes. Use uma versão menor."_s);
    if (kind == IntakeKind::webp && reader.imageCount() > 1)
        throw FormatError(u"WEBP animado ainda não é aceito. Use uma imagem estática."_s);

    const QSize target = noteImageTargetSize(size.width(), size.height());
    // Asking the reader for the smaller size lets a decoder that supports it avoid building the
    // full image.
    if (target != size)
        reader.setScaledSize(target);
    QImage frame = reader.read();
    if (frame.isNull())
        throw FormatError(u"Não foi possível preparar a imagem."_s);
    // Covers a decoder that returned another size, so the stored width and height always equal the
    // target.
    if (frame.size() != target)
        frame = frame.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);

    QByteArray png;
    QBuffer out(&png);
    out.open(QIODevice::WriteOnly);
    QImageWriter writer(&out, "png");
    if (!writer.write(frame) || png.isEmpty())
        throw FormatError(u"Não foi possível preparar a imagem."_s);
    // The result can be larger than the input, as when a JPEG is rewritten as PNG, so the 8 MiB
    // limit has to be checked again on the output.
    checkPngHeader(png);
    return ImportedNoteImage{png, frame.width(), frame.height(), cleanNoteImageName(name)};
}

// Reads exactly the length taken first: a file that grows, shrinks or changes while it is read
// is refused instead of being imported half old, half new.
QByteArray intakeReadFile(const QString &path)
{
    return readRegularFile(path,
                           {.minBytes = kIntakeMinFileBytes,
                            .maxBytes = kMaxPngBytes,
                            .wrongSize = u"Escolha uma imagem com até 8 MB."_s,
                            .changed = u"A imagem mudou durante a leitura. Copie novamente."_s,
                            .failure = u"Não foi possível abrir a imagem."_s,
                            .afterRead = {}});
}

} // namespace

QSize noteImageTargetSize(int width, int height)
{
    const int longer = std::max(width, height);
    // Smaller images keep their size; nothing is enlarged.
    if (longer <= int(kMaxSide))
        return {width, height};
    // For 4000 × 3000 the factor is 0.4, giving 1600 × 1200. For 5000 × 1 it is 0.32, and the
    // short side would round to 0, so the clamp lifts it to 1.
    const double factor = double(kMaxSide) / longer;
    const auto side = [factor](int value) {
        return int(std::clamp<long>(std::lround(value * factor), 1, long(kMaxSide)));
    };
    return {side(width), side(height)};
}

QString cleanNoteImageName(const QString &name)
{
    // Both separators count, whatever the platform: "C:\fotos\a.png" gives "a.png". With no
    // separator both searches return -1, and adding 1 keeps the whole name.
    QString last = name.mid(std::max(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\')) + 1);
    // Control characters go before the trimming, since one at either end would otherwise shield
    // the blanks behind it.
    last.removeIf([](QChar c) { return c.unicode() < 0x20; });
    // Trimming takes U+FEFF too, which QString::trimmed keeps.
    qsizetype start = 0;
    qsizetype end = last.size();
    const auto blank = [](QChar c) { return c.isSpace() || c == QChar(0xFEFF); };
    while (start < end && blank(last[start]))
        ++start;
    while (end > start && blank(last[end - 1]))
        --end;
    last = last.mid(start, end - start);
    if (last.isEmpty())
        return u"Imagem"_s;
    return last.left(kIntakeMaxNameUnits);
}

QCoro::Task<ImportedNoteImage> importNoteImage(QByteArray bytes, QString name)
{
    QCoro::Task<ImportedNoteImage> imported = runInWorker(intakeNow, std::move(bytes), std::move(name));
    co_return co_await std::move(imported);
}

QCoro::Task<ImportedNoteImage> readNoteImageFile(QString path)
{
    // Kept because the path is moved into the worker, while importNoteImage still needs it to
    // derive the name.
    const QString name = path;
    QCoro::Task<QByteArray> reading = runInWorker(intakeReadFile, std::move(path));
    QByteArray bytes = co_await std::move(reading);
    QCoro::Task<ImportedNoteImage> imported = importNoteImage(std::move(bytes), name);
    co_return co_await std::move(imported);
}

FileTypeGroup noteImageFileTypes()
{
    return {.label = u"Imagens PNG, JPEG e WEBP estático"_s,
            .mediaTypes = {u"image/png"_s, u"image/jpeg"_s, u"image/webp"_s},
            .extensions = {u"png"_s, u"jpg"_s, u"jpeg"_s, u"webp"_s},
            .uniformTypeIdentifiers = {u"public.png"_s, u"public.jpeg"_s, u"org.webmproject.webp"_s}};
}

QCoro::Task<std::optional<ImportedNoteImage>> pickNoteImage(FileOpenPicker pick)
{
    QCoro::Task<std::optional<QString>> picking = pick(noteImageFileTypes());
    std::optional<QString> path = co_await std::move(picking);
    if (!path)
        co_return std::nullopt;
    QCoro::Task<ImportedNoteImage> reading = readNoteImageFile(std::move(*path));
    ImportedNoteImage image = co_await std::move(reading);
    co_return image;
}

QCoro::Task<> verifyNoteImage(QByteArray bytes, int width, int height)
{
    co_await runInWorker(verifyNow, std::move(bytes), width, height);
}

} // namespace tirven
