// A copied selection with images: its runs, the records of the images they show and the PNG
// bytes of those images. An immutable value that owns its bytes, so it can cross threads.
#pragma once

#include "domain/notes/note_document.h"
#include "domain/notes/note_image.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace tirven {

/** The PNG bytes of one image, under the image's id. */
struct NoteImageFile {
    QString id;
    QByteArray bytes;
};

struct NoteImageFragment {
    NoteDocumentRef runs = NoteDocument::plain({});
    /** The records the image runs show, in the order given. */
    QList<NoteImageRef> images;
    /** Bytes by image id, in the order given. */
    QList<NoteImageFile> files;

    /** The bytes stored under `id`, or none. */
    [[nodiscard]] const QByteArray *bytesOf(QStringView id) const;
    /** The runs' texts joined: an image becomes "[Imagem: name]", a formula its plain text. */
    [[nodiscard]] QString plainText() const;
};

} // namespace tirven
