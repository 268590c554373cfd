// Prepares the looks the chosen play effect draws when a block starts, as soon as the
// preferences are known, so that the first running frame does not stall on them.
#pragma once

#include <functional>

namespace tirven {

struct StudyPreferences;

/** What the warm-up prepares; tests count the calls. */
struct PlayWarmSteps {
    /** Renders the butterfly sprites once (later calls reuse them). */
    std::function<void()> butterflies;
    /** Computes the fire once and asks the rows to rehearse it. */
    std::function<void()> fire;

    [[nodiscard]] static PlayWarmSteps real();
};

/**
 * Nothing while the play effect is off; the fire for tir, the butterflies for the mage. Cheap to call again:
 * what is prepared stays prepared for the process.
 */
void warmPlayEffect(const StudyPreferences &preferences, const PlayWarmSteps &steps = PlayWarmSteps::real());

} // namespace tirven
