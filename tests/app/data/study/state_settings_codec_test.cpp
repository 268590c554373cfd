// The JSON of the settings inside the state: the preferences' exact text and every refusal, and
// the local profile with its photo.
#include "data/study/state_settings_codec.h"

#include "support/failures.h"

#include <QBuffer>
#include <QImage>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <limits>

using namespace Qt::StringLiterals;
using namespace tirven;
using tirven::test::formatErrorOf;

namespace {

// Covers the general checks. The themes, wallpaper and character have messages of their own,
// tested further down.
const QString kInvalid = u"Preferências inválidas; seus dados foram preservados."_s;

// Used both as the exact text the writer must produce and as the valid base that the tests damage,
// so a new preference has to be added here in its written position.
const char *const kDefaultJson =
    R"({"sessionView":"list","hideGoalCountdown":false,"brandTheme":"tirven","appTheme":"black",)"
    R"("dailyGoalMinutes":30,"sessionSmoke":true,"restWeekdays":[],"reportLines":false,)"
    R"("wallpaper":"library","cardsGlass":true,"character":"book","butterflies":true,"embers":true,)"
    R"("glassBlur":0.5,"glassTransparency":1.0,"sessionAlarmEnabled":true})";

// Changes one member of otherwise valid preferences. Assigning to an existing key keeps its place
// in the order.
Json with(const char *key, const Json &value)
{
    Json json = Json::parse(kDefaultJson);
    json[key] = value;
    return json;
}

QString errorWith(const char *key, const Json &value)
{
    return formatErrorOf([&] { (void)studyPreferencesFromJson(with(key, value)); });
}

// The photo's own message, distinct from the one for a malformed profile.
const QString kBadPng = u"Foto PNG inválida ou fora dos limites."_s;

// A small photo as Qt writes it, which the photo rules accept.
QByteArray qtPng()
{
    // A new QImage has undefined pixels, so it is filled before it is saved.
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    // The buffer writes straight into bytes, and QImage::save opens it for writing by itself.
    QBuffer buffer(&bytes);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

TEST(StudyPreferencesJson, defaultsAreWrittenInFieldOrderWithTheAlarmSwitch)
{
    EXPECT_EQ(toJson(StudyPreferences{}).dump(), kDefaultJson);
    EXPECT_EQ(studyPreferencesFromJson(Json::parse(kDefaultJson)), StudyPreferences{});
}

// Both ends of the range are accepted and their neighbours 29 and 1441 refused. 30.0 is refused
// too, although it equals 30, because the kind must be integer.
TEST(StudyPreferencesJson, dailyGoalIsAnIntegerFrom30To1440)
{
    EXPECT_EQ(studyPreferencesFromJson(with("dailyGoalMinutes", 30)).dailyGoalMinutes, 30);
    EXPECT_EQ(studyPreferencesFromJson(with("dailyGoalMinutes", 1440)).dailyGoalMinutes, 1440);
    for (const Json &value : {Json(29), Json(1441), Json(30.0), Json("30"), Json(nullptr)})
        EXPECT_EQ(errorWith("dailyGoalMinutes", value), kInvalid) << value.dump();
}

// The order given does not matter, as 7, 1, 3 is stored as 1, 3, 7. Refused are a repeated day, 0
// and 8 outside the range 1 to 7, a real number, text, and all seven days at once, which would
// leave no day for study.
TEST(StudyPreferencesJson, restWeekdaysAreCheckedThenSorted)
{
    EXPECT_EQ(studyPreferencesFromJson(with("restWeekdays", {7, 1, 3})).restWeekdays, (QList<int>{1, 3, 7}));
    for (const Json &value :
         {Json({1, 1}), Json({0}), Json({1, 2, 3, 4, 5, 6, 7}), Json({1.0}), Json({8}), Json("1")})
        EXPECT_EQ(errorWith("restWeekdays", value), kInvalid) << value.dump();
}

// Unlike the daily goal, these accept an integer, but the value becomes a real one: 1 is read and
// written back as 1.0.
TEST(StudyPreferencesJson, glassValuesAreNumbersFrom0To1)
{
    const StudyPreferences p = studyPreferencesFromJson(with("glassBlur", 1));
    EXPECT_EQ(p.glassBlur, 1.0);
    EXPECT_NE(toJson(p).dump().find(R"("glassBlur":1.0,)"), std::string::npos);
    EXPECT_EQ(studyPreferencesFromJson(with("glassTransparency", 0)).glassTransparency, 0.0);
    // 1.01 and -0.1 lie just outside the range. A boolean is not taken as 0 or 1.
    for (const Json &value : {Json(1.01), Json(-0.1), Json("0.5"), Json(true)})
        EXPECT_EQ(errorWith("glassBlur", value), kInvalid) << value.dump();
}

// The key is required, but its value is not kept: false is read without error and written back as
// true.
TEST(StudyPreferencesJson, theAlarmSwitchMustBeThereButIsAlwaysWrittenOn)
{
    Json without = Json::parse(kDefaultJson);
    without.erase("sessionAlarmEnabled");
    EXPECT_EQ(formatErrorOf([&] { (void)studyPreferencesFromJson(without); }), kInvalid);
    const StudyPreferences p = studyPreferencesFromJson(with("sessionAlarmEnabled", false));
    EXPECT_EQ(toJson(p)["sessionAlarmEnabled"], true);
}

// The integer 1 is taken neither as true nor as text.
TEST(StudyPreferencesJson, eachMemberOfTheWrongKindIsRefused)
{
    for (const char *key : {"sessionView", "hideGoalCountdown", "sessionSmoke", "reportLines", "cardsGlass",
                            "butterflies", "embers"})
        EXPECT_EQ(errorWith(key, 1), kInvalid) << key;
    // "grid" is text but not a known view, and still gets the general message.
    EXPECT_EQ(errorWith("sessionView", "grid"), kInvalid);
    EXPECT_EQ(studyPreferencesFromJson(with("sessionView", "cards")).sessionView, u"cards"_s);
}

TEST(StudyPreferencesJson, unknownNamesGiveTheirOwnMessages)
{
    EXPECT_EQ(errorWith("brandTheme", "Moss"), u"Tema de cores inválido; dados preservados."_s);
    // "mage" is a theme name that the migrations turn into "white" from version 30, so the reader
    // refuses it here.
    EXPECT_EQ(errorWith("appTheme", "mage"), u"Tema inválido; dados preservados."_s);
    EXPECT_EQ(errorWith("wallpaper", 3), u"Papel de parede inválido; dados preservados."_s);
    EXPECT_EQ(errorWith("character", nullptr), u"Personagem inválido; dados preservados."_s);
    // A missing theme gives the same message as an unknown one.
    Json noBrand = Json::parse(kDefaultJson);
    noBrand.erase("brandTheme");
    EXPECT_EQ(formatErrorOf([&] { (void)studyPreferencesFromJson(noBrand); }),
              u"Tema de cores inválido; dados preservados."_s);
    // The general checks come first.
    Json both = with("brandTheme", "x");
    // 0 is not a boolean, so the general check fails although the theme is wrong as well.
    both["embers"] = 0;
    EXPECT_EQ(formatErrorOf([&] { (void)studyPreferencesFromJson(both); }), kInvalid);
}

// All four names differ from the defaults, so a reader that ignored one of them would be caught.
TEST(StudyPreferencesJson, storedNamesAreReadBack)
{
    Json json = Json::parse(kDefaultJson);
    json["brandTheme"] = "crimson";
    json["appTheme"] = "white";
    json["wallpaper"] = "custom";
    json["character"] = "tir";
    const StudyPreferences p = studyPreferencesFromJson(json);
    EXPECT_EQ(p.brandTheme, BrandTheme::crimson);
    EXPECT_EQ(p.appTheme, AppTheme::white);
    EXPECT_EQ(p.wallpaper, Wallpaper::custom);
    EXPECT_EQ(p.character, CharacterTheme::tir);
    EXPECT_EQ(toJson(p).dump(), json.dump());
}

// A profile without a photo must say so with null. Leaving the key out is refused.
TEST(LocalProfileJson, jsonNeedsThePhotoKey)
{
    const QString invalid = u"Perfil local inválido; seus dados foram preservados."_s;
    EXPECT_EQ(
        formatErrorOf([] { (void)localProfileFromJson(Json::parse(R"({"name":"Ana","description":""})")); }),
        invalid);
    EXPECT_EQ(formatErrorOf([] {
                  (void)localProfileFromJson(Json::parse(R"({"name":1,"description":"","photo":null})"));
              }),
              invalid);
    EXPECT_EQ(formatErrorOf([] {
                  (void)localProfileFromJson(Json::parse(R"({"name":"","description":"","photo":5})"));
              }),
              invalid);
    // Reading trims the name, so " Ana " is kept and written back as "Ana".
    const LocalProfile none =
        localProfileFromJson(Json::parse(R"({"name":" Ana ","description":"","photo":null})"));
    EXPECT_EQ(none, LocalProfile::edit(u"Ana"_s, {}, std::nullopt));
    EXPECT_EQ(toJson(none).dump(), R"({"name":"Ana","description":"","photo":null})");

    // The photo is made from real PNG bytes, so the round trip below covers its way through JSON
    // as well.
    const ProfilePhoto photo = ProfilePhoto::fromPng(qtPng());
    const LocalProfile withPhoto = LocalProfile::edit(u"Ana"_s, u"Oi"_s, photo);
    const LocalProfile back = localProfileFromJson(toJson(withPhoto));
    EXPECT_EQ(back, withPhoto);
    EXPECT_NE(back, none);
    Json badPhoto = toJson(withPhoto);
    // Text is the right kind for a photo, so the profile's own check passes and the photo's
    // message appears. The number 5 above fails earlier, with the profile's message.
    badPhoto["photo"] = "AAAA";
    EXPECT_EQ(formatErrorOf([&] { (void)localProfileFromJson(badPhoto); }), kBadPng);
}
