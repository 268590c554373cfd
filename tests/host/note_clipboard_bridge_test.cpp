// The host's note clipboard handlers over a fake clipboard: argument rows, the framing of the
// private fragments, the HTML block and its sequence number, and the image methods' errors.
#include "host/note_clipboard_bridge.h"

#include <QBuffer>
#include <QHash>
#include <QImage>
#include <QtEndian>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace Qt::StringLiterals;
using namespace tirven;

namespace {

// A clipboard held in memory that stands in for the system one. The sequence starts at 5, so one
// write through calls() makes it 6, and a caller that asks for 4 is asking about an earlier copy.
// Tests also insert into contents directly, which changes neither sequence nor updates.
struct FakeBridgeClipboard {
    QHash<QString, QByteArray> contents;
    quint32 sequence = 5;
    // Only open looks at this flag. The other calls still work while it is set, so a handler that
    // went on after a failed open would show up as changed contents.
    bool busy = false;
    // Counts the calls to set, so a refused write can be told apart from one that happened to
    // store the same bytes again.
    int updates = 0;

    // The closures capture this, so the fake has to stay alive and in place for as long as the
    // returned calls are in use.
    ClipboardCalls calls()
    {
        return {
            .open = [this] { return !busy; },
            .available = [this](const QString &mime) { return contents.contains(mime); },
            .get = [this](const QString &mime) -> std::optional<QByteArray> {
                // A missing entry gives nullopt, while an entry holding an empty array is returned
                // as present but empty. The handlers answer the two differently, and the empty
                // HTML and empty PNG checks depend on it.
                if (!contents.contains(mime))
                    return std::nullopt;
                return contents.value(mime);
            },
            .set =
                [this](const QList<ClipboardPart> &parts) {
                    // A write replaces the whole clipboard. Without this, the HTML of one copy
                    // would survive a later copy that has none.
                    contents.clear();
                    for (const ClipboardPart &part : parts)
                        contents.insert(part.mime, part.bytes);
                    ++updates;
                    ++sequence;
                    return true;
                },
            .sequence = [this] { return sequence; },
        };
    }
};

// Leaving the arguments out sends a default-built Value. The methods without arguments accept that
// and refuse even an empty string or an empty map.
MethodCall bridgeCall(const QString &method, Value arguments = {})
{
    return {method, std::move(arguments)};
}

// Builds a private fragment block: a four-byte little-endian length, then the payload. "abc"
// becomes 03 00 00 00 61 62 63. Passing declared writes a false length instead, so "abc" with 4
// claims one byte more than the block holds; any negative value means the true size.
QByteArray bridgeFramed(const QByteArray &payload, qsizetype declared = -1)
{
    // The four bytes must exist before the length is written, because qToLittleEndian stores
    // straight into this buffer.
    QByteArray block(4, '\0');
    qToLittleEndian<quint32>(quint32(declared < 0 ? payload.size() : declared), block.data());
    return block + payload;
}

// Encodes a real PNG of the given size, so the image methods get data that decodes and whose
// dimensions can be set just inside or just outside the limit.
QByteArray bridgePng(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    // A new QImage has uninitialised pixels; filling it makes the encoded picture well defined.
    image.fill(Qt::yellow);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "png");
    return png;
}

// Puts the html key in the map only when a value is given. A missing key is a valid write, while a
// key with an empty string is refused, so the two must stay distinct.
Value bridgeWriteArgs(Value fragment, Value text, std::optional<Value> html = std::nullopt)
{
    ValueMap map{{u"fragment"_s, std::move(fragment)}, {u"text"_s, std::move(text)}};
    if (html)
        map.insert(u"html"_s, *html);
    return map;
}

// Compares against a whole error reply, code and message together. A failure is reported at the
// line inside this helper, so the name is what tells which row went wrong.
void bridgeExpectError(const MethodReply &reply, const QString &code, const QString &message,
                       const char *name)
{
    EXPECT_EQ(reply, MethodReply::error(code, message)) << name;
}

} // namespace

