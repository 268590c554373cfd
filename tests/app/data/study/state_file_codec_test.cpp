// The state file text: every older schema lifted, newer ones refused, the current one exact.
#include "data/study/state_file_codec.h"

#include "base/errors.h"
#include "data/notes/note_document_codec.h"
#include "data/study/future_schema_exception.h"
#include "data/study/state_record_codec.h"
#include "data/study/state_settings_codec.h"
#include "support/builders/state_builders.h"
#include "support/builders/state_file_fixtures.h"
#include "support/fakes/fake_clock.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tirven {
namespace {

// Checks how StateCodec turns study state text into a StudyState and back. Text comes from two
// sources: stored fixtures read through decodeText, and files built here, where dataOfVersion
// shapes the data as a given schema held it and fileText wraps it in a header. Tests then look at
// the decoded preferences, notebooks, materials and colours, or at the exact text written again.
// Refusals are checked by exception type or through decodeMessage, which turns success and failure
// alike into a string that a table can compare.
QString fileText(qint64 version, const Json &data)
{
    Json file = {{"format", "tirven-daxo"},
                 {"schemaVersion", version},
                 {"appVersion", "0.1.0"},
                 {"savedAt", "2024-01-01T00:00:00.000Z"},
                 {"data", data}};
    return toJsonPretty(file);
}

StudyStateRef decodeText(const char *utf8)
{
    return StateCodec::decode(QString::fromUtf8(utf8));
}

// The message of the decode's failure, "(decoded)" when it succeeds.
QString decodeMessage(const QString &text)
{
    try {
        (void)StateCodec::decode(text);
    } catch (const Error &error) {
        // Error and the types derived from it become text here. Any other exception leaves the
        // helper and fails the calling test.
        return error.message();
    }
    return u"(decoded)"_s;
}

// What a file of version `v` held for one discipline with the note "abc", every preference at
// the value that is now its default, and (from version 5) one discipline material.
Json dataOfVersion(int v)
{
    Json data = {
        {"disciplines",
         Json::array({{{"id", "d1"}, {"name", "Artes"}, {"color", 4281558732u}, {"plannedMinutes", 0}}})},
        {"blocks", Json::array()},
        {"entries", Json::array()}};
    Json style = {
        {"bold", false}, {"italic", false}, {"underline", false}, {"color", nullptr}, {"highlight", nullptr}};
    // Runs carry a font size from version 3 on. For version 2 the lift has to supply it, and
    // version 1 does not use this style at all.
    if (v >= 3)
        style["fontSize"] = 16.0;
    // Version 1 keeps one plain string per discipline under "notes". From version 2 the key is
    // "notebooks", with a list of pages per discipline, each page holding its text as styled runs.
    if (v == 1) {
        data["notes"] = {{"d1", "abc"}};
    } else {
        Json page = {{"id", "main"},
                     {"title", "Página 1"},
                     {"document", Json::array({{{"text", "abc"}, {"style", style}}})}};
        if (v >= 3)
            page["images"] = Json::array();
        data["notebooks"] = {{"d1", Json::array({page})}};
    }
    data["goal"] = "";
    data["goalDate"] = nullptr;
    data["milestones"] = Json::array();
    data["avatar"] = "mage";
    // Versions 1 to 3 have no "preferences" key. Below, each key joins at the version that
    // introduced it, and its value must lift to the default of StudyPreferences, since the version
    // loop compares the result with those defaults. A changed default therefore needs a change
    // here too.
    if (v >= 4) {
        Json prefs = {{"sessionView", "list"}, {"hideGoalCountdown", false}};
        if (v >= 8)
            prefs["sessionAlarmEnabled"] = true;
        if (v >= 11)
            prefs["brandTheme"] = "tirven";
        if (v >= 15)
            prefs["appTheme"] = "black";
        if (v >= 17)
            prefs["dailyGoalMinutes"] = 30;
        if (v >= 18)
            prefs["sessionSmoke"] = true;
        if (v >= 19)
            prefs["restWeekdays"] = Json::array();
        if (v >= 20)
            prefs["reportLines"] = false;
        // Versions 21 to 31 call this wallpaper "smoke", and from 32 on it is "library". Writing
        // "smoke" for 32 or later would make the decode fail.
        if (v >= 21)
            prefs["wallpaper"] = v >= 32 ? "library" : "smoke";
        if (v >= 22)
            prefs["cardsGlass"] = true;
        if (v >= 24)
            prefs["character"] = "book";
        if (v >= 27)
            prefs["butterflies"] = true;
        // This key belongs to version 28 alone. It is not among the keys of the current file, so
        // the lift has to drop it.
        if (v == 28)
            prefs["runes"] = false;
        if (v >= 29)
            prefs["embers"] = true;
        if (v >= 31)
            prefs["glassBlur"] = 0.5;
        // Versions 32 and 33 are built without this key, so the loop also covers the lift filling
        // in 1.0 for them.
        if (v == 31 || v == 34)
            prefs["glassTransparency"] = 1.0;
        data["preferences"] = prefs;
    }
    if (v >= 9) {
        Json profile = {{"name", ""}, {"description", ""}};
        if (v >= 10)
            profile["photo"] = nullptr;
        data["profile"] = profile;
    }
    if (v >= 5) {
        Json material = {{"id", "0123456789abcdef0123456789abcdef"},
                         {"disciplineId", "d1"},
                         {"name", "Aula.pdf"},
                         {"extension", "pdf"},
                         {"size", 1000},
                         {"category", "lesson"},
                         {"addedAt", "2023-05-01T12:00:00.000Z"}};
        // A version 5 material has no scope. The loop test expects the lift to give it
        // "discipline", the same value later versions store.
        if (v >= 6)
            material["scope"] = "discipline";
        data["materials"] = Json::array({material});
    }
    return data;
}

// Runs one equivalent file per schema through the decoder and expects the same state from each.
// The upper bound is the current schema, so a new schema needs both a higher bound and its own
// branch in dataOfVersion.
TEST(StateCodec, everySchemaVersionIsLiftedToTheCurrentOne)
{
    const Json defaults = toJson(StudyPreferences{});
    for (int v = 1; v <= 34; ++v) {
        // Adds the version number to each failure reported in this pass of the loop, which the
        // assertions themselves do not show.
        SCOPED_TRACE(v);
        StudyStateRef state;
        // The ASSERT form leaves the test on a throw, because state would still be null and the
        // lines below dereference it. Versions after the failing one are then not tried.
        ASSERT_NO_THROW(state = StateCodec::decode(fileText(v, dataOfVersion(v))));
        EXPECT_EQ(toJson(state->preferences()), defaults);
        EXPECT_EQ(state->profile(), LocalProfile{});
        ASSERT_EQ(state->disciplines().size(), 1);
        const Notebook *notebook = state->notebooks().find(u"d1"_s);
        ASSERT_NE(notebook, nullptr);
        ASSERT_EQ(notebook->size(), 1);
        EXPECT_EQ(notebook->at(0)->document->text(), u"abc"_s);
        // Materials exist from version 5, so versions 1 to 4 must lift to an empty list rather
        // than fail on the absent key.
        ASSERT_EQ(state->materials().size(), v >= 5 ? 1 : 0);
        if (v >= 5) {
            EXPECT_EQ(toJson(*state->materials()[0])["scope"], "discipline");
        }
    }
}

TEST(StateCodec, versionOneNoteBecomesTheFirstPage)
{
    StudyStateRef state = decodeText(test::kStudyFileV1);

    const Notebook *notebook = state->notebooks().find(u"d1"_s);
    ASSERT_NE(notebook, nullptr);
    ASSERT_EQ(notebook->size(), 1);
    const NotePage &page = *notebook->at(0);
    EXPECT_EQ(page.id, u"main"_s);
    EXPECT_EQ(page.title, u"Página 1"_s);
    Json document = toJson(*page.document);
    // The JSON size is unsigned, hence 1u, while the Qt containers above return a signed size and
    // compare with a plain 1.
    ASSERT_EQ(document.size(), 1u);
    EXPECT_EQ(document[0]["text"], "abc");
    // A version 1 note is bare text, so the size must come from the lift, as do the page id and
    // title above.
    EXPECT_EQ(document[0]["style"]["fontSize"], 16.0);
    EXPECT_EQ(toJson(state->preferences()), toJson(StudyPreferences{}));
    EXPECT_EQ(state->profile(), LocalProfile{});
    EXPECT_FALSE(state->profile().photo.has_value());
    EXPECT_TRUE(state->materials().isEmpty());
    EXPECT_EQ(state->goal(), u"ENEM"_s);
    EXPECT_EQ(state->blocks().size(), 1);
    EXPECT_EQ(state->entries().size(), 1);
}

TEST(StateCodec, versionSixImagesEndTheDocumentInListOrder)
{
    StudyStateRef state = decodeText(test::kStudyFileV6);

    const NotePage &page = *state->notebooks().find(u"d1"_s)->at(0);
    // U+FFFC is the object replacement character, and it holds the place of one image in the text.
    // Two of them are expected, matching the two entries in page.images.
    EXPECT_EQ(page.document->text(), u"\uFFFC\n\n\uFFFC\n"_s);
    QStringList imageIds;
    // Collects image ids in the order of the runs and skips runs without one, so the comparison
    // below checks order as well as presence.
    for (const Json &run : toJson(*page.document))
        if (run.contains("imageId"))
            imageIds.append(qstr(run["imageId"].get<std::string>()));
    EXPECT_EQ(imageIds, (QStringList{u"img-1"_s, u"img-2"_s}));
    EXPECT_EQ(page.images.size(), 2);

    // Starts from the defaults and changes the two preferences this file sets itself. All others
    // must have been filled in with their defaults.
    Json preferences = toJson(StudyPreferences{});
    preferences["sessionView"] = "cards";
    preferences["hideGoalCountdown"] = true;
    EXPECT_EQ(toJson(state->preferences()), preferences);
    EXPECT_EQ(state->profile(), LocalProfile{});
    ASSERT_EQ(state->materials().size(), 1);
    EXPECT_EQ(state->avatar(), u"tir"_s);
    EXPECT_EQ(state->milestones().size(), 1);
}

TEST(StateCodec, versionThirtyRenamesThemesAndAddsGlass)
{
    StudyStateRef state = decodeText(test::kStudyFileV30);
    Json preferences = toJson(state->preferences());
    EXPECT_EQ(preferences["appTheme"], "green");
    EXPECT_EQ(preferences["brandTheme"], "moss");
    EXPECT_EQ(preferences["wallpaper"], "library");
    EXPECT_EQ(preferences["restWeekdays"], Json::array({1, 7}));
    // Version 30 predates both glass settings, so these two values are the defaults supplied by
    // the lift.
    EXPECT_EQ(preferences["glassBlur"], 0.5);
    EXPECT_EQ(preferences["glassTransparency"], 1.0);
    EXPECT_EQ(state->profile().name, u"Ana"_s);

    // Swaps the old theme name "tir", which lifts to "green", for "navy", which keeps its name. If
    // the replacement matched nothing, the result would still be "green" and the check would fail.
    QString navy = QString::fromUtf8(test::kStudyFileV30).replace(u"\"tir\""_s, u"\"navy\""_s);
    EXPECT_EQ(toJson(StateCodec::decode(navy)->preferences())["appTheme"], "navy");
}

TEST(StateCodec, versionThirtyOneRenamesTheSmokeWallpaper)
{
    Json preferences = toJson(decodeText(test::kStudyFileV31)->preferences());
    EXPECT_EQ(preferences["wallpaper"], "library");
    // 0.3 and 0.6 differ from the defaults 0.5 and 1.0, so this shows that version 31 values are
    // carried over and not overwritten.
    EXPECT_EQ(preferences["glassBlur"], 0.3);
    EXPECT_EQ(preferences["glassTransparency"], 0.6);
}

TEST(StateCodec, versionThirtyTwoRefusesTheSmokeWallpaperAndFillsTransparency)
{
    Json preferences = toJson(decodeText(test::kStudyFileV32)->preferences());
    EXPECT_EQ(preferences["wallpaper"], "mage");
    EXPECT_EQ(preferences["glassTransparency"], 1.0);

    // The search text must match the fixture's spacing exactly. Without a match the file decodes,
    // decodeMessage gives "(decoded)" and the comparison below fails.
    QString smoke = QString::fromUtf8(test::kStudyFileV32)
                        .replace(u"\"wallpaper\": \"mage\""_s, u"\"wallpaper\": \"smoke\""_s);
    EXPECT_EQ(decodeMessage(smoke), u"Papel de parede inválido; dados preservados."_s);
}

TEST(StateCodec, versionThirtyThreeKeepsItsOwnTransparency)
{
    EXPECT_EQ(decodeText(test::kStudyFileV33)->preferences().glassTransparency, 0.4);

    // The cut starts at the comma that ends the preceding member, so what remains is still valid
    // JSON. It depends on the fixture's line break and six-space indent.
    QString without =
        QString::fromUtf8(test::kStudyFileV33).replace(u",\n      \"glassTransparency\": 0.4"_s, QString());
    // Stops here if the cut matched nothing, which points at the fixture's layout and not at the
    // decoder.
    ASSERT_NE(without, QString::fromUtf8(test::kStudyFileV33));
    EXPECT_EQ(StateCodec::decode(without)->preferences().glassTransparency, 1.0);
}

TEST(StateCodec, currentFileEncodesAgainByteForByte)
{
    StudyStateRef state = decodeText(test::kStudyFileV34);
    // The instant has to equal the savedAt inside the fixture, because encodeAt writes the one it
    // is given and the whole text is compared.
    QString again = StateCodec::encodeAt(*state, DateTime::parseIso(u"2026-03-07T09:00:00.000Z"));
    EXPECT_EQ(again, QString::fromUtf8(test::kStudyFileV34));
}

TEST(StateCodec, emptyStateFileIsExact)
{
    test::FakeClock clock;
    QString text = StateCodec(clock).encode(StudyState());
    // The literal fixes key order, indentation and number form, such as 1.0 and not 1. Any change
    // to the written format shows up here.
    EXPECT_EQ(text, uR"({
  "format": "tirven-daxo",
  "schemaVersion": 34,
  "appVersion": "1.0.0",
  "savedAt": "2026-03-07T09:00:00.000Z",
  "data": {
    "disciplines": [],
    "blocks": [],
    "entries": [],
    "notebooks": {},
    "goal": "",
    "goalDate": null,
    "milestones": [],
    "avatar": "mage",
    "preferences": {
      "sessionView": "list",
      "hideGoalCountdown": false,
      "brandTheme": "tirven",
      "appTheme": "black",
      "dailyGoalMinutes": 30,
      "sessionSmoke": true,
      "restWeekdays": [],
      "reportLines": false,
      "wallpaper": "library",
      "cardsGlass": true,
      "character": "book",
      "butterflies": true,
      "embers": true,
      "glassBlur": 0.5,
      "glassTransparency": 1.0,
      "sessionAlarmEnabled": true
    },
    "profile": {
      "name": "",
      "description": "",
      "photo": null
    },
    "materials": []
  }
})"_s);
    // Round trip: the decoded state is encoded at the fake clock's instant and must give the same
    // text again.
    StudyStateRef back = StateCodec::decode(text);
    EXPECT_EQ(StateCodec::encodeAt(*back, DateTime::fromUs(clock.nowUs(), true)), text);
}

