/*
 * Creates the three kinds of note run and restyles them. Text runs leave the object pointer empty,
 * while image and math runs fill an Object with one payload and use the replacement character as
 * text.
 */
#include "domain/notes/note_run.h"

namespace tirven {

// A run is what a styled card side is made of: a library holds tens of thousands of them.
static_assert(sizeof(NoteRun) <= sizeof(QString) + sizeof(NoteStyle) + sizeof(void *));

namespace {

// One string serves all object runs; QString shares its data, so assigning it allocates no new
// text.
const QString &objectText()
{
    static const QString text{QChar(kObjectChar)};
    return text;
}

} // namespace

NoteRun::NoteRun(QString text, NoteStyle style)
    : _text(std::move(text))
    , _style(style)
{
}

NoteRun NoteRun::ofImage(QString imageId, NoteAlign align)
{
    // Filled through a pointer to a mutable Object, because the run itself keeps a pointer to
    // const.
    QExplicitlySharedDataPointer<Object> object(new Object);
    object->imageId = std::move(imageId);
    NoteRun run;
    run._text = objectText();
    run._style.align = align;
    run._object = object;
    return run;
}

NoteRun NoteRun::ofMath(NoteMath math, NoteStyle style)
{
    QExplicitlySharedDataPointer<Object> object(new Object);
    object->math = std::move(math);
    NoteRun run;
    run._text = objectText();
    run._style = style;
    run._object = object;
    return run;
}

NoteRun NoteRun::withStyle(const NoteStyle &style) const
{
    NoteRun copy = *this;
    if (isImage()) {
        // Resetting first drops bold, colours, size and cloze, which image runs do not carry.
        copy._style = NoteStyle{};
        copy._style.align = style.align;
    } else {
        copy._style = style;
    }
    return copy;
}

} // namespace tirven
