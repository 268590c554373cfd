// Note runs written compactly for assertions: text with line breaks as "⏎", images as
// "[img:id]", formulas as "[math:linear form]", then the style's non-default fields in braces;
// runs separated by " | ". UTF-8, so that failures print readably.
#pragma once

#include "domain/notes/note_document.h"

#include <QStringList>

#include <string>

namespace tirven::test {

inline std::string u8(const QString &text)
{
    return text.toStdString();
}

// Builds the content first, then appends the set style fields in a fixed order (b, i, u, color,
// hl, size, cloze, alignment). Expected strings in tests must follow that order: bold "a" and "b"
// split by a line break at size 20 gives a⏎b{b,size=20}.
inline QString describeRun(const NoteRun &run)
{
    QString out;
    if (run.isImage())
        out = QStringLiteral("[img:") + *run.imageId() + QStringLiteral("]");
    else if (run.isMath())
        out = QStringLiteral("[math:") + run.math()->plainText() + QStringLiteral("]");
    else
        out = QString(run.text()).replace(u'\n', u'⏎');
    const NoteStyle &s = run.style();
    QStringList fields;
    if (s.bold)
        fields << QStringLiteral("b");
    if (s.italic)
        fields << QStringLiteral("i");
    if (s.underline)
        fields << QStringLiteral("u");
    // Tests that a colour is set, not its value, so a set 0 still prints. The number is decimal:
    // 0xFF0000 reads color=16711680.
    if (s.color)
        fields << QStringLiteral("color=") + QString::number(*s.color);
    if (s.highlight)
        fields << QStringLiteral("hl=") + QString::number(*s.highlight);
    // Exactly 16 is left out. Other sizes print with six significant digits, so 18.5 gives
    // size=18.5.
    if (s.fontSize != 16.0)
        fields << QStringLiteral("size=") + QString::number(s.fontSize);
    if (s.cloze)
        fields << QStringLiteral("cloze=") + QString::number(*s.cloze);
    if (s.align != NoteAlign::left)
        fields << nameOf(s.align);
    if (!fields.isEmpty())
        out += QStringLiteral("{") + fields.join(u',') + QStringLiteral("}");
    return out;
}

// An empty list gives an empty string; a bold "a" followed by a plain "c" gives a{b} | c.
inline std::string describe(const QList<NoteRun> &runs)
{
    QStringList parts;
    for (const NoteRun &run : runs)
        parts << describeRun(run);
    return u8(parts.join(QStringLiteral(" | ")));
}

inline std::string describe(const NoteDocument &document)
{
    return describe(document.runs());
}

// Dereferences the reference unchecked, so it must not be null.
inline std::string describe(const NoteDocumentRef &document)
{
    return describe(document->runs());
}

// `align` replaces the alignment already in `style`; the other fields are kept.
inline NoteStyle aligned(NoteAlign align, NoteStyle style = {})
{
    style.align = align;
    return style;
}

inline NoteStyle bold(NoteAlign align = NoteAlign::left)
{
    return NoteStyle{.bold = true, .align = align};
}

inline NoteStyle italic(NoteAlign align = NoteAlign::left)
{
    return NoteStyle{.italic = true, .align = align};
}

inline NoteDocumentRef doc(QList<NoteRun> runs)
{
    return NoteDocument::make(std::move(runs));
}

inline NoteMath fraction(const QString &top, const QString &bottom)
{
    return NoteMath{.kind = NoteMathKind::fraction, .top = top, .bottom = bottom};
}

} // namespace tirven::test
