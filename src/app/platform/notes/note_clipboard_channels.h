// The app's ends of the host's two note clipboard channels: tirvenapp/note-fragment (the private
// fragments and clipboard HTML) and tirvenapp/note-clipboard (file lists and images). They
// carry bytes and texts as the host gives them; decoding is left to the callers.
#pragma once

#include "base/binary_messenger.h"
#include "domain/notes/note_clipboard_payload.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>

namespace tirven {

/** The clipboard's HTML block as the host read it, and the clipboard's sequence number then. */
struct NoteClipboardHtmlBlock {
    QByteArray bytes;
    quint32 sequence = 0;
};

/**
 * tirvenapp/note-fragment. The readers answer none when the clipboard holds nothing of their
 * form or nobody handles the channel; other channel errors reach the caller. The writers let
 * every channel error reach the caller.
 */
class NoteFragmentChannel {
public:
    /** `messenger` must outlive every call. */
    explicit NoteFragmentChannel(BinaryMessenger &messenger)
        : _messenger(&messenger)
    {
    }

    /** "read": the version-1 fragment text. FormatError "Anotação copiada inválida." for a
     *  reply of another kind. */
    [[nodiscard]] QCoro::Task<std::optional<QString>> readFragment() const;
    /** "readImages": the version-2 fragment text. */
    [[nodiscard]] QCoro::Task<std::optional<QString>> readImagesFragment() const;
    /** "readHtml": FormatError "Cópia HTML inválida. Tente Ctrl+Shift+V." unless the reply is a
     *  map of exactly `bytes` (bytes) and `sequence` (an integer from 1 to 4,294,967,295). */
    [[nodiscard]] QCoro::Task<std::optional<NoteClipboardHtmlBlock>> readHtml() const;
    /** "write" / "writeImages" with {fragment, text, html}; "html" is left out when empty. */
    [[nodiscard]] QCoro::Task<> write(NoteClipboardPayload payload) const;
    [[nodiscard]] QCoro::Task<> writeImages(NoteClipboardPayload payload) const;

private:
    BinaryMessenger *_messenger;
};

/** tirvenapp/note-clipboard. Every channel error, a missing handler included, reaches the
 *  caller. */
class NoteClipboardChannel {
public:
    explicit NoteClipboardChannel(BinaryMessenger &messenger)
        : _messenger(&messenger)
    {
    }

    /** "readFiles": the paths of the clipboard's file list. */
    [[nodiscard]] QCoro::Task<std::optional<QStringList>> readFiles() const;
    /** "readImage": PNG bytes. */
    [[nodiscard]] QCoro::Task<std::optional<QByteArray>> readImage() const;
    /** "readImageAtSequence": PNG bytes of the clipboard contents of that sequence number. */
    [[nodiscard]] QCoro::Task<std::optional<QByteArray>> readImageAtSequence(quint32 sequence) const;
    /** "writeImage": the PNG bytes as they are; callers check them first. */
    [[nodiscard]] QCoro::Task<> writeImage(QByteArray png) const;

private:
    BinaryMessenger *_messenger;
};

} // namespace tirven
