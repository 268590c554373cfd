/*
 * Turns a formula's marked text into a styled document and searches the catalogue by words. The
 * conversion scans left to right, alternating plain stretches with math runs, and lets
 * NoteDocument::make assemble them. The search reads the shared catalogue in its own order and
 * returns copies of the matches, grouped as they stand there.
 */
#include "domain/notes/note_formula_catalogue.h"

#include "domain/notes/note_math.h"
#include "domain/notes/note_symbol_catalogue.h"

#include <QRegularExpression>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tirven {

NoteDocumentRef NoteFormula::document(const NoteStyle &style) const
{
    // Compiled once and reused. Parts may not contain braces, so marks cannot be nested, and the
    // top ends at the first "//" that leaves a bottom. In "{bin:n//p}" group 1 is "bin:", group 2
    // "n" and group 3 "p". Braces without "//" do not match and remain ordinary text.
    static const QRegularExpression mark(u"\\{(bin:)?([^{}]+?)//([^{}]+?)\\}"_s);
    QList<NoteRun> runs;
    qsizetype at = 0;
    QRegularExpressionMatchIterator matches = mark.globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        if (match.capturedStart() > at)
            runs.append(NoteRun(text.mid(at, match.capturedStart() - at), style));
        // Group 1 has length 0 when the mark has no "bin:" prefix, which makes it a fraction.
        const NoteMathKind kind =
            match.capturedLength(1) > 0 ? NoteMathKind::binomial : NoteMathKind::fraction;
        runs.append(NoteRun::ofMath(NoteMath{kind, NoteMath::checkPart(match.capturedView(2)),
                                             NoteMath::checkPart(match.capturedView(3))},
                                    style));
        // Always points just behind the last mark, so the next plain stretch starts there and the
        // text after the final mark is picked up below.
        at = match.capturedEnd();
    }
    if (at < text.size())
        runs.append(NoteRun(text.mid(at), style));
    return NoteDocument::make(std::move(runs));
}

QList<NoteFormulaResult> searchNoteFormulas(QStringView query, const NoteFormulaArea *area)
{
    // With no words, all_of below is true for each formula, so an empty query lists the whole
    // catalogue or the chosen area.
    const QStringList words = noteQueryWords(query);
    QList<NoteFormulaResult> results;
    for (const NoteFormulaArea &each : noteFormulaAreas()) {
        // Compares names, not addresses, so a caller may pass its own copy of an area.
        if (area && area->name != each.name)
            continue;
        for (const NoteFormulaGroup &group : each.groups) {
            QList<NoteFormula> found;
            for (const NoteFormula &formula : group.formulas) {
                // Joining the fields lets one query draw its words from several of them, such as a
                // formula name plus a group name. The blanks keep the end of one field from
                // running into the start of the next. Matching is by substring, so part of a word
                // is enough.
                const QString folded =
                    foldNoteWords(QString(formula.name + u' ' + group.name + u' ' + each.name + u' '
                                          + formula.keywords + u' ' + formula.text));
                const bool all = std::all_of(words.begin(), words.end(),
                                             [&](const QString &word) { return folded.contains(word); });
                if (all)
                    found.append(formula);
            }
            // Groups without matches are left out. The copied group still lists all its formulas;
            // the matches are in the result's own list.
            if (!found.isEmpty())
                results.append({each, group, std::move(found)});
        }
    }
    return results;
}

} // namespace tirven