// Two kinds of refusal are kept apart: a wrong shape (extra key, wrong type, empty html) answers
// fragment-arguments, while the right shape with unusable content answers clipboard-fragment.
// Neither may touch what was copied before.
TEST(NoteFragmentBridge, writeArgumentsAreCheckedBeforeTheClipboard)
{
    const QString invalidSelection = u"Seleção copiada inválida."_s;
    const QString tooBig = u"Seleção copiada inválida ou grande demais."_s;
    // The long strings are one character over their limits: 4'194'305 is 4 MiB + 1 and 16'777'217
    // is 16 MiB + 1. An ASCII letter is one byte in UTF-8, so characters and bytes agree here. The
    // text limit stays at 4 MiB for writeImages, although its fragment may be larger. The lone
    // 0xDC00 is half of a surrogate pair and has no valid UTF-8 form.
    const struct {
        const char *name;
        QString method;
        Value arguments;
        QString code;
        QString message;
    } cases[] = {
        {"empty html", u"write"_s, bridgeWriteArgs(u"f"_s, u"t"_s, Value(u""_s)), u"fragment-arguments"_s,
         invalidSelection},
        {"third key", u"write"_s,
         [] {
             // Starts from a valid pair and adds a key that is not html, so the unknown key is the
             // only reason for the refusal.
             ValueMap m = bridgeWriteArgs(u"f"_s, u"t"_s).toMap();
             m.insert(u"x"_s, u"h"_s);
             return Value(m);
         }(),
         u"fragment-arguments"_s, invalidSelection},
        {"fragment bytes", u"write"_s, bridgeWriteArgs(QByteArray("f"), u"t"_s), u"fragment-arguments"_s,
         invalidSelection},
        {"a list", u"writeImages"_s, ValueList{}, u"fragment-arguments"_s, invalidSelection},
        {"empty text", u"write"_s, bridgeWriteArgs(u"f"_s, u""_s), u"clipboard-fragment"_s, tooBig},
        {"nul in fragment", u"write"_s, bridgeWriteArgs(QString(u"a"_s + QChar(0)), u"t"_s),
         u"clipboard-fragment"_s, tooBig},
        {"lone surrogate", u"write"_s, bridgeWriteArgs(QString(QChar(0xDC00)), u"t"_s),
         u"clipboard-fragment"_s, tooBig},
        {"v1 over 4 MiB", u"write"_s, bridgeWriteArgs(QString(4'194'305, u'f'), u"t"_s),
         u"clipboard-fragment"_s, tooBig},
        {"v2 over 16 MiB", u"writeImages"_s, bridgeWriteArgs(QString(16'777'217, u'f'), u"t"_s),
         u"clipboard-fragment"_s, tooBig},
        {"text over 4 MiB", u"writeImages"_s, bridgeWriteArgs(u"f"_s, QString(4'194'305, u't')),
         u"clipboard-fragment"_s, tooBig},
        {"nul in html", u"write"_s, bridgeWriteArgs(u"f"_s, u"t"_s, Value(QString(u"<b>"_s + QChar(0)))),
         u"clipboard-fragment"_s, u"HTML da seleção copiada inválido ou grande demais."_s},
    };
    for (const auto &c : cases) {
        // A fresh fake for each row, so a write that slipped through in one row cannot affect the
        // next.
        FakeBridgeClipboard clipboard;
        clipboard.contents.insert(u"text/plain;charset=utf-8"_s, "antes");
        bridgeExpectError(handleNoteFragment(clipboard.calls(), bridgeCall(c.method, c.arguments)), c.code,
                          c.message, c.name);
        // The count catches a write of any kind, and the stored text shows that the earlier copy
        // is still there.
        EXPECT_EQ(clipboard.updates, 0) << c.name;
        EXPECT_EQ(clipboard.contents.value(u"text/plain;charset=utf-8"_s), QByteArray("antes")) << c.name;
    }
    for (const QString &method : {u"read"_s, u"readImages"_s, u"readHtml"_s}) {
        // Each of these values is false, zero or empty, yet is still an argument. A handler that
        // tested for emptiness instead of absence would let them through.
        for (const Value &argument : {Value(false), Value(qint32(0)), Value(u""_s), Value(ValueMap{})}) {
            FakeBridgeClipboard clipboard;
            bridgeExpectError(handleNoteFragment(clipboard.calls(), bridgeCall(method, argument)),
                              u"fragment-arguments"_s, u"Esta ação não aceita argumentos."_s, "argument");
        }
    }
    FakeBridgeClipboard clipboard;
    EXPECT_EQ(handleNoteFragment(clipboard.calls(), bridgeCall(u"outra"_s)), MethodReply::notImplemented());
}

