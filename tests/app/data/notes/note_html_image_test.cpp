// Images embedded in pasted HTML: the data: URLs taken and refused, canonical base64, types
// matched against the bytes, and the display width.
#include "data/notes/note_html_image.h"

#include "base/base64.h"
#include "support/failures.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace tirven;
using tirven::test::formatErrorOf;

namespace {

const QString kBadEmbedded =
    u"Imagem embutida inválida, grande demais ou em formato não suportado. Use PNG, JPEG ou WEBP "
    u"estático. Nada foi inserido; tente Ctrl+Shift+V para somente texto."_s;

const QByteArray kPngStart("\x89PNG\r\n\x1a\nrest", 12);

QString dataUrl(const QString &type, const QByteArray &bytes)
{
    return u"data:"_s + type + u";base64,"_s + toBase64(bytes);
}

QString embeddedError(const QString &source)
{
    return formatErrorOf([&] { (void)decodeEmbeddedNoteHtmlImage(source, 480, u"html-image-0"_s); });
}

} // namespace

TEST(NoteHtmlImage, takesBase64PngJpegAndStillWebP)
{
    const auto png = decodeEmbeddedNoteHtmlImage(QString(u"  DATA:IMAGE/PNG;BASE64,"_s + toBase64(kPngStart)),
                                                 300, u"html-image-2"_s);
    ASSERT_TRUE(png);
    EXPECT_EQ(png->bytes, kPngStart);
    EXPECT_EQ(png->id, u"html-image-2"_s);
    EXPECT_EQ(png->displayWidth, 300);

    // Line breaks and tabs inside the payload are dropped.
    QString wrapped = dataUrl(u"image/jpeg"_s, QByteArray("\xff\xd8\xff\xe0\x00\x10", 6));
    wrapped.insert(wrapped.size() - 4, u"\r\n\t "_s);
    ASSERT_TRUE(decodeEmbeddedNoteHtmlImage(wrapped, 480, u"html-image-0"_s));

    EXPECT_EQ(decodeEmbeddedNoteHtmlImage(u"https://exemplo.com/a.png"_s, 480, u"html-image-0"_s),
              std::nullopt);
    EXPECT_EQ(decodeEmbeddedNoteHtmlImage(u"file:///a.png"_s, 480, u"html-image-0"_s), std::nullopt);

    // A WebP header is passed to the still-WebP check, whose message reaches the caller.
    QByteArray webp("RIFF\x04\x00\x00\x00WEBP", 12);
    EXPECT_EQ(embeddedError(dataUrl(u"image/webp"_s, webp)),
              u"Imagem WEBP inválida, incompleta ou complexa demais."_s);
}

TEST(NoteHtmlImage, refusesOtherDataUrls)
{
    QString unpadded = dataUrl(u"image/png"_s, kPngStart.first(10));
    unpadded.chop(1);
    const QString cases[] = {
        dataUrl(u"image/jpeg"_s, kPngStart),
        dataUrl(u"image/gif"_s, "GIF89a"),
        dataUrl(u"image/svg+xml"_s, "<svg/>"),
        dataUrl(u"image/jpg"_s, QByteArray("\xff\xd8\xff\xe0", 4)),
        u"data:image/png,"_s + QString::fromLatin1(kPngStart.toPercentEncoding()),
        u"data:image/png;base64,"_s,
        unpadded,
        u"data:image/png;base64,iVBORw0KGgpyZXN0=="_s,
        u"data:image/png;base64,iVBO*w0KGgpyZXN0"_s,
        dataUrl(u"image/png"_s, QByteArray(786'433, 'x').replace(0, 8, "\x89PNG\r\n\x1a\n")),
    };
    for (const QString &source : cases)
        EXPECT_EQ(embeddedError(source), kBadEmbedded) << source.left(60).toStdString();

    // Stray bits in the last group: "AB==" is canonical, "AF==" decodes to the same byte.
    EXPECT_EQ(embeddedError(u"data:image/png;base64,iVBORw0KGgpyZXN0AF=="_s), kBadEmbedded);
}

TEST(NoteHtmlImage, sourceLengthLimit)
{
    // Spaces inside the payload are dropped from the bytes but count in the source's length.
    const QString prefix = u"data:image/png;base64,"_s;
    const QString payload = toBase64(kPngStart);
    const auto sourceOf = [&](qsizetype length) -> QString {
        return prefix + QString(length - prefix.size() - payload.size(), u' ') + payload;
    };
    EXPECT_TRUE(decodeEmbeddedNoteHtmlImage(sourceOf(1'048'576), 480, u"html-image-0"_s));
    EXPECT_EQ(embeddedError(sourceOf(1'048'577)), kBadEmbedded);
}

TEST(NoteHtmlImage, displayWidth)
{
    const struct {
        std::optional<QString> attribute;
        QString style;
        int width;
    } cases[] = {{u"300"_s, {}, 300},
                 {u"50"_s, {}, 120},
                 {u"2000"_s, {}, 1000},
                 {u"333.5"_s, {}, 334},
                 {u"50%"_s, {}, 480},
                 {u"300"_s, u"width: 640px"_s, 640},
                 {std::nullopt, {}, 480},
                 {u"auto"_s, {}, 480},
                 {u"12PX"_s, {}, 120},
                 {u"300"_s, u"width:500px !IMPORTANT;width:10em"_s, 480},
                 {u"300"_s, u"max-width:10px"_s, 300},
                 // Not 0, though too small or too large for a double: clamped.
                 {u"0."_s + QString(340, u'0') + u"1px"_s, {}, 120},
                 {u"1"_s + QString(400, u'0'), {}, 1000}};
    for (const auto &c : cases) {
        EXPECT_EQ(noteHtmlImageWidth(c.attribute, c.style), c.width)
            << c.attribute.value_or(u"-"_s).toStdString() << " " << c.style.toStdString();
    }
    EXPECT_EQ(formatErrorOf([] { (void)noteHtmlImageWidth(u"0"_s, {}); }), kBadEmbedded);
    EXPECT_EQ(formatErrorOf([] { (void)noteHtmlImageWidth(u"300"_s, u"width:0.0px"_s); }), kBadEmbedded);
}
