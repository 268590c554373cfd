// Hears changes of the kit's reduced-motion switch: effects that run on their own stop or start
// again at once when the system's animation setting changes.
#pragma once

#include <functional>
#include <memory>

namespace tirven {

/**
 * Calls `changed` after each change of the switch, for as long as the returned handle is kept
 * (UI thread only).
 */
[[nodiscard]] std::shared_ptr<const void> watchReducedMotion(std::function<void()> changed);

} // namespace tirven