// One fake goes through two writes. The first stores version 2 with HTML, the second stores
// version 1 without it, so the second half also shows what a new copy removes.
TEST(NoteFragmentBridge, writesAndReadsBackEachVersion)
{
    FakeBridgeClipboard clipboard;
    // The ç takes two bytes in UTF-8 but one QChar, so a length prefix counted in characters would
    // come out one too small and the comparison below would fail.
    const QString fragment = u"{\"format\":\"tirven-note-fragment\",\"version\":2,\"x\":\"ç\"}"_s;
    EXPECT_EQ(handleNoteFragment(
                  clipboard.calls(),
                  bridgeCall(u"writeImages"_s, bridgeWriteArgs(fragment, u"olá"_s, Value(u"<p>"_s)))),
              MethodReply::success());
    EXPECT_EQ(clipboard.contents.value(NoteClipboardMime::fragmentV2), bridgeFramed(fragment.toUtf8()));
    // The HTML is stored with a closing NUL, which readHtml also returns. The explicit size 4
    // keeps it, since a QByteArray made from the literal alone would stop at three bytes.
    EXPECT_EQ(clipboard.contents.value(NoteClipboardMime::html), QByteArray("<p>\0", 4));
    EXPECT_EQ(clipboard.contents.value(NoteClipboardMime::text), u"olá"_s.toUtf8());
    // With only a version 2 block present, the version 1 read succeeds with no value. Finding
    // nothing is not an error.
    EXPECT_EQ(handleNoteFragment(clipboard.calls(), bridgeCall(u"read"_s)), MethodReply::success());
    EXPECT_EQ(handleNoteFragment(clipboard.calls(), bridgeCall(u"readImages"_s)),
              MethodReply::success(fragment));
    // The sequence is 6 because the fake began at 5 and has taken one write.
    EXPECT_EQ(
        handleNoteFragment(clipboard.calls(), bridgeCall(u"readHtml"_s)),
        MethodReply::success(ValueMap{{u"bytes"_s, QByteArray("<p>\0", 4)}, {u"sequence"_s, qint64(6)}}));

    EXPECT_EQ(handleNoteFragment(clipboard.calls(), bridgeCall(u"write"_s, bridgeWriteArgs(u"um"_s, u"t"_s))),
              MethodReply::success());
    // Neither format was part of the second write, so both must be gone; otherwise a paste could
    // mix two copies.
    EXPECT_FALSE(clipboard.contents.contains(NoteClipboardMime::html));
    EXPECT_FALSE(clipboard.contents.contains(NoteClipboardMime::fragmentV2));
    EXPECT_EQ(handleNoteFragment(clipboard.calls(), bridgeCall(u"read"_s)), MethodReply::success(u"um"_s));
    EXPECT_EQ(handleNoteFragment(clipboard.calls(), bridgeCall(u"readHtml"_s)), MethodReply::success());

    // Exactly 4 MiB is accepted. Together with the refused row of one character more, this fixes
    // the limit as inclusive.
    const QString atLimit(4'194'304, u'f');
    EXPECT_EQ(handleNoteFragment(clipboard.calls(), bridgeCall(u"write"_s, bridgeWriteArgs(atLimit, u"t"_s))),
              MethodReply::success());
}

