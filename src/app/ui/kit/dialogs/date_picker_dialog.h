// The date picker of the shared dialogs: a month calendar in the theme's
// colours with "Cancelar" and "OK".
#pragma once

#include <QCoroTask>
#include <QDate>

#include <optional>

class QWidget;

namespace tirven {

/**
 * Completes with the picked date, or none when cancelled or dismissed. Keys:
 * "date-picker-calendar", "date-picker-cancel", "date-picker-ok".
 */
[[nodiscard]] QCoro::Task<std::optional<QDate>> pickDate(QWidget *context, QDate initial, QDate first,
                                                         QDate last);

} // namespace tirven
