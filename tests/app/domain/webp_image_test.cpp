#include "domain/webp_image.h"

#include "support/failures.h"

#include <QList>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace tirven;
using tirven::test::formatErrorOf;

namespace {

QByteArray le32(quint32 v)
{
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = char((v >> (8 * i)) & 0xFF);
    return b;
}

QByteArray webpChunk(const char *code, QByteArray payload, char pad = '\0')
{
    QByteArray c = QByteArray(code, 4) + le32(quint32(payload.size())) + payload;
    if (payload.size() % 2)
        c.append(pad);
    return c;
}

QByteArray riff(const QList<QByteArray> &chunks, int sizeError = 0)
{
    QByteArray body = "WEBP";
    for (const QByteArray &c : chunks)
        body += c;
    return "RIFF" + le32(quint32(body.size() + sizeError)) + body;
}

QByteArray vp8()
{
    return webpChunk("VP8 ", QByteArray(10, '\x01'));
}
QByteArray vp8l()
{
    return webpChunk("VP8L", QByteArray("\x2F") + QByteArray(4, '\0'));
}
QByteArray vp8x(char flags)
{
    return webpChunk("VP8X", QByteArray(1, flags) + QByteArray(9, '\0'));
}

} // namespace

TEST(WebPImage, headerNeedsTwelveBytesWithBothTags)
{
    EXPECT_FALSE(hasWebPHeader("RIFF\0\0\0\0WEB"));
    const QByteArray twelve("RIFF\0\0\0\0WEBP", 12);
    EXPECT_TRUE(hasWebPHeader(twelve));
    EXPECT_EQ(formatErrorOf([&] { validateStaticWebP(twelve); }),
              u"Imagem WEBP inválida, incompleta ou complexa demais."_s);
}

TEST(WebPImage, stillPicturesAreAccepted)
{
    EXPECT_NO_THROW(validateStaticWebP(riff({vp8()})));
    EXPECT_NO_THROW(validateStaticWebP(riff({vp8l()})));
    EXPECT_NO_THROW(validateStaticWebP(riff(
        {vp8x(0x10), webpChunk("ICCP", "abc"), webpChunk("ALPH", "a"), vp8(), webpChunk("EXIF", "exif")})));
}

TEST(WebPImage, animationsAndBrokenStructuresAreRefused)
{
    const QString animated = u"WEBP animado ainda não é aceito. Use uma imagem estática."_s;
    const QString invalid = u"Imagem WEBP inválida, incompleta ou complexa demais."_s;
    QList<QByteArray> tooMany(256, webpChunk("EXIF", "ab"));
    tooMany.prepend(vp8());
    struct Case {
        const char *name;
        QByteArray bytes;
        QString message;
    };
    const QList<Case> cases{
        {"ANIM chunk", riff({vp8x(0), webpChunk("ANIM", QByteArray(6, '\0')), vp8()}), animated},
        {"animation flag", riff({vp8x(0x02), vp8()}), animated},
        {"RIFF size one off", riff({vp8()}, 1), invalid},
        {"non-zero pad byte", riff({vp8(), webpChunk("EXIF", "odd", '\x01')}), invalid},
        {"two image chunks", riff({vp8(), vp8l()}), invalid},
        {"ALPH before VP8X", riff({webpChunk("ALPH", "a"), vp8x(0), vp8()}), invalid},
        {"VP8L without 0x2F", riff({webpChunk("VP8L", QByteArray(5, '\0'))}), invalid},
        {"VP8L after ALPH", riff({vp8x(0), webpChunk("ALPH", "a"), vp8l()}), invalid},
        {"257 chunks", riff(tooMany), invalid},
        {"VP8X not first", riff({vp8(), vp8x(0)}), invalid},
        {"short VP8", riff({webpChunk("VP8 ", QByteArray(9, '\0'))}), invalid},
        {"no image", riff({vp8x(0)}), invalid},
        {"chunk past the end", riff({QByteArray("VP8 ") + le32(20) + QByteArray(10, '\0')}), invalid},
        {"huge chunk size", riff({QByteArray("VP8 ") + le32(0xFFFFFFF0u) + QByteArray(10, '\0')}), invalid},
    };
    for (const Case &c : cases)
        EXPECT_EQ(formatErrorOf([&] { validateStaticWebP(c.bytes); }), c.message) << c.name;
}
