/*
 * Guards the preference setters: a bad value throws an ArgumentError before it can be stored, and
 * the ranges of days and glass values come from RestDays and GlassLook.
 */
#include "domain/settings/preference_rules.h"

#include "base/errors.h"
#include "domain/settings/study_preferences.h"

using namespace Qt::StringLiterals;

namespace tirven {

void validateSessionView(const QString &view)
{
    if (view != u"list"_s && view != u"cards"_s)
        throw ArgumentError(u"Visualização inválida."_s);
}

void validateDailyGoal(int minutes)
{
    if (minutes < kMinDailyGoalMinutes || minutes > kMaxDailyGoalMinutes)
        throw ArgumentError(u"Defina de 30 minutos a 24 horas."_s);
}

QList<int> normalizedRestWeekdays(const QList<int> &days)
{
    // Normalizing first lets repeated days pass: {3, 1, 3} becomes {1, 3}, and only distinct days
    // count towards the limit of 6.
    QList<int> normalized = RestDays::normalize(days);
    if (!RestDays::valid(normalized))
        throw ArgumentError(u"Escolha até 6 dias de folga."_s);
    return normalized;
}

void validateGlassValue(std::optional<double> value)
{
    // An absent value passes unchecked.
    if (value && !GlassLook::valid(*value))
        throw ArgumentError(u"Ajuste do vidro inválido."_s);
}

} // namespace tirven
