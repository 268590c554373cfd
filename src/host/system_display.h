// What the desktop asks of the program's text and motion, read where the system keeps it: the
// text scale (TIRVEN_TEXT_SCALE, a number from 0.5 to 3; anything else counts as 1) and the
// animation setting (off while TIRVEN_REDUCED_MOTION is set to anything but "" or "0", the same
// rule the app's own motion switch starts from).
#pragma once

#include "base/engine.h"

#include <QByteArray>

namespace tirven {

/** The display settings given the two variables' values (empty: not set). */
[[nodiscard]] PlatformDisplay systemDisplayFrom(const QByteArray &textScale, const QByteArray &reducedMotion);
/** The display settings of this process's environment. */
[[nodiscard]] PlatformDisplay systemDisplay();

} // namespace tirven
