// Where the saving of the study state stands, as the writer reports it.
#pragma once

#include <QString>

namespace tirven {

enum class StateSaveStatus { saved, pending, saving, failed };

/** "StateSaveStatus." followed by the value's name. */
[[nodiscard]] QString toString(StateSaveStatus status);

} // namespace tirven
