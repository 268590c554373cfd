// The host's side of tirvenapp/note-fragment and tirvenapp/note-clipboard: the private note
// fragments (a u32le length and UTF-8 text under our own MIME names), the app's "HTML Format"
// text under text/html with its sequence number, PNG images with a bitmap companion, file lists.
// The texts are opaque here: sizes and encodings are checked, nothing is parsed.
#pragma once

#include "host/clipboard_images.h"
#include "host/file_drop_hook.h"

#include "base/method_codec.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace tirven {

/** Our clipboard names for the private fragments and the forms that travel with them. */
struct NoteClipboardMime {
    static const QString fragmentV1;
    static const QString fragmentV2;
    static const QString html;
    static const QString text;
    static const QString png;
    static const QString bitmap;
    static const QString uriList;
};

/** One form of a clipboard update. */
struct ClipboardPart {
    QString mime;
    QByteArray bytes;
};

/** The clipboard as the routines use it; the channel handlers fill it with the system's, tests
 *  with a fake. `set` replaces the whole contents in one update. */
struct ClipboardCalls {
    std::function<bool()> open;
    std::function<bool(const QString &mime)> available;
    std::function<std::optional<QByteArray>(const QString &mime)> get;
    std::function<bool(const QList<ClipboardPart> &parts)> set;
    std::function<quint32()> sequence;
};

/** The system clipboard, with a sequence number bumped on every change of its contents (by any
 *  program), from 1 and never 0. */
class SystemClipboard final : public QObject {
public:
    explicit SystemClipboard(QObject *parent = nullptr);

    [[nodiscard]] ClipboardCalls calls();
    [[nodiscard]] quint32 sequence() const { return _sequence; }

private:
    quint32 _sequence = 1;
};

struct FragmentReadResult {
    bool hasValue = false;
    QString text;
    QString error;
};

struct HtmlReadResult {
    QByteArray bytes;
    quint32 sequence = 0;
    QString error;
};

/** The fragment of either version; an error text on failure. */
[[nodiscard]] FragmentReadResult readNoteFragmentBlock(const ClipboardCalls &calls, bool withImages);
/** Puts the fragment, the HTML (when not empty) and the text on the clipboard in one update;
 *  the error text, empty on success. Nothing changes on the clipboard when it fails. */
[[nodiscard]] QString writeNoteFragmentBlocks(const ClipboardCalls &calls, const QString &fragment,
                                              const QString &text, const QString &html, bool withImages);
/** The HTML block as stored (the app's text and a NUL byte), 1 byte to 1 MiB. */
[[nodiscard]] HtmlReadResult readClipboardHtml(const ClipboardCalls &calls);
/** The clipboard's image as PNG (as it is), or its bitmap converted; sequence 0 means any copy. */
[[nodiscard]] ImageReadResult readClipboardImage(const ClipboardCalls &calls, quint32 sequence);
/** Puts a PNG and its bitmap companion on the clipboard. */
[[nodiscard]] QString writeClipboardImage(const ClipboardCalls &calls, const QByteArray &png);

/** Handles a call of tirvenapp/note-fragment. */
[[nodiscard]] MethodReply handleNoteFragment(const ClipboardCalls &calls, const MethodCall &call);
/** Handles a call of tirvenapp/note-clipboard; "readFiles" answers the checked file list (its
 *  refusal as a "clipboard-files" error), or null when the clipboard holds none. */
[[nodiscard]] MethodReply handleNoteClipboard(const ClipboardCalls &calls, const MethodCall &call,
                                              const NetworkPathCheck &isNetwork = systemNetworkPathCheck());

} // namespace tirven
