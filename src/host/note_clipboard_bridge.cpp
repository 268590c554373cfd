/*
 * Moves note fragments, HTML, images and file lists between the app's channels and the clipboard.
 * The two handle functions at the end check a call's arguments, run a read or write routine and
 * turn its result into a reply; exceptions become error replies too. The routines reach the
 * clipboard only through ClipboardCalls, which SystemClipboard fills for the real one. A read that
 * finds nothing is a success with a null value, not an error. The sequence number returned with
 * HTML lets a later image read insist on the same copy.
 */
#include "host/note_clipboard_bridge.h"

#include "host/channel_replies.h"

#include "base/json.h"
#include "base/text.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>
#include <QUrl>
#include <QtEndian>

using namespace Qt::StringLiterals;

namespace tirven {

const QString NoteClipboardMime::fragmentV1 = u"application/x-tirven-daxo-notefragment-v1"_s;
const QString NoteClipboardMime::fragmentV2 = u"application/x-tirven-daxo-notefragment-v2"_s;
const QString NoteClipboardMime::html = u"text/html"_s;
const QString NoteClipboardMime::text = u"text/plain;charset=utf-8"_s;
const QString NoteClipboardMime::png = u"image/png"_s;
const QString NoteClipboardMime::bitmap = u"image/bmp"_s;
const QString NoteClipboardMime::uriList = u"text/uri-list"_s;

namespace {

// The limits count bytes as stored, not characters: 4 MiB for a fragment without images, 16 MiB
// with them. HTML has separate limits for writing and reading.
constexpr qsizetype kBridgeV1Limit = 4'194'304;
constexpr qsizetype kBridgeV2Limit = 16'777'216;
constexpr qsizetype kBridgeTextLimit = 4'194'304;
constexpr qsizetype kBridgeHtmlWriteLimit = 16'777'216;
constexpr qsizetype kBridgeHtmlReadLimit = 1'048'576;
// Allowance over the payload limit for a whole block. It includes the 4 length bytes, so a version
// 1 payload of the full 4,194,304 bytes may be followed by at most 16 more bytes.
constexpr qsizetype kBridgeBlockSlack = 20;
constexpr qsizetype kBridgePngReadLimit = 8'388'608;

const QString kBusyPaste = u"A área de transferência está ocupada. Tente colar novamente."_s;
const QString kBusyCopy = u"A área de transferência está ocupada. Tente copiar novamente."_s;

// The UTF-8 of text that crosses to the clipboard: 1 to `limit` bytes, no NUL, whole pairs.
std::optional<QByteArray> bridgeStrictUtf8(const QString &text, qsizetype limit)
{
    if (text.isEmpty() || text.contains(QChar(0)))
        return std::nullopt;
    // A lone surrogate has no UTF-8 form and the conversion would silently replace it, so the text
    // is refused instead. D83D DE00 passes as a pair, the extra step skipping its second half;
    // DE00 alone, or D83D at the end, fails.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (text[i].isSurrogate())
            return std::nullopt;
    }
    // The limit applies after encoding, where one character can take several bytes: "é" counts as
    // two.
    QByteArray bytes = text.toUtf8();
    if (bytes.size() > limit)
        return std::nullopt;
    return bytes;
}

// Puts the payload's length in front as four little-endian bytes: 300 bytes of payload start with
// 2C 01 00 00. readNoteFragmentBlock undoes this.
QByteArray bridgeFrame(const QByteArray &payload)
{
    QByteArray block(4, '\0');
    qToLittleEndian<quint32>(quint32(payload.size()), block.data());
    return block + payload;
}

const QString &bridgeFragmentMime(bool withImages)
{
    return withImages ? NoteClipboardMime::fragmentV2 : NoteClipboardMime::fragmentV1;
}

// Accepts both integer widths and widens to 64 bits, because a sequence number above 2,147,483,647
// does not fit a signed 32-bit value.
std::optional<qint64> bridgeInteger(const Value &value)
{
    if (value.is<qint32>())
        return value.toInt32();
    if (value.is<qint64>())
        return value.toInt64();
    return std::nullopt;
}

MethodReply bridgeFragmentCall(const ClipboardCalls &calls, const MethodCall &call)
{
    const QString &method = call.method;
    const bool read = method == u"read"_s || method == u"readImages"_s;
    const bool write = method == u"write"_s || method == u"writeImages"_s;
    if (!read && !write && method != u"readHtml"_s)
        return MethodReply::notImplemented();
    // Only the two writes take arguments; the reads must come with null.
    if (!write && !call.arguments.isNull())
        return noArgumentsReply(u"fragment-arguments"_s);

    if (method == u"readHtml"_s) {
        const HtmlReadResult html = readClipboardHtml(calls);
        if (!html.error.isEmpty())
            return MethodReply::error(u"clipboard-html"_s, html.error);
        // Empty bytes without an error mean that the clipboard holds no HTML, which is answered
        // with null.
        if (html.bytes.isEmpty())
            return MethodReply::success();
        return MethodReply::success(
            ValueMap{{u"bytes"_s, html.bytes}, {u"sequence"_s, qint64(html.sequence)}});
    }
    // True for "readImages" and "writeImages", which use the version 2 format and its larger
    // limit.
    const bool withImages = method.endsWith(u"Images"_s);
    if (read) {
        const FragmentReadResult fragment = readNoteFragmentBlock(calls, withImages);
        if (!fragment.error.isEmpty())
            return MethodReply::error(u"clipboard-fragment"_s, fragment.error);
        // `hasValue` separates a clipboard without a fragment, answered with null, from one that
        // was read.
        return MethodReply::success(fragment.hasValue ? Value(fragment.text) : Value());
    }

    const ValueMap *map = call.arguments.as<ValueMap>();
    const Value *fragment = map ? map->find(u"fragment"_s) : nullptr;
    const Value *text = map ? map->find(u"text"_s) : nullptr;
    const Value *html = map ? map->find(u"html"_s) : nullptr;
    // The map must hold exactly fragment and text, or those two and a non-empty html. Checking the
    // size along with the keys refuses unknown entries: with three entries, the third can only be
    // html. An empty text passes here but is refused by the write routine.
    const bool shaped = map && (map->size() == 2 || map->size() == 3) && fragment && fragment->isString()
        && text && text->isString()
        && (map->size() == 2 || (html && html->isString() && !html->toString().isEmpty()));
    if (!shaped)
        return MethodReply::error(u"fragment-arguments"_s, u"Seleção copiada inválida."_s);
    const QString error = writeNoteFragmentBlocks(calls, fragment->toString(), text->toString(),
                                                  html ? html->toString() : QString(), withImages);
    return replyFor(error, u"clipboard-fragment"_s);
}

MethodReply bridgeReadFiles(const ClipboardCalls &calls, const NetworkPathCheck &isNetwork)
{
    if (!calls.available(NoteClipboardMime::uriList))
        return MethodReply::success();
    if (!calls.open())
        return MethodReply::error(u"clipboard-files"_s, kBusyPaste);
    const std::optional<QByteArray> list = calls.get(NoteClipboardMime::uriList);
    // The list can be gone by the time it is fetched; that counts as no files, like its absence
    // above.
    if (!list)
        return MethodReply::success();
    // A list is taken whole or refused whole, with the reason: an entry that is not a local file
    // or an eleventh one never shortens the list or hides it.
    const FileListResult files = readUriFileList(*list, isNetwork);
    if (!files.error.isEmpty())
        return MethodReply::error(u"clipboard-files"_s, files.error);
    ValueList paths;
    for (const QString &path : files.paths)
        paths.push_back(path);
    return MethodReply::success(std::move(paths));
}

MethodReply bridgeClipboardCall(const ClipboardCalls &calls, const MethodCall &call,
                                const NetworkPathCheck &isNetwork)
{
    const QString &method = call.method;
    if (method == u"readFiles"_s) {
        if (!call.arguments.isNull())
            return noArgumentsReply(u"clipboard-arguments"_s);
        return bridgeReadFiles(calls, isNetwork);
    }
    if (method == u"readImage"_s || method == u"readImageAtSequence"_s) {
        // Zero asks readClipboardImage for whatever copy is there; "readImage" leaves it so.
        quint32 sequence = 0;
        if (method == u"readImage"_s) {
            if (!call.arguments.isNull())
                return noArgumentsReply(u"clipboard-arguments"_s);
        } else {
            const std::optional<qint64> number = bridgeInteger(call.arguments);
            // Zero is refused because it would switch the check for the same copy off, and the
            // upper bound keeps the cast below from cutting the number.
            if (!number || *number < 1 || *number > qint64(0xFFFF'FFFF))
                return MethodReply::error(u"clipboard-arguments"_s, u"Origem da imagem inválida."_s);
            sequence = quint32(*number);
        }
        const ImageReadResult image = readClipboardImage(calls, sequence);
        if (!image.error.isEmpty())
            return MethodReply::error(u"clipboard-image"_s, image.error);
        // An empty PNG without an error means that there is no image to paste.
        return MethodReply::success(image.png.isEmpty() ? Value() : Value(image.png));
    }
    if (method == u"writeImage"_s) {
        if (!call.arguments.isBytes())
            return MethodReply::error(u"clipboard-arguments"_s, u"Use pixels PNG para copiar a imagem."_s);
        return replyFor(writeClipboardImage(calls, call.arguments.toBytes()), u"clipboard-image"_s);
    }
    return MethodReply::notImplemented();
}

} // namespace

// The count wraps from 0xFFFFFFFF to 1 and so skips 0, which the readers take as "any copy" or
// "unknown".
SystemClipboard::SystemClipboard(QObject *parent)
    : QObject(parent)
{
    // Every change of the contents, ours or another program's, is a new copy.
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this,
            [this] { _sequence = _sequence == 0xFFFF'FFFF ? 1 : _sequence + 1; });
}

// Opening always succeeds, as QClipboard has no such step, so the "busy" errors can come only from
// other implementations. The sequence call watches this object and answers 0 once it is gone,
// which readClipboardHtml reports as an error.
ClipboardCalls SystemClipboard::calls()
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    return {
        .open = [] { return true; },
        .available =
            [clipboard](const QString &mime) {
                const QMimeData *data = clipboard->mimeData();
                return data && data->hasFormat(mime);
            },
        .get = [clipboard](const QString &mime) -> std::optional<QByteArray> {
            const QMimeData *data = clipboard->mimeData();
            if (!data || !data->hasFormat(mime))
                return std::nullopt;
            return data->data(mime);
        },
        .set =
            [clipboard](const QList<ClipboardPart> &parts) {
                // The clipboard takes ownership of the data. All parts go into one object, so they
                // replace the old contents together. setMimeData reports no result, hence the
                // fixed true.
                auto *data = new QMimeData;
                for (const ClipboardPart &part : parts) {
                    // setText files the text under the plain text format that QMimeData::text
                    // reads, which setData with our charset name would not do.
                    if (part.mime == NoteClipboardMime::text)
                        data->setText(text::fromUtf8(part.bytes));
                    else
                        data->setData(part.mime, part.bytes);
                }
                clipboard->setMimeData(data);
                return true;
            },
        .sequence = [self = QPointer<SystemClipboard>(this)] { return self ? self->_sequence : quint32(0); },
    };
}

FragmentReadResult readNoteFragmentBlock(const ClipboardCalls &calls, bool withImages)
{
    const QString &mime = bridgeFragmentMime(withImages);
    const qsizetype limit = withImages ? kBridgeV2Limit : kBridgeV1Limit;
    const QString invalid = u"Anotação copiada inválida ou grande demais. Copie novamente."_s;
    // Asked before opening, so that a clipboard without a fragment gives an empty result even when
    // it is busy.
    if (!calls.available(mime))
        return {};
    if (!calls.open())
        return {.error = kBusyPaste};
    // Asked again, because the contents may have changed before the clipboard was opened.
    if (!calls.available(mime))
        return {};
    const std::optional<QByteArray> block = calls.get(mime);
    // Fewer than 4 bytes cannot hold the length, and the upper bound is checked before anything is
    // copied out of the block.
    if (!block || block->size() < 4 || block->size() > limit + kBridgeBlockSlack)
        return {.error = invalid};
    // The length comes from the clipboard and is checked against the bytes really there: a 10-byte
    // block can announce at most 6. Bytes after the announced payload are ignored. The 64-bit type
    // keeps large values from turning negative in the comparisons.
    const qint64 length = qFromLittleEndian<quint32>(block->constData());
    if (length < 1 || length > limit || length > block->size() - 4)
        return {.error = invalid};
    const QByteArray payload = block->mid(4, length);
    // Follows the write side's rules: a NUL or malformed UTF-8 makes the fragment invalid instead
    // of being repaired.
    const std::optional<QString> text = payload.contains('\0') ? std::nullopt : text::fromUtf8Strict(payload);
    if (!text)
        return {.error = invalid};
    return {.hasValue = true, .text = *text};
}

QString writeNoteFragmentBlocks(const ClipboardCalls &calls, const QString &fragment, const QString &text,
                                const QString &html, bool withImages)
{
    // Everything is checked and encoded before the clipboard is opened, so a refused part leaves
    // the old contents alone. The plain text is required too: an empty one fails the whole write.
    const std::optional<QByteArray> payload =
        bridgeStrictUtf8(fragment, withImages ? kBridgeV2Limit : kBridgeV1Limit);
    const std::optional<QByteArray> plain = bridgeStrictUtf8(text, kBridgeTextLimit);
    if (!payload || !plain)
        return u"Seleção copiada inválida ou grande demais."_s;
    std::optional<QByteArray> htmlBytes;
    // Empty HTML means that none was given, and its part is left out.
    if (!html.isEmpty()) {
        htmlBytes = bridgeStrictUtf8(html, kBridgeHtmlWriteLimit);
        if (!htmlBytes)
            return u"HTML da seleção copiada inválido ou grande demais."_s;
    }
    QList<ClipboardPart> parts{{bridgeFragmentMime(withImages), bridgeFrame(*payload)}};
    // HTML is stored with a closing NUL. readClipboardHtml hands the block back unchanged, so the
    // receiver sees that byte as well.
    if (htmlBytes)
        parts.append({NoteClipboardMime::html, *htmlBytes + QByteArray(1, '\0')});
    parts.append({NoteClipboardMime::text, *plain});
    if (!calls.open())
        return kBusyCopy;
    if (!calls.set(parts))
        return u"Não foi possível atualizar a área de transferência."_s;
    return {};
}

HtmlReadResult readClipboardHtml(const ClipboardCalls &calls)
{
    if (!calls.available(NoteClipboardMime::html))
        return {};
    if (!calls.open())
        return {.error = kBusyPaste};
    if (!calls.available(NoteClipboardMime::html))
        return {};
    const std::optional<QByteArray> block = calls.get(NoteClipboardMime::html);
    // HTML that is offered but comes back missing or empty is an error, unlike a clipboard that
    // offers none.
    if (!block || block->isEmpty() || block->size() > kBridgeHtmlReadLimit)
        return {.error = u"HTML inválido ou grande demais. Tente Ctrl+Shift+V para colar somente o texto."_s};
    // Returned with the bytes so that the caller can pass it to "readImageAtSequence" later.
    // Without a usable number the HTML is withheld, since a following image read could not be tied
    // to this copy.
    const quint32 sequence = calls.sequence();
    if (sequence == 0)
        return {.error = u"Não foi possível conferir a origem da cópia. Copie novamente."_s};
    return {*block, sequence, {}};
}

ImageReadResult readClipboardImage(const ClipboardCalls &calls, quint32 sequence)
{
    if (!calls.open())
        return {{}, kBusyPaste};
    // Checked before any image is read, so that an image from a newer copy is not pasted into
    // content from an older one.
    if (sequence != 0 && sequence != calls.sequence())
        return {{}, u"A cópia mudou. Copie e cole a imagem novamente."_s};
    // PNG is preferred and returned as stored, with only its size checked. A bad PNG is an error
    // and does not fall back to the bitmap.
    if (calls.available(NoteClipboardMime::png)) {
        const std::optional<QByteArray> png = calls.get(NoteClipboardMime::png);
        if (!png || png->isEmpty() || png->size() > kBridgePngReadLimit)
            return {{}, clipboardImageError()};
        return {*png, {}};
    }
    if (calls.available(NoteClipboardMime::bitmap)) {
        // A BMP file is its 14-byte file header and a DIB block; only the block is trusted.
        const std::optional<QByteArray> file = calls.get(NoteClipboardMime::bitmap);
        // The file needs the "BM" mark and at least one byte after its header. The size limit
        // applies to the block alone, and the header's own size and offset fields are not read.
        if (!file || file->size() <= 14 || !file->startsWith("BM") || file->size() - 14 > kMaxDibBytes)
            return {{}, clipboardImageError()};
        return dibToPng(file->mid(14));
    }
    return {};
}

QString writeClipboardImage(const ClipboardCalls &calls, const QByteArray &png)
{
    // Converting first also tests the input: a PNG that yields no bitmap is refused before the
    // clipboard is touched.
    const QByteArray dib = pngToDib(png);
    if (dib.isEmpty())
        return clipboardImageError();
    // Builds the 14-byte file header that readClipboardImage strips again: "BM", the file size at
    // offset 2, four zero bytes, and the pixel offset at 10. A 1,000-byte block gives a file size
    // of 1,014.
    QByteArray bitmap(14, '\0');
    bitmap[0] = 'B';
    bitmap[1] = 'M';
    qToLittleEndian<quint32>(quint32(dib.size() + 14), bitmap.data() + 2);
    // The pixels start at 138: the file header and a 124-byte BITMAPV5HEADER. This holds only
    // while pngToDib puts exactly 124 bytes before the pixels, so the two must change together.
    qToLittleEndian<quint32>(quint32(124 + 14), bitmap.data() + 10);
    bitmap += dib;
    if (!calls.open())
        return kBusyCopy;
    if (!calls.set({{NoteClipboardMime::png, png}, {NoteClipboardMime::bitmap, bitmap}}))
        return u"Não foi possível atualizar a área de transferência."_s;
    return {};
}

MethodReply handleNoteFragment(const ClipboardCalls &calls, const MethodCall &call)
{
    // An exception from a routine or from the clipboard calls ends here as an error reply and does
    // not reach the channel.
    try {
        return bridgeFragmentCall(calls, call);
    } catch (...) {
        return MethodReply::error(u"clipboard-fragment"_s,
                                  u"Não foi possível transferir a anotação copiada."_s);
    }
}

MethodReply handleNoteClipboard(const ClipboardCalls &calls, const MethodCall &call,
                                const NetworkPathCheck &isNetwork)
{
    try {
        return bridgeClipboardCall(calls, call, isNetwork);
    } catch (...) {
        // The method name picks the error code and text, so that the app gets the same code as for
        // an ordinary failure of that call. Whatever is neither "readFiles" nor "writeImage" is
        // reported as a failed image read.
        if (call.method == u"readFiles"_s)
            return MethodReply::error(u"clipboard-files"_s, u"Não foi possível ler os arquivos copiados."_s);
        const bool writing = call.method == u"writeImage"_s;
        return MethodReply::error(u"clipboard-image"_s,
                                  writing ? u"Não foi possível copiar a imagem."_s
                                          : u"Não foi possível ler a imagem copiada."_s);
    }
}

} // namespace tirven
