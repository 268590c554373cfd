// The schema ladder on raw JSON: what each step adds, renames and refuses.
#include "data/study/state_migrations.h"

#include "base/errors.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tirven {
namespace {

// The style as it stood before font sizes were stored. It stays const and is shared by the tests,
// so withFontSize works on a copy of it.
const Json kOldStyle = {
    {"bold", false}, {"italic", false}, {"underline", false}, {"color", nullptr}, {"highlight", nullptr}};

// Takes the style by value, so the shared kOldStyle never gains the key.
Json withFontSize(Json style)
{
    style["fontSize"] = 16.0;
    return style;
}

// Serves both as input to the ladder and as the expected result of the version 1 step, so its id
// and title must match what that step gives the page it creates.
Json notePageJson(Json document, Json images = Json::array())
{
    return {{"id", "main"},
            {"title", "Página 1"},
            {"document", std::move(document)},
            {"images", std::move(images)}};
}

// The id is the only member that differs between two images, which lets a test tell by imageId
// alone which one was placed where.
Json image(const char *id)
{
    return {{"id", id},     {"name", "a.png"}, {"width", 10},
            {"height", 10}, {"caption", ""},   {"displayWidth", 200}};
}

// The data object of a file of version `v`, its pages holding `document`.
Json dataWithPage(Json document, Json images = Json::array())
{
    // The nested braces become objects because each inner pair starts with a string. The page list
    // needs an explicit Json::array, as one braced element could also be read as a plain copy.
    return {{"notebooks", {{"d1", Json::array({notePageJson(std::move(document), std::move(images))})}}},
            {"materials", Json::array()},
            {"preferences", Json::object()},
            {"profile", {{"name", ""}, {"description", ""}}}};
}

// Takes the data by value, so the ladder changes a copy and one Json can serve several cases. An
// exception that is not a FormatError leaves this helper and fails the test.
QString messageOf(Json data, qint64 version)
{
    try {
        migrateStateData(data, version);
    } catch (const FormatError &error) {
        return error.message();
    }
    // Reached only when nothing was thrown. The marker lets one table hold accepted and refused
    // data side by side.
    return u"(accepted)"_s;
}

// The input holds nothing but disciplines and notes, so the materials and profile checked at the
// end must come from the ladder.
TEST(StateMigrations, versionOneNotesBecomeNotebooksOfOnePage)
{
    Json data = {{"disciplines", Json::array()}, {"notes", {{"d1", "abc"}, {"d2", ""}}}};
    migrateStateData(data, 1);

    EXPECT_FALSE(data.contains("notes"));
    // The run has no imageId key. The comparison below is of whole pages, so the ladder must not
    // add one to a version 1 note.
    Json run = {{"text", "abc"}, {"style", withFontSize(kOldStyle)}};
    EXPECT_EQ(data["notebooks"]["d1"], Json::array({notePageJson(Json::array({run}))}));
    EXPECT_EQ(data["notebooks"].begin().key(), "d1");
    // An empty note still yields one run with empty text, not an empty document.
    EXPECT_EQ(data["notebooks"]["d2"][0]["document"][0]["text"], "");
    EXPECT_EQ(data["materials"], Json::array());
    // The outer parentheses keep the macro from splitting the braced list at its commas.
    EXPECT_EQ(data["profile"], (Json{{"name", ""}, {"description", ""}, {"photo", nullptr}}));
}

// Absent notes and a note that is a number both end in TypeError, not in a FormatError with a
// message for the user.
TEST(StateMigrations, versionOneNotesOfTheWrongKindAreATypeError)
{
    Json missing = {{"disciplines", Json::array()}};
    EXPECT_THROW(migrateStateData(missing, 1), TypeError);
    Json notText = {{"notes", {{"d1", 5}}}};
    EXPECT_THROW(migrateStateData(notText, 1), TypeError);
}

// Both images start in the page's image list with no run in the document. The step has to create
// those runs in list order.
TEST(StateMigrations, versionSixImagesGoOnLinesOfTheirOwnAtTheEnd)
{
    Json data = dataWithPage(Json::array(), Json::array({image("img-1"), image("img-2")}));
    migrateStateData(data, 6);

    const Json style = withFontSize(kOldStyle);
    // With an empty document, img-1 gets no break before it, only one after. The document is then
    // no longer empty, so img-2 gets a break on both sides, which puts two breaks in a row between
    // the images: five runs in all.
    Json expected = Json::array({
        {{"text", "\xEF\xBF\xBC"}, {"style", style}, {"imageId", "img-1"}},
        {{"text", "\n"}, {"style", style}},
        {{"text", "\n"}, {"style", style}},
        {{"text", "\xEF\xBF\xBC"}, {"style", style}, {"imageId", "img-2"}},
        {{"text", "\n"}, {"style", style}},
    });
    EXPECT_EQ(data["notebooks"]["d1"][0]["document"], expected);
}

TEST(StateMigrations, versionSixImageAfterTextGetsALeadingLineBreak)
{
    // A null imageId does not count as a placed image. The same version refuses a run whose
    // imageId is "img-1", as the refusal table below shows.
    Json run = {{"text", "abc"}, {"style", withFontSize(kOldStyle)}, {"imageId", nullptr}};
    Json data = dataWithPage(Json::array({run}), Json::array({image("img-1")}));
    migrateStateData(data, 6);

    const Json &document = data["notebooks"]["d1"][0]["document"];
    // One text run, a break, the image and a closing break make four. The size is asserted first
    // because reading a const Json array past its end is undefined.
    ASSERT_EQ(document.size(), 4u);
    EXPECT_EQ(document[1]["text"], "\n");
    EXPECT_EQ(document[2]["imageId"], "img-1");
    EXPECT_EQ(document[3]["text"], "\n");
}

// Each refusal belongs to a range of starting versions: content that a version could not hold yet
// is an error there and ordinary data later.
TEST(StateMigrations, refusalsOfContentThatCannotBeCarriedOver)
{
    const Json style = withFontSize(kOldStyle);
    Json placedImage = {{"text", "\xEF\xBF\xBC"}, {"style", style}, {"imageId", "img-1"}};
    Json math = {{"text", "\xEF\xBF\xBC"}, {"style", style}, {"math", {{"kind", "fraction"}}}};
    Json superscript = {{"text", "\xEF\xBF\xBC"}, {"style", style}, {"math", {{"kind", "superscript"}}}};
    Json subscript = {{"text", "\xEF\xBF\xBC"}, {"style", style}, {"math", {{"kind", "subscript"}}}};
    Json webp = dataWithPage(Json::array());
    // The record has only three members and is still accepted at version 13, so the ladder does
    // not demand a complete material.
    webp["materials"] = Json::array({{{"id", "m"}, {"extension", "webp"}, {"scope", "discipline"}}});
    Json noProfile = dataWithPage(Json::array());
    noProfile["profile"] = "Ana";
    Json noPreferences = dataWithPage(Json::array());
    noPreferences["preferences"] = Json::array();

    // Rows are paired around the version where the answer changes: placed images at 6 and 7, maths
    // at 11 and 12, superscript at 13 and 14, WEBP at 12 and 13, preferences at 33 and 34. Plain
    // maths passes at 12 while a subscript is refused there, so the kind matters too.
    struct Case {
        const char *name;
        Json data;
        qint64 version;
        QString message;
    } cases[] = {
        {"placed image", dataWithPage(Json::array({placedImage})), 6,
         u"Formato antigo contém imagem posicionada inválida."_s},
        {"placed image after v6", dataWithPage(Json::array({placedImage})), 7, u"(accepted)"_s},
        {"math", dataWithPage(Json::array({math})), 11,
         u"Formato antigo contém matemática estruturada inválida."_s},
        {"plain math at 12", dataWithPage(Json::array({math})), 12, u"(accepted)"_s},
        {"superscript", dataWithPage(Json::array({superscript})), 13,
         u"Formato antigo contém expoente ou índice estruturado inválido."_s},
        {"subscript", dataWithPage(Json::array({subscript})), 12,
         u"Formato antigo contém expoente ou índice estruturado inválido."_s},
        {"superscript at 14", dataWithPage(Json::array({superscript})), 14, u"(accepted)"_s},
        {"webp", webp, 12, u"Formato antigo contém material WEBP inválido."_s},
        {"webp at 13", webp, 13, u"(accepted)"_s},
        {"profile", noProfile, 9, u"Perfil local inválido."_s},
        {"preferences", noPreferences, 10, u"Preferências inválidas."_s},
        {"preferences at 33", noPreferences, 33, u"Preferências inválidas."_s},
        {"preferences at 34", noPreferences, 34, u"(accepted)"_s},
    };
    for (const Case &c : cases)
        EXPECT_EQ(messageOf(c.data, c.version), c.message) << c.name;
}

// Starting at version 7, null preferences raise TypeError. The table above starts at 10 or later
// with an array instead and gets the readable message.
TEST(StateMigrations, preferencesOfTheWrongKindBeforeTheirOwnCheckAreATypeError)
{
    Json data = dataWithPage(Json::array());
    data["preferences"] = nullptr;
    EXPECT_THROW(migrateStateData(data, 7), TypeError);
}

TEST(StateMigrations, oldPreferencesEndWithEveryKeyTheReaderNeeds)
{
    Json data = dataWithPage(Json::array());
    // Version 2 data already has notebooks, so no notes are needed, and the preferences start as
    // an empty object.
    migrateStateData(data, 2);

    // The whole object is compared, so a key too many fails just as a missing one does.
    Json expected = {{"sessionView", "list"},
                     {"hideGoalCountdown", false},
                     {"sessionAlarmEnabled", true},
                     {"brandTheme", "tirven"},
                     {"appTheme", "black"},
                     {"dailyGoalMinutes", 30},
                     {"sessionSmoke", true},
                     {"restWeekdays", Json::array()},
                     {"reportLines", false},
                     {"wallpaper", "library"},
                     {"cardsGlass", true},
                     {"character", "book"},
                     {"butterflies", true},
                     {"embers", true},
                     {"glassBlur", 0.5},
                     {"glassTransparency", 1.0}};
    EXPECT_EQ(data["preferences"], expected);
    // nlohmann treats 1 and 1.0 as equal, so the comparison above would also accept an integer.
    // The kind has to be checked separately because it changes the written text.
    EXPECT_TRUE(data["preferences"]["glassTransparency"].is_number_float());
}

// Starting one version later must leave an old value alone: "tir" is renamed from 30 but kept from
// 31, and "smoke" is replaced from 31 but kept from 32.
TEST(StateMigrations, lateStepsRenameAndFillPreferences)
{
    struct Case {
        const char *name;
        qint64 version;
        Json before;
        Json after; // only the keys to look at
    } cases[] = {
        {"runes become embers", 28, {{"runes", true}}, {{"embers", true}}},
        {"mage theme",
         30,
         {{"appTheme", "mage"}},
         {{"appTheme", "white"}, {"glassBlur", 0.5}, {"glassTransparency", 1.0}}},
        {"tir theme", 30, {{"appTheme", "tir"}}, {{"appTheme", "green"}}},
        {"navy stays", 30, {{"appTheme", "navy"}}, {{"appTheme", "navy"}}},
        {"smoke at 31", 31, {{"wallpaper", "smoke"}}, {{"wallpaper", "library"}}},
        {"smoke at 32 stays", 32, {{"wallpaper", "smoke"}}, {{"wallpaper", "smoke"}}},
        {"transparency absent", 33, {{"glassBlur", 0.2}}, {{"glassBlur", 0.2}, {"glassTransparency", 1.0}}},
        {"transparency kept", 33, {{"glassTransparency", 0.4}}, {{"glassTransparency", 0.4}}},
        {"tir theme at 31 stays", 31, {{"appTheme", "tir"}}, {{"appTheme", "tir"}}},
    };
    for (const Case &c : cases) {
        Json data = dataWithPage(Json::array());
        // Replaces the whole object, so the steps run on preferences that lack nearly every key.
        // An existing value wins over a default: transparency 0.4 stays, and only an absent one
        // becomes 1.0.
        data["preferences"] = c.before;
        migrateStateData(data, c.version);
        // A key the ladder failed to write is created here as null, so it shows up as a mismatch
        // under the case's name.
        for (const auto &[key, value] : c.after.items())
            EXPECT_EQ(data["preferences"][key], value) << c.name << " " << key;
    }
    // The table can only state what must be present, so the removal of the old "runes" key is
    // checked here.
    Json data = dataWithPage(Json::array());
    data["preferences"] = {{"runes", true}};
    migrateStateData(data, 28);
    EXPECT_FALSE(data["preferences"].contains("runes"));
}

TEST(StateMigrations, currentVersionIsLeftAlone)
{
    Json data = dataWithPage(Json::array());
    // A start at 31 would turn "smoke" into "library", so this value reveals an older step that
    // runs by mistake. The other missing keys would likewise reveal a step that fills in defaults.
    data["preferences"] = {{"wallpaper", "smoke"}};
    const Json before = data;
    migrateStateData(data, 34);
    EXPECT_EQ(data, before);
}

} // namespace
} // namespace tirven