// Blocks are put on the fake directly, since the write path would not produce malformed ones.
TEST(NoteFragmentBridge, readRefusesBadBlocks)
{
    const QString invalid = u"Anotação copiada inválida ou grande demais. Copie novamente."_s;
    // The length prefix decides how much is read. In the first row it says 3, so "abc" is taken
    // and the trailing "zz" ignored. The last row declares a valid payload of one byte, but the
    // block is 4 + 1 + 4'194'324 = 4'194'329 bytes, above 4'194'304 + 20, so its total size alone
    // refuses it. The three-byte block is too short to hold a length at all.
    const struct {
        const char *name;
        QByteArray block;
        MethodReply reply;
    } cases[] = {
        {"extra bytes after the payload", bridgeFramed("abc") + "zz", MethodReply::success(u"abc"_s)},
        {"length 0", bridgeFramed({}), MethodReply::error(u"clipboard-fragment"_s, invalid)},
        {"length beyond the block", bridgeFramed("abc", 4),
         MethodReply::error(u"clipboard-fragment"_s, invalid)},
        {"three bytes", QByteArray(3, '\1'), MethodReply::error(u"clipboard-fragment"_s, invalid)},
        {"nul in payload", bridgeFramed(QByteArray("a\0b", 3)),
         MethodReply::error(u"clipboard-fragment"_s, invalid)},
        {"lone continuation byte", bridgeFramed("a\x80"),
         MethodReply::error(u"clipboard-fragment"_s, invalid)},
        {"block above limit + 20", bridgeFramed("a") + QByteArray(4'194'324, 'x'),
         MethodReply::error(u"clipboard-fragment"_s, invalid)},
    };
    for (const auto &c : cases) {
        FakeBridgeClipboard clipboard;
        clipboard.contents.insert(NoteClipboardMime::fragmentV1, c.block);
        EXPECT_EQ(handleNoteFragment(clipboard.calls(), bridgeCall(u"read"_s)), c.reply) << c.name;
    }
    FakeBridgeClipboard busy;
    busy.contents.insert(NoteClipboardMime::fragmentV1, bridgeFramed("a"));
    // Reading and writing share the error code when the clipboard cannot be opened, but the
    // message differs: one says to paste again, the other to copy again.
    busy.busy = true;
    bridgeExpectError(handleNoteFragment(busy.calls(), bridgeCall(u"read"_s)), u"clipboard-fragment"_s,
                      u"A área de transferência está ocupada. Tente colar novamente."_s, "busy read");
    bridgeExpectError(
        handleNoteFragment(busy.calls(), bridgeCall(u"write"_s, bridgeWriteArgs(u"f"_s, u"t"_s))),
        u"clipboard-fragment"_s, u"A área de transferência está ocupada. Tente copiar novamente."_s,
        "busy write");
    // The failed write must not have cleared the earlier copy.
    EXPECT_EQ(busy.contents.value(NoteClipboardMime::fragmentV1), bridgeFramed("a"));
}

TEST(NoteFragmentBridge, htmlBlockLimitsAndSequence)
{
    const QString tooBig =
        u"HTML inválido ou grande demais. Tente Ctrl+Shift+V para colar somente o texto."_s;
    FakeBridgeClipboard clipboard;
    // Exactly 1 MiB, the largest block accepted; the next insert is one byte more.
    clipboard.contents.insert(NoteClipboardMime::html, QByteArray(1'048'576, 'h'));
    const MethodReply first = handleNoteFragment(clipboard.calls(), bridgeCall(u"readHtml"_s));
    // Reading twice gives the same reply, so a read changes neither the bytes nor the sequence
    // number.
    EXPECT_EQ(first, handleNoteFragment(clipboard.calls(), bridgeCall(u"readHtml"_s)));
    EXPECT_EQ(first.value.toMap().find(u"bytes"_s)->toBytes().size(), 1'048'576);
    clipboard.contents.insert(NoteClipboardMime::html, QByteArray(1'048'577, 'h'));
    bridgeExpectError(handleNoteFragment(clipboard.calls(), bridgeCall(u"readHtml"_s)), u"clipboard-html"_s,
                      tooBig, "1 MiB + 1");
    // An HTML entry that exists but is empty is an error, unlike a clipboard with no HTML entry,
    // which answers success without a value.
    clipboard.contents.insert(NoteClipboardMime::html, QByteArray());
    bridgeExpectError(handleNoteFragment(clipboard.calls(), bridgeCall(u"readHtml"_s)), u"clipboard-html"_s,
                      tooBig, "empty");
    clipboard.contents.insert(NoteClipboardMime::html, "x");
    // A sequence of 0 counts as unknown. The read is refused even though the HTML itself is fine,
    // because the reply could not say which copy it came from.
    clipboard.sequence = 0;
    bridgeExpectError(handleNoteFragment(clipboard.calls(), bridgeCall(u"readHtml"_s)), u"clipboard-html"_s,
                      u"Não foi possível conferir a origem da cópia. Copie novamente."_s, "no sequence");
}

