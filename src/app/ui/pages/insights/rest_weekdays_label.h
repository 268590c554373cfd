// The short text of the rest weekdays: "sáb e dom", "seg, qua e sex".
#pragma once

#include <QList>
#include <QString>

namespace tirven {

/** The abbreviation of weekday 1 (Monday) … 7 (Sunday): "seg" … "dom". */
[[nodiscard]] QString shortWeekdayName(int weekday);

/** The weekdays' short names in the list's order, the last joined by " e ". */
[[nodiscard]] QString restWeekdaysLabel(const QList<int> &weekdays);

} // namespace tirven
