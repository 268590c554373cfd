// The yes/no confirmation every page asks before a destructive step.
#pragma once

#include <QCoroTask>
#include <QString>

class QWidget;

namespace tirven {

/**
 * "Cancelar" (false) and a filled `confirmLabel` button (true); a dismissal by the
 * barrier or Escape is false. Keys: "confirm-cancel", "confirm-ok".
 */
[[nodiscard]] QCoro::Task<bool> confirmAction(QWidget *context, QString title, QString message,
                                              QString confirmLabel, bool scrollable = false);

} // namespace tirven
