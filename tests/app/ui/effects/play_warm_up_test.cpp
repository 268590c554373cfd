// The warm-up prepares only what the chosen play effect draws, and only while it is on.
#include "ui/effects/play_warm_up.h"

#include "domain/settings/study_preferences.h"

#include <gtest/gtest.h>

namespace tirven {
namespace {

TEST(PlayWarmUp, preparesTheButterfliesOnlyForTheMageWithThePlayEffectOn)
{
    struct Case {
        CharacterTheme character;
        bool effectOn;
        int warmed;
    };
    for (const Case c : {Case{CharacterTheme::mage, true, 1}, Case{CharacterTheme::mage, false, 0},
                         Case{CharacterTheme::book, true, 0}, Case{CharacterTheme::tir, true, 0},
                         Case{CharacterTheme::tir, false, 0}}) {
        SCOPED_TRACE(static_cast<int>(c.character) * 2 + int(c.effectOn));
        StudyPreferences preferences;
        preferences.character = c.character;
        preferences.sessionSmoke = c.effectOn;
        int warmed = 0;
        warmPlayEffect(preferences, PlayWarmSteps{.butterflies = [&warmed] { ++warmed; }});
        EXPECT_EQ(warmed, c.warmed);
    }
}

} // namespace
} // namespace tirven
