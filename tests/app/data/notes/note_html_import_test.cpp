// Pasted clipboard HTML: the header and its offsets, the selection between the markers, what the
// reader keeps (styles, paragraphs, white space, lists, images) and refuses, the time limit, and
// random and mutated inputs that may only ever end in a refusal.
#include "data/notes/note_html_import.h"

#include "base/base64.h"
#include "data/notes/note_fragment.h"
#include "support/failures.h"
#include "support/fakes/fake_clock.h"
#include "support/note_describe.h"
#include "support/sync_wait.h"
#include "support/wait_for.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <random>
#include <thread>

using namespace Qt::StringLiterals;
using namespace tirven;
using tirven::test::describe;
using tirven::test::formatErrorOf;

namespace {

// Builds clipboard data byte by byte, header offsets included, and passes it to
// decodeNoteClipboardHtml or, through parseNoteClipboardHtml, to a worker. Accepted input is
// compared as the one-line text that describe makes of the document; refused input is compared by
// its message, which in most cases ends with this hint. Tests of bad offsets start from valid data
// and overwrite the ten digits of a field in place, so nothing else moves. The time limit runs on
// a fake clock, and the decoder can be replaced to stall or to fail. The last test mutates valid
// data at random.
const QString kHint = u" Tente Ctrl+Shift+V para colar somente o texto."_s;

// The fixed width keeps the header's length independent of the offsets in it. Without that,
// writing an offset could move the very position it names.
QByteArray paddedNumber(qsizetype n)
{
    return QByteArray::number(n).rightJustified(10, '0');
}

/** Clipboard data as a browser writes it: header, page start, the fragment, page end. */
QByteArray clipboardHtml(const QByteArray &fragment, const QByteArray &before = "<html><body>",
                         const QByteArray &after = "</body></html>")
{
    // The length of the header built below with its ten-digit numbers: 13 + 22 + 20 + 26 + 24
    // bytes for its five lines. A change to any line must change this number too.
    const qsizetype headerSize = 105;
    const QByteArray start = before + "<!--StartFragment-->";
    // The fragment starts after its comment. With the default page start this is 105 + 12 + 20 =
    // 137.
    const qsizetype startFragment = headerSize + start.size();
    const qsizetype endFragment = startFragment + fragment.size();
    // 18 is the length of the end comment, which lies outside the fragment but inside the HTML.
    const qsizetype endHtml = endFragment + 18 + after.size();
    const QByteArray header = "Version:1.0\r\nStartHTML:" + paddedNumber(headerSize)
        + "\r\nEndHTML:" + paddedNumber(endHtml) + "\r\nStartFragment:" + paddedNumber(startFragment)
        + "\r\nEndFragment:" + paddedNumber(endFragment) + "\r\n";
    return header + start + fragment + "<!--EndFragment-->" + after;
}

/** Clipboard data from header lines given as text, with the offsets computed from `html`. */
QByteArray clipboardWithHeader(const QByteArray &headTemplate, const QByteArray &html)
{
    // "%S" becomes the header's length and "%E" the data's, ten digits each.
    QByteArray head = headTemplate;
    // Each two-character placeholder grows to ten digits, hence 8 more apiece. This must be
    // computed before the replacement, while the placeholders can still be counted.
    const qsizetype size = head.size() + 8 * (head.count("%S") + head.count("%E"));
    head.replace("%S", paddedNumber(size)).replace("%E", paddedNumber(size + html.size()));
    return head + html;
}

// In the text that describe returns, runs are separated by " | ", a newline shows as ⏎, and styles
// that differ from the default follow in braces.
std::string importedRuns(const QByteArray &fragment)
{
    return describe(decodeNoteClipboardHtml(clipboardHtml(fragment)).document);
}

QString importError(const QByteArray &data)
{
    return formatErrorOf([&] { (void)decodeNoteClipboardHtml(data); });
}

// Just the PNG signature and four more bytes. That is enough here, since the import accepts it
// without decoding any pixels.
QString pngDataUrl()
{
    return u"data:image/png;base64,"_s + toBase64(QByteArray("\x89PNG\r\n\x1a\nrest", 12));
}

} // namespace

