// The JSON of the state's records and of the whole state: exact text, round trips, and every
// refusal with its message, the model's checks included.
#include "data/study/state_record_codec.h"

#include "data/notes/note_page_codec.h"
#include "support/builders/state_builders.h"
#include "support/failures.h"

#include <nlohmann/json.hpp>

#include <limits>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace tirven;
using tirven::test::formatErrorOf;

namespace {

// The state's consistency checks share this one message, so the tables below stream the case name
// to show which one failed.
const QString kInconsistent = u"Dados de estudo inconsistentes."_s;
// Kept apart from the message for malformed material JSON: this one is for members of the right
// kind whose values break the record's own rules.
const QString kInvalidRecord = u"Nome, tamanho ou identificador de material inválido."_s;

// Tests usually care only about the id, which blocks, entries, materials and notebooks refer to.
DisciplineRef discipline(const QString &id, const QString &name = u"Matemática"_s)
{
    return makeRef<Discipline>(Discipline{.id = id, .name = name, .color = 0xFF73D2EA, .plannedMinutes = 60});
}

// A valid material that belongs to discipline "d1". Tests damage one member at a time, so a
// refusal can be traced to that member.
StudyMaterial lesson()
{
    return StudyMaterial{.id = QString(32, u'a'),
                         .name = u"Aula 1.pdf"_s,
                         .extension = u"pdf"_s,
                         .disciplineId = u"d1"_s,
                         .scope = MaterialScope::discipline,
                         .size = 8,
                         .category = MaterialCategory::lesson,
                         .addedAt = DateTime::utc(2026, 3, 7, 12, 30)};
}

// Discipline and scope change together: planning material belongs to no discipline, and its
// disciplineId is written as null.
StudyMaterial planning()
{
    StudyMaterial m = lesson();
    m.disciplineId.reset();
    m.scope = MaterialScope::planning;
    m.category = MaterialCategory::general;
    return m;
}

// The base for the damage cases goes through the model and the encoder, so it is JSON the codec
// itself writes. Each call builds a new value, so changes in one case cannot reach the next.
Json richJson()
{
    return toJson(StudyState(test::richStateFields()));
}

// The cast to void discards the decoded state, as only the error matters here.
QString decodeError(const Json &json)
{
    return formatErrorOf([&] { (void)studyStateFromJson(json); });
}

} // namespace

// The text fixes the order of the members, null for absent values and 1.0 for a whole real number.
// A change to any of these alters what is stored, even where the JSON would compare as equal.
TEST(StudyStateJson, theEmptyStateIsWrittenExactly)
{
    EXPECT_EQ(toJsonText(toJson(StudyState())),
              u"{\"disciplines\":[],\"blocks\":[],\"entries\":[],\"notebooks\":{},\"goal\":\"\","
              "\"goalDate\":null,\"milestones\":[],\"avatar\":\"mage\",\"preferences\":{"
              "\"sessionView\":\"list\",\"hideGoalCountdown\":false,\"brandTheme\":\"tirven\","
              "\"appTheme\":\"black\",\"dailyGoalMinutes\":30,\"sessionSmoke\":true,"
              "\"restWeekdays\":[],\"reportLines\":false,\"wallpaper\":\"library\",\"cardsGlass\":true,"
              "\"character\":\"book\",\"butterflies\":true,\"embers\":true,\"glassBlur\":0.5,"
              "\"glassTransparency\":1.0,\"sessionAlarmEnabled\":true},\"profile\":{\"name\":\"\","
              "\"description\":\"\",\"photo\":null},\"materials\":[]}"_s);
    // Reading the text back must give the model's own defaults, so writer and reader are held to
    // the same empty state.
    const StudyState back = studyStateFromJson(toJson(StudyState()));
    EXPECT_TRUE(back.disciplines().isEmpty());
    EXPECT_EQ(back.goalDate(), std::nullopt);
    EXPECT_EQ(back.preferences(), StudyPreferences{});
    EXPECT_EQ(back.profile(), LocalProfile{});
}

