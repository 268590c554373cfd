// The clipboard HTML writer: the exact header, prefix and suffix, spans and divs per alignment,
// run CSS and colours, escaping, images as data: URLs and the 16 MiB refusal.
#include "data/notes/note_clipboard_html.h"

#include "base/base64.h"
#include "data/notes/note_fragment.h"
#include "support/failures.h"
#include "support/sync_wait.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace tirven;
using tirven::test::formatErrorOf;

namespace {

// These 82 bytes follow a header of 105, which puts the start of the fragment at byte 187.
// Changing this text moves every offset used below.
const QByteArray kHtmlWriterPrefix =
    "<!doctype html><html><head><meta charset=\"utf-8\"></head><body><!--StartFragment-->";
// 32 bytes long, so a whole clipboard text is 187 + 32 = 219 bytes plus its body.
const QByteArray kHtmlWriterSuffix = "<!--EndFragment--></body></html>";
// The CSS of a default style. The size keeps its decimal, and the colour properties are absent
// because no colour is set.
const QString kPlainCss = u"font-size:16.0px;font-weight:400;font-style:normal;text-decoration:none"_s;

// Cuts away the 187 bytes before the fragment and the 32 after it. The input must hold at least
// those 219 bytes, since sliced does not check its range in a release build.
QByteArray htmlBodyOf(const QByteArray &html)
{
    return html.sliced(187, html.size() - 187 - 32);
}

// Puts the text in as it stands, so callers pass it already escaped and with its <br> tags.
QByteArray spanOf(const QString &css, const QString &text)
{
    return (u"<span style=\""_s + css + u"\">"_s + text + u"</span>"_s).toUtf8();
}

// Encodes a real 3 by 2 picture in memory, the same size the image test declares. The buffer
// writes into bytes and has to be open before the image is saved to it.
QByteArray writerPng()
{
    QImage image(3, 2, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "png");
    return bytes;
}

} // namespace

TEST(NoteClipboardHtml, headerOffsetsCountUtf8Bytes)
{
    const struct {
        const char *name;
        // The accented case tells bytes from characters: "ação" has 4 characters but takes 6 bytes
        // in UTF-8, so offsets counted in characters would fall 2 short.
        QString text;
    } cases[] = {{"ascii", u"abc"_s}, {"accents", u"ação"_s}, {"empty-looking", u" "_s}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray html = encodeNoteClipboardHtml(*NoteDocument::plain(c.text), nullptr);
        const QByteArray body =
            "<span style=\"white-space:pre-wrap\">" + spanOf(kPlainCss, c.text) + "</span>";
        const qsizetype n = body.size();
        // The offsets are padded to ten digits, so the header is 105 bytes whatever the body
        // holds. That keeps StartHTML at 105 and StartFragment at 187, while the two end offsets
        // grow with n.
        const QByteArray header = "Version:1.0\r\nStartHTML:0000000105\r\nEndHTML:"
            + QByteArray::number(219 + n).rightJustified(10, '0')
            + "\r\nStartFragment:0000000187\r\nEndFragment:"
            + QByteArray::number(187 + n).rightJustified(10, '0') + "\r\n";
        EXPECT_EQ(html, header + kHtmlWriterPrefix + body + kHtmlWriterSuffix);
        // EndHTML must also be the real size of the result, not just agree with the text built
        // above.
        EXPECT_EQ(html.size(), 219 + n);
    }
}

TEST(NoteClipboardHtml, leftParagraphsAreOneSpanWithLineBreaks)
{
    // Covers the three line endings at once. The pair \r\n has to give one <br>, not two.
    const QByteArray html = encodeNoteClipboardHtml(*NoteDocument::plain(u"a\r\nb\rc\nd"_s), nullptr);
    EXPECT_EQ(htmlBodyOf(html),
              "<span style=\"white-space:pre-wrap\">" + spanOf(kPlainCss, u"a<br>b<br>c<br>d"_s) + "</span>");
}

