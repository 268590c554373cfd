// Copy and paste of notes and cards through the host program: the writers of a copied selection
// and of an image, and the paste reader that decides which of the clipboard's forms a paste
// inserts (the fragment with images, the fragment, a file, HTML, an image, plain text).
#pragma once

#include "base/binary_messenger.h"
#include "domain/notes/note_document.h"
#include "domain/notes/note_image_fragment.h"
#include "platform/notes/note_clipboard_channels.h"
#include "platform/notes/note_image_import.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace tirven {

/** What a paste inserts: at most one of image, document and imageFragment; `text` only when
 *  none of them is set, absent when the clipboard held no text. */
struct NoteClipboardContent {
    std::optional<ImportedNoteImage> image;
    NoteDocumentRef document;
    std::optional<NoteImageFragment> imageFragment;
    std::optional<QString> text;
};

/** Pasted clipboard HTML once parsed: its document, or its embedded images prepared as a
 *  fragment, or the mark of a lone image without usable pixels. */
struct NoteHtmlPaste {
    NoteDocumentRef document;
    std::optional<NoteImageFragment> imageFragment;
    bool needsClipboardImage = false;
};

/** The services a paste needs besides the host's channels; tests replace them. */
struct NoteClipboardServices {
    /** The plain-text clipboard; none when it holds no text. */
    std::function<std::optional<QString>()> plainText;
    /** Parses the "HTML Format" bytes and prepares their images (importNoteClipboardHtml);
     *  refusals end the paste. When unset, HTML on the clipboard is passed over. */
    std::function<QCoro::Task<NoteHtmlPaste>(QByteArray)> importHtml;
    /** Checks a path of the clipboard's file list and gives the file to read. */
    std::function<QString(const QString &)> resolveFile;

    /** The system clipboard's text and a resolver that takes existing regular files only. */
    [[nodiscard]] static NoteClipboardServices system();
};

/** The host's clipboard channels and the services; the messenger must outlive every call. */
struct NoteClipboardAccess {
    BinaryMessenger *messenger = nullptr;
    NoteClipboardServices services = NoteClipboardServices::system();
};

/** The version-1 fragment on the clipboard, decoded; none when there is none. */
[[nodiscard]] QCoro::Task<NoteDocumentRef> readNoteFragment(NoteClipboardAccess access);
/** The version-2 fragment on the clipboard, decoded. */
[[nodiscard]] QCoro::Task<std::optional<NoteImageFragment>>
readNoteImagesFragment(NoteClipboardAccess access);

/** What the copy of a selection without images offers: for text runs all in the default style
 *  only the plain text (`plainOnly`, after the version-1 fragment's checks, so a cut surrogate
 *  pair or an oversized selection is refused alike); otherwise the fragment, HTML and text. */
struct NoteSelectionCopy {
    bool plainOnly = false;
    NoteClipboardPayload payload;
};
[[nodiscard]] QCoro::Task<NoteSelectionCopy> prepareNoteSelectionCopy(NoteDocumentRef copied);

/** The copy of a selection with images (their records and bytes in `fragment`): the version-2
 *  fragment, the HTML with the images inside and the text, prepared in a worker. */
[[nodiscard]] QCoro::Task<NoteClipboardPayload> prepareNoteImageSelectionCopy(NoteImageFragment fragment);

/** Puts a copied selection (version-1 or version-2 fragment, text, HTML) on the clipboard. */
[[nodiscard]] QCoro::Task<> writeNoteFragment(NoteClipboardAccess access, NoteClipboardPayload payload);
[[nodiscard]] QCoro::Task<> writeNoteImagesFragment(NoteClipboardAccess access, NoteClipboardPayload payload);
/** Puts one PNG on the clipboard; the PNG gate's refusals come before the host is called. */
[[nodiscard]] QCoro::Task<> writeNoteClipboardImage(NoteClipboardAccess access, QByteArray png);

/** The paste: the first of the clipboard's forms present, in the order above. A refusal ends
 *  the paste; no later form is tried after it. */
[[nodiscard]] QCoro::Task<NoteClipboardContent> readNoteClipboard(NoteClipboardAccess access);
/** Ctrl+Shift+V: only the text. FormatError "Texto grande demais. Cole um trecho menor." above
 *  262,144 units; the version-1 check's refusals for U+0000 or a broken pair. */
[[nodiscard]] QCoro::Task<NoteClipboardContent> readPlainNoteClipboard(NoteClipboardAccess access);
/** The one image of a file list. FormatError "Use uma imagem PNG, JPEG ou WEBP estático por
 *  vez. PDFs vão nos Materiais de apoio." unless exactly one .png/.jpg/.jpeg/.webp path. */
[[nodiscard]] QCoro::Task<ImportedNoteImage> readNoteImagePaths(NoteClipboardAccess access,
                                                                QStringList paths);

} // namespace tirven