TEST(NoteHtmlImport, readsStylesParagraphsAndAlignment)
{
    // 12pt is 16px, the default size, so the coloured run shows no size of its own. The mark
    // element gives opaque yellow, 0xFFFFFF00.
    EXPECT_EQ(importedRuns("<b>Ne</b><i>gr</i><u>ito</u> <span style=\"color:#f00;font-size:12pt\">cor</span>"
                           "<mark>m</mark>"),
              "Ne{b} | gr{i} | ito{u} |   | cor{color=4294901760} | m{hl=4294967040}");
    // The newline stands between paragraphs; the last one gets none.
    EXPECT_EQ(importedRuns("<p>x</p><p>y</p>"), "x⏎y");
    EXPECT_EQ(importedRuns("<div>a  b\n c</div>"), "a b c");
    EXPECT_EQ(importedRuns("<pre>a  b\r\n c</pre>"), "a  b⏎ c");
    EXPECT_EQ(importedRuns("a<br>b<br><br>c"), "a⏎b⏎⏎c");
    EXPECT_EQ(importedRuns("<p align=center>meio</p><p>fim</p>"), "meio⏎{center} | fim");
    // The newline after the heading keeps its alignment but not its bold, so it becomes a run of
    // its own.
    EXPECT_EQ(importedRuns("<h2 style=\"text-align:right\">T</h2>corpo"), "T{b,right} | ⏎{right} | corpo");
    EXPECT_EQ(importedRuns("a\u00a0\u00a0b"), "a\u00a0\u00a0b");
    EXPECT_EQ(importedRuns("<span style=\"white-space:pre-wrap\">a  b</span>"), "a  b");
}

TEST(NoteHtmlImport, whiteSpaceAtTheEdgesOfTheSelection)
{
    // The space before the first word goes, while the one after the last word stays as an unstyled
    // run. After a closed paragraph, as in the next case, the trailing space goes too.
    EXPECT_EQ(importedRuns("  <b>palavra</b> "), "palavra{b} |  ");
    EXPECT_EQ(importedRuns("<p>fim</p> "), "fim");
    EXPECT_EQ(importedRuns(" \n "), " ");
    // Markup without text ends in the error the fragment writer gives for an empty document, and
    // without the hint. Taking the expected text from the writer keeps the two in step.
    EXPECT_EQ(importError(clipboardHtml("<b></b>")),
              formatErrorOf([] { (void)encodeNoteFragment(NoteDocument::plain({})); }));
}

TEST(NoteHtmlImport, listMarkers)
{
    // The numbers and bullets become ordinary text of the note.
    EXPECT_EQ(importedRuns("<ol start=3><li>a</li><li>b</li></ol>"), "3. a⏎4. b");
    EXPECT_EQ(importedRuns("<ol><li value=7>a</li><li>b</li></ol>"), "7. a⏎8. b");
    // The last item stands outside any list and still gets a bullet.
    EXPECT_EQ(importedRuns("<ul><li>a</li><li>b</li></ul><li>c</li>"), "• a⏎• b⏎• c");
    EXPECT_EQ(importedRuns("<ol start=x><li>a</li></ol>"), "1. a");
    // The value is the largest signed 64-bit number. The count stays there for the next item
    // instead of overflowing.
    EXPECT_EQ(importedRuns("<ol><li value=9223372036854775807>a</li><li>b</li></ol>"),
              "9223372036854775807. a⏎9223372036854775807. b");
    // A selection that starts inside an ordered list numbers from the list's start.
    const QByteArray data =
        clipboardHtml("<li>dois</li></ol>", "<html><body><ol start=5><li>um</li>", "</body></html>");
    EXPECT_EQ(describe(decodeNoteClipboardHtml(data).document), "5. dois");
}

