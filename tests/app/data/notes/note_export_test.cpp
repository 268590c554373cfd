// The page export: text form, the HTML page's body per alignment, runs, formulas and images, its
// refusals, and the suggested file name.
#include "data/notes/note_export.h"

#include "base/base64.h"
#include "support/failures.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace tirven;
using tirven::test::formatErrorOf;

namespace {

// Builds small pages by hand, exports them with encodeNoteExport and compares the result as exact
// text. Image records go into the page while image bytes are passed beside it, so a test can make
// the two disagree. For HTML, exportBody cuts out what lies between these two constants, which
// leaves the page frame to one test and lets the others state just the body. File names are
// checked through whole exports and through noteExportFileName directly.
const QString kExportBodyStart = u"<div class=\"note-text\">"_s;
const QString kExportBodyEnd = u"</div><footer>"_s;

// The fill is needed because QImage leaves the pixels of a new image undefined. The buffer writes
// straight into bytes, so that array holds the finished PNG once save returns.
QByteArray exportPng(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "png");
    return bytes;
}

NotePage exportPage(QList<NoteRun> runs, QList<NoteImageRef> images = {}, const QString &title = u"Página"_s)
{
    return NotePage::make(u"p1"_s, title, NoteDocument::make(std::move(runs)), std::move(images));
}

// The width and height are what the page claims about the picture. Nothing ties them to real PNG
// bytes, which lets imageRefusals claim 4 by 2 for a picture of 3 by 2.
NoteImageRef exportImage(const QString &id, int width, int height, int displayWidth = 300,
                         const QString &caption = {})
{
    return std::make_shared<const NoteImage>(NoteImage::make({.id = id,
                                                              .name = u"foto.png"_s,
                                                              .width = width,
                                                              .height = height,
                                                              .caption = caption,
                                                              .displayWidth = displayWidth}));
}

// The end marker includes the footer's opening tag and is searched from the back, so the closing
// div of an aligned paragraph does not end the body early. Both markers must be in the page:
// indexOf gives -1 for a missing one, and the slice would then be wrong or out of range.
QString exportBody(const NotePage &page, const QHash<QString, QByteArray> &images = {})
{
    const QString html = encodeNoteExport(u"Física"_s, NoteExportFormat::html, images, page).contents;
    const qsizetype from = html.indexOf(kExportBodyStart) + kExportBodyStart.size();
    return html.sliced(from, html.lastIndexOf(kExportBodyEnd) - from);
}

} // namespace

TEST(NoteExport, textFormHasNameTitleAndPlainText)
{
    // The fraction becomes "(1)/(2)" in the plain text, while the image leaves no trace, not even
    // a placeholder character. An empty line separates the title from the text.
    const NoteExportFile file = encodeNoteExport(
        u"D"_s, NoteExportFormat::text, {},
        exportPage({NoteRun(u"a "_s), NoteRun::ofMath({NoteMathKind::fraction, u"1"_s, u"2"_s}),
                    NoteRun::ofImage(u"img"_s)},
                   {exportImage(u"img"_s, 3, 2)}, u"P"_s));
    EXPECT_EQ(file.contents, u"D\nP\n\na (1)/(2)"_s);
    EXPECT_EQ(file.name, u"Tirven-D - P.txt"_s);
    EXPECT_EQ(file.format, NoteExportFormat::text);
}

TEST(NoteExport, htmlPageFrameAndBodyPerAlignment)
{
    // The slash is escaped as a numeric entity in the title but becomes a hyphen in the file name,
    // where the ampersand stays as it is.
    const NoteExportFile file = encodeNoteExport(u"A&B"_s, NoteExportFormat::html, {},
                                                 exportPage({NoteRun(u"x<y>\n"_s)}, {}, u"T/1"_s));
    EXPECT_TRUE(file.contents.startsWith(
        u"<!doctype html>\n<html lang=\"pt-BR\"><head><meta charset=\"utf-8\">\n"_s));
    EXPECT_TRUE(
        file.contents.contains(u"<title>A&amp;B — T&#47;1</title>\n<style>\n*{box-sizing:border-box}"_s));
    // With a single alignment the run sits directly in the note-text element and keeps its
    // newline; there is no div per paragraph.
    EXPECT_TRUE(file.contents.contains(
        u"</style></head><body><main>\n<header><p>A&amp;B</p><h1>T&#47;1</h1></header>\n"
        u"<div class=\"note-text\"><span class=\"note-run\" style=\"font-size:16.0px\">"
        u"x&lt;y&gt;\n</span></div><footer>"_s));
    EXPECT_TRUE(file.contents.endsWith(u"<footer>Cópia de leitura de uma página do Tirven. Não é um backup "
                                       u"restaurável.</footer></main></body></html>"_s));
    EXPECT_EQ(file.name, u"Tirven-A&B - T-1.html"_s);

    // One centred paragraph is enough to give all three their own div. The newline that ends a
    // paragraph is then dropped, and a paragraph with nothing else gets a line break, so that it
    // keeps its height.
    const NotePage aligned = exportPage(
        {NoteRun(u"a\n"_s), NoteRun(u"\n"_s, NoteStyle{.align = NoteAlign::center}), NoteRun(u"b"_s)});
    EXPECT_EQ(
        exportBody(aligned),
        u"<div style=\"text-align:left\"><span class=\"note-run\" style=\"font-size:16.0px\">a</span></div>"
        u"<div style=\"text-align:center\"><br></div>"
        u"<div style=\"text-align:left\"><span class=\"note-run\" style=\"font-size:16.0px\">b</span></div>"_s);
}

