// The warm-up prepares only what the chosen play effect draws, and only while it is on.
#include "ui/effects/play_warm_up.h"

#include "domain/settings/study_preferences.h"

#include <gtest/gtest.h>

namespace tirven {
namespace {

// Runs warmPlayEffect over a table of characters with the play effect on or off, and counts which
// preparation step it calls. With the effect on, mage gets one butterfly step, tir one fire step
// and book neither; with it off, nothing runs.
TEST(PlayWarmUp, preparesOnlyTheChosenCharactersLookWithThePlayEffectOn)
{
    struct Case {
        CharacterTheme character;
        bool effectOn;
        int warmed;
        int fire;
    };
    for (const Case c : {Case{CharacterTheme::mage, true, 1, 0}, Case{CharacterTheme::mage, false, 0, 0},
                         Case{CharacterTheme::book, true, 0, 0}, Case{CharacterTheme::tir, true, 0, 1},
                         Case{CharacterTheme::tir, false, 0, 0}}) {
        // Doubling the character leaves the low bit for the switch, so each row has its own number
        // in a failure.
        SCOPED_TRACE(static_cast<int>(c.character) * 2 + int(c.effectOn));
        StudyPreferences preferences;
        preferences.character = c.character;
        preferences.sessionSmoke = c.effectOn;
        int warmed = 0;
        int fire = 0;
        warmPlayEffect(preferences,
                       PlayWarmSteps{.butterflies = [&warmed] { ++warmed; }, .fire = [&fire] { ++fire; }});
        EXPECT_EQ(warmed, c.warmed);
        EXPECT_EQ(fire, c.fire);
    }
}

} // namespace
} // namespace tirven