TEST(NoteHtmlImport, refusesWhatANoteCannotShow)
{
    // Refusals go by what is written, not by its effect: visibility:inherit would hide nothing and
    // is still refused. The remote images fail because they come with text or with another image;
    // one alone is accepted in imagesWithAndWithoutPixels.
    const struct {
        const char *html;
        QString message;
    } cases[] = {
        {"<table><tr><td>x</td></tr></table>",
         u"Imagens, tabelas ou objetos HTML não são importados aqui."_s},
        {"a<sup>2</sup>", u"Imagens, tabelas ou objetos HTML não são importados aqui."_s},
        {"<span hidden>x</span>", u"Imagens, tabelas ou objetos HTML não são importados aqui."_s},
        {"<p style=\"white-space:pre-line\">x</p>", u"Este conteúdo tem apresentação não suportada."_s},
        {"<p style=\"visibility:inherit\">x</p>", u"Este conteúdo tem apresentação não suportada."_s},
        {"<span style=\"display:none\">x</span>", u"Este conteúdo tem apresentação não suportada."_s},
        {"<img src=\"https://a.b/c.png\"> palavra",
         u"Cole texto e imagens separadamente ao copiar de outro aplicativo."_s},
        {"<img src=\"a.png\"><img src=\"b.png\">",
         u"Cole texto e imagens separadamente ao copiar de outro aplicativo."_s},
    };
    for (const auto &c : cases)
        EXPECT_EQ(importError(clipboardHtml(c.html)), c.message + kHint) << c.html;

    // The same things before the selection, and style or script in the head, do no harm.
    const QByteArray around = clipboardHtml("texto",
                                            "<html><head><style>p{color:red}</style><script>var a = 1 < "
                                            "2;</script></head><body><table><tr><td>x</td></tr></table>",
                                            "</body></html>");
    EXPECT_EQ(describe(decodeNoteClipboardHtml(around).document), "texto");
    // An oversized style attribute refuses the paste wherever it is, without the hint.
    const QByteArray styled =
        clipboardHtml("x", "<html><body><div style=\"" + QByteArray(8193, ' ') + "\"></div>");
    EXPECT_EQ(importError(styled), u"Estilo HTML grande demais. Use Ctrl+Shift+V."_s);
}

TEST(NoteHtmlImport, imagesWithAndWithoutPixels)
{
    // The spaces around the image do not count as text. The document stays empty, and the flag
    // tells the caller that the pixels have to come from the clipboard's own image.
    const ImportedNoteHtml lone = decodeNoteClipboardHtml(clipboardHtml(" <img src=\"https://a.b/c.png\"> "));
    EXPECT_TRUE(lone.needsClipboardImage);
    EXPECT_TRUE(lone.document->isEmpty());
    EXPECT_TRUE(lone.images.isEmpty());

    // The first image gives its width and takes the paragraph's alignment, which the newline after
    // it carries too. The second has no width and falls back to 480. Ids are numbered from 0 in
    // reading order.
    const QByteArray embedded = "a<p align=right><img width=300 src=\"" + pngDataUrl().toLatin1()
        + "\"></p>b<img src=\"" + pngDataUrl().toLatin1() + "\">";
    const ImportedNoteHtml both = decodeNoteClipboardHtml(clipboardHtml(embedded));
    EXPECT_FALSE(both.needsClipboardImage);
    ASSERT_EQ(both.images.size(), 2);
    EXPECT_EQ(both.images[0].id, u"html-image-0"_s);
    EXPECT_EQ(both.images[0].displayWidth, 300);
    EXPECT_EQ(both.images[1].id, u"html-image-1"_s);
    EXPECT_EQ(both.images[1].displayWidth, 480);
    EXPECT_EQ(describe(both.document), "a⏎ | [img:html-image-0]{right} | ⏎{right} | b | [img:html-image-1]");

    QByteArray ten;
    for (int i = 0; i < 10; ++i)
        ten += "<img src=\"" + pngDataUrl().toLatin1() + "\">";
    EXPECT_EQ(decodeNoteClipboardHtml(clipboardHtml(ten)).images.size(), 10);
    // The eleventh image is a remote one, which next to other content would be refused anyway; the
    // message shows that the count is checked first.
    EXPECT_EQ(importError(clipboardHtml(ten + "<img src=\"https://a.b/c.png\">")),
              u"Use até 10 imagens por colagem."_s + kHint);
    // The alternative sources alone cause the refusal, since the embedded image in src is one that
    // is accepted elsewhere in this test.
    EXPECT_EQ(importError(clipboardHtml("<img srcset=\"a 2x\" src=\"" + pngDataUrl().toLatin1() + "\">")),
              u"Imagem com fontes alternativas não suportada."_s + kHint);
    // Compares the first 24 characters, which are exactly the expected words, and leaves out the
    // advice that follows them.
    EXPECT_EQ(importError(clipboardHtml("<img src=\"data:image/gif;base64,R0lG\">")).left(24),
              u"Imagem embutida inválida"_s);
}

