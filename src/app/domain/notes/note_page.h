// A titled page of a discipline's notebook: its document and the records of the images that the
// document shows. No equality of its own: hold it as NotePageRef.
#pragma once

#include "base/ref.h"
#include "domain/notes/note_document.h"
#include "domain/notes/note_image.h"

#include <QList>
#include <QString>

#include <optional>

namespace tirven {

/** The fields that `NotePage::copyWith` replaces; an absent one is kept. */
struct NotePageChanges {
    std::optional<QString> title;
    std::optional<NoteDocumentRef> document;
    std::optional<QList<NoteImageRef>> images;
};

struct NotePage {
    QString id;
    QString title;
    NoteDocumentRef document = NoteDocument::plain({});
    QList<NoteImageRef> images;

    /**
     * The page with its images checked: FormatError "Imagem sem referência válida na página."
     * when the document shows an image twice or shows one the page does not list. A listed
     * image that no run shows is kept.
     */
    [[nodiscard]] static NotePage make(QString id, QString title, NoteDocumentRef document,
                                       QList<NoteImageRef> images);

    /** A copy with the same id: `page.copyWith({.title = t})`. */
    [[nodiscard]] NotePage copyWith(NotePageChanges changes) const;
};

using NotePageRef = Ref<NotePage>;

} // namespace tirven