// No notebooks are passed in, yet the state has one with a single page for "d1": building the
// state fills in what a discipline lacks.
TEST(StudyStateJson, theDefaultPageIsWrittenExactly)
{
    const StudyState state({.disciplines = {discipline(u"d1"_s)}});
    const Notebook &pages = *state.notebooks().find(u"d1"_s);
    // Asserted rather than expected, because pages[0] is read right after.
    ASSERT_EQ(pages.size(), 1);
    EXPECT_EQ(toJsonText(toJson(*pages[0])),
              u"{\"id\":\"main\",\"title\":\"Página 1\",\"document\":[],\"images\":[]}"_s);
}

// Building a state accepts a notebook whose discipline does not exist, and writing keeps it. Only
// reading refuses it, so a state that can be written is not always one that can be read back.
TEST(StudyStateJson, anOrphanNotebookIsWrittenButRefusedWhenReadBack)
{
    Notebooks given;
    // No discipline has the id "orphan", while "d2" below is a real one with a page of its own.
    given.insert(u"orphan"_s, {defaultNotePage()});
    given.insert(u"d2"_s, {makeRef<NotePage>(NotePage{.id = u"x"_s, .title = u"X"_s})});
    const StudyState state({.disciplines = {discipline(u"d1"_s), discipline(u"d2"_s)}, .notebooks = given});
    const Json json = toJson(state);
    EXPECT_TRUE(json["notebooks"].contains("orphan"));
    EXPECT_EQ(decodeError(json), kInconsistent);
}

TEST(StudyStateJson, aRichStateRoundTripsToTheSameText)
{
    const Json json = richJson();
    const StudyState back = studyStateFromJson(json);
    // Text is compared instead of Json values, so key order and the form of numbers count as well.
    EXPECT_EQ(toJsonText(toJson(back)), toJsonText(json));
    EXPECT_EQ(back.avatar(), u"tir"_s);
    // The second material has no discipline, which must survive as an absent value and not as an
    // empty id.
    EXPECT_EQ(back.materials()[1]->disciplineId, std::nullopt);
    // The end is not stored. It is worked out from the start and durationMs, so this checks both
    // members at once.
    EXPECT_EQ(back.entries()[0]->endedAt(), DateTime::utc(2026, 3, 1, 22, 1, 30));
}

// Three forms are in use: a bare day for milestones, a time without a zone for the goal date, and
// a UTC instant for materials and entries. Mixing them up would shift days or hours between time
// zones.
TEST(StudyStateJson, datesAreWrittenAsTheModelSays)
{
    const Json json = richJson();
    EXPECT_EQ(json["milestones"][0]["date"], "2026-03-07");
    EXPECT_EQ(json["milestones"][0].dump(),
              R"({"id":"m1","title":"Simulado","date":"2026-03-07","done":true})");
    EXPECT_EQ(json["goalDate"], "2026-11-08T00:00:00.000");
    // The instant keeps its microseconds, here 006007, where whole milliseconds would lose the
    // last three digits.
    EXPECT_EQ(json["materials"][0]["addedAt"], "2026-01-02T03:04:05.006007Z");

    const DateTime local = DateTime::local(2026, 7, 1, 9, 30);
    const StudyEntry entry{u"d1"_s, local, 60'000};
    // The expected text is worked out through toUtc, so the test holds in whatever time zone it
    // runs.
    EXPECT_EQ(toJson(entry).dump(),
              R"({"disciplineId":"d1","startedAt":")" + local.toUtc().toIso().toStdString()
                  + R"(","durationMs":60000})");
    EXPECT_TRUE(toJson(entry)["startedAt"].get<std::string>().ends_with("Z"));
    // A start with an offset is accepted and turned into UTC: 09:30 at -03:00 becomes 12:30.
    const StudyEntry read = studyEntryFromJson(
        Json::parse(R"({"disciplineId":"d1","startedAt":"2026-07-01T09:30:00.000-03:00","durationMs":1})"));
    EXPECT_TRUE(read.startedAt.isUtc());
    EXPECT_EQ(read.startedAt, DateTime::utc(2026, 7, 1, 12, 30));

    // Year 987 must be padded to four digits, so the day is written as 0987-01-02.
    const Milestone early{u"m"_s, u"t"_s, DateTime::local(987, 1, 2), false};
    EXPECT_EQ(toJson(early)["date"], "0987-01-02");
}

