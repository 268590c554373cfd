// Pasted HTML made ready for a note: embedded images re-encoded and named in order, the 8 MiB
// cap, the refusals, and the real importer behind the paste reader's HTML service.
#include "application/notes/note_html_paste.h"

#include "base/base64.h"
#include "support/failures.h"
#include "support/note_describe.h"
#include "support/sync_wait.h"

#include <QBuffer>
#include <QImage>
#include <QRandomGenerator>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace tirven;
using tirven::test::formatErrorOf;

namespace {

// Feeds generated pictures and clipboard text to the paste code and checks the result.
// `prepareEmbeddedNoteHtml` is given hand-built imports, so ids, names, sizes and the cap can be
// tested without parsing HTML, while `importNoteClipboardHtml` gets complete clipboard bytes and
// runs the importer as well. A paste ends as a plain document, as a fragment with image bytes, or
// as a request for the clipboard's own image. The pictures are encoded at run time, so no image
// files are needed.
QByteArray encodedPicture(int width, int height, const char *format, bool noise = false, int quality = -1)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    if (noise) {
        // The fixed seed gives the same noise on every run, which the size limits in the cap test
        // depend on.
        QRandomGenerator random(7);
        for (int y = 0; y < height; ++y) {
            // RGB32 stores each pixel in 32 bits, so a scan line can be filled as `quint32`
            // values; the top byte is set to 0xFF and the random bits fill the three colours.
            auto *line = reinterpret_cast<quint32 *>(image.scanLine(y));
            for (int x = 0; x < width; ++x)
                line[x] = 0xFF000000u | (random.generate() & 0xFFFFFFu);
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, quality);
    return bytes;
}

// Builds an import with the text "antes " followed by one image run per picture. Record and run
// share an id, and the display width grows with the index (200, 201, 202), so images that swap
// places are noticed.
ImportedNoteHtml importedWithImages(const QList<QByteArray> &pictures)
{
    ImportedNoteHtml imported;
    QList<NoteRun> runs{NoteRun(u"antes "_s)};
    for (qsizetype i = 0; i < pictures.size(); ++i) {
        const QString id = u"html-image-"_s + QString::number(i);
        imported.images.append({.id = id, .bytes = pictures[i], .displayWidth = 200 + int(i)});
        runs.append(NoteRun::ofImage(id));
    }
    imported.document = NoteDocument::make(runs);
    return imported;
}

} // namespace

TEST(NoteHtmlPaste, imagesAreNamedInOrderAndKeepTheirIds)
{
    const ImportedNoteHtml imported = importedWithImages(
        {encodedPicture(4, 3, "png"), encodedPicture(2000, 1000, "jpeg"), encodedPicture(5, 5, "png")});
    const NoteImageFragment fragment = test::syncWait(prepareEmbeddedNoteHtml(imported));
    ASSERT_EQ(fragment.images.size(), 3);
    const struct {
        QString id, name;
        int width, height, displayWidth;
    } expected[] = {{u"html-image-0"_s, u"Imagem colada 1.png"_s, 4, 3, 200},
                    {u"html-image-1"_s, u"Imagem colada 2.png"_s, 1600, 800, 201},
                    {u"html-image-2"_s, u"Imagem colada 3.png"_s, 5, 5, 202}};
    for (int i = 0; i < 3; ++i) {
        const NoteImage &image = *fragment.images[i];
        EXPECT_EQ(image.id, expected[i].id);
        EXPECT_EQ(image.name, expected[i].name);
        EXPECT_EQ(image.width, expected[i].width);
        EXPECT_EQ(image.height, expected[i].height);
        EXPECT_EQ(image.displayWidth, expected[i].displayWidth);
        EXPECT_TRUE(image.caption.isEmpty());
        const QByteArray *png = fragment.bytesOf(image.id);
        ASSERT_TRUE(png);
        // The second picture went in as JPEG, so the PNG signature shows that the bytes were
        // encoded again and not passed through.
        EXPECT_TRUE(png->startsWith("\x89PNG"));
    }
    EXPECT_EQ(test::describe(fragment.runs),
              "antes  | [img:html-image-0] | [img:html-image-1] | [img:html-image-2]");
}

