// The checks of the preference setters, with the messages the settings show. Each throws an
// ArgumentError for a value the preferences may not hold.
#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace tirven {

inline constexpr int kMinDailyGoalMinutes = 30;
inline constexpr int kMaxDailyGoalMinutes = 1440;

/** "list" or "cards"; else "Visualização inválida.". */
void validateSessionView(const QString &view);
/** 30 to 1440 minutes; else "Defina de 30 minutos a 24 horas.". */
void validateDailyGoal(int minutes);
/** The days distinct and ascending; "Escolha até 6 dias de folga." unless that is 0 to 6 days of 1 to 7. */
[[nodiscard]] QList<int> normalizedRestWeekdays(const QList<int> &days);
/** A given glass value must be a finite number from 0 to 1; else "Ajuste do vidro inválido.". */
void validateGlassValue(std::optional<double> value);

} // namespace tirven
