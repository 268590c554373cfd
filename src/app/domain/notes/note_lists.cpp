/*
 * Switches list markers on or off for the paragraphs around a selection. A first pass cuts the
 * range into lines, measures the marker each one has and finds out whether all have the requested
 * kind. A second pass rebuilds the runs from slices of the untouched document, so all offsets stay
 * those of the old text until the selection is worked out at the end.
 */
#include "domain/notes/note_lists.h"

#include "domain/notes/note_paragraph_align.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

constexpr QStringView kBullet = u"• ";

// The length of a "12. " marker at the start of `line`, or 0.
qsizetype numberMarkerLength(QStringView line)
{
    qsizetype digits = 0;
    while (digits < line.size() && line[digits] >= u'0' && line[digits] <= u'9')
        ++digits;
    // "12. a" gives 4, while "12.a" and ". a" give 0.
    return digits > 0 && line.sliced(digits).startsWith(u". ") ? digits + 2 : 0;
}

qsizetype bulletMarkerLength(QStringView line)
{
    return line.startsWith(kBullet) ? kBullet.size() : 0;
}

struct Line {
    qsizetype start = 0;
    qsizetype end = 0; // before its line break
    qsizetype marker = 0; // length of the marker of either kind it starts with
};

} // namespace

NoteListEdit toggleNoteList(const NoteDocument &document, qsizetype start, qsizetype end, bool numbered)
{
    const QString &text = document.text();
    const NoteParagraphRange range = noteParagraphsAround(text, start, end);
    // A final line break is left out of the range, otherwise the loop below would see an empty
    // extra line after it and give it a marker.
    qsizetype last = range.end;
    if (last > range.start && text.at(last - 1) == u'\n')
        --last;

    QList<Line> lines;
    bool allMarked = true;
    for (qsizetype lineStart = range.start;;) {
        qsizetype lineBreak = text.indexOf(u'\n', lineStart);
        // The search runs over the whole text, so a break beyond the range, or none, is cut back
        // to `last`.
        if (lineBreak < 0 || lineBreak > last)
            lineBreak = last;
        const QStringView line = QStringView(text).sliced(lineStart, lineBreak - lineStart);
        const qsizetype bullet = bulletMarkerLength(line);
        const qsizetype number = numberMarkerLength(line);
        allMarked = allMarked && (numbered ? number : bullet) > 0;
        lines.append({lineStart, lineBreak, std::max(bullet, number)});
        if (lineBreak == last)
            break;
        lineStart = lineBreak + 1;
    }

    QList<NoteRun> runs = document.slice(0, range.start);
    qsizetype shift = 0;
    // Stays empty when all lines are already marked, so the loop then only drops the old markers.
    QString marker;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const Line &line = lines.at(i);
        if (!allMarked)
            marker = numbered ? QString(QString::number(i + 1) + u". "_s) : kBullet.toString();
        // The marker is written like the text that follows it, in its paragraph's alignment.
        NoteStyle style = document.styleAt(line.start + line.marker);
        style.align = document.insertionAlign(line.start, style.align);
        runs.append(NoteRun(marker, style));
        // Slicing up to the next line's start carries the line break along.
        const qsizetype next = i + 1 < lines.size() ? lines.at(i + 1).start : last;
        runs.append(document.slice(line.start + line.marker, next));
        // Going from "• " to "1. " adds 3 - 2 = 1 to the length.
        shift += marker.size() - line.marker;
    }
    runs.append(document.slice(last, document.length()));

    NoteListEdit edit{.document = NoteDocument::make(std::move(runs))};
    if (start == end) {
        const Line &line = lines.first();
        // The caret keeps its distance from the line's own text: at 1 in "ab" it moves to 0 + 2 +
        // 1 = 3 in "• ab". A caret inside the old marker is clamped to 0 and lands right after the
        // new one.
        const qsizetype after =
            std::clamp(start - line.start - line.marker, qsizetype{0}, line.end - line.start - line.marker);
        edit.selectionStart = edit.selectionEnd = line.start + marker.size() + after;
    } else {
        edit.selectionStart = range.start;
        edit.selectionEnd = last + shift;
    }
    return edit;
}

} // namespace tirven
