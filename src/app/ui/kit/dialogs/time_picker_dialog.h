// The time picker of the shared dialogs: hour and minute in the 24-hour form, with "Cancelar"
// and "OK".
#pragma once

#include <QCoroTask>
#include <QTime>

#include <optional>

class QWidget;

namespace tirven {

/**
 * Completes with the picked hour and minute, or none when cancelled or dismissed. Keys:
 * "time-picker-field", "time-picker-cancel", "time-picker-ok".
 */
[[nodiscard]] QCoro::Task<std::optional<QTime>> pickTime(QWidget *context, QTime initial);

} // namespace tirven
