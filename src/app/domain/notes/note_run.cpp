#include "domain/notes/note_run.h"

namespace tirven {

namespace {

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
    NoteRun run;
    run._text = objectText();
    run._style.align = align;
    run._imageId = std::move(imageId);
    return run;
}

NoteRun NoteRun::ofMath(NoteMath math, NoteStyle style)
{
    NoteRun run;
    run._math = std::move(math);
    run._text = objectText();
    run._style = style;
    return run;
}

NoteRun NoteRun::withStyle(const NoteStyle &style) const
{
    NoteRun copy = *this;
    if (isImage()) {
        copy._style = NoteStyle{};
        copy._style.align = style.align;
    } else {
        copy._style = style;
    }
    return copy;
}

} // namespace tirven
