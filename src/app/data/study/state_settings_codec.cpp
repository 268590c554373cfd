/*
 * Converts the preferences and the local profile to and from the JSON objects kept inside the
 * state. Writing maps fields directly; reading first checks kinds and ranges through the small
 * helpers, then extracts the values, so a refused object never yields a half-filled result. Names
 * of themes, wallpaper and character are judged by their own parse functions, and the profile's
 * content by ProfilePhoto and LocalProfile::edit.
 */
#include "data/study/state_settings_codec.h"

#include "base/errors.h"
#include "domain/settings/preference_rules.h"

#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

// The pointer leads into object, so it must not outlive it; null means the key is missing.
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

// Refuses floats, and also unsigned values above INT64_MAX, which would wrap to negative when read
// as signed and could then slip past a range check.
bool isSignedInteger(const Json &value)
{
    return value.is_number_integer()
        && !(value.is_number_unsigned() && value.get<std::uint64_t>() > std::uint64_t(INT64_MAX));
}

// Both bounds are included; a missing member, passed as null, counts as out of range.
bool integerIn(const Json *value, qint64 low, qint64 high)
{
    if (!value || !isSignedInteger(*value))
        return false;
    const auto n = value->get<std::int64_t>();
    return n >= low && n <= high;
}

// Accepts whole numbers as well as fractions, since a value such as 1 may be stored without a
// decimal point.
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

Json toJson(const StudyPreferences &p)
{
    Json json = Json::object();
    json["sessionView"] = utf8(p.sessionView);
    json["hideGoalCountdown"] = p.hideGoalCountdown;
    json["brandTheme"] = utf8(nameOf(p.brandTheme));
    json["appTheme"] = utf8(nameOf(p.appTheme));
    json["dailyGoalMinutes"] = p.dailyGoalMinutes;
    json["sessionSmoke"] = p.sessionSmoke;
    // An explicit array, so that no rest days are stored as []; null would be refused on reading.
    Json days = Json::array();
    for (int day : p.restWeekdays)
        days.push_back(day);
    json["restWeekdays"] = std::move(days);
    json["reportLines"] = p.reportLines;
    json["wallpaper"] = utf8(nameOf(p.wallpaper));
    json["cardsGlass"] = p.cardsGlass;
    json["character"] = utf8(nameOf(p.character));
    json["butterflies"] = p.butterflies;
    json["embers"] = p.embers;
    json["glassBlur"] = p.glassBlur;
    json["glassTransparency"] = p.glassTransparency;
    // Older versions read this switch; the alarm is always on.
    json["sessionAlarmEnabled"] = true;
    return json;
}

StudyPreferences studyPreferencesFromJson(const Json &object)
{
    const auto refuse = [] {
        return FormatError(u"Preferências inválidas; seus dados foram preservados."_s);
    };
    if (!object.is_object())
        throw refuse();
    const QString sessionView = storedName(object, "sessionView");
    if (sessionView != u"list"_s && sessionView != u"cards"_s)
        throw refuse();
    // sessionAlarmEnabled must be present and boolean, but its value is not kept: toJson writes
    // true whatever was read.
    if (!isBool(object, "hideGoalCountdown") || !isBool(object, "sessionAlarmEnabled"))
        throw refuse();
    if (!integerIn(member(object, "dailyGoalMinutes"), kMinDailyGoalMinutes, kMaxDailyGoalMinutes))
        throw refuse();
    if (!isBool(object, "sessionSmoke"))
        throw refuse();
    const Json *days = member(object, "restWeekdays");
    // At most six rest days, so a list naming all seven weekdays is refused before its elements
    // are looked at.
    if (!days || !days->is_array() || days->size() > 6)
        throw refuse();
    QList<int> restWeekdays;
    for (const Json &day : *days) {
        // The range also makes the narrowing to int below lossless.
        if (!integerIn(&day, 1, 7))
            throw refuse();
        restWeekdays.append(static_cast<int>(day.get<std::int64_t>()));
    }
    // Judged on the list as stored, before normalize gets to change it.
    if (!RestDays::valid(restWeekdays))
        throw refuse();
    for (const char *key : {"reportLines", "cardsGlass", "butterflies", "embers"}) {
        if (!isBool(object, key))
            throw refuse();
    }
    if (!glassValue(member(object, "glassBlur")) || !glassValue(member(object, "glassTransparency")))
        throw refuse();

    // The checks above guarantee that the at and get calls below find their member in the right
    // kind, so the JSON library's own exceptions do not arise here. Only the parse functions for
    // names can still refuse, with their own messages.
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

Json toJson(const LocalProfile &profile)
{
    Json json = Json::object();
    json["name"] = utf8(profile.name);
    json["description"] = utf8(profile.description);
    json["photo"] = profile.photo ? Json(utf8(profile.photo->encoded())) : Json(nullptr);
    return json;
}

LocalProfile localProfileFromJson(const Json &object)
{
    const auto refuse = [] { return FormatError(u"Perfil local inválido; seus dados foram preservados."_s); };
    if (!object.is_object())
        throw refuse();
    const auto name = object.find("name");
    const auto description = object.find("description");
    const auto photo = object.find("photo");
    // The photo member must be present even without a photo: null is accepted, a missing key is
    // not.
    if (name == object.end() || !name->is_string() || description == object.end() || !description->is_string()
        || photo == object.end() || !(photo->is_null() || photo->is_string()))
        throw refuse();
    std::optional<ProfilePhoto> decoded;
    // Decoded before edit runs, so a bad photo is reported ahead of a bad name or description.
    if (photo->is_string())
        decoded = ProfilePhoto::fromEncoded(qstr(photo->get<std::string>()));
    return LocalProfile::edit(qstr(name->get<std::string>()), qstr(description->get<std::string>()),
                              std::move(decoded));
}

} // namespace tirven