TEST(NoteClipboardHtml, alignedParagraphsAreDivsAndAnEmptyOneHoldsABreak)
{
    // One aligned paragraph is enough to turn the left ones into divs too. Neighbouring paragraphs
    // of equal alignment share a div: "dois" and the empty line after it are both centred, so the
    // break between them stays as <br>, while the break that ends the group is dropped because the
    // div already ends the line.
    const NoteDocumentRef document = NoteDocument::make({
        NoteRun(u"um\n"_s),
        NoteRun(u"dois\n\n"_s, NoteStyle{.align = NoteAlign::center}),
        NoteRun(u"tres"_s),
    });
    const QByteArray expected = "<div style=\"white-space:pre-wrap;text-align:left\">"
        + spanOf(kPlainCss, u"um"_s) + "</div><div style=\"white-space:pre-wrap;text-align:center\">"
        + spanOf(kPlainCss, u"dois<br>"_s) + "</div><div style=\"white-space:pre-wrap;text-align:left\">"
        + spanOf(kPlainCss, u"tres"_s) + "</div>";
    EXPECT_EQ(htmlBodyOf(encodeNoteClipboardHtml(*document, nullptr)), expected);

    // Here the centred group is a lone line break. Dropping it leaves no text, so the div gets a
    // bare <br> with no span inside.
    const NoteDocumentRef emptyCentred = NoteDocument::make({
        NoteRun(u"a\n"_s),
        NoteRun(u"\n"_s, NoteStyle{.align = NoteAlign::center}),
        NoteRun(u"b"_s),
    });
    EXPECT_EQ(htmlBodyOf(encodeNoteClipboardHtml(*emptyCentred, nullptr)),
              "<div style=\"white-space:pre-wrap;text-align:left\">" + spanOf(kPlainCss, u"a"_s)
                  + "</div><div style=\"white-space:pre-wrap;text-align:center\"><br></div>"
                    "<div style=\"white-space:pre-wrap;text-align:left\">"
                  + spanOf(kPlainCss, u"b"_s) + "</div>");
}

TEST(NoteClipboardHtml, runCssAndColours)
{
    EXPECT_EQ(noteHtmlStyleCss(NoteStyle{.bold = true, .color = 0xFFFF0000u}),
              u"font-size:16.0px;font-weight:700;font-style:normal;text-decoration:none;color:#ff0000"_s);
    // The cloze number and the alignment leave no trace in a run's CSS, as alignment is written on
    // the div. The highlight's alpha is 0x80, and 128 / 255 gives 0.5019607843137255.
    EXPECT_EQ(noteHtmlStyleCss(NoteStyle{.italic = true,
                                         .underline = true,
                                         .highlight = 0x800A0B0Cu,
                                         .fontSize = 12.5,
                                         .cloze = 3,
                                         .align = NoteAlign::right}),
              u"font-size:12.5px;font-weight:400;font-style:italic;text-decoration:underline;"
              u"background-color:rgba(10,11,12,0.5019607843137255)"_s);
    // A fully opaque colour is written as #rrggbb and the others as rgba. The alpha comes last
    // there although it leads in the number: 0x33 is 51, and 51 / 255 is 0.2. Zero keeps its
    // decimal as 0.0.
    const struct {
        quint32 argb;
        QString css;
    } colours[] = {{0xFF0A0B0Cu, u"#0a0b0c"_s},
                   {0x00000000u, u"rgba(0,0,0,0.0)"_s},
                   {0x33FFFFFFu, u"rgba(255,255,255,0.2)"_s}};
    for (const auto &c : colours)
        EXPECT_EQ(noteHtmlColorCss(c.argb), c.css) << std::hex << c.argb;
}

TEST(NoteClipboardHtml, escapesTextAndFormulas)
{
    // The slash and the single quote are escaped along with the usual characters. The formula
    // becomes the text (1)/(2) before escaping, so its slash is written as &#47; too, in a span of
    // its own.
    const NoteDocumentRef document = NoteDocument::make({
        NoteRun(u"a<b 'c' / \"d\" & e>"_s),
        NoteRun::ofMath(NoteMath{.kind = NoteMathKind::fraction, .top = u"1"_s, .bottom = u"2"_s}),
    });
    const QByteArray body = htmlBodyOf(encodeNoteClipboardHtml(*document, nullptr));
    EXPECT_EQ(body,
              "<span style=\"white-space:pre-wrap\">"
                  + spanOf(kPlainCss, u"a&lt;b &#39;c&#39; &#47; &quot;d&quot; &amp; e&gt;"_s)
                  + spanOf(kPlainCss, u"(1)&#47;(2)"_s) + "</span>");
}

