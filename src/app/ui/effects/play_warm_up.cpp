/*
 * Picks one preparation step by the chosen character, with the steps held as functions so that a
 * caller can pass its own or leave one empty.
 */
#include "ui/effects/play_warm_up.h"

#include "domain/settings/study_preferences.h"
#include "ui/effects/butterfly_brush.h"
#include "ui/effects/play_look_rehearsal.h"
#include "ui/effects/session_fire.h"

namespace tirven {

PlayWarmSteps PlayWarmSteps::real()
{
    return {.butterflies = [] { (void)ButterflyBrush::warmUp(); },
            .fire =
                [] {
                    // Prepared first, because a row's claim() passes over the fire until
                    // SessionFire::prepared() is true.
                    SessionFire::prepare();
                    PlayLookRehearsal::rehearseFire();
                }};
}

void warmPlayEffect(const StudyPreferences &preferences, const PlayWarmSteps &steps)
{
    if (!preferences.sessionSmoke)
        return;
    if (preferences.character == CharacterTheme::mage && steps.butterflies)
        steps.butterflies();
    if (preferences.character == CharacterTheme::tir && steps.fire)
        steps.fire();
}

} // namespace tirven
