/*
 * Checks a hand-recorded entry rule by rule and stops at the first failure, so the order of the
 * checks decides which message the user sees. The overlap checks come last, against the recorded
 * entries and then the time still running.
 */
#include "domain/sessions/manual_study.h"

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

constexpr qint64 kWholeMinuteMs = 60'000;
constexpr qint64 kDayMs = 86'400'000;
constexpr int kFirstYear = 2000;

// 10:00–11:00 and 11:00–12:00 do not overlap, since 11:00 < 11:00 is false; a start at 10:59
// would.
bool overlaps(const StudyEntry &a, const StudyEntry &b)
{
    return a.startedAt < b.endedAt() && b.startedAt < a.endedAt();
}

} // namespace

std::optional<QString> manualStudyError(const StudyState &state, const StudyEntry &candidate,
                                        const DateTime &now, const ManualStudyContext &context)
{
    if (!state.discipline(candidate.disciplineId))
        return u"Escolha uma disciplina que ainda exista."_s;

    const qint64 ms = candidate.durationMs;
    // A new record needs whole minutes, but a correction may keep an odd length: 90,500 ms passes
    // only as a correction.
    if (!context.replacing) {
        if (ms < kWholeMinuteMs || ms > kDayMs || ms % kWholeMinuteMs != 0)
            return u"Use uma duração de 1 a 1440 minutos inteiros."_s;
    } else if (ms < 1 || ms > kDayMs) {
        return u"Use uma duração maior que zero e de até 24 horas."_s;
    }

    if (candidate.startedAt.toLocal().year() < kFirstYear)
        return u"Escolha uma data a partir de 01/01/2000."_s;

    // An entry that ends exactly now is accepted.
    if (candidate.endedAt() > now)
        return u"O estudo deve ter terminado. Confira a data, o início e a duração."_s;

    const QString overlap =
        u"Já existe estudo nesse horário. Escolha um intervalo sem sobreposição para não contar tempo duas vezes."_s;
    for (const StudyEntryRef &entry : state.entries()) {
        // Without this skip, a small correction would clash with the very entry it replaces.
        if (same(entry, context.replacing))
            continue;
        if (overlaps(candidate, *entry))
            return overlap;
    }
    if (context.pending && !same(context.pending, context.replacing) && overlaps(candidate, *context.pending))
        return overlap;
    return std::nullopt;
}

} // namespace tirven
