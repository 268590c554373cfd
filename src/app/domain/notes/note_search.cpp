#include "domain/notes/note_search.h"

#include "base/text.h"

#include <QStringList>

#include <algorithm>

namespace tirven {

NoteSearchResult findNoteMatches(QStringView text, QStringView query)
{
    const QString needle = text::foldIndexed(text::trim(query)).text;
    if (needle.isEmpty() || text.isEmpty())
        return {};
    const text::IndexedFold folded = text::foldIndexed(text);

    NoteSearchResult result;
    const QStringView haystack(folded.text);
    for (qsizetype i = haystack.indexOf(needle); i >= 0; i = haystack.indexOf(needle, i + needle.size())) {
        if (result.matches.size() == kNoteSearchHitLimit) {
            result.truncated = true;
            break;
        }
        const NoteMatch hit{folded.starts.at(i), folded.ends.at(i + needle.size() - 1)};
        // Two folded units of one character of the text (a letter lower-cased to two) would
        // give the same hit twice.
        if (!result.matches.isEmpty() && result.matches.last().start == hit.start)
            continue;
        result.matches.append(hit);
    }
    return result;
}

NoteSearchResult findNoteDocumentMatches(const NoteDocument &document, QStringView query)
{
    const QList<NoteRun> &runs = document.runs();
    if (std::none_of(runs.begin(), runs.end(), [](const NoteRun &run) { return run.isMath(); }))
        return findNoteMatches(document.text(), query);

    // Formulas are searched in their linear form; every unit of it maps to the formula's one
    // unit in the document, so a hit inside a formula selects the whole formula.
    struct Piece {
        qsizetype searched; // where the run's contribution starts in the searched text
        qsizetype offset; // where the run starts in the document
        bool formula;
    };
    QList<Piece> pieces;
    pieces.reserve(runs.size());
    QStringList formulas;
    qsizetype length = 0;
    for (const NoteRun &run : runs) {
        if (run.isMath())
            formulas.append(run.math()->plainText());
        length += run.isMath() ? formulas.last().size() : run.text().size();
    }
    QString searched;
    searched.reserve(length);
    qsizetype offset = 0;
    qsizetype formula = 0;
    for (const NoteRun &run : runs) {
        pieces.append({searched.size(), offset, run.isMath()});
        searched += run.isMath() ? formulas.at(formula++) : run.text();
        offset += run.text().size();
    }

    // Hits come in text order, so one cursor walks the pieces once.
    qsizetype piece = 0;
    const auto pieceOf = [&](qsizetype unit) -> const Piece & {
        while (piece + 1 < pieces.size() && pieces.at(piece + 1).searched <= unit)
            ++piece;
        return pieces.at(piece);
    };
    const NoteSearchResult found = findNoteMatches(searched, query);
    NoteSearchResult result;
    result.truncated = found.truncated;
    for (const NoteMatch &hit : found.matches) {
        const Piece &first = pieceOf(hit.start);
        const qsizetype start = first.offset + (first.formula ? 0 : hit.start - first.searched);
        const Piece &last = pieceOf(hit.end - 1);
        const qsizetype end = last.offset + (last.formula ? 1 : hit.end - last.searched);
        // Several hits inside one formula select it once. A hit that starts inside the formula
        // the last hit ended in and runs on into the text would overlap that one: the two become
        // one hit covering both.
        if (!result.matches.isEmpty() && start < result.matches.last().end) {
            result.matches.last().end = std::max(result.matches.last().end, end);
            continue;
        }
        result.matches.append({start, end});
    }
    return result;
}

QString normalizeNoteSearch(QStringView text)
{
    return text::trim(text::foldForSearchKeepingMarks(text));
}

} // namespace tirven
