/*
 * Pins the limits of rest days and glass values, and shows that copying preferences with changes
 * leaves the other fields alone.
 */
#include "domain/settings/study_preferences.h"

#include <gtest/gtest.h>

#include <limits>

using namespace tirven;

TEST(StudyPreferences, restDaysAreDistinctWeekdaysAtMostSix)
{
    // Order does not matter to valid(); normalize() sorts and drops repeats.
    EXPECT_TRUE(RestDays::valid({6, 1, 2}));
    EXPECT_FALSE(RestDays::valid({1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(RestDays::normalize({7, 1, 7}), (QList<int>{1, 7}));
}

TEST(StudyPreferences, glassValuesAreFiniteFrom0To1)
{
    EXPECT_TRUE(GlassLook::valid(0));
    EXPECT_TRUE(GlassLook::valid(1));
    EXPECT_FALSE(GlassLook::valid(1.01));
    EXPECT_FALSE(GlassLook::valid(-0.1));
    // Comparisons with NaN are false, so testing only for "below 0 or above 1" would let it
    // through.
    EXPECT_FALSE(GlassLook::valid(std::numeric_limits<double>::quiet_NaN()));
    EXPECT_FALSE(GlassLook::valid(std::numeric_limits<double>::infinity()));
}

TEST(StudyPreferences, copyWithChangesOnlyWhatIsGiven)
{
    const StudyPreferences base;
    const StudyPreferences changed =
        base.copyWith({.dailyGoalMinutes = 90, .wallpaper = Wallpaper::plain, .glassBlur = 0.25});
    EXPECT_EQ(changed.dailyGoalMinutes, 90);
    EXPECT_EQ(changed.wallpaper, Wallpaper::plain);
    EXPECT_EQ(changed.glassBlur, 0.25);
    // Undoing the three changes must restore equality, which also ties the defaults to 30, library
    // and 0.5.
    EXPECT_EQ(changed.copyWith({.dailyGoalMinutes = 30, .wallpaper = Wallpaper::library, .glassBlur = 0.5}),
              base);
}
