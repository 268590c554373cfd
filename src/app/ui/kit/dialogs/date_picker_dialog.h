// The date picker of the shared dialogs: the chosen date over a month calendar (with previous
// and next month buttons and a list of years), "Cancelar" and "OK".
#pragma once

#include <QCoroTask>
#include <QDate>

#include <optional>

class QWidget;

namespace tirven {

/**
 * `today` is the app clock's day, marked in the calendar. Completes with the picked date, or none when
 * cancelled or dismissed. Keys: "date-picker-calendar" (with "date-picker-days", "date-picker-previous",
 * "date-picker-next", "date-picker-mode", "date-picker-years"), "date-picker-headline",
 * "date-picker-cancel", "date-picker-ok".
 */
[[nodiscard]] QCoro::Task<std::optional<QDate>> pickDate(QWidget *context, QDate initial, QDate first,
                                                         QDate last, QDate today);

} // namespace tirven
