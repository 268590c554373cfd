/*
 * Applies and reads alignment by whole paragraphs, although the document stores it in the style of
 * each run. noteParagraphsAround turns a selection into paragraph bounds, and alignNoteParagraphs
 * restyles the runs inside them. keepJoinedAlign uses both after an edit, while noteAlignSegments
 * walks the runs once to group neighbouring paragraphs. Offsets are UTF-16 units, an image or
 * formula counting as one.
 */
#include "domain/notes/note_paragraph_align.h"

#include "base/errors.h"

#include <algorithm>
#include <optional>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

void checkRange(qsizetype start, qsizetype end, qsizetype length)
{
    if (start < 0 || start > end || end > length)
        throw RangeError(u"Intervalo fora do texto da anotação."_s);
}

} // namespace

QString NoteAlignSegment::toString() const
{
    return u"NoteAlignSegment(%1, %2, %3)"_s.arg(start).arg(end).arg(nameOf(align));
}

size_t qHash(const NoteAlignSegment &segment, size_t seed) noexcept
{
    return qHashMulti(seed, segment.start, segment.end, static_cast<int>(segment.align));
}

NoteParagraphRange noteParagraphsAround(QStringView text, qsizetype start, qsizetype end)
{
    checkRange(start, end, text.size());
    // In "ab\ncd", start 4 finds the break at 2 and gives 3. Without a break before it,
    // lastIndexOf gives -1 and the sum is 0.
    const qsizetype first = start == 0 ? 0 : text.first(start).lastIndexOf(u'\n') + 1;
    // Selecting [0, 3) of "ab\ncd" ends on the break at 2. Stepping back lets the search below
    // find that same break, so the range stays [0, 3) instead of taking in "cd".
    if (end > start && text.at(end - 1) == u'\n')
        --end;
    const qsizetype lineBreak = end == text.size() ? -1 : text.indexOf(u'\n', end);
    return {first, lineBreak < 0 ? text.size() : lineBreak + 1};
}

NoteDocumentRef alignNoteParagraphs(const NoteDocumentRef &document, qsizetype start, qsizetype end,
                                    NoteAlign align)
{
    const auto range = noteParagraphsAround(document->text(), start, end);
    if (range.start == range.end)
        return document;
    // Slicing at the paragraph bounds splits a run that crosses them, so only the part inside gets
    // the new alignment.
    QList<NoteRun> runs = document->slice(0, range.start);
    for (const NoteRun &run : document->slice(range.start, range.end)) {
        NoteStyle style = run.style();
        style.align = align;
        runs.append(run.withStyle(style));
    }
    runs.append(document->slice(range.end, document->length()));
    return NoteDocument::make(std::move(runs));
}

NoteAlign noteAlignAt(const NoteDocument &document, qsizetype offset)
{
    if (document.text().isEmpty())
        return NoteAlign::left;
    // The caret may stand after the last unit, where no style exists; the clamp makes it read the
    // last unit instead.
    return document.styleAt(std::clamp(offset, qsizetype{0}, document.length() - 1)).align;
}

NoteDocumentRef keepJoinedAlign(const NoteDocument &old, qsizetype start, qsizetype end, QStringView inserted,
                                const NoteDocumentRef &updated)
{
    const QString &oldText = old.text();
    checkRange(start, end, oldText.size());
    // Nothing needs repair when no text of the first paragraph remains before the edit, when the
    // inserted text brings a break of its own, or when the replaced range held no break.
    if (start == 0 || oldText.at(start - 1) == u'\n' || inserted.contains(u'\n')
        || !QStringView(oldText).sliced(start, end - start).contains(u'\n'))
        return updated;

    // Left alone, the joined paragraph would take the alignment of the last paragraph joined
    // (the run ending it wins); the student expects the one they were editing in.
    const NoteAlign align = noteAlignAt(old, start);
    // The text before start is the same in both documents, so start also falls inside the joined
    // paragraph of the updated one.
    const auto range = noteParagraphsAround(updated->text(), start, start);
    const QList<NoteRun> runs = updated->slice(range.start, range.end);
    if (std::all_of(runs.begin(), runs.end(), [&](const NoteRun &run) { return run.style().align == align; }))
        return updated;
    return alignNoteParagraphs(updated, start, start, align);
}

QList<NoteAlignSegment> noteAlignSegments(const NoteDocument &document)
{
    const QList<NoteRun> &runs = document.runs();
    const qsizetype length = document.length();
    if (std::all_of(runs.begin(), runs.end(),
                    [](const NoteRun &run) { return run.style().align == NoteAlign::left; }))
        return {{0, length, NoteAlign::left}};

    QList<NoteAlignSegment> segments;
    qsizetype segmentStart = 0;
    qsizetype paragraphStart = 0;
    std::optional<NoteAlign> previous;
    // Takes the alignment of the paragraph that just ended and closes the open segment if it
    // differs. For "ab\ncd", left then center, the second call appends (0, 2, left) and opens a
    // segment at 3, which the final append closes as (3, 5, center).
    const auto paragraphEnds = [&](NoteAlign align) {
        if (previous && *previous != align) {
            segments.append({segmentStart, paragraphStart - 1, *previous});
            segmentStart = paragraphStart;
        }
        previous = align;
    };
    qsizetype runStart = 0;
    for (const NoteRun &run : runs) {
        if (run.isText()) {
            const QString &text = run.text();
            for (qsizetype i = text.indexOf(u'\n'); i >= 0; i = text.indexOf(u'\n', i + 1)) {
                paragraphEnds(run.style().align);
                // Moved only after the call above, which still needs the start of the paragraph
                // that ended.
                paragraphStart = runStart + i + 1;
            }
        }
        runStart += run.text().size();
    }
    // Handles a last paragraph with no break after it. When the text ends in a break, the empty
    // paragraph there joins the last segment: a centered "ab\n" gives (0, 3, center).
    if (paragraphStart < length)
        paragraphEnds(document.styleAt(length - 1).align);
    segments.append({segmentStart, length, previous.value_or(NoteAlign::left)});
    return segments;
}

} // namespace tirven
