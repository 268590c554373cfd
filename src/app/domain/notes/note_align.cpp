/*
 * Converts alignments to their stored names and back, with one switch serving both directions.
 */
#include "domain/notes/note_align.h"

using namespace Qt::StringLiterals;

namespace tirven {

QString nameOf(NoteAlign align)
{
    switch (align) {
    case NoteAlign::left:
        return u"left"_s;
    case NoteAlign::center:
        return u"center"_s;
    case NoteAlign::right:
        return u"right"_s;
    case NoteAlign::justify:
        return u"justify"_s;
    }
    return {};
}

std::optional<NoteAlign> noteAlignNamed(QStringView name)
{
    // Comparing with nameOf keeps reading and writing in step; case counts, so "Left" gives none.
    for (NoteAlign align : kNoteAligns) {
        if (name == nameOf(align))
            return align;
    }
    return std::nullopt;
}

} // namespace tirven
