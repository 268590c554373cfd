// Backslash commands typed in the formula dialog ("\alpha", "\sum", "\bar{x}") turned into their
// symbols. A doubled backslash protects the word after it; an unknown command stays as typed.
#pragma once

#include <QString>
#include <QStringView>

namespace tirven {

[[nodiscard]] QString convertNoteMathCommands(QStringView text);

} // namespace tirven