TEST(NoteHtmlImport, headerForms)
{
    const QByteArray html = "<html><body><!--StartFragment-->oi<!--EndFragment--></body></html>";
    // Both fragment offsets span the whole HTML here, comments included, and the result is still
    // just "oi". Keys are matched exactly, so "Version :" does not count as a version. Three zeros
    // before a ten-digit offset make thirteen digits, too many even though the value is the same.
    // A selection start needs its end.
    const struct {
        const char *name;
        QByteArray head;
        QString error; // empty: accepted
    } cases[] = {
        {"crlf", "Version:1.0\r\nStartHTML:%S\r\nEndHTML:%E\r\nStartFragment:%S\r\nEndFragment:%E\r\n", {}},
        {"cr", "Version:0.9\rStartHTML:%S\rEndHTML:%E\rStartFragment:%S\rEndFragment:%E\r", {}},
        {"lf",
         "Version:1.0\nSourceURL:https://a\nStartHTML:%S\nEndHTML:%E\nStartFragment:%S\nEndFragment:%E\n",
         {}},
        {"spaced-key", "Version :1.0\nStartHTML:%S\nEndHTML:%E\nStartFragment:%S\nEndFragment:%E\n",
         u"Versão HTML inválida."_s},
        {"version-2", "Version:2.0\nStartHTML:%S\nEndHTML:%E\nStartFragment:%S\nEndFragment:%E\n",
         u"Versão HTML inválida."_s},
        {"repeated", "Version:1.0\nVersion:1.0\nStartHTML:%S\nEndHTML:%E\nStartFragment:%S\nEndFragment:%E\n",
         u"Cabeçalho HTML repetido."_s},
        {"no-colon", "Version:1.0\nStartHTML\nStartHTML:%S\nEndHTML:%E\nStartFragment:%S\nEndFragment:%E\n",
         u"Cabeçalho HTML inválido."_s},
        {"non-ascii",
         "Version:1.0\nSource:\xc3\xa1\nStartHTML:%S\nEndHTML:%E\nStartFragment:%S\nEndFragment:%E\n",
         u"Cabeçalho HTML inválido."_s},
        {"thirteen-digits", "Version:1.0\nStartHTML:000%S\nEndHTML:%E\nStartFragment:%S\nEndFragment:%E\n",
         u"Posição HTML inválida."_s},
        {"missing-end", "Version:1.0\nStartHTML:%S\nStartFragment:%S\nEndFragment:%E\n",
         u"Posição HTML inválida."_s},
        {"lone-selection",
         "Version:1.0\nStartHTML:%S\nEndHTML:%E\nStartFragment:%S\nEndFragment:%E\nStartSelection:%S\n",
         u"Posição HTML inválida."_s},
    };
    for (const auto &c : cases) {
        const QByteArray data = clipboardWithHeader(c.head, html);
        if (c.error.isEmpty())
            EXPECT_EQ(describe(decodeNoteClipboardHtml(data).document), "oi") << c.name;
        else
            EXPECT_EQ(importError(data), c.error + kHint) << c.name;
    }
    // A long stretch without a colon or line end is refused as a header, not searched for one.
    EXPECT_EQ(importError(QByteArray(9000, 'a')), u"Cabeçalho HTML inválido."_s + kHint);
}

