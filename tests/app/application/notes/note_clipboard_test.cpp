// The paste reader and the writers against a fake host that answers both note clipboard
// channels: which form a paste takes, that a refusal ends it, the shape of the HTML reply, and
// that nothing reaches the host when the app refuses first.
#include "application/notes/note_clipboard.h"

#include "base/messenger_link.h"
#include "base/method_channel.h"
#include "data/notes/note_fragment.h"
#include "data/notes/note_image_fragment_codec.h"
#include "support/failures.h"
#include "support/sync_wait.h"
#include "support/temp_dir.h"

#include <QBuffer>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace tirven;
using tirven::test::formatErrorOf;

namespace {

// Encodes a real PNG, so code under test that decodes it finds the requested size.
QByteArray pastePng(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    // QImage leaves new pixels uninitialized; filling them makes the bytes the same on each run.
    image.fill(Qt::darkGreen);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The format is named because a buffer has no file suffix to derive it from.
    image.save(&buffer, "png");
    return bytes;
}

// The id "a1" joins the three parts: the run in the text, the image's description and its bytes.
// The described size of 3 by 2 matches the encoded picture.
QString pasteV2Fragment()
{
    const QByteArray png = pastePng(3, 2);
    return encodeNoteImageFragment(
        {NoteDocument::make({NoteRun::ofImage(u"a1"_s)}),
         {makeRef<NoteImage>(NoteImage::make({u"a1"_s, u"x.png"_s, 3, 2, {}, 200}))},
         {{u"a1"_s, png}}});
}

// The host's side as the app sees it: each form present or not, every call recorded.
struct FakeNoteHost {
    MessengerLink link;
    MethodChannel fragments{link.hostSide(), u"tirvenapp/note-fragment"_s};
    MethodChannel clipboard{link.hostSide(), u"tirvenapp/note-clipboard"_s};
    // A value left null stands for a form that isn't on the clipboard; tests fill in the ones they
    // need.
    Value v1, v2, files, html, image, imageAtSequence;
    std::optional<QString> plain;
    // Both channels add to this one list, so it shows the order of calls across them.
    QStringList calls;
    QList<Value> arguments;

    FakeNoteHost()
    {
        const auto answer = [this](const MethodCall &call) {
            calls.append(call.method);
            arguments.append(call.arguments);
            // Points at the members instead of copying them, so forms set after construction are
            // the ones sent.
            const QHash<QString, Value *> replies{
                {u"read"_s, &v1},         {u"readImages"_s, &v2},
                {u"readFiles"_s, &files}, {u"readHtml"_s, &html},
                {u"readImage"_s, &image}, {u"readImageAtSequence"_s, &imageAtSequence},
            };
            // A method that isn't in the table yields a null pointer and falls through to the
            // write check. A form that is known but empty still answers successfully, with a null
            // value.
            if (Value *reply = replies.value(call.method))
                return MethodReply::success(*reply);
            if (call.method.startsWith(u"write"_s))
                return MethodReply::success();
            return MethodReply::notImplemented();
        };
        fragments.setMethodCallHandler(answer);
        clipboard.setMethodCallHandler(answer);
    }

