/*
 * Cuts a range of the document into pieces that each have one uniform look. `noteRangePieces`
 * walks the runs in text order, gives an object one piece, and splits a text run at each offset
 * where a bracket, search hit, shared selection or composing range begins or ends. Since the cuts
 * are made first, each text piece can then take its flags and background from simple coverage
 * tests. One `HitCursor` serves the whole walk and only moves forward, so the pieces have to be
 * visited in ascending order.
 */
#include "application/editor/note_text_spans.h"

#include <algorithm>

namespace tirven {

namespace {

// True for the first half of a UTF-16 surrogate pair; a one-unit bracket piece there would split
// the character.
bool startsPair(QChar c)
{
    return c.unicode() >= 0xD800 && c.unicode() <= 0xDBFF;
}

bool endsPair(QChar c)
{
    return c.unicode() >= 0xDC00 && c.unicode() <= 0xDFFF;
}

// Clozes with consecutive positive numbers get different tints, so 1 and 2 stay distinct when they
// touch.
quint32 clozeTint(int number)
{
    return number % 2 == 1 ? NoteSpanColors::oddCloze : NoteSpanColors::evenCloze;
}

/** The search hits walked once, forward only, over one drawing. */
class HitCursor {
public:
    HitCursor(const QList<NoteMatch> &hits, qsizetype current)
        : _hits(hits)
        , _current(current)
    {
    }