// First the refusals, then a round trip at the largest size tested, and last a read with only the
// bitmap left.
TEST(NoteClipboardBridge, imageMethodsAnswerTheirErrors)
{
    const QString origin = u"Origem da imagem inválida."_s;
    // 4'294'967'296 is 2^32 and would become 0 if cut to 32 bits, so it must be refused before any
    // narrowing. Sequence 4 is a valid argument but does not match the fake's 5, so it answers
    // clipboard-image instead of clipboard-arguments. The width of 1601 is one above the 1600
    // accepted below.
    const struct {
        const char *name;
        QString method;
        Value arguments;
        QString code;
        QString message;
    } cases[] = {
        {"readImage with argument", u"readImage"_s, qint32(1), u"clipboard-arguments"_s,
         u"Esta ação não aceita argumentos."_s},
        {"sequence 0", u"readImageAtSequence"_s, qint32(0), u"clipboard-arguments"_s, origin},
        {"negative sequence", u"readImageAtSequence"_s, qint64(-4), u"clipboard-arguments"_s, origin},
        {"sequence as text", u"readImageAtSequence"_s, u"5"_s, u"clipboard-arguments"_s, origin},
        {"sequence above 32 bits", u"readImageAtSequence"_s, qint64(4'294'967'296), u"clipboard-arguments"_s,
         origin},
        {"earlier copy", u"readImageAtSequence"_s, qint64(4), u"clipboard-image"_s,
         u"A cópia mudou. Copie e cole a imagem novamente."_s},
        {"png as list", u"writeImage"_s, ValueList{qint32(137)}, u"clipboard-arguments"_s,
         u"Use pixels PNG para copiar a imagem."_s},
        {"png too wide", u"writeImage"_s, bridgePng(1601, 2), u"clipboard-image"_s, clipboardImageError()},
    };
    for (const auto &c : cases) {
        FakeBridgeClipboard clipboard;
        // A readable picture is present in every row, so no error here can come from a missing
        // image.
        clipboard.contents.insert(NoteClipboardMime::png, bridgePng(2, 2));
        bridgeExpectError(handleNoteClipboard(clipboard.calls(), bridgeCall(c.method, c.arguments)), c.code,
                          c.message, c.name);
    }

    FakeBridgeClipboard clipboard;
    EXPECT_EQ(handleNoteClipboard(clipboard.calls(), bridgeCall(u"readImage"_s)), MethodReply::success());
    // The PNG entry exists but holds nothing. That is an error, not the empty success of a
    // clipboard without an image.
    clipboard.contents.insert(NoteClipboardMime::png, QByteArray());
    clipboard.contents.insert(NoteClipboardMime::bitmap, "BM...");
    bridgeExpectError(handleNoteClipboard(clipboard.calls(), bridgeCall(u"readImage"_s)),
                      u"clipboard-image"_s, clipboardImageError(), "empty png beside a bitmap");

    const QByteArray png = bridgePng(1600, 1600);
    EXPECT_EQ(handleNoteClipboard(clipboard.calls(), bridgeCall(u"writeImage"_s, png)),
              MethodReply::success());
    // The pixels take 1600 × 1600 × 4 = 10'240'000 bytes. The 14 and 124 bytes in front match the
    // BMP file header and the V5 information header.
    EXPECT_EQ(clipboard.contents.value(NoteClipboardMime::bitmap).size(), 14 + 124 + 10'240'000);
    // The sequence is taken after the write, which raised it. The PNG comes back byte for byte as
    // it was given.
    EXPECT_EQ(handleNoteClipboard(clipboard.calls(),
                                  bridgeCall(u"readImageAtSequence"_s, qint32(clipboard.sequence))),
              MethodReply::success(png));
    // With the PNG gone only the bitmap remains, and readImage has to answer with a PNG made from
    // it. Only the signature is compared, not the pixels.
    clipboard.contents.remove(NoteClipboardMime::png);
    const MethodReply fromBitmap = handleNoteClipboard(clipboard.calls(), bridgeCall(u"readImage"_s));
    ASSERT_TRUE(fromBitmap.value.isBytes());
    EXPECT_TRUE(fromBitmap.value.toBytes().startsWith("\x89PNG"));
}

namespace {

// A list is accepted or refused as a whole: one bad entry after a good one refuses both. Escapes
// are decoded before names are checked, which is how %00 becomes a NUL.
TEST(NoteClipboardBridge, fileListsAreTakenWholeOrRefusedWithTheReason)
{
    // Builds entries numbered from 0, each ended by CRLF as in text/uri-list.
    const auto listOf = [](int files) {
        QByteArray list;
        for (int i = 0; i < files; ++i)
            list += "file:///tmp/foto-" + QByteArray::number(i) + ".png\r\n";
        return list;
    };
    const QString local = u"Use arquivos locais, não links ou endereços de rede."_s;
    // Comments and blank lines do not count towards the limit, so ten files among them pass and
    // eleven files do not. The list of 100'000 is also over ten, but it answers with the size
    // message, so the size is judged before the count.
    const struct {
        const char *name;
        QByteArray list;
        int paths; // -1: refused with `error`
        QString error;
    } cases[] = {
        {"one file", "file:///tmp/a%20b.png\r\n", 1, {}},
        {"ten files, comments and blanks between", "# lista\r\n\r\n" + listOf(10), 10, {}},
        {"eleven files", listOf(11), -1, u"Copie até 10 arquivos por vez. Nenhum foi adicionado."_s},
        {"a huge list", listOf(100'000), -1, u"Lista de arquivos inválida ou muito grande."_s},
        {"comments and blanks only", "# nada\r\n\r\n", -1, u"Nenhum arquivo copiado."_s},
        {"a web address after a file", "file:///tmp/a.png\r\nhttps://example.com/b.png\r\n", -1, local},
        {"a file on another machine", "file://servidor/partilha/a.pdf\r\n", -1, local},
        {"an entry that is no address", "file:///tmp/a.png\r\n%%\r\n", -1, local},
        {"a file URL without a path", "file:\r\n", -1, local},
        {"a NUL in a name", "file:///tmp/a%00b.png\r\n", -1, u"Nome de arquivo inválido."_s},
    };
    for (const auto &c : cases) {
        FakeBridgeClipboard clipboard;
        clipboard.contents.insert(NoteClipboardMime::uriList, c.list);
        // The predicate says whether a path lies on a network volume. Answering false throughout
        // keeps these rows independent of the machine's mounts.
        const MethodReply reply = handleNoteClipboard(clipboard.calls(), bridgeCall(u"readFiles"_s),
                                                      [](const QString &) { return false; });
        if (c.paths < 0) {
            bridgeExpectError(reply, u"clipboard-files"_s, c.error, c.name);
            continue;
        }
        // Stops the test before toList is used on a reply of another kind.
        ASSERT_TRUE(reply.isSuccess()) << c.name;
        ASSERT_TRUE(reply.value.isList()) << c.name;
        EXPECT_EQ(reply.value.toList().size(), std::size_t(c.paths)) << c.name;
    }

    FakeBridgeClipboard one;
    one.contents.insert(NoteClipboardMime::uriList, "file:///tmp/a%20b.png\r\n");
    const MethodReply reply = handleNoteClipboard(one.calls(), bridgeCall(u"readFiles"_s));
    // The path comes back without its scheme and with %20 turned into a space.
    EXPECT_EQ(reply.value.toList().at(0).toString(), u"/tmp/a b.png"_s);
    // A list on a network volume is refused whole, after every name passed.
    bridgeExpectError(handleNoteClipboard(one.calls(), bridgeCall(u"readFiles"_s),
                                          [](const QString &path) { return path.startsWith(u"/tmp"_s); }),
                      u"clipboard-files"_s, u"Use arquivos locais, não unidades de rede."_s,
                      "network volume");
    // No file list at all is no error: the paste looks for an image next.
    FakeBridgeClipboard none;
    EXPECT_EQ(handleNoteClipboard(none.calls(), bridgeCall(u"readFiles"_s)), MethodReply::success());
    // A clipboard that fails underneath is reported as the file list's failure.
    ClipboardCalls failing = one.calls();
    // Only get is replaced, so open and available still succeed and the exception arises in the
    // middle of the read. The handler has to turn it into a reply.
    failing.get = [](const QString &) -> std::optional<QByteArray> { throw std::runtime_error("gone"); };
    bridgeExpectError(handleNoteClipboard(failing, bridgeCall(u"readFiles"_s)), u"clipboard-files"_s,
                      u"Não foi possível ler os arquivos copiados."_s, "failing clipboard");
}

} // namespace