TEST(StateCodec, savedAtIsWrittenInUtc)
{
    // The flag is false here and true in the test above, yet the text must carry the same UTC
    // instant ending in Z.
    QString text = StateCodec::encodeAt(StudyState(), DateTime::fromUs(test::FakeClock::kStartNowUs, false));
    EXPECT_TRUE(text.contains(u"\"savedAt\": \"2026-03-07T09:00:00.000Z\""_s)) << qPrintable(text.left(200));
}

TEST(StateCodec, fileHeaderRefusals)
{
    Json data = dataOfVersion(34);
    // Builds a file whose data is valid, so that any refusal comes from the header. A discarded
    // value means that the key is left out, whereas a JSON null would be written as a value.
    auto withHeader = [&](Json format, Json version) {
        Json file = Json::object();
        if (!format.is_discarded())
            file["format"] = format;
        if (!version.is_discarded())
            file["schemaVersion"] = version;
        file["data"] = data;
        return toJsonPretty(file);
    };
    const Json absent(Json::value_t::discarded);
    const QString notOurs = u"Este arquivo não é um backup Tirven."_s;
    const QString badVersion = u"Formato de dados inválido."_s;
    // The version has to be a JSON integer from 1 up: "34" and 34.0 are refused although they read
    // as the current number. 35 is well formed but newer, so it gets a message of its own. The
    // last row decodes, which shows that the header built here is otherwise acceptable.
    struct Case {
        const char *name;
        QString text;
        QString message;
    } cases[] = {
        {"no format", withHeader(absent, 34), notOurs},
        {"other format", withHeader("tirven", 34), notOurs},
        {"format not text", withHeader(1, 34), notOurs},
        {"no version", withHeader("tirven-daxo", absent), badVersion},
        {"version as text", withHeader("tirven-daxo", "34"), badVersion},
        {"version zero", withHeader("tirven-daxo", 0), badVersion},
        {"version negative", withHeader("tirven-daxo", -3), badVersion},
        {"version real", withHeader("tirven-daxo", 34.0), badVersion},
        {"version 35", withHeader("tirven-daxo", 35),
         u"Estes dados usam o formato 35. Abra uma versão mais recente do Tirven; nenhum arquivo foi substituído."_s},
        {"version 34", withHeader("tirven-daxo", 34), u"(decoded)"_s},
    };
    for (const Case &c : cases)
        EXPECT_EQ(decodeMessage(c.text), c.message) << c.name;
}

