/*
 * Holds the value rules for rest days and glass settings, and the copy that applies a set of
 * changes to the preferences. The copy does not call the rules, so its caller must pass values
 * that already keep them.
 */
#include "domain/settings/study_preferences.h"

#include <algorithm>
#include <cmath>

namespace tirven {

bool RestDays::valid(const QList<int> &days)
{
    if (days.size() > 6)
        return false;
    for (qsizetype i = 0; i < days.size(); ++i) {
        // indexOf gives the first position of a day, so a repeat fails: in {1, 3, 3} the last 3 is
        // found at 1, not 2. Order is not checked, and an empty list is valid.
        if (days[i] < 1 || days[i] > 7 || days.indexOf(days[i]) != i)
            return false;
    }
    return true;
}

QList<int> RestDays::normalize(const QList<int> &numbers)
{
    QList<int> days = numbers;
    // std::unique drops only neighbouring repeats, so the sort must come first.
    std::sort(days.begin(), days.end());
    days.erase(std::unique(days.begin(), days.end()), days.end());
    return days;
}

bool GlassLook::valid(double value)
{
    return std::isfinite(value) && value >= 0 && value <= 1;
}

// Presence decides, not the value: an optional holding false or an empty list still replaces the
// field. A new preference needs a member in Changes and its own step here.
StudyPreferences StudyPreferences::copyWith(const Changes &c) const
{
    StudyPreferences p = *this;
    if (c.sessionView)
        p.sessionView = *c.sessionView;
    if (c.hideGoalCountdown)
        p.hideGoalCountdown = *c.hideGoalCountdown;
    if (c.brandTheme)
        p.brandTheme = *c.brandTheme;
    if (c.appTheme)
        p.appTheme = *c.appTheme;
    if (c.dailyGoalMinutes)
        p.dailyGoalMinutes = *c.dailyGoalMinutes;
    if (c.sessionSmoke)
        p.sessionSmoke = *c.sessionSmoke;
    if (c.restWeekdays)
        p.restWeekdays = *c.restWeekdays;
    if (c.reportLines)
        p.reportLines = *c.reportLines;
    if (c.wallpaper)
        p.wallpaper = *c.wallpaper;
    if (c.cardsGlass)
        p.cardsGlass = *c.cardsGlass;
    if (c.character)
        p.character = *c.character;
    if (c.butterflies)
        p.butterflies = *c.butterflies;
    if (c.embers)
        p.embers = *c.embers;
    if (c.glassBlur)
        p.glassBlur = *c.glassBlur;
    if (c.glassTransparency)
        p.glassTransparency = *c.glassTransparency;
    return p;
}

} // namespace tirven
