// What a floating note window shows of one page and the outcomes of its two requests. The main
// window's engine makes the snapshots; a window only ever holds copies of them.
#pragma once

#include "domain/notes/note_document.h"
#include "domain/notes/note_image.h"

#include <QList>
#include <QString>

namespace tirven {

struct FloatingNoteSnapshot {
    /** The window's revision when the snapshot was made. */
    qint64 revision = 0;
    NoteDocumentRef document = NoteDocument::plain({});
    /** The page's image records, in the page's order. */
    QList<NoteImageRef> images;
    /** The names of the brand theme and of the app theme. */
    QString brand;
    QString appearance;

    [[nodiscard]] FloatingNoteSnapshot withDocument(NoteDocumentRef next) const
    {
        FloatingNoteSnapshot copy = *this;
        copy.document = std::move(next);
        return copy;
    }
    [[nodiscard]] FloatingNoteSnapshot withTheme(QString nextBrand, QString nextAppearance) const
    {
        FloatingNoteSnapshot copy = *this;
        copy.brand = std::move(nextBrand);
        copy.appearance = std::move(nextAppearance);
        return copy;
    }
};

/** The outcome of asking for a floating window. */
enum class NoteWindowOpening { opened, limitReached, failed };

/** The outcome of a paste in a floating window. */
enum class FloatingNotePaste { image, nothing, failed };

} // namespace tirven