TEST(StateCodec, newerSchemaIsItsOwnKindOfError)
{
    try {
        (void)StateCodec::decode(fileText(35, Json::array()));
        FAIL() << "decoded";
    } catch (const FutureSchemaException &error) {
        EXPECT_EQ(error.schemaVersion(), 35);
    }
    // 18446744073709551615 is 2^64 - 1, too large for the qint64 that fileText takes, so the text
    // is written by hand. The message must still show the full number.
    try {
        (void)StateCodec::decode(
            u"{\"format\": \"tirven-daxo\", \"schemaVersion\": 18446744073709551615, \"data\": {}}"_s);
        FAIL() << "decoded";
    } catch (const FutureSchemaException &error) {
        EXPECT_TRUE(error.message().startsWith(u"Estes dados usam o formato 18446744073709551615. "_s));
    }
}

TEST(StateCodec, malformedFilesFailWithoutAMessageOfTheirOwn)
{
    // Text that is not JSON gives FormatError. The cases below parse but have the wrong shape, and
    // those give TypeError.
    EXPECT_THROW((void)StateCodec::decode(u"{"_s), FormatError);
    EXPECT_THROW((void)StateCodec::decode(u"[]"_s), TypeError);
    EXPECT_THROW((void)StateCodec::decode(fileText(34, Json::array())), TypeError);
    Json noData = {{"format", "tirven-daxo"}, {"schemaVersion", 34}};
    EXPECT_THROW((void)StateCodec::decode(toJsonPretty(noData)), TypeError);
    Json data = dataOfVersion(34);
    // plannedMs is the text "1000", which must not be converted to a number.
    data["blocks"] =
        Json::array({{{"id", "b1"}, {"disciplineId", "d1"}, {"plannedMs", "1000"}, {"spentMs", 0}}});
    EXPECT_THROW((void)StateCodec::decode(fileText(34, data)), TypeError);
}