TEST(NoteHtmlImport, offsetsAndWhatFollowsTheHtml)
{
    // No HTML offsets: the fragment is the whole HTML, and the end comment may follow it.
    const QByteArray head = "Version:1.0\r\nStartHTML:-1\r\nEndHTML:-1\r\nStartFragment:" + paddedNumber(89)
        + "\r\nEndFragment:" + paddedNumber(98) + "\r\n";
    // The offsets above are typed in by hand; this stops the test at once if an edit of the header
    // makes them stale.
    ASSERT_EQ(head.size(), 89);
    const QByteArray whole = head + "<b>ok</b><!--EndFragment-->" + QByteArray(4, '\0');
    EXPECT_EQ(describe(decodeNoteClipboardHtml(whole).document), "ok{b}");

    QByteArray data = clipboardHtml("ok");
    // Zero bytes after the HTML are tolerated as padding. With a real EndHTML even the end comment
    // counts as extra data, and without one nothing but zeros may follow that comment.
    EXPECT_EQ(describe(decodeNoteClipboardHtml(data + QByteArray(3, '\0')).document), "ok");
    EXPECT_EQ(importError(data + "<!--EndFragment-->"), u"Dados após o HTML."_s + kHint);
    EXPECT_EQ(importError(head + "<b>ok</b><!--EndFragment-->x"), u"Dados após o HTML."_s + kHint);

    // Offsets that cut a two-byte character.
    const QByteArray accented = clipboardHtml("ação");
    // The position of the first byte of "ç", which takes two bytes in UTF-8. One further on lies
    // in the middle of the character.
    const qsizetype at = accented.indexOf("ção");
    QByteArray cut = accented;
    // The colon in the search text finds the header field and not the comment of the same name.
    // Ten digits replace ten, so the other offsets stay right.
    cut.replace(cut.indexOf("StartFragment:") + 14, 10, paddedNumber(at + 1));
    EXPECT_EQ(importError(cut), u"Codificação HTML inválida."_s + kHint);

    // 100 lies before the fragment's start at 137.
    QByteArray reversed = data;
    reversed.replace(reversed.indexOf("EndFragment:") + 12, 10, paddedNumber(100));
    EXPECT_EQ(importError(reversed), u"Limites HTML inválidos."_s + kHint);

    // The explicit length is needed because the text would otherwise end at its zero byte.
    EXPECT_EQ(importError(clipboardHtml(QByteArray("a\0b", 3))),
              u"HTML contém caractere inválido."_s + kHint);
    EXPECT_EQ(importError(clipboardHtml(QByteArray(4097, '<'))), u"HTML complexo demais."_s + kHint);
    // Empty input gets the same message as input that is too large.
    EXPECT_EQ(importError({}), u"HTML grande demais."_s + kHint);
}