// Null and an absent key both mean no goal date. A number is not taken as none but raises
// TypeError.
TEST(StudyStateJson, aMissingOrNullGoalDateIsNone)
{
    Json json = richJson();
    json["goalDate"] = nullptr;
    EXPECT_EQ(studyStateFromJson(json).goalDate(), std::nullopt);
    json.erase("goalDate");
    EXPECT_EQ(studyStateFromJson(json).goalDate(), std::nullopt);
    json["goalDate"] = 5;
    EXPECT_TRUE(tirven::test::throwsTypeError([&] { (void)studyStateFromJson(json); }));
}

// Each case starts from a valid state and breaks one rule, with values of the right JSON kind, so
// it is the consistency checks that refuse it and not the reading of members.
TEST(StudyStateJson, theChecksRefuseInconsistentStates)
{
    using Change = std::function<void(Json &)>;
    // The long durations fail for different reasons. The last instant lies 8,640,000,000,000,000
    // ms after 1970, so 8.7e15 ms runs past it but still fits 64 bits in microseconds. 1e16 ms is
    // 1e19 microseconds, above the limit of about 9.22e18, so the check must not rely on a sum
    // that has already overflowed.
    const QList<std::pair<const char *, Change>> cases{
        {"duplicate discipline id", [](Json &j) { j["disciplines"][1]["id"] = "d1"; }},
        {"duplicate material id", [](Json &j) { j["materials"][1]["id"] = j["materials"][0]["id"]; }},
        {"material of an unknown discipline", [](Json &j) { j["materials"][0]["disciplineId"] = "zz"; }},
        {"blank discipline name", [](Json &j) { j["disciplines"][0]["name"] = " \t"; }},
        {"empty discipline id", [](Json &j) { j["disciplines"][0]["id"] = ""; }},
        {"negative planned minutes", [](Json &j) { j["disciplines"][0]["plannedMinutes"] = -1; }},
        {"colour wider than 32 bits", [](Json &j) { j["disciplines"][0]["color"] = 0x1FF000000LL; }},
        {"duplicate block id", [](Json &j) { j["blocks"][1]["id"] = "b1"; }},
        {"block of an unknown discipline", [](Json &j) { j["blocks"][0]["disciplineId"] = "zz"; }},
        {"block planned 0", [](Json &j) { j["blocks"][1]["plannedMs"] = 0; }},
        {"block spent above planned", [](Json &j) { j["blocks"][1]["spentMs"] = 600'001; }},
        {"block spent negative", [](Json &j) { j["blocks"][1]["spentMs"] = -1; }},
        {"entry of an unknown discipline", [](Json &j) { j["entries"][0]["disciplineId"] = "zz"; }},
        {"entry of 0 ms", [](Json &j) { j["entries"][0]["durationMs"] = 0; }},
        {"entry ending past the last instant",
         [](Json &j) { j["entries"][0]["durationMs"] = 8'700'000'000'000'000LL; }},
        {"entry whose end leaves 64 bits",
         [](Json &j) { j["entries"][0]["durationMs"] = 10'000'000'000'000'000LL; }},
        {"entry of the largest integer",
         [](Json &j) { j["entries"][0]["durationMs"] = std::numeric_limits<qint64>::max(); }},
        {"entry from the last instant ending past it",
         [](Json &j) {
             // The start is the last instant itself, valid on its own, so a single millisecond
             // more is enough to be refused.
             j["entries"][0]["startedAt"] = "+275760-09-13T00:00:00.000Z";
             j["entries"][0]["durationMs"] = 1;
         }},
        {"empty notebook", [](Json &j) { j["notebooks"]["d1"] = Json::array(); }},
        {"duplicate page id", [](Json &j) { j["notebooks"]["d2"].push_back(j["notebooks"]["d2"][0]); }},
        {"blank page title", [](Json &j) { j["notebooks"]["d2"][0]["title"] = " "; }},
        {"empty page id", [](Json &j) { j["notebooks"]["d2"][0]["id"] = ""; }},
        {"duplicate image record",
         [](Json &j) { j["notebooks"]["d2"][0]["images"].push_back(j["notebooks"]["d2"][0]["images"][0]); }},
        {"duplicate milestone id", [](Json &j) { j["milestones"].push_back(j["milestones"][0]); }},
        {"blank milestone title", [](Json &j) { j["milestones"][0]["title"] = ""; }},
        {"avatar book", [](Json &j) { j["avatar"] = "book"; }},
    };
    // The last case uses "book", which is a valid character in the preferences but not an avatar;
    // the two sets of names are separate.
    for (const auto &[name, change] : cases) {
        Json json = richJson();
        change(json);
        EXPECT_EQ(decodeError(json), kInconsistent) << name;
    }
    // The accepted side of the limit: a block may have spent exactly what was planned. 600,000 ms
    // passes, while 600,001 is refused in the table above.
    Json finished = richJson();
    finished["blocks"][1]["spentMs"] = 600'000;
    EXPECT_NO_THROW((void)studyStateFromJson(finished));
}

// Absent or wrong preferences, profile and materials share one readable message. Wrong kinds
// elsewhere raise TypeError instead, so callers have to expect both.
TEST(StudyStateJson, membersOfTheWrongKindRefuseTheWholeState)
{
    const QString missing = u"Preferências, perfil ou materiais ausentes ou inválidos."_s;
    for (const char *key : {"preferences", "profile", "materials"}) {
        Json json = richJson();
        // One Json serves both cases: the key is first removed, then put back below as text.
        json.erase(key);
        EXPECT_EQ(decodeError(json), missing) << key;
        json[key] = "x";
        EXPECT_EQ(decodeError(json), missing) << key;
    }
    using Change = std::function<void(Json &)>;
    // Numbers are not converted: the text "1500000" and the real 90000.0 are both refused where an
    // integer is needed, even though the value would fit.
    const QList<std::pair<const char *, Change>> typeErrors{
        {"text plannedMs", [](Json &j) { j["blocks"][0]["plannedMs"] = "1500000"; }},
        {"real durationMs", [](Json &j) { j["entries"][0]["durationMs"] = 90000.0; }},
        {"no milestones", [](Json &j) { j.erase("milestones"); }},
        {"numeric goal", [](Json &j) { j["goal"] = 1; }},
        {"done as text", [](Json &j) { j["milestones"][0]["done"] = "true"; }},
        {"notebook not an array", [](Json &j) { j["notebooks"]["d1"] = Json::object(); }},
        {"page not an object", [](Json &j) { j["notebooks"]["d2"][0] = 1; }},
        {"disciplines not an array", [](Json &j) { j["disciplines"] = Json::object(); }},
    };
    for (const auto &[name, change] : typeErrors) {
        Json json = richJson();
        change(json);
        EXPECT_TRUE(tirven::test::throwsTypeError([&] { (void)studyStateFromJson(json); })) << name;
    }
}

// Preferences, profile, materials and pages have messages of their own, which must reach the
// caller and not be replaced by the general one about inconsistent data.
TEST(StudyStateJson, errorsOfTheMembersPassThroughUnchanged)
{
    Json json = richJson();
    json["preferences"]["dailyGoalMinutes"] = 30.0;
    EXPECT_EQ(decodeError(json), u"Preferências inválidas; seus dados foram preservados."_s);
    // The state is built anew before each damage, otherwise the first error would hide the later
    // ones.
    json = richJson();
    json["profile"].erase("photo");
    EXPECT_EQ(decodeError(json), u"Perfil local inválido; seus dados foram preservados."_s);
    json = richJson();
    json["materials"][0]["scope"] = "shared";
    EXPECT_EQ(decodeError(json), u"Material de estudo inválido."_s);
    json = richJson();
    // The page's document still has a run that points to the image, so emptying the list leaves
    // that reference without a record.
    json["notebooks"]["d2"][0]["images"] = Json::array();
    EXPECT_EQ(decodeError(json), u"Imagem sem referência válida na página."_s);
    json = richJson();
    json["milestones"][0]["date"] = "7 de março";
    // Leaves the wording open and asks only that the result does not start with '<'.
    EXPECT_FALSE(decodeError(json).startsWith(u'<'));
}

TEST(StudyMaterialJson, jsonKeepsKeyOrderAndWritesTheInstantInUtc)
{
    StudyMaterial m = planning();
    // A local time with 250 ms shows that the writer converts to UTC and keeps the fraction.
    m.addedAt = DateTime::local(2026, 3, 7, 9, 15, 0, 250);
    const Json json = toJson(m);
    // disciplineId is written as null instead of being left out, and the scope comes last, after
    // addedAt.
    EXPECT_EQ(json.dump(),
              "{\"id\":\"" + std::string(32, 'a')
                  + "\",\"disciplineId\":null,\"name\":\"Aula 1.pdf\","
                    "\"extension\":\"pdf\",\"size\":8,\"category\":\"general\",\"addedAt\":\""
                  + m.addedAt.toUtc().toIso().toStdString() + "\",\"scope\":\"planning\"}");
    EXPECT_TRUE(m.addedAt.toUtc().toIso().endsWith(u'Z'));
    const StudyMaterial back = studyMaterialFromJson(json);
    EXPECT_EQ(back.disciplineId, std::nullopt);
    EXPECT_TRUE(back.addedAt.isUtc());
    // Compares the UTC value read back with the local one it came from, so it is the instant that
    // has to match.
    EXPECT_EQ(back.addedAt, m.addedAt);
    EXPECT_EQ(back.scope, MaterialScope::planning);
}

// A missing member, a wrong kind and an unknown name all give the same message here, unlike in the
// state's own members, where a wrong kind is a TypeError.
TEST(StudyMaterialJson, malformedJsonIsRefused)
{
    const QString invalid = u"Material de estudo inválido."_s;
    const Json good = toJson(lesson());
    // The category must be the stored name and not the label "Aulas", and the real 8.0 is refused
    // as a size although it equals 8.
    const QList<std::pair<const char *, std::function<void(Json &)>>> cases{
        {"no scope", [](Json &j) { j.erase("scope"); }},
        {"label as category", [](Json &j) { j["category"] = "Aulas"; }},
        {"real size", [](Json &j) { j["size"] = 8.0; }},
        {"numeric id", [](Json &j) { j["id"] = 5; }},
        {"numeric discipline id", [](Json &j) { j["disciplineId"] = 5; }},
        {"no addedAt", [](Json &j) { j.erase("addedAt"); }},
    };
    for (const auto &[name, change] : cases) {
        Json j = good;
        change(j);
        EXPECT_EQ(formatErrorOf([&] { (void)studyMaterialFromJson(j); }), invalid) << name;
    }
    Json badRecord = good;
    // The extension is still text, so the JSON is well formed. The capitals break the record's own
    // rule, which has a different message.
    badRecord["extension"] = "PDF";
    EXPECT_EQ(formatErrorOf([&] { (void)studyMaterialFromJson(badRecord); }), kInvalidRecord);
    Json badDate = good;
    badDate["addedAt"] = "ontem";
    EXPECT_FALSE(formatErrorOf([&] { (void)studyMaterialFromJson(badDate); }).startsWith(u'<'));
}
