#include "platform/settings/profile_photo_import.h"

#include "base/errors.h"
#include "support/sync_wait.h"

#include <QImage>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace tirven;
using tirven::test::syncWait;

namespace {

QImage decoded(const ProfilePhoto &photo)
{
    return QImage::fromData(photo.bytes(), "PNG");
}

QByteArray be32(quint32 v)
{
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = char((v >> (24 - 8 * i)) & 0xFF);
    return b;
}

QByteArray chunk(const char *type, const QByteArray &data)
{
    const QByteArray typed = QByteArray(type, 4) + data;
    quint32 c = 0xFFFFFFFFu;
    for (char ch : typed) {
        c ^= uchar(ch);
        for (int k = 0; k < 8; ++k)
            c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
    }
    return be32(quint32(data.size())) + typed + be32(~c);
}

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
    for (int y = 0; y < 200; ++y) {
        for (int x = 50; x < 250; ++x)
            wide.setPixelColor(x, y, Qt::green);
    }
    const QImage photo = decoded(profilePhotoFromImage(wide));
    ASSERT_EQ(photo.size(), QSize(200, 200));
    for (const QPoint p : {QPoint(0, 0), QPoint(199, 0), QPoint(0, 199), QPoint(199, 199), QPoint(100, 100)})
        EXPECT_EQ(photo.pixelColor(p), QColor(Qt::green)) << p.x() << ',' << p.y();
    EXPECT_TRUE(photo.hasAlphaChannel());
}

TEST(ProfilePhotoImport, scalesToAtMost256AndAtLeastOnePixel)
{
    QImage large(1000, 1000, QImage::Format_ARGB32);
    large.fill(Qt::blue);
    EXPECT_EQ(decoded(profilePhotoFromImage(large)).size(), QSize(256, 256));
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
    EXPECT_NO_THROW(syncWait(verifyProfilePhoto(std::nullopt)));

    // Sound chunks around pixel data that is no zlib stream: only decoding finds it.
    const QByteArray header = be32(16) + be32(16) + QByteArray("\x08\x06\0\0\0", 5);
    const QByteArray broken = QByteArray("\x89PNG\r\n\x1A\n", 8) + chunk("IHDR", header)
        + chunk("IDAT", QByteArray(40, '\x07')) + chunk("IEND", {});
    EXPECT_EQ(verifyError(ProfilePhoto::fromPng(broken)), u"Dimensões da foto inválidas."_s);
}
