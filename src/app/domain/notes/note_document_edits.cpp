// Reading a note document by offsets and deriving new documents from it. Every derived document
// is built through the constructor, so it comes out in normal form and the old one is untouched.
#include "domain/notes/note_document.h"

#include "base/errors.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

// A caller passing a range outside the text is a fault of the caller, not of user input.
void checkRange(qsizetype start, qsizetype end, qsizetype length)
{
    // The range is half open, so start == end is a valid insertion point, also at the very end.
    // For a length of 5, (5, 5) passes, while (3, 2) and (0, 6) throw.
    if (start < 0 || start > end || end > length)
        throw RangeError(u"Intervalo fora do texto da anotação."_s);
}

NoteRun aligned(const NoteRun &run, NoteAlign align)
{
    if (run.style().align == align)
        return run;
    NoteStyle style = run.style();
    style.align = align;
    return run.withStyle(style);
}

} // namespace

// Walks the runs by their cumulative ends. An offset on a boundary belongs to the run that starts
// there: with runs of 3 and 2 characters, offset 3 gives the second run's style. An offset at or
// past the end gives the last run's style, and a document without runs gives the default one.
NoteStyle NoteDocument::styleAt(qsizetype offset) const
{
    if (runs().isEmpty())
        return {};
    qsizetype runEnd = 0;
    for (const NoteRun &run : runs()) {
        runEnd += run.text().size();
        if (offset < runEnd)
            return run.style();
    }
    return runs().last().style();
}

// Chooses the alignment for content put in at an offset. A paragraph already standing there
// decides; the fallback counts just where a new paragraph begins at the end of the text. For
// "ab\n", offset 1 takes the alignment at "b", while offset 3 takes the fallback.
NoteAlign NoteDocument::insertionAlign(qsizetype offset, NoteAlign fallback) const
{
    const QString &all = text();
    if (offset < all.size())
        return styleAt(offset).align;
    // The empty check also protects the call to last() below, which needs at least one run.
    if (all.isEmpty() || all.endsWith(u'\n'))
        return fallback;
    return runs().last().style().align;
}

// Finds a formula just when its run begins exactly at the offset; an offset inside a run, or on a
// text or image run, gives nullopt.
std::optional<NoteMath> NoteDocument::mathAt(qsizetype offset) const
{
    qsizetype runStart = 0;
    for (const NoteRun &run : runs()) {
        // Run starts never decrease, so once past the offset no later run can begin there.
        if (runStart > offset)
            break;
        if (runStart == offset && run.isMath())
            return run.math();
        runStart += run.text().size();
    }
    return std::nullopt;
}

// Copies the half-open range as runs, which the edits below join with new runs and pass to make.
// It does not check its range: bounds outside the text are clipped, and an empty range gives an
// empty list. With runs "abc" and "de", slice(1, 4) yields "bc" and "d".
QList<NoteRun> NoteDocument::slice(qsizetype start, qsizetype end) const
{
    // The spare two cover the worst case of a single insertion: one run split into two pieces,
    // plus the new run between them.
    QList<NoteRun> out;
    // Every edit slices the whole note: grow the list once.
    out.reserve(runs().size() + 2);
    qsizetype runStart = 0;
    for (const NoteRun &run : runs()) {
        if (runStart >= end)
            break;
        const qsizetype runEnd = runStart + run.text().size();
        const qsizetype from = std::max(start, runStart);
        const qsizetype to = std::min(end, runEnd);
        if (from < to) {
            // Only text can be cut by characters. An image or math run touched by the range is
            // copied whole, since a part of its text would lose the image or formula it carries.
            if (run.isText() && (from > runStart || to < runEnd))
                out.append(NoteRun(run.text().sliced(from - runStart, to - from), run.style()));
            else
                out.append(run);
        }
        runStart = runEnd;
    }
    return out;
}

