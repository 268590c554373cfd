/*
 * Numbers the gaps of a front and builds the two documents shown for one of them. The question and
 * the answer walk the runs in order and treat neighbouring runs with the asked number as one
 * stretch, so a gap split by formatting is still a single gap. Marks with other numbers are
 * removed from the runs around it. The source document is only read.
 */
#include "domain/flashcards/flashcard_cloze.h"

#include "base/text.h"

#include <QSet>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

// The run without its cloze mark. Images keep theirs: an image run's style is fixed.
NoteRun plain(const NoteRun &run)
{
    if (!run.style().cloze || run.isImage())
        return run;
    NoteStyle style = run.style();
    style.cloze.reset();
    return run.withStyle(style);
}

bool markedWith(const NoteRun &run, int n)
{
    // A run without a cloze number compares unequal to every `n`.
    return run.style().cloze == n;
}

// The style of a placeholder or bracket: bold and upright, left-aligned, no highlight.
NoteStyle markStyle(int n, double fontSize, std::optional<quint32> color)
{
    NoteStyle style;
    style.bold = true;
    style.fontSize = fontSize;
    style.color = color;
    style.cloze = n;
    return style;
}

} // namespace

QList<int> clozeNumbers(const NoteDocument &document)
{
    QSet<int> seen;
    QList<int> numbers;
    for (const NoteRun &run : document.runs()) {
        const auto n = run.style().cloze;
        if (!n || seen.contains(*n))
            continue;
        // A blank run is not recorded as seen, so a later run with the same number and real text
        // still counts.
        if (run.isMath() || !text::trim(run.text()).isEmpty()) {
            seen.insert(*n);
            numbers.append(*n);
        }
    }
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

int nextClozeNumber(const NoteDocument &document)
{
    int highest = 0;
    // Gaps in the numbering are not filled: marks 1 and 4 give 5.
    for (const NoteRun &run : document.runs())
        highest = std::max(highest, run.style().cloze.value_or(0));
    return highest + 1;
}

NoteDocumentRef clozeQuestion(const NoteDocument &document, int n)
{
    QList<NoteRun> runs;
    bool inStretch = false;
    for (const NoteRun &run : document.runs()) {
        if (!markedWith(run, n)) {
            runs.append(plain(run));
            inStretch = false;
            continue;
        }
        // Only the first run of a stretch adds the placeholder and lends its font size. With n =
        // 1, runs A, B (1), C (1), D (2) become A, "[...]", D.
        if (!inStretch)
            runs.append(NoteRun(u"[...]"_s, markStyle(n, run.style().fontSize, std::nullopt)));
        inStretch = true;
    }
    return NoteDocument::make(std::move(runs));
}

NoteDocumentRef clozeAnswer(const NoteDocument &document, int n)
{
    const QList<NoteRun> &source = document.runs();
    QList<NoteRun> runs;
    for (qsizetype i = 0; i < source.size(); ++i) {
        const NoteRun &run = source.at(i);
        if (!markedWith(run, n)) {
            runs.append(plain(run));
            continue;
        }
        // Looks at the neighbours in the source, not in the output, which already holds added
        // brackets. With n = 1, runs A, B (1), C (1), D give A, "[", B, C, "]", D.
        if (i == 0 || !markedWith(source.at(i - 1), n))
            runs.append(NoteRun(u"["_s, markStyle(n, run.style().fontSize, run.style().color)));
        if (run.isImage()) {
            // The editor never marks images; one from a file is shown as it is, inside the marks.
            runs.append(run);
        } else {
            NoteStyle style = run.style();
            style.bold = true;
            runs.append(run.withStyle(style));
        }
        // The closing bracket takes size and colour from the last run of the stretch, as the
        // opening one does from the first.
        if (i + 1 == source.size() || !markedWith(source.at(i + 1), n))
            runs.append(NoteRun(u"]"_s, markStyle(n, run.style().fontSize, run.style().color)));
    }
    return NoteDocument::make(std::move(runs));
}

} // namespace tirven
