/*
 * Builds a note page from its parts and derives changed copies of it. Only make compares the image
 * runs of the document with the listed records; copyWith assembles the new page directly and runs
 * no such check.
 */
#include "domain/notes/note_page.h"

#include "base/errors.h"

#include <QSet>

using namespace Qt::StringLiterals;

namespace tirven {

NotePage NotePage::make(QString id, QString title, NoteDocumentRef document, QList<NoteImageRef> images)
{
    QSet<QString> listed;
    for (const NoteImageRef &image : images)
        listed.insert(image->id);
    QSet<QString> shown;
    for (const NoteRun &run : document->runs()) {
        if (!run.isImage())
            continue;
        const QString &imageId = *run.imageId();
        // With a and b listed, the image runs a, b, a throw at the third, since shown already
        // holds a.
        if (shown.contains(imageId) || !listed.contains(imageId))
            throw FormatError(u"Imagem sem referência válida na página."_s);
        shown.insert(imageId);
    }
    return NotePage{.id = std::move(id),
                    .title = std::move(title),
                    .document = std::move(document),
                    .images = std::move(images)};
}

NotePage NotePage::copyWith(NotePageChanges changes) const
{
    // This page stays unchanged: present changes are moved out of the by-value parameter, absent
    // ones copied from the fields here.
    return NotePage{.id = id,
                    .title = changes.title ? std::move(*changes.title) : title,
                    .document = changes.document ? std::move(*changes.document) : document,
                    .images = changes.images ? std::move(*changes.images) : images};
}

} // namespace tirven
