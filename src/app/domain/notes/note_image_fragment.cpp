/*
 * Looks up image bytes by id in a copied selection and flattens its runs, in order, into one plain
 * string.
 */
#include "domain/notes/note_image_fragment.h"

using namespace Qt::StringLiterals;

namespace tirven {

const QByteArray *NoteImageFragment::bytesOf(QStringView id) const
{
    for (const NoteImageFile &file : files) {
        // The first entry wins if an id is repeated. The pointer leads into `files`, so it must
        // not outlive this fragment.
        if (file.id == id)
            return &file.bytes;
    }
    return nullptr;
}

QString NoteImageFragment::plainText() const
{
    QString text;
    for (const NoteRun &run : runs->runs()) {
        if (run.isImage()) {
            // Stays empty when no record has the run's id, which gives "[Imagem: ]".
            QString name;
            for (const NoteImageRef &image : images) {
                if (image->id == *run.imageId()) {
                    name = image->name;
                    break;
                }
            }
            text += u"[Imagem: "_s + name + u']';
        } else if (run.isMath()) {
            text += run.math()->plainText();
        } else {
            text += run.text();
        }
    }
    return text;
}

} // namespace tirven