    // The plain text service reads from this object and the link is passed by address, so the host
    // must outlive the access it returns.
    NoteClipboardAccess access(bool withHtml = true)
    {
        NoteClipboardServices services{
            .plainText = [this] { return plain; },
            .importHtml = {},
            .resolveFile = [](const QString &path) { return path; },
        };
        if (withHtml) {
            // Stands in for the HTML importer and lets the bytes pick the outcome: "lone image"
            // asks for the clipboard's picture, "bad" is refused, and other bytes become the text
            // of a plain document.
            services.importHtml = [](QByteArray bytes) -> QCoro::Task<NoteHtmlPaste> {
                if (bytes == "lone image")
                    co_return NoteHtmlPaste{.needsClipboardImage = true};
                if (bytes == "bad")
                    throw FormatError(u"HTML recusado."_s);
                co_return NoteHtmlPaste{.document = NoteDocument::plain(QString::fromUtf8(bytes))};
            };
        }
        return {&link.appSide(), services};
    }
};

Value pasteHtmlReply(const char *bytes, qint64 sequence = 7)
{
    return ValueMap{{u"bytes"_s, QByteArray(bytes)}, {u"sequence"_s, sequence}};
}

// Reduces a paste to one comparable string. Image sizes are part of it, so scaling shows up in the
// expected value.
QString pasteKindOf(const NoteClipboardContent &content)
{
    if (content.imageFragment)
        return u"imageFragment"_s;
    if (content.document)
        return u"document:"_s + content.document->text();
    if (content.image)
        return u"image:%1x%2"_s.arg(content.image->width).arg(content.image->height);
    return content.text ? u"text:"_s + *content.text : u"none"_s;
}

} // namespace

TEST(NoteClipboardPaste, takesTheFirstFormPresent)
{
    const QString v1 = encodeNoteFragment(NoteDocument::plain(u"um"_s));
    // Each case lists the host calls as well as the result, which proves that reading stops at the
    // first form found. The order is image fragment, text fragment, files, HTML, image and last
    // plain text, which comes from a service and so never appears in the calls. In "text only",
    // the U+FFFC object marks are removed, leaving "ab".
    const struct {
        const char *name;
        std::function<void(FakeNoteHost &)> setUp;
        QString expected;
        QStringList calls;
    } cases[] = {
        {"everything",
         [&](FakeNoteHost &h) {
             h.v2 = pasteV2Fragment();
             h.v1 = v1;
             h.html = pasteHtmlReply("html");
         },
         u"imageFragment"_s,
         {u"readImages"_s}},
        {"fragment and html",
         [&](FakeNoteHost &h) {
             // With no image fragment the text fragment wins, and the HTML beside it isn't even
             // requested.
             h.v1 = v1;
             h.html = pasteHtmlReply("html");
         },
         u"document:um"_s,
         {u"readImages"_s, u"read"_s}},
        {"html and image",
         [](FakeNoteHost &h) {
             h.html = pasteHtmlReply("html");
             h.image = pastePng(4, 4);
         },
         u"document:html"_s,
         {u"readImages"_s, u"read"_s, u"readFiles"_s, u"readHtml"_s}},
        {"lone image html",
         [](FakeNoteHost &h) {
             // The importer finds no document in this HTML and asks for the picture, which is then
             // fetched by sequence number and not with the ordinary image read.
             h.html = pasteHtmlReply("lone image", 42);
             h.imageAtSequence = pastePng(6, 5);
         },
         u"image:6x5"_s,
         {u"readImages"_s, u"read"_s, u"readFiles"_s, u"readHtml"_s, u"readImageAtSequence"_s}},
        {"image only",
         [](FakeNoteHost &h) {
             // 3200 by 1000 comes back as 1600 by 500, the width halved and the proportions kept.
             // The image also wins over the text.
             h.image = pastePng(3200, 1000);
             h.plain = u"t"_s;
         },
         u"image:1600x500"_s,
         {u"readImages"_s, u"read"_s, u"readFiles"_s, u"readHtml"_s, u"readImage"_s}},
        {"text only",
         [](FakeNoteHost &h) { h.plain = u"a\uFFFCb\uFFFC"_s; },
         u"text:ab"_s,
         {u"readImages"_s, u"read"_s, u"readFiles"_s, u"readHtml"_s, u"readImage"_s}},
        {"nothing",
         [](FakeNoteHost &) {},
         u"none"_s,
         {u"readImages"_s, u"read"_s, u"readFiles"_s, u"readHtml"_s, u"readImage"_s}},
    };
    for (const auto &c : cases) {
        // A fresh host for each case, so neither forms nor recorded calls carry over.
        FakeNoteHost host;
        c.setUp(host);
        const NoteClipboardContent content = test::syncWait(readNoteClipboard(host.access()));
        EXPECT_EQ(pasteKindOf(content), c.expected) << c.name;
        EXPECT_EQ(host.calls, c.calls) << c.name;
    }
    FakeNoteHost host;
    host.html = pasteHtmlReply("lone image", 42);
    host.imageAtSequence = pastePng(1, 1);
    (void)test::syncWait(readNoteClipboard(host.access()));
    // The sequence from the HTML reply goes back to the host with the image request, which ties
    // the picture to the same copy as the HTML.
    EXPECT_EQ(host.arguments.last(), Value(qint64(42)));
}