TEST(NoteHtmlPaste, refusals)
{
    ImportedNoteHtml lone;
    // Without embedded images there is nothing to prepare, and this flag does not change that: the
    // empty import below fails with the same message.
    lone.needsClipboardImage = true;
    EXPECT_EQ(formatErrorOf([&] { (void)test::syncWait(prepareEmbeddedNoteHtml(lone)); }),
              u"Seleção HTML sem imagens embutidas válidas."_s);
    EXPECT_EQ(formatErrorOf([&] { (void)test::syncWait(prepareEmbeddedNoteHtml(ImportedNoteHtml{})); }),
              u"Seleção HTML sem imagens embutidas válidas."_s);
    // A picture the decoder cannot read: the intake's own message.
    const ImportedNoteHtml broken = importedWithImages({QByteArray("\x89PNG\r\n\x1a\n broken", 16)});
    EXPECT_NE(formatErrorOf([&] { (void)test::syncWait(prepareEmbeddedNoteHtml(broken)); }), u"<no error>"_s);
}

TEST(NoteHtmlPaste, preparedImagesAbove8MiBAreRefused)
{
    // Noise compresses badly: three 1600-pixel squares of it pass 8 MiB as PNG, two do not.
    const QByteArray photo = encodedPicture(1600, 1600, "jpeg", true, 5);
    // Three such JPEGs are at most 2,359,296 bytes, well below 8 MiB, so the refusal below can
    // only come from the size of the prepared PNGs.
    ASSERT_LE(photo.size(), 786'432);
    const NoteImageFragment one = test::syncWait(prepareEmbeddedNoteHtml(importedWithImages({photo})));
    // 8,388,608 / 3 is 2,796,202 in whole numbers, so one image has at least 2,796,203 bytes and
    // three have at least 8,388,609, one past the cap. The upper bound keeps two below it.
    ASSERT_GT(one.files[0].bytes.size(), 8'388'608 / 3);
    ASSERT_LT(one.files[0].bytes.size(), 8'388'608 / 2);
    EXPECT_EQ(formatErrorOf([&] {
                  (void)test::syncWait(prepareEmbeddedNoteHtml(importedWithImages({photo, photo, photo})));
              }),
              u"As imagens preparadas excedem 8 MiB. Nada foi inserido."_s);
}

TEST(NoteHtmlPaste, clipboardHtmlBecomesADocumentOrAFragment)
{
    const auto clipboard = [](const QByteArray &fragment) -> QByteArray {
        const QByteArray html =
            "<html><body><!--StartFragment-->" + fragment + "<!--EndFragment--></body></html>";
        // The header lines take 13 + 22 + 20 + 26 + 24 = 105 bytes, which is the start offset
        // written in them. The end offsets are padded to ten digits so that this length stays the
        // same for any fragment; a change to the header text must change the 105 as well.
        QByteArray head = "Version:1.0\r\nStartHTML:0000000105\r\nEndHTML:"
            + QByteArray::number(105 + html.size()).rightJustified(10, '0')
            + "\r\nStartFragment:0000000105\r\nEndFragment:"
            + QByteArray::number(105 + html.size()).rightJustified(10, '0') + "\r\n";
        return head + html;
    };
    const NoteHtmlPaste text = test::syncWait(importNoteClipboardHtml(clipboard("<b>oi</b>")));
    ASSERT_TRUE(text.document);
    EXPECT_EQ(test::describe(text.document), "oi{b}");
    EXPECT_FALSE(text.imageFragment);

    const QByteArray png = encodedPicture(3, 2, "png");
    const NoteHtmlPaste withImage = test::syncWait(importNoteClipboardHtml(
        clipboard("x<img src=\"data:image/png;base64," + toBase64(png).toLatin1() + "\">")));
    ASSERT_TRUE(withImage.imageFragment);
    EXPECT_EQ(withImage.imageFragment->images.size(), 1);

    // An image that is only linked brings no bytes with it, so the import succeeds and asks for
    // the clipboard's image through the flag.
    const NoteHtmlPaste lone =
        test::syncWait(importNoteClipboardHtml(clipboard("<img src=\"https://a/b.png\">")));
    EXPECT_TRUE(lone.needsClipboardImage);
}
