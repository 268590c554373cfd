#include "domain/study/study_state.h"

#include "support/failures.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace tirven;
using tirven::test::formatErrorOf;

namespace {

const QString kInconsistent = u"Dados de estudo inconsistentes."_s;

DisciplineRef discipline(const QString &id, const QString &name = u"Matemática"_s)
{
    return makeRef<Discipline>(Discipline{.id = id, .name = name, .color = 0xFF73D2EA, .plannedMinutes = 60});
}

StudyMaterialRef material(const QString &id, std::optional<QString> disciplineId)
{
    const bool planning = !disciplineId;
    return makeRef<StudyMaterial>(StudyMaterial{
        .id = id,
        .name = u"Lista.pdf"_s,
        .extension = u"pdf"_s,
        .disciplineId = disciplineId,
        .scope = planning ? MaterialScope::planning : MaterialScope::discipline,
        .size = 1024,
        .category = planning ? MaterialCategory::general : MaterialCategory::summary,
        .addedAt = DateTime::utc(2026, 1, 2, 3, 4, 5, 6, 7)});
}

// A state that uses every kind of member, valid as a whole.
StudyState richState()
{
    StudyStateFields f;
    f.disciplines = {discipline(u"d1"_s), discipline(u"d2"_s, u"Física"_s)};
    f.blocks = {makeRef<StudyBlock>(StudyBlock{u"b1"_s, u"d1"_s, 1'500'000, 1'500'000}),
                makeRef<StudyBlock>(StudyBlock{u"b2"_s, u"d2"_s, 600'000, 0})};
    f.entries = {makeRef<StudyEntry>(StudyEntry{u"d1"_s, DateTime::utc(2026, 3, 1, 22, 0), 90'000})};
    NotePage page{.id = u"p1"_s, .title = u"Resumo"_s,
                  .document = NoteDocument::make({NoteRun(u"Olá\n"_s), NoteRun::ofImage(u"img-1"_s)}),
                  .images = {makeRef<NoteImage>(NoteImage{u"img-1"_s, u"a.png"_s, 10, 10, u""_s, 300})}};
    f.notebooks.insert(u"d2"_s, {makeRef<NotePage>(page)});
    f.goal = u"ENEM"_s;
    f.goalDate = DateTime::local(2026, 11, 8);
    f.milestones = {makeRef<Milestone>(Milestone{u"m1"_s, u"Simulado"_s, DateTime::local(2026, 3, 7), true})};
    f.avatar = u"tir"_s;
    f.preferences.dailyGoalMinutes = 120;
    f.profile = LocalProfile::edit(u"Ana"_s, u"Vestibulanda"_s, std::nullopt);
    f.materials = {material(QString(32, u'a'), u"d1"_s), material(QString(32, u'b'), std::nullopt)};
    return StudyState(f);
}

Json richJson()
{
    return richState().toJson();
}

QString decodeError(const Json &json)
{
    return formatErrorOf([&] { (void)StudyState::fromJson(json); });
}

} // namespace

TEST(StudyState, theEmptyStateIsWrittenExactly)
{
    EXPECT_EQ(toJsonText(StudyState().toJson()),
              u"{\"disciplines\":[],\"blocks\":[],\"entries\":[],\"notebooks\":{},\"goal\":\"\","
              "\"goalDate\":null,\"milestones\":[],\"avatar\":\"mage\",\"preferences\":{"
              "\"sessionView\":\"list\",\"hideGoalCountdown\":false,\"brandTheme\":\"tirven\","
              "\"appTheme\":\"black\",\"dailyGoalMinutes\":30,\"sessionSmoke\":true,"
              "\"restWeekdays\":[],\"reportLines\":false,\"wallpaper\":\"library\",\"cardsGlass\":true,"
              "\"character\":\"book\",\"butterflies\":true,\"embers\":true,\"glassBlur\":0.5,"
              "\"glassTransparency\":1.0,\"sessionAlarmEnabled\":true},\"profile\":{\"name\":\"\","
              "\"description\":\"\",\"photo\":null},\"materials\":[]}"_s);
    const StudyState back = StudyState::fromJson(StudyState().toJson());
    EXPECT_TRUE(back.disciplines().isEmpty());
    EXPECT_EQ(back.goalDate(), std::nullopt);
    EXPECT_EQ(back.preferences(), StudyPreferences{});
    EXPECT_EQ(back.profile(), LocalProfile{});
}

TEST(StudyState, everyDisciplineGetsANotebook)
{
    const StudyState state({.disciplines = {discipline(u"d1"_s)}});
    ASSERT_EQ(state.notebooks().keys(), QStringList{u"d1"_s});
    const Notebook &pages = *state.notebooks().find(u"d1"_s);
    ASSERT_EQ(pages.size(), 1);
    EXPECT_EQ(pages[0]->id, u"main"_s);
    EXPECT_EQ(pages[0]->title, u"Página 1"_s);
    EXPECT_EQ(pages[0]->document->text(), QString());
    EXPECT_TRUE(pages[0]->images.isEmpty());
    EXPECT_EQ(toJsonText(pages[0]->toJson()),
              u"{\"id\":\"main\",\"title\":\"Página 1\",\"document\":[],\"images\":[]}"_s);
}

TEST(StudyState, notebooksFollowTheDisciplinesThenKeepOthersInTheirOrder)
{
    Notebooks given;
    given.insert(u"orphan"_s, {defaultNotePage()});
    given.insert(u"d2"_s, {makeRef<NotePage>(NotePage{.id = u"x"_s, .title = u"X"_s})});
    const StudyState state({.disciplines = {discipline(u"d1"_s), discipline(u"d2"_s)}, .notebooks = given});
    EXPECT_EQ(state.notebooks().keys(), (QStringList{u"d1"_s, u"d2"_s, u"orphan"_s}));
    EXPECT_TRUE(same(state.notebooks().find(u"d2"_s)->at(0), given.find(u"d2"_s)->at(0)));

    // Such a state encodes, but is refused when read back.
    const Json json = state.toJson();
    EXPECT_TRUE(json["notebooks"].contains("orphan"));
    EXPECT_EQ(decodeError(json), kInconsistent);
}

TEST(StudyState, copyWithRenormalisesAndCarriesGoalAndAvatar)
{
    const StudyState state = richState();
    const QList<DisciplineRef> more = state.disciplines() + QList<DisciplineRef>{discipline(u"d3"_s)};
    const StudyState next = state.copyWith({.disciplines = more});
    EXPECT_EQ(next.notebooks().keys(), (QStringList{u"d1"_s, u"d2"_s, u"d3"_s}));
    EXPECT_EQ(next.notebooks().find(u"d3"_s)->at(0)->title, u"Página 1"_s);
    EXPECT_TRUE(same(next.notebooks().find(u"d2"_s)->at(0), state.notebooks().find(u"d2"_s)->at(0)));
    EXPECT_EQ(next.goal(), u"ENEM"_s);
    EXPECT_EQ(next.goalDate(), state.goalDate());
    EXPECT_EQ(next.avatar(), u"tir"_s);
    EXPECT_TRUE(same(next.blocks()[0], state.blocks()[0]));

    // The caller's later change of its own list never reaches the state.
    QList<DisciplineRef> mine{discipline(u"d1"_s)};
    const StudyState built({.disciplines = mine});
    mine.append(discipline(u"d9"_s));
    EXPECT_EQ(built.disciplines().size(), 1);
}

TEST(StudyState, aRichStateRoundTripsToTheSameText)
{
    const Json json = richJson();
    const StudyState back = StudyState::fromJson(json);
    EXPECT_EQ(toJsonText(back.toJson()), toJsonText(json));
    EXPECT_EQ(back.avatar(), u"tir"_s);
    EXPECT_EQ(back.materials()[1]->disciplineId, std::nullopt);
    EXPECT_EQ(back.entries()[0]->endedAt(), DateTime::utc(2026, 3, 1, 22, 1, 30));
}

TEST(StudyState, datesAreWrittenAsTheModelSays)
{
    const Json json = richJson();
    EXPECT_EQ(json["milestones"][0]["date"], "2026-03-07");
    EXPECT_EQ(json["milestones"][0].dump(),
              R"({"id":"m1","title":"Simulado","date":"2026-03-07","done":true})");
    EXPECT_EQ(json["goalDate"], "2026-11-08T00:00:00.000");
    EXPECT_EQ(json["materials"][0]["addedAt"], "2026-01-02T03:04:05.006007Z");

    const DateTime local = DateTime::local(2026, 7, 1, 9, 30);
    const StudyEntry entry{u"d1"_s, local, 60'000};
    EXPECT_EQ(entry.toJson().dump(),
              R"({"disciplineId":"d1","startedAt":")" + local.toUtc().toIso().toStdString()
                  + R"(","durationMs":60000})");
    EXPECT_TRUE(entry.toJson()["startedAt"].get<std::string>().ends_with("Z"));
    const StudyEntry read = StudyEntry::fromJson(
        Json::parse(R"({"disciplineId":"d1","startedAt":"2026-07-01T09:30:00.000-03:00","durationMs":1})"));
    EXPECT_TRUE(read.startedAt.isUtc());
    EXPECT_EQ(read.startedAt, DateTime::utc(2026, 7, 1, 12, 30));

    const Milestone early{u"m"_s, u"t"_s, DateTime::local(987, 1, 2), false};
    EXPECT_EQ(early.toJson()["date"], "0987-01-02");
}

TEST(StudyState, aMissingOrNullGoalDateIsNone)
{
    Json json = richJson();
    json["goalDate"] = nullptr;
    EXPECT_EQ(StudyState::fromJson(json).goalDate(), std::nullopt);
    json.erase("goalDate");
    EXPECT_EQ(StudyState::fromJson(json).goalDate(), std::nullopt);
    json["goalDate"] = 5;
    EXPECT_TRUE(tirven::test::throwsTypeError([&] { (void)StudyState::fromJson(json); }));
}

TEST(StudyState, blockTimesFollowTheQueueRules)
{
    const StudyBlock block{u"b"_s, u"d"_s, 1000, 1500};
    EXPECT_EQ(block.remainingMs(), 0);
    EXPECT_EQ(block.withSpent(-5).spentMs, 0);
    EXPECT_EQ(block.withSpent(5000).spentMs, 1000);
    EXPECT_EQ(block.withSpent(400).remainingMs(), 600);
    EXPECT_EQ(block.withSpent(400).id, u"b"_s);
}

TEST(StudyState, theChecksRefuseInconsistentStates)
{
    using Change = std::function<void(Json &)>;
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
        {"empty notebook", [](Json &j) { j["notebooks"]["d1"] = Json::array(); }},
        {"duplicate page id", [](Json &j) { j["notebooks"]["d2"].push_back(j["notebooks"]["d2"][0]); }},
        {"blank page title", [](Json &j) { j["notebooks"]["d2"][0]["title"] = " "; }},
        {"empty page id", [](Json &j) { j["notebooks"]["d2"][0]["id"] = ""; }},
        {"duplicate image record", [](Json &j) {
             j["notebooks"]["d2"][0]["images"].push_back(j["notebooks"]["d2"][0]["images"][0]);
         }},
        {"duplicate milestone id", [](Json &j) { j["milestones"].push_back(j["milestones"][0]); }},
        {"blank milestone title", [](Json &j) { j["milestones"][0]["title"] = ""; }},
        {"avatar book", [](Json &j) { j["avatar"] = "book"; }},
    };
    for (const auto &[name, change] : cases) {
        Json json = richJson();
        change(json);
        EXPECT_EQ(decodeError(json), kInconsistent) << name;
    }
    Json finished = richJson();
    finished["blocks"][1]["spentMs"] = 600'000;
    EXPECT_NO_THROW((void)StudyState::fromJson(finished));
}

TEST(StudyState, membersOfTheWrongKindRefuseTheWholeState)
{
    const QString missing = u"Preferências, perfil ou materiais ausentes ou inválidos."_s;
    for (const char *key : {"preferences", "profile", "materials"}) {
        Json json = richJson();
        json.erase(key);
        EXPECT_EQ(decodeError(json), missing) << key;
        json[key] = "x";
        EXPECT_EQ(decodeError(json), missing) << key;
    }
    using Change = std::function<void(Json &)>;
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
        EXPECT_TRUE(tirven::test::throwsTypeError([&] { (void)StudyState::fromJson(json); })) << name;
    }
}

TEST(StudyState, errorsOfTheMembersPassThroughUnchanged)
{
    Json json = richJson();
    json["preferences"]["dailyGoalMinutes"] = 30.0;
    EXPECT_EQ(decodeError(json), u"Preferências inválidas; seus dados foram preservados."_s);
    json = richJson();
    json["profile"].erase("photo");
    EXPECT_EQ(decodeError(json), u"Perfil local inválido; seus dados foram preservados."_s);
    json = richJson();
    json["materials"][0]["scope"] = "shared";
    EXPECT_EQ(decodeError(json), u"Material de estudo inválido."_s);
    json = richJson();
    json["notebooks"]["d2"][0]["images"] = Json::array();
    EXPECT_EQ(decodeError(json), u"Imagem sem referência válida na página."_s);
    json = richJson();
    json["milestones"][0]["date"] = "7 de março";
    EXPECT_FALSE(decodeError(json).startsWith(u'<'));
}