TEST(NoteClipboardPaste, aRefusalEndsThePaste)
{
    const QString noPixels =
        u"A imagem não tem pixels disponíveis para colar. Copie a imagem ou insira um arquivo "
        u"local; endereços externos não são baixados."_s;
    const QString onePicture =
        u"Use uma imagem PNG, JPEG ou WEBP estático por vez. PDFs vão nos Materiais de apoio."_s;
    const struct {
        const char *name;
        std::function<void(FakeNoteHost &)> setUp;
        QString message;
    } cases[] = {
        {"bad v2 with v1 and html",
         [](FakeNoteHost &h) {
             // A form that is present but unreadable ends the paste with its own error; the valid
             // text fragment and the HTML are not used as a fallback.
             h.v2 = u"{}"_s;
             h.v1 = encodeNoteFragment(NoteDocument::plain(u"x"_s));
             h.html = pasteHtmlReply("h");
         },
         u"Seleção com imagens inválida ou de versão mais recente."_s},
        {"bad v1 with html",
         [](FakeNoteHost &h) {
             h.v1 = u"[]"_s;
             h.html = pasteHtmlReply("h");
             h.plain = u"t"_s;
         },
         u"Formato de anotação copiada inválido ou mais recente."_s},
        {"two image files",
         [](FakeNoteHost &h) {
             h.files = ValueList{u"/a.png"_s, u"/b.png"_s};
         },
         onePicture},
        {"a pdf",
         [](FakeNoteHost &h) {
             // A file of another kind is refused with the same message as two pictures, and the
             // text beside it isn't pasted instead.
             h.files = ValueList{u"/a.pdf"_s};
             h.plain = u"t"_s;
         },
         onePicture},
        {"empty file list",
         [](FakeNoteHost &h) {
             // An empty list isn't the same as null: the file form is present, so it is refused
             // and the HTML is not tried.
             h.files = ValueList{};
             h.html = pasteHtmlReply("h");
         },
         onePicture},
        {"html refused",
         [](FakeNoteHost &h) {
             // The importer's own message reaches the caller, and the image beside the HTML is
             // left alone.
             h.html = pasteHtmlReply("bad");
             h.image = pastePng(2, 2);
         },
         u"HTML recusado."_s},
        {"lone image, no pixels",
         [](FakeNoteHost &h) {
             // imageAtSequence stays null, so the requested picture is missing, and the plain text
             // doesn't replace it.
             h.html = pasteHtmlReply("lone image");
             h.plain = u"t"_s;
         },
         noPixels},
        {"not an image", [](FakeNoteHost &h) { h.image = QByteArray("GIF89a......"); },
         u"Use uma imagem PNG, JPEG ou WEBP estático com até 8 MB."_s},
        {"plain too long", [](FakeNoteHost &h) { h.plain = QString(262'145, u'a'); },
         u"Texto grande demais. Cole um trecho menor."_s},
        {"plain with nul", [](FakeNoteHost &h) { h.plain = u"a"_s + QChar(0); },
         u"Texto copiado contém objeto inválido."_s},
    };
    for (const auto &c : cases) {
        FakeNoteHost host;
        c.setUp(host);
        // formatErrorOf turns the thrown FormatError into its message, so each case checks the
        // exact text the user would get.
        EXPECT_EQ(formatErrorOf([&] { (void)test::syncWait(readNoteClipboard(host.access())); }), c.message)
            << c.name;
    }
    FakeNoteHost host;
    // The longest accepted text: 262,144 units pass here, while one more is refused in the table
    // above.
    host.plain = QString(262'144, u'a');
    EXPECT_EQ(test::syncWait(readPlainNoteClipboard(host.access())).text->size(), 262'144);
}

TEST(NoteClipboardPaste, htmlReplyOfAnotherShapeIsRefused)
{
    // Each reply breaks one rule: exactly two entries, bytes as a byte array, a sequence above 0
    // and below 2^32, and a map as the outer value.
    const struct {
        const char *name;
        Value reply;
    } cases[] = {
        {"third entry", ValueMap{{u"bytes"_s, QByteArray("h")}, {u"sequence"_s, qint64(1)}, {u"x"_s, true}}},
        {"sequence 0", pasteHtmlReply("h", 0)},
        {"sequence 2^32", pasteHtmlReply("h", 4'294'967'296)},
        {"bytes as integers", ValueMap{{u"bytes"_s, ValueList{qint32(104)}}, {u"sequence"_s, qint64(1)}}},
        {"a string", Value(u"html"_s)},
    };
    for (const auto &c : cases) {
        FakeNoteHost host;
        host.html = c.reply;
        EXPECT_EQ(formatErrorOf([&] { (void)test::syncWait(readNoteClipboard(host.access())); }),
                  u"Cópia HTML inválida. Tente Ctrl+Shift+V."_s)
            << c.name;
    }
    FakeNoteHost host;
    // 2^32 - 1 is the largest sequence accepted, one below the refused case.
    host.html = pasteHtmlReply("ok", 4'294'967'295);
    EXPECT_EQ(pasteKindOf(test::syncWait(readNoteClipboard(host.access()))), u"document:ok"_s);
}

TEST(NoteClipboardPaste, missingHandlersMeanNothingOnReadsOnlyForFragments)
{
    FakeNoteHost host;
    host.plain = u"texto"_s;
    // An empty handler makes calls on this channel fail as a missing plugin. Reading treats that
    // as no fragment and goes on to the plain text, but a write has nowhere to go and throws.
    host.fragments.setMethodCallHandler(MethodCallHandler());
    EXPECT_EQ(pasteKindOf(test::syncWait(readNoteClipboard(host.access()))), u"text:texto"_s);
    EXPECT_THROW(test::syncWait(writeNoteFragment(host.access(), {u"f"_s, u"t"_s, u"h"_s})),
                 MissingPluginException);

    // The general clipboard channel is required even for reading: without it the paste throws,
    // although plain text is available.
    host.clipboard.setMethodCallHandler(MethodCallHandler());
    EXPECT_THROW((void)test::syncWait(readNoteClipboard(host.access())), MissingPluginException);
}

TEST(NoteClipboardPaste, pastedImageFileIsRead)
{
    test::TempDir dir;
    // The upper-case suffix checks that the file type is recognized regardless of case; the name
    // is kept as written.
    const QString path = dir.path() + u"/Foto.PNG"_s;
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(pastePng(20, 10));
    // Closing flushes the bytes to disk before the paste opens the file.
    file.close();
    FakeNoteHost host;
    host.files = ValueList{path};
    const NoteClipboardContent content = test::syncWait(readNoteClipboard(host.access()));
    ASSERT_TRUE(content.image);
    EXPECT_EQ(content.image->name, u"Foto.PNG"_s);
    EXPECT_EQ(content.image->width, 20);
}

TEST(NoteClipboardWrite, sendsThePayloadAndChecksImagesFirst)
{
    FakeNoteHost host;
    test::syncWait(writeNoteFragment(host.access(), {u"f1"_s, u"texto"_s, u"<html>"_s}));
    // Passes no HTML, to check which keys the host then receives.
    test::syncWait(writeNoteImagesFragment(host.access(), {u"f2"_s, u"t"_s, {}}));
    EXPECT_EQ(host.calls, (QStringList{u"write"_s, u"writeImages"_s}));
    EXPECT_EQ(host.arguments.first(),
              Value(ValueMap{{u"fragment"_s, u"f1"_s}, {u"text"_s, u"texto"_s}, {u"html"_s, u"<html>"_s}}));
    // The host refuses an empty "html": without HTML the key is left out.
    EXPECT_EQ(host.arguments.last(), Value(ValueMap{{u"fragment"_s, u"f2"_s}, {u"text"_s, u"t"_s}}));

    // These bytes are no PNG, so the write fails in the app and the call count stays at two.
    EXPECT_EQ(formatErrorOf([&] { test::syncWait(writeNoteClipboardImage(host.access(), "not a png")); }),
              u"Imagem PNG inválida ou grande demais."_s);
    EXPECT_EQ(host.calls.size(), 2); // refused before the host was called
    const QByteArray png = pastePng(2, 2);
    test::syncWait(writeNoteClipboardImage(host.access(), png));
    EXPECT_EQ(host.calls.last(), u"writeImage"_s);
    // The picture travels as the bare bytes, not inside a map like the fragments.
    EXPECT_EQ(host.arguments.last(), Value(png));
}

// A copied selection: unstyled text goes out as plain text only, anything styled as the fragment
// with its HTML and text - also when the encoding runs in a worker - and the result the caller
// reads is whole after the wait.
TEST(NoteSelectionCopyPrepare, plainTextAloneOrTheFragmentWithItsStyles)
{
    NoteStyle bold;
    bold.bold = true;
    // Long enough to reach the size at which encoding moves to a worker, so the last case takes
    // that path and has to give the same kind of result.
    const QString big = QString(NoteFragmentLimits::workerTextUnits, u'a');
    const struct {
        const char *name;
        NoteDocumentRef copied;
        bool plainOnly;
    } cases[] = {
        {"plain", NoteDocument::plain(u"Ácido forte"_s), true},
        {"bold", NoteDocument::make({NoteRun(u"Ácido "_s), NoteRun(u"forte"_s, bold)}), false},
        {"bold in a worker", NoteDocument::make({NoteRun(big), NoteRun(u"forte"_s, bold)}), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const NoteSelectionCopy copy = test::syncWait(prepareNoteSelectionCopy(c.copied));
        EXPECT_EQ(copy.plainOnly, c.plainOnly);
        // The plain text is filled in for both kinds of copy, so programs that can't read the
        // fragment still have something to paste.
        EXPECT_EQ(copy.payload.text, c.copied->plainText());
        if (c.plainOnly) {
            // Without styles there is no fragment to parse back, so the remaining checks are
            // skipped.
            EXPECT_TRUE(copy.payload.fragment.isEmpty());
            continue;
        }
        EXPECT_TRUE(copy.payload.html.contains(u"forte"_s));
        // Reads the fragment back to show that the text and its styles survive the trip.
        const NoteDocumentRef back = test::syncWait(parseNoteFragment(copy.payload.fragment));
        EXPECT_EQ(back->plainText(), c.copied->plainText());
        // The last character belongs to the bold "forte" and the first to the unstyled run, so
        // together they show that bold neither got lost nor spread.
        EXPECT_TRUE(back->styleAt(back->text().size() - 1).bold);
        EXPECT_FALSE(back->styleAt(0).bold);
    }
    // Plain text is held to the fragment's limits too.
    EXPECT_NE(formatErrorOf([] {
                  (void)test::syncWait(prepareNoteSelectionCopy(
                      NoteDocument::plain(QString(NoteFragmentLimits::maxTextUnits + 1, u'a'))));
              }),
              u"<no error>"_s);
}
