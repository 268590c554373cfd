/*
 * Sends clipboard requests over two method channels and turns the replies into typed values,
 * refusing a reply of the wrong shape with a FormatError. The fragment readers go through
 * fragmentChannelRead, which treats a missing handler as an empty clipboard, while the clipboard
 * class uses clipboardChannelCall, which lets that error through. In every reader a null reply
 * becomes nullopt. The classes keep nothing between calls but the messenger pointer.
 */
#include "platform/notes/note_clipboard_channels.h"

#include "base/errors.h"
#include "base/method_channel.h"

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

const QString kFragmentChannel = u"tirvenapp/note-fragment"_s;
const QString kClipboardChannel = u"tirvenapp/note-clipboard"_s;

// A reader of the fragment channel: nobody listening means the clipboard has nothing of it.
QCoro::Task<Value> fragmentChannelRead(BinaryMessenger *messenger, QString method)
{
    // The channel is a local of the coroutine, so it stays alive until the reply arrives.
    const MethodChannel channel(*messenger, kFragmentChannel);
    try {
        QCoro::Task<Value> reply = channel.invokeMethod(std::move(method));
        co_return co_await std::move(reply);
    } catch (const MissingPluginException &) {
        // A null Value takes the same path in the readers as a host that answered with nothing.
        co_return Value();
    }
}

std::optional<QString> fragmentTextOf(const Value &reply)
{
    // Null and empty text stay distinct: null gives nullopt, while "" comes back as a present but
    // empty string.
    if (reply.isNull())
        return std::nullopt;
    if (!reply.isString())
        throw FormatError(u"Anotação copiada inválida."_s);
    return reply.toString();
}

// The host takes "html" only when it is not empty; without it no HTML is written.
Value payloadValue(const NoteClipboardPayload &payload)
{
    ValueMap map{{u"fragment"_s, payload.fragment}, {u"text"_s, payload.text}};
    if (!payload.html.isEmpty())
        map.insert(u"html"_s, payload.html);
    return map;
}

QCoro::Task<Value> clipboardChannelCall(BinaryMessenger *messenger, QString method, Value arguments = {})
{
    const MethodChannel channel(*messenger, kClipboardChannel);
    QCoro::Task<Value> reply = channel.invokeMethod(std::move(method), std::move(arguments));
    co_return co_await std::move(reply);
}

std::optional<QByteArray> imageBytesOf(const Value &reply)
{
    if (reply.isNull())
        return std::nullopt;
    if (!reply.isBytes())
        throw FormatError(u"Imagem copiada inválida."_s);
    return reply.toBytes();
}

} // namespace

QCoro::Task<std::optional<QString>> NoteFragmentChannel::readFragment() const
{
    const Value reply = co_await fragmentChannelRead(_messenger, u"read"_s);
    co_return fragmentTextOf(reply);
}

QCoro::Task<std::optional<QString>> NoteFragmentChannel::readImagesFragment() const
{
    const Value reply = co_await fragmentChannelRead(_messenger, u"readImages"_s);
    co_return fragmentTextOf(reply);
}

QCoro::Task<std::optional<NoteClipboardHtmlBlock>> NoteFragmentChannel::readHtml() const
{
    const Value reply = co_await fragmentChannelRead(_messenger, u"readHtml"_s);
    if (reply.isNull())
        co_return std::nullopt;
    // A reply that is no map leaves all the pointers null, so the single condition below can
    // refuse each malformed shape with one message.
    const ValueMap *map = reply.as<ValueMap>();
    const Value *bytes = map ? map->find(u"bytes"_s) : nullptr;
    const Value *sequence = map ? map->find(u"sequence"_s) : nullptr;
    // The integer may come in either width: 3,000,000,000 doesn't fit a qint32 and needs the
    // 64-bit form. Both are widened to qint64 so the range is checked before narrowing.
    std::optional<qint64> number;
    if (sequence && sequence->is<qint32>())
        number = sequence->toInt32();
    else if (sequence && sequence->is<qint64>())
        number = sequence->toInt64();
    // Two entries with both keys found leaves no room for an extra key. The upper bound keeps the
    // cast below exact: 4,294,967,296 would otherwise become 0.
    if (!map || map->size() != 2 || !bytes || !bytes->isBytes() || !number || *number < 1
        || *number > qint64(0xFFFF'FFFF))
        throw FormatError(u"Cópia HTML inválida. Tente Ctrl+Shift+V."_s);
    co_return NoteClipboardHtmlBlock{bytes->toBytes(), quint32(*number)};
}

QCoro::Task<> NoteFragmentChannel::write(NoteClipboardPayload payload) const
{
    const MethodChannel channel(*_messenger, kFragmentChannel);
    // The reply's value is dropped, but it must still be awaited for channel errors to reach the
    // caller.
    QCoro::Task<Value> reply = channel.invokeMethod(u"write"_s, payloadValue(payload));
    (void)co_await std::move(reply);
}

QCoro::Task<> NoteFragmentChannel::writeImages(NoteClipboardPayload payload) const
{
    const MethodChannel channel(*_messenger, kFragmentChannel);
    QCoro::Task<Value> reply = channel.invokeMethod(u"writeImages"_s, payloadValue(payload));
    (void)co_await std::move(reply);
}

QCoro::Task<std::optional<QStringList>> NoteClipboardChannel::readFiles() const
{
    const Value reply = co_await clipboardChannelCall(_messenger, u"readFiles"_s);
    if (reply.isNull())
        co_return std::nullopt;
    QStringList paths;
    const ValueList *list = reply.as<ValueList>();
    if (list) {
        for (const Value &path : *list) {
            if (!path.isString()) {
                // One entry that isn't text makes the whole reply count as no list, so the caller
                // gets an error and not a partial list. An empty list is valid and gives an empty
                // QStringList, not nullopt.
                list = nullptr;
                break;
            }
            paths.append(path.toString());
        }
    }
    if (!list)
        throw FormatError(u"Lista de arquivos copiada inválida."_s);
    co_return paths;
}

QCoro::Task<std::optional<QByteArray>> NoteClipboardChannel::readImage() const
{
    const Value reply = co_await clipboardChannelCall(_messenger, u"readImage"_s);
    co_return imageBytesOf(reply);
}

QCoro::Task<std::optional<QByteArray>> NoteClipboardChannel::readImageAtSequence(quint32 sequence) const
{
    // Widened to 64 bits because the upper half of the quint32 range would turn negative in a
    // qint32.
    const Value reply = co_await clipboardChannelCall(_messenger, u"readImageAtSequence"_s, qint64(sequence));
    co_return imageBytesOf(reply);
}

QCoro::Task<> NoteClipboardChannel::writeImage(QByteArray png) const
{
    (void)co_await clipboardChannelCall(_messenger, u"writeImage"_s, std::move(png));
}

} // namespace tirven