TEST(NoteHtmlImport, selectionInsideTheFragment)
{
    const QByteArray data = clipboardHtml("um <b>dois</b> tres");
    const qsizetype fragmentStart = data.indexOf("um ");
    const qsizetype fragmentEnd = data.indexOf("<!--EndFragment-->");
    const auto build = [&](qsizetype from, qsizetype to) {
        // The length of the two added lines, 27 + 25 bytes. They go in at 105, between header and
        // HTML, so everything behind them moves by this much.
        const qsizetype grow = 52;
        QByteArray out = data.first(105) + "StartSelection:" + paddedNumber(from + grow)
            + "\r\nEndSelection:" + paddedNumber(to + grow) + "\r\n" + data.sliced(105);
        // The four old offsets still name positions from before the insertion and have to move
        // along. Each is read and written back in ten digits, so the header keeps its length.
        for (const char *key : {"StartHTML:", "EndHTML:", "StartFragment:", "EndFragment:"}) {
            const qsizetype p = out.indexOf(key) + qsizetype(qstrlen(key));
            out.replace(p, 10, paddedNumber(out.mid(p, 10).toLongLong() + grow));
        }
        return out;
    };
    EXPECT_EQ(describe(decodeNoteClipboardHtml(build(fragmentStart, fragmentEnd)).document),
              describe(decodeNoteClipboardHtml(data).document));
    // The selection is narrower than the fragment, and it wins: the words on both sides of it are
    // left out.
    const qsizetype bold = data.indexOf("<b>");
    EXPECT_EQ(describe(decodeNoteClipboardHtml(build(bold, data.indexOf(" tres"))).document), "dois{b}");
    // A selection may not reach past the fragment, not even by one byte, and may not be empty.
    EXPECT_EQ(importError(build(fragmentStart, fragmentEnd + 1)), u"Seleção HTML inválida."_s + kHint);
    EXPECT_EQ(importError(build(bold, bold)), u"Seleção HTML inválida."_s + kHint);
}

