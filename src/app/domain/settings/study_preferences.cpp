#include "domain/settings/study_preferences.h"

#include "base/errors.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

const Json *member(const Json &object, const char *key)
{
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

bool isBool(const Json &object, const char *key)
{
    const Json *value = member(object, key);
    return value && value->is_boolean();
}

bool isSignedInteger(const Json &value)
{
    return value.is_number_integer()
        && !(value.is_number_unsigned() && value.get<std::uint64_t>() > std::uint64_t(INT64_MAX));
}

bool integerIn(const Json *value, qint64 low, qint64 high)
{
    if (!value || !isSignedInteger(*value))
        return false;
    const auto n = value->get<std::int64_t>();
    return n >= low && n <= high;
}

bool glassValue(const Json *value)
{
    return value && value->is_number() && GlassLook::valid(value->get<double>());
}

// A stored name, or the empty text (which no enumeration accepts) when missing or not a text.
QString storedName(const Json &object, const char *key)
{
    const Json *value = member(object, key);
    return value && value->is_string() ? qstr(value->get<std::string>()) : QString();
}

} // namespace

bool RestDays::valid(const QList<int> &days)
{
    if (days.size() > 6)
        return false;
    for (qsizetype i = 0; i < days.size(); ++i) {
        if (days[i] < 1 || days[i] > 7 || days.indexOf(days[i]) != i)
            return false;
    }
    return true;
}

QList<int> RestDays::normalize(const QList<int> &numbers)
{
    QList<int> days = numbers;
    std::sort(days.begin(), days.end());
    days.erase(std::unique(days.begin(), days.end()), days.end());
    return days;
}

bool GlassLook::valid(double value)
{
    return std::isfinite(value) && value >= 0 && value <= 1;
}

StudyPreferences StudyPreferences::copyWith(const Changes &c) const
{
    StudyPreferences p = *this;
    if (c.sessionView) p.sessionView = *c.sessionView;
    if (c.hideGoalCountdown) p.hideGoalCountdown = *c.hideGoalCountdown;
    if (c.brandTheme) p.brandTheme = *c.brandTheme;
    if (c.appTheme) p.appTheme = *c.appTheme;
    if (c.dailyGoalMinutes) p.dailyGoalMinutes = *c.dailyGoalMinutes;
    if (c.sessionSmoke) p.sessionSmoke = *c.sessionSmoke;
    if (c.restWeekdays) p.restWeekdays = *c.restWeekdays;
    if (c.reportLines) p.reportLines = *c.reportLines;
    if (c.wallpaper) p.wallpaper = *c.wallpaper;
    if (c.cardsGlass) p.cardsGlass = *c.cardsGlass;
    if (c.character) p.character = *c.character;
    if (c.butterflies) p.butterflies = *c.butterflies;
    if (c.embers) p.embers = *c.embers;
    if (c.glassBlur) p.glassBlur = *c.glassBlur;
    if (c.glassTransparency) p.glassTransparency = *c.glassTransparency;
    return p;
}

Json StudyPreferences::toJson() const
{
    Json json = Json::object();
    json["sessionView"] = utf8(sessionView);
    json["hideGoalCountdown"] = hideGoalCountdown;
    json["brandTheme"] = utf8(nameOf(brandTheme));
    json["appTheme"] = utf8(nameOf(appTheme));
    json["dailyGoalMinutes"] = dailyGoalMinutes;
    json["sessionSmoke"] = sessionSmoke;
    Json days = Json::array();
    for (int day : restWeekdays)
        days.push_back(day);
    json["restWeekdays"] = std::move(days);
    json["reportLines"] = reportLines;
    json["wallpaper"] = utf8(nameOf(wallpaper));
    json["cardsGlass"] = cardsGlass;
    json["character"] = utf8(nameOf(character));
    json["butterflies"] = butterflies;
    json["embers"] = embers;
    json["glassBlur"] = glassBlur;
    json["glassTransparency"] = glassTransparency;
    // Older versions read this switch; the alarm is always on.
    json["sessionAlarmEnabled"] = true;
    return json;
}

StudyPreferences StudyPreferences::fromJson(const Json &object)
{
    const auto refuse = [] {
        return FormatError(u"Preferências inválidas; seus dados foram preservados."_s);
    };
    if (!object.is_object())
        throw refuse();
    const QString sessionView = storedName(object, "sessionView");
    if (sessionView != u"list"_s && sessionView != u"cards"_s)
        throw refuse();
    if (!isBool(object, "hideGoalCountdown") || !isBool(object, "sessionAlarmEnabled"))
        throw refuse();
    if (!integerIn(member(object, "dailyGoalMinutes"), 30, 1440))
        throw refuse();
    if (!isBool(object, "sessionSmoke"))
        throw refuse();
    const Json *days = member(object, "restWeekdays");
    if (!days || !days->is_array() || days->size() > 6)
        throw refuse();
    QList<int> restWeekdays;
    for (const Json &day : *days) {
        if (!integerIn(&day, 1, 7))
            throw refuse();
        restWeekdays.append(static_cast<int>(day.get<std::int64_t>()));
    }
    if (!RestDays::valid(restWeekdays))
        throw refuse();
    for (const char *key : {"reportLines", "cardsGlass", "butterflies", "embers"}) {
        if (!isBool(object, key))
            throw refuse();
    }
    if (!glassValue(member(object, "glassBlur")) || !glassValue(member(object, "glassTransparency")))
        throw refuse();

    StudyPreferences p;
    p.sessionView = sessionView;
    p.hideGoalCountdown = object.at("hideGoalCountdown").get<bool>();
    p.brandTheme = parseBrandTheme(storedName(object, "brandTheme"));
    p.appTheme = parseAppTheme(storedName(object, "appTheme"));
    p.dailyGoalMinutes = static_cast<int>(object.at("dailyGoalMinutes").get<std::int64_t>());
    p.sessionSmoke = object.at("sessionSmoke").get<bool>();
    p.restWeekdays = RestDays::normalize(restWeekdays);
    p.reportLines = object.at("reportLines").get<bool>();
    p.wallpaper = parseWallpaper(storedName(object, "wallpaper"));
    p.cardsGlass = object.at("cardsGlass").get<bool>();
    p.character = parseCharacterTheme(storedName(object, "character"));
    p.butterflies = object.at("butterflies").get<bool>();
    p.embers = object.at("embers").get<bool>();
    p.glassBlur = object.at("glassBlur").get<double>();
    p.glassTransparency = object.at("glassTransparency").get<double>();
    return p;
}

} // namespace tirven
