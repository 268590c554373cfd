// What the study controller needs of the flashcard library when disciplines go away: their
// cards dropped, and the library on disk before a discipline's folder is deleted.
#pragma once

#include <QCoroTask>
#include <QSet>
#include <QString>

namespace tirven {

class DisciplineFlashcards {
public:
    virtual ~DisciplineFlashcards() = default;

    /** Drops the topics and cards of the discipline and schedules a save when any went. */
    virtual void removeDiscipline(const QString &id) = 0;
    virtual void removeDisciplines(const QSet<QString> &ids) = 0;
    /** Writes a changed library now; never throws (a failure stays in the library's own error). */
    [[nodiscard]] virtual QCoro::Task<> flush() = 0;
};

} // namespace tirven