TEST(NoteHtmlImport, longTextAndItsLimit)
{
    // One plain run without styles is described by its text alone, so the length of the
    // description is the length of the text.
    EXPECT_EQ(importedRuns(QByteArray(262'144, 'a')).size(), 262'144u);
    EXPECT_EQ(importError(clipboardHtml(QByteArray(262'145, 'a'))),
              u"Texto grande ou complexo demais."_s + kHint);
}

TEST(NoteHtmlImport, boundaryAvoidsTextOfThePage)
{
    // A page comment that reads like the first candidate's end marker, before the selection:
    // were that candidate used, the end would be met before the start. The joined HTML is that
    // comment, the fragment "x" and the 64 bytes of page and fragment comments around it.
    const QByteArray prefix = "tirven-note-import-boundary-";
    // The marker's name contains the length of the joined HTML, and that length includes the
    // digits of the name itself. The loop looks for the number of digits that fits: the sum is 106
    // + digits, so 1 and 2 fail, and 3 gives 109, which has three digits.
    QByteArray before;
    for (int digits = 1; digits < 6 && before.isEmpty(); ++digits) {
        const qsizetype joined = 4 + prefix.size() + digits + 9 + 1 + 64;
        if (QByteArray::number(joined).size() == digits)
            before = "<html><body><!--" + prefix + QByteArray::number(joined) + "-0-end-->";
    }
    const ImportedNoteHtml imported = decodeNoteClipboardHtml(clipboardHtml("x", before));
    EXPECT_EQ(describe(imported.document), "x");
}

TEST(NoteHtmlImport, parsesInAWorker)
{
    // The clock is not advanced in this test, so the time limit cannot end any of these calls.
    test::FakeClock clock;
    const ImportedNoteHtml imported =
        test::syncWait(parseNoteClipboardHtml(clipboardHtml("<i>oi</i>"), clock));
    EXPECT_EQ(describe(imported.document), "oi{i}");
    EXPECT_EQ(
        formatErrorOf([&] { (void)test::syncWait(parseNoteClipboardHtml(clipboardHtml("<table>"), clock)); }),
        u"Imagens, tabelas ou objetos HTML não são importados aqui."_s + kHint);
    // One byte more than 1 MiB.
    EXPECT_EQ(formatErrorOf(
                  [&] { (void)test::syncWait(parseNoteClipboardHtml(QByteArray(1'048'577, 'a'), clock)); }),
              u"HTML grande demais."_s + kHint);
    // Throws something other than a format error, as a defect in the parser might. The caller must
    // still receive an ordinary refusal with a general message.
    const NoteHtmlDecoder crashing = [](const QByteArray &, const std::atomic<bool> &) -> ImportedNoteHtml {
        throw std::runtime_error("parser failure");
    };
    EXPECT_EQ(formatErrorOf([&] { (void)test::syncWait(parseNoteClipboardHtml("x", clock, crashing)); }),
              u"HTML inválido. Tente Ctrl+Shift+V para colar somente o texto."_s);
}

TEST(NoteHtmlImport, timeLimitRefusesAndDropsTheLateAnswer)
{
    test::FakeClock clock;
    // Shared with the decoder's copy, because the worker may still be running after the parse has
    // been refused.
    auto stopped = std::make_shared<std::atomic<bool>>(false);
    // Spins until it is told to stop, so it cannot finish before the time limit, however fast the
    // machine is.
    const NoteHtmlDecoder stalling = [stopped](const QByteArray &bytes, const std::atomic<bool> &cancelled) {
        while (!cancelled.load())
            std::this_thread::yield();
        stopped->store(true);
        return decodeNoteClipboardHtml(bytes); // a late answer that must not be used
    };
    QCoro::Task<ImportedNoteHtml> parsing = parseNoteClipboardHtml(clipboardHtml("tarde"), clock, stalling);
    // The limit is 5,000 ms: nothing may happen at 4,999, and the next millisecond triggers it.
    clock.advance(4999);
    // Gives a timer that fired too early the chance to act; without this the check below could
    // pass by accident.
    QCoreApplication::processEvents();
    EXPECT_FALSE(stopped->load());
    clock.advance(1);
    EXPECT_EQ(formatErrorOf([&] { (void)test::syncWait(std::move(parsing)); }),
              u"O HTML demorou demais para ser lido."_s + kHint);
    // The refusal does not wait for the worker, so its end has to be waited for separately.
    EXPECT_TRUE(test::waitFor([&] { return stopped->load(); }));

    // The real decoder stops its walk once told to.
    std::atomic<bool> cancelled{true};
    EXPECT_EQ(formatErrorOf([&] { (void)decodeNoteClipboardHtml(clipboardHtml("x"), &cancelled); }),
              u"O HTML demorou demais para ser lido."_s + kHint);
}

TEST(NoteHtmlImport, aTimedOutWorkerStopsInsideTheParser)
{
    // One tag with a hundred thousand attributes: the parser's own work grows with their square
    // and would keep the worker busy for minutes after the paste was refused.
    QByteArray attributes;
    // Stays below the limit of 1 MiB, so the input is not turned away for its size before it
    // reaches the parser. The running number makes all names different.
    for (int i = 0; attributes.size() < 1'000'000; ++i)
        attributes += " a" + QByteArray::number(i);
    test::FakeClock clock;
    auto finished = std::make_shared<std::atomic<bool>>(false);
    const NoteHtmlDecoder decoder = [finished](const QByteArray &bytes, const std::atomic<bool> &cancelled) {
        // A shared_ptr calls its deleter even when it holds null, so this sets the flag however
        // the decoder is left, by return or by exception.
        const std::shared_ptr<void> whenDone(nullptr, [finished](void *) { finished->store(true); });
        // Passing the flag on is what lets the decoder stop early; without it the wait at the end
        // of the test would run out.
        return decodeNoteClipboardHtml(bytes, &cancelled);
    };
    QCoro::Task<ImportedNoteHtml> parsing =
        parseNoteClipboardHtml(clipboardHtml("<span" + attributes + ">x</span>"), clock, decoder);
    clock.advance(5000);
    EXPECT_EQ(formatErrorOf([&] { (void)test::syncWait(std::move(parsing)); }),
              u"O HTML demorou demais para ser lido."_s + kHint);
    // The refusal above proves only that the caller was released. This proves that the worker came
    // to an end as well.
    EXPECT_TRUE(test::waitFor([&] { return finished->load(); }));
}

TEST(NoteHtmlImport, markupThatMultipliesInTheParserIsRefused)
{
    // A closed formatting element is cloned into every later paragraph, its attributes with it:
    // under 1 MiB of HTML would become hundreds of MiB in the parser.
    QByteArray page = "<html><body><div><b title=\"" + QByteArray(1'000'000, 'a') + "\"></div>";
    // The bold element is still open when its div closes. 300 paragraphs with a copy of 1,000,000
    // bytes each would come to about 300 MB, from 1,200 more bytes of input.
    for (int i = 0; i < 300; ++i)
        page += "<p>x";
    // The selection is the single letter "y". The markup in front of it counts, since the parser
    // would have to read the whole page.
    EXPECT_EQ(importError(clipboardHtml("y", page)), u"HTML complexo demais."_s + kHint);
}

TEST(NoteHtmlImport, randomAndMutatedInputsOnlyEverEndInARefusal)
{
    const QByteArray seeds[] = {
        clipboardHtml("<p style=\"color:rgba(1,2,3,0.5);font-size:2em\">a <b>b</b></p><ol><li>c</li></ol>"),
        clipboardHtml("<div align=center>x<br>y</div><img src=\"" + pngDataUrl().toLatin1() + "\" width=10>"),
        clipboardHtml("<pre>  a\r\n</pre><ul><li>d</li></ul><span style=\"white-space:nowrap\">e</span>"),
    };
    const char *pieces[] = {"<",
                            ">",
                            "</p>",
                            "<b>",
                            "<!--",
                            "-->",
                            "&amp;",
                            "&#0;",
                            "\r\n",
                            "\xc3",
                            "\x00",
                            "<img src=data:image/png;base64,AAAA>",
                            "<li>",
                            "<ol start=-9>",
                            "style=\"font-size:1e308px\"",
                            "<table>",
                            "-1",
                            "9999999999",
                            ":"};
    // The fixed seed makes each run repeat the same rounds, so the round number in a failure is
    // enough to find its input again.
    std::mt19937 random(20261215);
    int refused = 0;
    for (int round = 0; round < 10'000; ++round) {
        QByteArray input = seeds[round % 3];
        const int edits = 1 + int(random() % 8);
        for (int e = 0; e < edits; ++e) {
            // Ranges up to and including the size, so a piece can also be added at the end, and an
            // input that has become empty does not lead to a division by zero. The byte flip has
            // to check for the end itself.
            const qsizetype at = qsizetype(random() % quint32(input.size() + 1));
            switch (random() % 4) {
            case 0: // flip a byte
                if (at < input.size())
                    input[at] = char(random());
                break;
            case 1: // cut a stretch
                // Takes out up to 15 bytes; remove stops at the end of the array if fewer are
                // left.
                input.remove(at, qsizetype(random() % 16));
                break;
            case 2: // insert a piece of markup
                input.insert(at, QByteArray(pieces[random() % std::size(pieces)]));
                break;
            default: // plain random bytes, some rounds only
                // Replaces the input with up to 299 copies of one random byte. Edits that follow
                // in the same round work on that.
                if (round % 50 == 0)
                    input = QByteArray(qsizetype(random() % 300), char(random()));
                break;
            }
        }
        try {
            const ImportedNoteHtml imported = decodeNoteClipboardHtml(input);
            // What is accepted is a valid note selection.
            if (!imported.needsClipboardImage && imported.images.isEmpty())
                (void)encodeNoteFragment(imported.document);
        } catch (const FormatError &) {
            ++refused;
        } catch (const std::exception &error) {
            // Any exception that is not a format error fails the test, but the loop goes on to the
            // remaining rounds.
            ADD_FAILURE() << "round " << round << ": " << error.what();
        }
    }
    // Both outcomes must occur. A decoder that refused everything, or one that accepted
    // everything, would otherwise pass.
    EXPECT_GT(refused, 0);
    EXPECT_LT(refused, 10'000);
}