namespace {

// Math runs contribute their readable form and image runs nothing, so offsets into the result need
// not match offsets into the document.
QString plainTextOf(const QList<NoteRun> &runs)
{
    QString out;
    for (const NoteRun &run : runs) {
        if (run.isMath())
            out += run.math()->plainText();
        else if (run.isText())
            out += run.text();
    }
    return out;
}

} // namespace

QString NoteDocument::plainText() const
{
    if (heldAsText())
        return _text;
    return plainTextOf(_runs);
}

// The range goes through slice, so bounds outside the text are clipped instead of raising
// RangeError, and a math run in the range contributes its full reading.
QString NoteDocument::plainTextRange(qsizetype start, qsizetype end) const
{
    return plainTextOf(slice(start, end));
}

QStringList NoteDocument::imageIds() const
{
    QStringList ids;
    if (heldAsText())
        return ids;
    for (const NoteRun &run : _runs) {
        // Keeps the ids in order of first appearance, each listed once even when the image is used
        // several times.
        if (run.isImage() && !ids.contains(*run.imageId()))
            ids.append(*run.imageId());
    }
    return ids;
}

// The alignment in the given style is just a fallback: insertionAlign looks at the character at
// start, which is the first one replaced when the range is not empty. Replacing 1 to 3 of "abcd"
// with "X" passes "a", "X" and "d" to make. An empty text turns this into a deletion.
NoteDocumentRef NoteDocument::replace(qsizetype start, qsizetype end, const QString &text,
                                      const NoteStyle &style) const
{
    checkRange(start, end, length());
    NoteStyle inserted = style;
    inserted.align = insertionAlign(start, style.align);
    QList<NoteRun> runs = slice(0, start);
    runs.append(NoteRun(text, inserted));
    runs.append(slice(end, length()));
    return make(std::move(runs));
}

// Pasted runs up to and including the last line break keep their own alignment, and what follows
// takes that of the paragraph it joins. Pasting a left-aligned "x\ny" at offset 1 of a centred
// "ab" gives "a" centred, "x\n" left, then "y" and "b" centred.
NoteDocumentRef NoteDocument::insertRuns(qsizetype start, qsizetype end, const QList<NoteRun> &runs) const
{
    checkRange(start, end, length());
    // Index of the last text run holding a line break, or -1 when there is none. With -1 the
    // copying loops below need no special case: the first does nothing and the last starts at run
    // 0.
    qsizetype breakRun = -1;
    for (qsizetype i = runs.size() - 1; i >= 0 && breakRun < 0; --i) {
        if (runs.at(i).isText() && runs.at(i).text().contains(u'\n'))
            breakRun = i;
    }

    // The pasted text after the last pasted line break joins the paragraph it lands in: the one
    // continuing after the range, or else the one ending at the insertion point.
    std::optional<NoteAlign> tailAlign;
    // Text after the range decides first. At the end of the document the preceding paragraph
    // decides, but just when the paste has no break and the character before start is not one
    // either. Otherwise tailAlign stays empty and the pasted tail keeps its own alignment.
    if (end < length())
        tailAlign = styleAt(end).align;
    else if (breakRun < 0 && start > 0 && text().at(start - 1) != u'\n')
        tailAlign = styleAt(start - 1).align;
    const auto tail = [&](const NoteRun &run) { return tailAlign ? aligned(run, *tailAlign) : run; };

    QList<NoteRun> out = slice(0, start);
    out.reserve(out.size() + runs.size() + 2);
    for (qsizetype i = 0; i < breakRun; ++i)
        out.append(runs.at(i));
    if (breakRun >= 0) {
        const NoteRun &run = runs.at(breakRun);
        // Splits just behind the last break, so the break stays with the paragraph it closes. For
        // "x\ny" the break is at 1 and cut is 2, giving "x\n" and "y". When the break is the last
        // character, the second piece is an empty run.
        const qsizetype cut = run.text().lastIndexOf(u'\n') + 1;
        out.append(NoteRun(run.text().first(cut), run.style()));
        out.append(tail(NoteRun(run.text().sliced(cut), run.style())));
    }
    for (qsizetype i = breakRun + 1; i < runs.size(); ++i)
        out.append(tail(runs.at(i)));
    out.append(slice(end, length()));
    return make(std::move(out));
}

