/*
 * Checks how a picture becomes a profile photo: the middle square is cut out, scaled down to at
 * most 256 pixels a side and stored as PNG. The tests start at the image itself, then go through
 * an imported image with a claimed size, and last through a file picker with real files. Photos
 * are decoded again before their size or pixels are compared. Refusals are turned into their
 * message, so that a test can tell one reason from another.
 */
#include "platform/settings/profile_photo_import.h"

#include "base/errors.h"
#include "platform/notes/note_image_import.h"
#include "support/sync_wait.h"
#include "support/temp_dir.h"

#include <QBuffer>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace tirven;
using tirven::test::syncWait;
using tirven::test::TempDir;

namespace {

// Reads the bytes as PNG only; anything else gives a null image, whose size fails the comparisons.
QImage decoded(const ProfilePhoto &photo)
{
    return QImage::fromData(photo.bytes(), "PNG");
}

// PNG stores its numbers with the highest byte first: 16 becomes 00 00 00 10.
QByteArray be32(quint32 v)
{
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = char((v >> (24 - 8 * i)) & 0xFF);
    return b;
}

// Builds a valid PNG chunk. The length counts the data alone, while the CRC-32 covers the type and
// the data; it starts with all bits set and is inverted at the end.
QByteArray chunk(const char *type, const QByteArray &data)
{
    const QByteArray typed = QByteArray(type, 4) + data;
    quint32 c = 0xFFFFFFFFu;
    for (char ch : typed) {
        c ^= uchar(ch);
        // The mask is all ones when the lowest bit is set and zero otherwise, so the polynomial is
        // applied without a branch.
        for (int k = 0; k < 8; ++k)
            c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
    }
    return be32(quint32(data.size())) + typed + be32(~c);
}

QByteArray pngOf(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The picked file's photo, or the message of its refusal.
QString pickedPhoto(std::optional<QString> path, QSize *size = nullptr)
{
    // A coroutine lambda reads its captures from the closure object, so the picker has to live
    // until syncWait returns.
    const FileOpenPicker pick = [path](FileTypeGroup) -> QCoro::Task<std::optional<QString>> {
        co_return path;
    };
    try {
        const std::optional<ProfilePhoto> photo = syncWait(pickProfilePhoto(pick));
        if (!photo)
            return u"<none>"_s;
        // The size is written only when there is a photo; after a refusal or a cancelled pick it
        // keeps its old value.
        if (size)
            *size = decoded(*photo).size();
        return u"<photo>"_s;
    } catch (const Error &e) {
        return e.message();
    }
}

// Catches FormatError alone, so any other exception fails the test instead of passing for a
// refusal.
QString verifyError(const ProfilePhoto &photo)
{
    try {
        syncWait(verifyProfilePhoto(photo));
    } catch (const FormatError &e) {
        return e.message();
    }
    return u"<no error>"_s;
}

} // namespace

TEST(ProfilePhotoImport, takesTheMiddleSquareOfAWidePicture)
{
    QImage wide(300, 200, QImage::Format_RGB32);
    wide.fill(Qt::red);
    // The square starts at (300 - 200) / 2 = 50 and ends before 250. The red margins touch it on
    // both sides, so a crop that is one pixel off shows red in a corner.
    for (int y = 0; y < 200; ++y) {
        for (int x = 50; x < 250; ++x)
            wide.setPixelColor(x, y, Qt::green);
    }
    const QImage photo = decoded(profilePhotoFromImage(wide));
    ASSERT_EQ(photo.size(), QSize(200, 200));
    for (const QPoint p : {QPoint(0, 0), QPoint(199, 0), QPoint(0, 199), QPoint(199, 199), QPoint(100, 100)})
        EXPECT_EQ(photo.pixelColor(p), QColor(Qt::green)) << p.x() << ',' << p.y();
    // The source format has no alpha channel, but the stored photo must have one.
    EXPECT_TRUE(photo.hasAlphaChannel());
}

TEST(ProfilePhotoImport, scalesToAtMost256AndAtLeastOnePixel)
{
    QImage large(1000, 1000, QImage::Format_ARGB32);
    large.fill(Qt::blue);
    EXPECT_EQ(decoded(profilePhotoFromImage(large)).size(), QSize(256, 256));
    // The shorter side decides: a picture of 1 × 50 gives a square of one pixel, not an empty one.
    QImage thin(1, 50, QImage::Format_ARGB32);
    thin.fill(Qt::yellow);
    EXPECT_EQ(decoded(profilePhotoFromImage(thin)).size(), QSize(1, 1));
    EXPECT_THROW((void)profilePhotoFromImage(QImage()), FormatError);
}

TEST(ProfilePhotoImport, verifyDecodesTheStoredPhoto)
{
    QImage image(40, 40, QImage::Format_ARGB32);
    image.fill(Qt::gray);
    EXPECT_EQ(verifyError(profilePhotoFromImage(image)), u"<no error>"_s);
    // Having no photo is valid.
    EXPECT_NO_THROW(syncWait(verifyProfilePhoto(std::nullopt)));

    // Sound chunks around pixel data that is no zlib stream: only decoding finds it.
    const QByteArray header = be32(16) + be32(16) + QByteArray("\x08\x06\0\0\0", 5);
    const QByteArray broken = QByteArray("\x89PNG\r\n\x1A\n", 8) + chunk("IHDR", header)
        + chunk("IDAT", QByteArray(40, '\x07')) + chunk("IEND", {});
    // fromPng takes these bytes without complaint, so the refusal comes from the verification.
    EXPECT_EQ(verifyError(ProfilePhoto::fromPng(broken)), u"Dimensões da foto inválidas."_s);
}

// The imported image is checked against the size it claims before it is cropped.
TEST(ProfilePhotoImport, preparesAnImportedImageOnlyWhenItIsWhatItClaims)
{
    QImage wide(300, 200, QImage::Format_RGB32);
    wide.fill(Qt::darkCyan);
    const ImportedNoteImage image{pngOf(wide), 300, 200, u"foto"_s};
    EXPECT_EQ(decoded(syncWait(prepareProfilePhoto(image))).size(), QSize(200, 200));

    // The bytes still hold a picture 300 pixels wide; only the claim has changed.
    ImportedNoteImage lying = image;
    lying.width = 200;
    EXPECT_THROW((void)syncWait(prepareProfilePhoto(lying)), FormatError);
}

// A picked file goes through the image gate: its caps and formats hold for the photo too.
TEST(ProfilePhotoImport, aPickedFileBecomesAPhotoOrIsRefusedWithTheGatesMessage)
{
    TempDir dir;
    QImage tall(120, 500, QImage::Format_ARGB32);
    tall.fill(Qt::magenta);
    dir.write(u"retrato.png"_s, pngOf(tall));
    dir.write(u"anim.gif"_s, QByteArray("GIF89a\x01\x00\x01\x00\x00\x00\x00;", 14));
    // Grown to 9 MiB without any picture data. The size message expected below therefore shows
    // that the size is judged before the content.
    QFile huge(dir.file(u"enorme.png"_s));
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    ASSERT_TRUE(huge.resize(9 * 1024 * 1024));
    huge.close();

    QSize size;
    EXPECT_EQ(pickedPhoto(dir.file(u"retrato.png"_s), &size), u"<photo>"_s);
    // The square of a 120 × 500 picture is 120 a side: smaller photos are not enlarged to 256.
    EXPECT_EQ(size, QSize(120, 120));
    EXPECT_EQ(pickedPhoto(std::nullopt), u"<none>"_s);
    EXPECT_EQ(pickedPhoto(dir.file(u"enorme.png"_s)), u"Escolha uma imagem com até 8 MB."_s);
    EXPECT_EQ(pickedPhoto(dir.file(u"anim.gif"_s)),
              u"Use uma imagem PNG, JPEG ou WEBP estático com até 8 MB."_s);
    EXPECT_EQ(pickedPhoto(dir.file(u"sumiu.png"_s)), u"Não foi possível abrir a imagem."_s);
}
