/*
 * Turns pictures into small square PNG photos and checks the size of stored ones, with decoding
 * handed to runInWorker. A pick flows from pickNoteImage through verifyNoteImage to photoOfPng,
 * which passes the decoded pixels to profilePhotoFromImage. Stored photos take a separate path,
 * where checkDecodedSize decodes and measures them without changing them. Both paths share
 * kMaxSide, so the sizes the first one writes are sizes the second accepts.
 */
#include "platform/settings/profile_photo_import.h"

#include "base/async.h"
#include "base/errors.h"
#include "platform/notes/note_image_import.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

constexpr int kMaxSide = 256;

void checkDecodedSize(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    // The buffer is not opened here: QImageReader opens a closed device read-only by itself.
    QImageReader reader(&buffer, "png");
    const QImage frame = reader.read();
    // A failed decode gives a null image, so unreadable bytes end in the same error as a wrong
    // size.
    const bool square =
        !frame.isNull() && frame.width() >= 1 && frame.width() <= kMaxSide && frame.width() == frame.height();
    if (!square)
        throw FormatError(u"Dimensões da foto inválidas."_s);
}

ProfilePhoto photoOfPng(const QByteArray &png)
{
    QBuffer buffer;
    buffer.setData(png);
    QImageReader reader(&buffer, "png");
    return profilePhotoFromImage(reader.read());
}

} // namespace

ProfilePhoto profilePhotoFromImage(const QImage &image)
{
    const QString failed = u"Não foi possível preparar a foto."_s;
    if (image.isNull())
        throw FormatError(failed);
    const int side = std::min(image.width(), image.height());
    // Only shrinks: 400 × 300 gives side 300, target 256 and a crop starting at (50, 0), while 100
    // × 80 keeps its 80 pixels.
    const int target = std::clamp(side, 1, kMaxSide);
    const QRect square((image.width() - side) / 2, (image.height() - side) / 2, side, side);
    const QImage photo = image.copy(square)
                             .scaled(target, target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                             .convertToFormat(QImage::Format_ARGB32);

    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (photo.isNull() || !writer.write(photo) || png.isEmpty())
        throw FormatError(failed);
    return ProfilePhoto::fromPng(png);
}

QCoro::Task<ProfilePhoto> prepareProfilePhoto(ImportedNoteImage image)
{
    QCoro::Task<> checking = verifyNoteImage(image.bytes, image.width, image.height);
    co_await std::move(checking);
    // The bytes are moved out only now, because the check above needed them first.
    QCoro::Task<ProfilePhoto> preparing = runInWorker(&photoOfPng, std::move(image.bytes));
    ProfilePhoto photo = co_await std::move(preparing);
    co_return photo;
}

QCoro::Task<std::optional<ProfilePhoto>> pickProfilePhoto(FileOpenPicker pick)
{
    QCoro::Task<std::optional<ImportedNoteImage>> picking = pickNoteImage(std::move(pick));
    std::optional<ImportedNoteImage> image = co_await std::move(picking);
    if (!image)
        co_return std::nullopt;
    QCoro::Task<ProfilePhoto> preparing = prepareProfilePhoto(std::move(*image));
    ProfilePhoto photo = co_await std::move(preparing);
    co_return photo;
}

QCoro::Task<> verifyProfilePhoto(std::optional<ProfilePhoto> photo)
{
    if (!photo)
        co_return;
    co_await runInWorker(&checkDecodedSize, photo->bytes());
}

} // namespace tirven