NoteDocumentRef NoteDocument::insertImage(qsizetype start, qsizetype end, const QString &imageId) const
{
    checkRange(start, end, length());
    // No style comes with an image, so the fallback is the alignment of the character before it,
    // or left at the start. After a final line break the image thus continues the alignment of the
    // paragraph just closed.
    const NoteAlign fallback = start > 0 ? styleAt(start - 1).align : NoteAlign::left;
    QList<NoteRun> runs = slice(0, start);
    runs.append(NoteRun::ofImage(imageId, insertionAlign(start, fallback)));
    runs.append(slice(end, length()));
    return make(std::move(runs));
}

// Works like replace, with one math run in place of the text: the style applies to the formula,
// but an existing paragraph overrides its alignment.
NoteDocumentRef NoteDocument::insertMath(qsizetype start, qsizetype end, const NoteMath &math,
                                         const NoteStyle &style) const
{
    checkRange(start, end, length());
    NoteStyle inserted = style;
    inserted.align = insertionAlign(start, style.align);
    QList<NoteRun> runs = slice(0, start);
    runs.append(NoteRun::ofMath(math, inserted));
    runs.append(slice(end, length()));
    return make(std::move(runs));
}

// Drops each run showing this image, wherever it occurs, and keeps the text around it. A new
// document is built even when no run matches.
NoteDocumentRef NoteDocument::removeImage(QStringView imageId) const
{
    QList<NoteRun> runs;
    runs.reserve(this->runs().size());
    for (const NoteRun &run : this->runs()) {
        if (!run.isImage() || *run.imageId() != imageId)
            runs.append(run);
    }
    return make(std::move(runs));
}

NoteDocumentRef NoteDocument::format(qsizetype start, qsizetype end, QStringView attribute,
                                     const NoteStyleValue &value) const
{
    checkRange(start, end, length());
    // A value of the wrong kind is refused even when the range holds nothing to change.
    (void)NoteStyle{}.withAttribute(attribute, value);
    // The three slices split a run that crosses a border of the range, so the change stops exactly
    // there. Formatting 1 to 3 of a run "abcd" gives "a", a changed "bc" and "d". Image runs pass
    // through unchanged, while math runs are styled like text.
    QList<NoteRun> runs = slice(0, start);
    for (const NoteRun &run : slice(start, end))
        runs.append(run.isImage() ? run : run.withStyle(run.style().withAttribute(attribute, value)));
    runs.append(slice(end, length()));
    return make(std::move(runs));
}

NoteDocumentRef NoteDocument::clearFormatting(qsizetype start, qsizetype end) const
{
    checkRange(start, end, length());
    QList<NoteRun> runs = slice(0, start);
    // Starts from a default style and carries over the alignment alone, so clearing character
    // formatting does not move the paragraph. Image runs are kept as they are.
    for (const NoteRun &run : slice(start, end))
        runs.append(run.isImage() ? run : run.withStyle(NoteStyle{.align = run.style().align}));
    runs.append(slice(end, length()));
    return make(std::move(runs));
}

// Returns the same reference when no run carries a cloze, which spares building an equal document.
// The reference must not be null, as it is read at once.
NoteDocumentRef withoutCloze(const NoteDocumentRef &document)
{
    const QList<NoteRun> &runs = document->runs();
    if (std::none_of(runs.begin(), runs.end(),
                     [](const NoteRun &run) { return run.style().cloze.has_value(); }))
        return document;
    QList<NoteRun> out;
    out.reserve(runs.size());
    for (const NoteRun &run : runs) {
        NoteStyle style = run.style();
        style.cloze.reset();
        out.append(run.withStyle(style));
    }
    return NoteDocument::make(std::move(out));
}

} // namespace tirven