TEST(NoteClipboardHtml, imagesTravelAsDataUrlsWithTheirCaption)
{
    const QByteArray png = writerPng();
    NoteImageFragment fragment;
    // The id img-1 ties three things together: the run in the text, the entry in images and the
    // bytes in files.
    fragment.runs = NoteDocument::make({NoteRun(u"x"_s), NoteRun::ofImage(u"img-1"_s)});
    fragment.images = {std::make_shared<const NoteImage>(NoteImage::make({.id = u"img-1"_s,
                                                                          .name = u"a<b>.png"_s,
                                                                          .width = 3,
                                                                          .height = 2,
                                                                          .caption = u"l1\nl2"_s,
                                                                          .displayWidth = 300}))};
    fragment.files = {{u"img-1"_s, png}};
    const NoteClipboardPayload payload = encodeNoteImagesClipboard(fragment);
    // The payload holds its HTML as a QString, so it goes back to UTF-8 before being cut at byte
    // positions.
    const QByteArray body = htmlBodyOf(payload.html.toUtf8());
    // The width written is the display width of 300, not the 3 pixels of the file. The name is
    // escaped inside alt, and the caption's line break becomes <br>.
    EXPECT_EQ(
        body,
        "<span style=\"white-space:pre-wrap\">" + spanOf(kPlainCss, u"x"_s)
            + "<span style=\"display:inline-block;vertical-align:middle;max-width:100%;width:300px;"
              "white-space:normal\"><img src=\"data:image/png;base64,"
            + toBase64(png).toLatin1()
            + "\" alt=\"a&lt;b&gt;.png\" width=\"300\" style=\"display:block;max-width:100%;height:auto\">"
              "<span "
              "style=\"display:block;white-space:pre-wrap;font-size:13px\">l1<br>l2</span></span></span>");
    EXPECT_EQ(payload.text, fragment.plainText());
    EXPECT_FALSE(payload.fragment.isEmpty());

    // The asynchronous way must give the same HTML as the direct call.
    const NoteClipboardPayload prepared = test::syncWait(prepareNoteImagesClipboard(fragment));
    EXPECT_EQ(prepared.html, payload.html);
}

TEST(NoteClipboardHtml, textPayloadWritesTheFragmentFirst)
{
    const NoteDocumentRef document = NoteDocument::make({NoteRun(u"Olá"_s, NoteStyle{.bold = true})});
    const NoteClipboardPayload payload = test::syncWait(prepareNoteTextClipboard(document));
    EXPECT_TRUE(payload.fragment.startsWith(u"{\"format\":\"tirven-note-fragment\""_s));
    EXPECT_EQ(payload.text, u"Olá"_s);
    EXPECT_TRUE(payload.html.startsWith(u"Version:1.0\r\n"_s));
    // The fragment's refusal comes before any HTML is built.
    EXPECT_EQ(formatErrorOf([] { (void)encodeNoteTextClipboard(NoteDocument::plain({})); }),
              formatErrorOf([] { (void)encodeNoteFragment(NoteDocument::plain({})); }));
}

TEST(NoteClipboardHtml, refusesHtmlAbove16MiB)
{
    // Each "/" is written as "&#47;": 700 runs of 5,000 give 17.5 MB of body, 600 give 15 MB.
    QList<NoteRun> runs;
    for (int i = 0; i < 700; ++i)
        runs.append(NoteRun(QString(5000, u'/'), NoteStyle{.bold = i % 2 == 0}));
    // The runs alternate between bold and normal, so neighbours differ in style and cannot be
    // joined into one.
    const NoteDocumentRef document = NoteDocument::make(runs);
    EXPECT_EQ(formatErrorOf([&] { (void)encodeNoteClipboardHtml(*document, nullptr); }),
              u"Seleção grande demais para copiar com HTML."_s);
    runs = runs.first(600);
    // The spans add 93 bytes a run, 55,800 for 600 runs. With the 15,000,000 bytes of text that
    // stays below the limit of 16,777,216.
    EXPECT_NO_THROW((void)encodeNoteClipboardHtml(*NoteDocument::make(runs), nullptr));
}