TEST(StateCodec, oldFilesGetDistinctDisciplineColours)
{
    // Adds a second discipline with the same colour as "Artes", so each call differs only in
    // schema version and second name.
    auto twoDisciplines = [](int v, const char *secondName) {
        Json data = dataOfVersion(v);
        data["disciplines"].push_back(
            {{"id", "d2"}, {"name", secondName}, {"color", 4281558732u}, {"plannedMinutes", 0}});
        return StateCodec::decode(fileText(v, data));
    };
    // Under version 15 the first discipline keeps the shared colour and the second is given
    // another.
    StudyStateRef v15 = twoDisciplines(15, "Geografia");
    EXPECT_EQ(v15->disciplines()[0]->color, 4281558732u);
    EXPECT_NE(v15->disciplines()[1]->color, 4281558732u);
    EXPECT_EQ(v15->disciplines()[1]->name, u"Geografia"_s);

    // "  ARTES " counts as the same name as "Artes" once case and outer spaces are ignored, so
    // both keep one colour.
    StudyStateRef sameName = twoDisciplines(15, "  ARTES ");
    EXPECT_EQ(sameName->disciplines()[1]->color, 4281558732u);

    // From version 16 a repeated colour is kept as stored.
    StudyStateRef v16 = twoDisciplines(16, "Geografia");
    EXPECT_EQ(v16->disciplines()[1]->color, 4281558732u);
}

} // namespace
} // namespace tirven
