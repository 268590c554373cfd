#include "ui/effects/play_warm_up.h"

#include "domain/settings/study_preferences.h"
#include "ui/effects/butterfly_brush.h"

namespace tirven {

PlayWarmSteps PlayWarmSteps::real()
{
    return {.butterflies = [] { (void)ButterflyBrush::warmUp(); }};
}

void warmPlayEffect(const StudyPreferences &preferences, const PlayWarmSteps &steps)
{
    if (!preferences.sessionSmoke)
        return;
    if (preferences.character == CharacterTheme::mage && steps.butterflies)
        steps.butterflies();
}

} // namespace tirven
