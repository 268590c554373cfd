#include "domain/note_search.h"

#include "base/text.h"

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
    for (qsizetype i = haystack.indexOf(needle); i >= 0;
         i = haystack.indexOf(needle, i + needle.size())) {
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
    QString searched;
    QList<qsizetype> starts;
    QList<qsizetype> ends;
    qsizetype offset = 0;
    for (const NoteRun &run : runs) {
        if (run.isMath()) {
            const QString linear = run.math()->plainText();
            searched += linear;
            starts.insert(starts.size(), linear.size(), offset);
            ends.insert(ends.size(), linear.size(), offset + 1);
            offset += 1;
        } else {
            searched += run.text();
            for (qsizetype k = 0; k < run.text().size(); ++k) {
                starts.append(offset + k);
                ends.append(offset + k + 1);
            }
            offset += run.text().size();
        }
    }

    const NoteSearchResult found = findNoteMatches(searched, query);
    NoteSearchResult result;
    result.truncated = found.truncated;
    for (const NoteMatch &hit : found.matches) {
        const NoteMatch mapped{starts.at(hit.start), ends.at(hit.end - 1)};
        if (!result.matches.isEmpty() && result.matches.last() == mapped)
            continue;
        result.matches.append(mapped);
    }
    return result;
}

QString normalizeNoteSearch(QStringView text)
{
    return text::trim(text::foldForSearchKeepingMarks(text));
}

} // namespace tirven