TEST(NoteExport, runStylesFormulasAndImages)
{
    // Colours are stored with alpha first and written with alpha last: 0x80FF0000 becomes
    // #ff000080, and 0xFF00FF00 becomes #00ff00ff.
    EXPECT_EQ(exportBody(exportPage({NoteRun(u"r"_s,
                                             NoteStyle{.bold = true,
                                                       .italic = true,
                                                       .underline = true,
                                                       .color = 0x80FF0000u,
                                                       .highlight = 0xFF00FF00u,
                                                       .fontSize = 12.5})})),
              u"<span class=\"note-run\" style=\"font-size:12.5px;font-weight:700;font-style:italic;"
              u"text-decoration:underline;color:#ff000080;background-color:#00ff00ff\">r</span>"_s);
    // The label is taken from description(), so this test fixes where the text goes and not its
    // wording.
    const NoteMath fraction{NoteMathKind::fraction, u"a"_s, u"b"_s};
    EXPECT_EQ(
        exportBody(exportPage({NoteRun::ofMath(fraction)})),
        u"<span class=\"note-math fraction\" role=\"math\" aria-label=\""_s + fraction.description()
            + u"\" style=\"font-size:16.0px\"><span class=\"math-parts\"><span class=\"math-top\">a</span>"
              u"<span class=\"math-bottom\">b</span></span></span>"_s);
    // The brackets stand outside the element that stacks the two parts. Comparing the end alone
    // leaves the opening tag to the fraction case above.
    const NoteMath binomial{NoteMathKind::binomial, u"n"_s, u"k"_s};
    EXPECT_TRUE(exportBody(exportPage({NoteRun::ofMath(binomial)}))
                    .endsWith(u"<span class=\"math-bracket\">(</span><span class=\"math-parts\"><span "
                              u"class=\"math-top\">n</span><span class=\"math-bottom\">k</span></span><span "
                              u"class=\"math-bracket\">)</span></span>"_s));
    const NoteMath power{NoteMathKind::superscript, u"x"_s, u"2"_s};
    EXPECT_TRUE(
        exportBody(exportPage({NoteRun::ofMath(power)}))
            .endsWith(u"<span class=\"math-base\">x</span><span class=\"math-script\">2</span></span>"_s));

    const QByteArray png = exportPng(3, 2);
    // The claimed 3 by 2 matches the PNG, as the export demands. The width attribute comes from
    // the display width of 300, not from the pixels.
    const NotePage withImage =
        exportPage({NoteRun::ofImage(u"img"_s)}, {exportImage(u"img"_s, 3, 2, 300, u"leg"_s)});
    EXPECT_EQ(exportBody(withImage, {{u"img"_s, png}}),
              u"<figure><img src=\"data:image/png;base64,"_s + toBase64(png)
                  + u"\" alt=\"foto.png\" width=\"300\"><figcaption>leg</figcaption></figure>"_s);
}

TEST(NoteExport, imageRefusals)
{
    const QByteArray png = exportPng(3, 2);
    const NotePage page = exportPage({NoteRun::ofImage(u"img"_s)}, {exportImage(u"img"_s, 3, 2)});
    const auto htmlError = [&](const NotePage &p, const QHash<QString, QByteArray> &images) {
        return formatErrorOf([&] { (void)encodeNoteExport(u"D"_s, NoteExportFormat::html, images, p); });
    };
    EXPECT_EQ(htmlError(page, {}), u"As imagens desta página estão incompletas. Nenhuma foi omitida."_s);
    // A surplus image is refused with the same message as a missing one: the bytes passed in must
    // match the page's images exactly.
    EXPECT_EQ(htmlError(page, {{u"img"_s, png}, {u"other"_s, png}}),
              u"As imagens desta página estão incompletas. Nenhuma foi omitida."_s);
    const NotePage wider = exportPage({NoteRun::ofImage(u"img"_s)}, {exportImage(u"img"_s, 4, 2)});
    EXPECT_EQ(htmlError(wider, {{u"img"_s, png}}), u"Referência de imagem inválida na página."_s);
    // A text export reads no image and cannot fail on them.
    EXPECT_NO_THROW((void)encodeNoteExport(u"D"_s, NoteExportFormat::text, {}, page));
}

TEST(NoteExport, fileNames)
{
    // The limit is 100 code points for discipline, separator and title together, without prefix
    // and extension: "D - " takes 4, which leaves 96 for the title. In the row with 95 letters the
    // cut falls just after a space, which is then trimmed. Control characters, the tab included,
    // become hyphens, whereas runs of spaces, no-break ones too, shrink to one.
    const struct {
        QString discipline, title, name;
    } cases[] = {
        {u"Física"_s, u"a/b:c"_s, u"Tirven-Física - a-b-c.txt"_s},
        {u"  "_s, u" "_s, u"Tirven--.txt"_s},
        {u"D"_s, u"\t"_s, u"Tirven-D - -.txt"_s},
        {u"D"_s, QString(120, u'x'), u"Tirven-D - "_s + QString(96, u'x') + u".txt"_s},
        {u"D"_s, QString(95, u'x') + u" . ..y"_s, u"Tirven-D - "_s + QString(95, u'x') + u".txt"_s},
        {u"A\u00a0\u00a0B"_s, u"x\u0001y"_s, u"Tirven-A B - x-y.txt"_s},
    };
    for (const auto &c : cases)
        EXPECT_EQ(noteExportFileName(c.discipline, c.title, u"txt"_s), c.name) << c.title.toStdString();
    // A surrogate pair counts as one code point and is never cut in half.
    QString emoji;
    for (int i = 0; i < 101; ++i)
        emoji += u"😀"_s;
    // Each emoji takes two UTF-16 units, so the 96 code points that fit are 192 units of the
    // string.
    EXPECT_EQ(noteExportFileName(u"D"_s, emoji, u"txt"_s),
              u"Tirven-D - "_s + emoji.first(96 * 2) + u".txt"_s);
}
