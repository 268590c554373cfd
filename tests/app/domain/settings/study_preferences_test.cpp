#include "domain/settings/study_preferences.h"

#include "support/failures.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace tirven;
using tirven::test::formatErrorOf;

namespace {

const QString kInvalid = u"Preferências inválidas; seus dados foram preservados."_s;

const char *const kDefaultJson =
    R"({"sessionView":"list","hideGoalCountdown":false,"brandTheme":"tirven","appTheme":"black",)"
    R"("dailyGoalMinutes":30,"sessionSmoke":true,"restWeekdays":[],"reportLines":false,)"
    R"("wallpaper":"library","cardsGlass":true,"character":"book","butterflies":true,"embers":true,)"
    R"("glassBlur":0.5,"glassTransparency":1.0,"sessionAlarmEnabled":true})";

Json with(const char *key, const Json &value)
{
    Json json = Json::parse(kDefaultJson);
    json[key] = value;
    return json;
}

QString errorWith(const char *key, const Json &value)
{
    return formatErrorOf([&] { (void)StudyPreferences::fromJson(with(key, value)); });
}

} // namespace

TEST(StudyPreferences, defaultsAreWrittenInFieldOrderWithTheAlarmSwitch)
{
    EXPECT_EQ(StudyPreferences{}.toJson().dump(), kDefaultJson);
    EXPECT_EQ(StudyPreferences::fromJson(Json::parse(kDefaultJson)), StudyPreferences{});
}

TEST(StudyPreferences, dailyGoalIsAnIntegerFrom30To1440)
{
    EXPECT_EQ(StudyPreferences::fromJson(with("dailyGoalMinutes", 30)).dailyGoalMinutes, 30);
    EXPECT_EQ(StudyPreferences::fromJson(with("dailyGoalMinutes", 1440)).dailyGoalMinutes, 1440);
    for (const Json &value : {Json(29), Json(1441), Json(30.0), Json("30"), Json(nullptr)})
        EXPECT_EQ(errorWith("dailyGoalMinutes", value), kInvalid) << value.dump();
}

TEST(StudyPreferences, restWeekdaysAreCheckedThenSorted)
{
    EXPECT_EQ(StudyPreferences::fromJson(with("restWeekdays", {7, 1, 3})).restWeekdays,
              (QList<int>{1, 3, 7}));
    for (const Json &value : {Json({1, 1}), Json({0}), Json({1, 2, 3, 4, 5, 6, 7}), Json({1.0}),
                              Json({8}), Json("1")})
        EXPECT_EQ(errorWith("restWeekdays", value), kInvalid) << value.dump();
    EXPECT_TRUE(RestDays::valid({6, 1, 2}));
    EXPECT_FALSE(RestDays::valid({1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(RestDays::normalize({7, 1, 7}), (QList<int>{1, 7}));
}

TEST(StudyPreferences, glassValuesAreNumbersFrom0To1)
{
    const StudyPreferences p = StudyPreferences::fromJson(with("glassBlur", 1));
    EXPECT_EQ(p.glassBlur, 1.0);
    EXPECT_NE(p.toJson().dump().find(R"("glassBlur":1.0,)"), std::string::npos);
    EXPECT_EQ(StudyPreferences::fromJson(with("glassTransparency", 0)).glassTransparency, 0.0);
    for (const Json &value : {Json(1.01), Json(-0.1), Json("0.5"), Json(true)})
        EXPECT_EQ(errorWith("glassBlur", value), kInvalid) << value.dump();
    EXPECT_FALSE(GlassLook::valid(std::numeric_limits<double>::quiet_NaN()));
    EXPECT_FALSE(GlassLook::valid(std::numeric_limits<double>::infinity()));
}

TEST(StudyPreferences, theAlarmSwitchMustBeThereButIsAlwaysWrittenOn)
{
    Json without = Json::parse(kDefaultJson);
    without.erase("sessionAlarmEnabled");
    EXPECT_EQ(formatErrorOf([&] { (void)StudyPreferences::fromJson(without); }), kInvalid);
    const StudyPreferences p = StudyPreferences::fromJson(with("sessionAlarmEnabled", false));
    EXPECT_EQ(p.toJson()["sessionAlarmEnabled"], true);
}

TEST(StudyPreferences, eachMemberOfTheWrongKindIsRefused)
{
    for (const char *key : {"sessionView", "hideGoalCountdown", "sessionSmoke", "reportLines",
                            "cardsGlass", "butterflies", "embers"})
        EXPECT_EQ(errorWith(key, 1), kInvalid) << key;
    EXPECT_EQ(errorWith("sessionView", "grid"), kInvalid);
    EXPECT_EQ(StudyPreferences::fromJson(with("sessionView", "cards")).sessionView, u"cards"_s);
}

TEST(StudyPreferences, unknownNamesGiveTheirOwnMessages)
{
    EXPECT_EQ(errorWith("brandTheme", "Moss"), u"Tema de cores inválido; dados preservados."_s);
    EXPECT_EQ(errorWith("appTheme", "mage"), u"Tema inválido; dados preservados."_s);
    EXPECT_EQ(errorWith("wallpaper", 3), u"Papel de parede inválido; dados preservados."_s);
    EXPECT_EQ(errorWith("character", nullptr), u"Personagem inválido; dados preservados."_s);
    Json noBrand = Json::parse(kDefaultJson);
    noBrand.erase("brandTheme");
    EXPECT_EQ(formatErrorOf([&] { (void)StudyPreferences::fromJson(noBrand); }),
              u"Tema de cores inválido; dados preservados."_s);
    // The general checks come first.
    Json both = with("brandTheme", "x");
    both["embers"] = 0;
    EXPECT_EQ(formatErrorOf([&] { (void)StudyPreferences::fromJson(both); }), kInvalid);
}

TEST(StudyPreferences, storedNamesAreReadBack)
{
    Json json = Json::parse(kDefaultJson);
    json["brandTheme"] = "crimson";
    json["appTheme"] = "white";
    json["wallpaper"] = "custom";
    json["character"] = "tir";
    const StudyPreferences p = StudyPreferences::fromJson(json);
    EXPECT_EQ(p.brandTheme, BrandTheme::crimson);
    EXPECT_EQ(p.appTheme, AppTheme::white);
    EXPECT_EQ(p.wallpaper, Wallpaper::custom);
    EXPECT_EQ(p.character, CharacterTheme::tir);
    EXPECT_EQ(p.toJson().dump(), json.dump());
}

TEST(StudyPreferences, copyWithChangesOnlyWhatIsGiven)
{
    const StudyPreferences base;
    const StudyPreferences changed =
        base.copyWith({.dailyGoalMinutes = 90, .wallpaper = Wallpaper::plain, .glassBlur = 0.25});
    EXPECT_EQ(changed.dailyGoalMinutes, 90);
    EXPECT_EQ(changed.wallpaper, Wallpaper::plain);
    EXPECT_EQ(changed.glassBlur, 0.25);
    EXPECT_EQ(changed.copyWith({.dailyGoalMinutes = 30, .wallpaper = Wallpaper::library,
                                .glassBlur = 0.5}),
              base);
}
