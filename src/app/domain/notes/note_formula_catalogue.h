// The formula dialog's catalogue: ready formulas of school and university mathematics in areas
// and groups, the word search over them, and a formula's text turned into a note document. A
// formula's text marks a fraction as "{top//bottom}" and a binomial coefficient as
// "{bin:top//bottom}"; everything else is plain text (exponents in their script forms).
#pragma once

#include "domain/notes/note_document.h"
#include "domain/notes/note_style.h"

#include <QList>
#include <QString>
#include <QStringView>

namespace tirven {

struct NoteFormula {
    QString name;
    QString text;
    /** Extra search words without accents, separated by blanks; often empty. */
    QString keywords;

    /**
     * The formula as a document in `style`: each mark becomes a math run, the text around the
     * marks text runs. FormatError with the part check's message when a marked part is not a
     * valid formula part.
     */
    [[nodiscard]] NoteDocumentRef document(const NoteStyle &style = {}) const;

    friend bool operator==(const NoteFormula &, const NoteFormula &) = default;
};

struct NoteFormulaGroup {
    QString name;
    QList<NoteFormula> formulas;
};

struct NoteFormulaArea {
    QString name;
    QList<NoteFormulaGroup> groups;
};

/** The areas in dialog order. One formula may stand in two groups. */
[[nodiscard]] const QList<NoteFormulaArea> &noteFormulaAreas();

/** The matching formulas of one group, in catalogue order. */
struct NoteFormulaResult {
    NoteFormulaArea area;
    NoteFormulaGroup group;
    QList<NoteFormula> formulas;
};

/**
 * One result per group with matches, in catalogue order. A formula matches when every word of
 * the query occurs in the folded text of its name, group, area, keywords and text; a query
 * without words matches every formula. With `area` only the area of that name is searched.
 */
[[nodiscard]] QList<NoteFormulaResult> searchNoteFormulas(QStringView query,
                                                          const NoteFormulaArea *area = nullptr);

} // namespace tirven
