// A hairline that separates the parts of the planning cards.
#pragma once

#include <QString>

class QWidget;

namespace tirven {

[[nodiscard]] QWidget *planningRule(const QString &key);

} // namespace tirven
