// The rows of the discipline manager: every built-in name (filled by the student's discipline of
// its key, when there is one) and every other discipline, in the one alphabetical order; and a
// discipline's history grouped by local day. Pure functions of a study state.
#pragma once

#include "domain/disciplines/discipline.h"
#include "domain/disciplines/discipline_removal.h"
#include "domain/study/study_entry.h"
#include "domain/study/study_state.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace tirven {

struct CatalogDiscipline {
    /** The student's name when the row has a discipline, else the built-in spelling. */
    QString name;
    bool master = false;
    /** None for a built-in name nobody chose yet. */
    DisciplineRef discipline;
    /** None without discipline. */
    std::optional<DisciplineFootprint> footprint;
    qint64 flashcards = 0;

    [[nodiscard]] bool inUse() const;
};

struct HistoryDay {
    /** Local midnight of the day on which the entries started. */
    DateTime day;
    /** Newest start first. */
    QList<StudyEntryRef> entries;

    [[nodiscard]] qint64 totalMs() const;
};

/** Number of flashcards of a discipline id. */
using FlashcardCount = std::function<qint64(const QString &disciplineId)>;

/** The 52 built-in rows and one row per other discipline, sorted by compareDisciplineNames. */
[[nodiscard]] QList<CatalogDiscipline> disciplineCatalog(const StudyState &state,
                                                         const FlashcardCount &flashcardsOf);

/** The discipline's entries by local start day, newest day first; empty without entries. */
[[nodiscard]] QList<HistoryDay> disciplineHistory(const StudyState &state, const QString &disciplineId);

} // namespace tirven