    /** The hit covering [a, b) after skipping those that end at or before `a`. */
    const NoteMatch *covering(qsizetype a, qsizetype b)
    {
        // Skipped hits are not looked at again, so calls need a non-decreasing `a` and hits sorted
        // by position.
        while (_at < _hits.size() && _hits[_at].end <= a)
            ++_at;
        if (_at < _hits.size() && _hits[_at].start <= a && _hits[_at].end >= b)
            return &_hits[_at];
        return nullptr;
    }
    [[nodiscard]] bool isCurrent(const NoteMatch *hit) const
    {
        // Compares addresses, which works because `covering` returns a pointer into this same
        // list.
        return hit && _current >= 0 && _current < _hits.size() && hit == &_hits[_current];
    }
    /** Hit edges strictly inside (a, b), from the cursor on. */
    void edgesInside(qsizetype a, qsizetype b, QList<qsizetype> &points)
    {
        while (_at < _hits.size() && _hits[_at].end <= a)
            ++_at;
        // Walks with its own index and leaves `_at` alone, because the pieces of this run still
        // have to find these hits through `covering`.
        for (qsizetype i = _at; i < _hits.size() && _hits[i].start < b; ++i) {
            for (qsizetype edge : {_hits[i].start, _hits[i].end}) {
                if (edge > a && edge < b)
                    points.append(edge);
            }
        }
    }

private:
    const QList<NoteMatch> &_hits;
    qsizetype _current;
    qsizetype _at = 0;
};

} // namespace

QList<NoteSpanPiece> noteRangePieces(const NoteEditingController &controller, qsizetype start, qsizetype end,
                                     bool markComposing, std::optional<NoteSharedSelection> selected)
{
    if (selected && selected->start >= selected->end)
        selected.reset();
    const NoteTextRange composing = controller.value().composing;
    const bool showComposing = markComposing && !composing.isEmpty();
    // The composing range may run backwards, so its ends are put in order before any comparison.
    const qsizetype composingStart = std::min(composing.start, composing.end);
    const qsizetype composingEnd = std::max(composing.start, composing.end);
    const QList<NoteRun> &runs = controller.document()->runs();
    HitCursor hits(controller.searchResult().matches, controller.searchIndex());
    QList<NoteSpanPiece> pieces;
    qsizetype d = 0;
    for (qsizetype r = 0; r < runs.size(); ++r) {
        const NoteRun &run = runs[r];
        const qsizetype e = d + run.text().size();
        const qsizetype runStart = d;
        // Advanced before the skip below, so runs in front of the range still count towards the
        // offsets.
        d = e;
        if (e <= start)
            continue;
        if (runStart >= end)
            break;
        if (run.isObject()) {
            NoteSpanPiece piece;
            piece.kind = run.isImage() ? NoteSpanPiece::Kind::image : NoteSpanPiece::Kind::math;
            piece.start = runStart;
            piece.end = e;
            piece.style = run.style();
            if (run.isMath()) {
                // For a formula a hit takes precedence over the shared selection, while for text
                // the selection wins. The colour also replaces the style's highlight, so it
                // reaches whatever draws the formula from its style.
                if (const NoteMatch *hit = hits.covering(runStart, e)) {
                    piece.hit = true;
                    piece.currentHit = hits.isCurrent(hit);
                    piece.style.highlight =
                        piece.currentHit ? NoteSpanColors::currentHit : NoteSpanColors::hit;
                } else if (selected && selected->start <= runStart && selected->end >= e) {
                    piece.selected = true;
                    piece.style.highlight = selected->color;
                }
                piece.background = piece.style.highlight;
            }
            pieces.append(piece);
            continue;
        }
        const QString &text = run.text();
        const std::optional<int> cloze = run.style().cloze;
        // Only the first run of a cloze opens it: a cloze split into a plain and a bold run has
        // the same number on both sides of the cut and gets no bracket there. A cloze that began
        // before `start` gets no opening bracket in this range.
        const bool opens = cloze && runStart >= start && !text.isEmpty() && text.front() != u'\n'
            && !startsPair(text.front()) && (r == 0 || runs[r - 1].style().cloze != cloze);
        const bool closes = cloze && e <= end && !text.isEmpty() && text.back() != u'\n'
            && !endsPair(text.back()) && (r == runs.size() - 1 || runs[r + 1].style().cloze != cloze);
        const qsizetype a = std::max(runStart, start);
        const qsizetype b = std::min(e, end);
        // Collects the cut offsets. A cloze run from 4 to 9 that opens and closes gives 4, 5, 8
        // and 9, so its first and last characters become pieces of their own to carry the
        // brackets.
        QList<qsizetype> points{a, b};
        if (opens)
            points.append(a + 1);
        if (closes)
            points.append(b - 1);
        hits.edgesInside(a, b, points);
        auto inside = [&](qsizetype p) { return p > a && p < b; };
        if (selected) {
            for (qsizetype p : {selected->start, selected->end}) {
                if (inside(p))
                    points.append(p);
            }
        }
        if (showComposing) {
            for (qsizetype p : {composingStart, composingEnd}) {
                if (inside(p))
                    points.append(p);
            }
        }
        std::ranges::sort(points);
        // Coinciding cuts, as in a one-character cloze, would otherwise yield empty pieces; an
        // empty run is left with one point and yields none.
        points.erase(std::unique(points.begin(), points.end()), points.end());
        for (qsizetype i = 0; i + 1 < points.size(); ++i) {
            NoteSpanPiece piece;
            piece.start = points[i];
            piece.end = points[i + 1];
            piece.style = run.style();
            // No piece straddles a selection edge, as those were cut above, so it is either wholly
            // selected or not at all.
            piece.selected = selected && selected->start <= piece.start && selected->end >= piece.end;
            const NoteMatch *hit = hits.covering(piece.start, piece.end);
            piece.hit = hit != nullptr;
            piece.currentHit = hits.isCurrent(hit);
            piece.composing = showComposing && composingStart <= piece.start && composingEnd >= piece.end;
            // The order sets what shows when looks overlap: shared selection, current hit, other
            // hit, the user's highlight, then the cloze tint. `piece.style` keeps its highlight
            // even when another colour wins.
            if (piece.selected)
                piece.background = selected->color;
            else if (piece.currentHit)
                piece.background = NoteSpanColors::currentHit;
            else if (piece.hit)
                piece.background = NoteSpanColors::hit;
            else if (piece.style.highlight)
                piece.background = piece.style.highlight;
            else if (cloze)
                piece.background = clozeTint(*cloze);
            piece.underline = piece.style.underline || piece.composing;
            piece.opensCloze = opens && piece.start == runStart;
            piece.closesCloze = closes && piece.end == e;
            pieces.append(piece);
        }
    }
    return pieces;
}

} // namespace tirven
