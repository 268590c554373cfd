#include "domain/study/study_state.h"

#include "support/builders/state_builders.h"
#include "support/failures.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;
using namespace tirven;
using tirven::test::formatErrorOf;

namespace {

const QString kInconsistent = u"Dados de estudo inconsistentes."_s;

DisciplineRef stateDiscipline(const QString &id, const QString &name = u"Matemática"_s)
{
    return makeRef<Discipline>(Discipline{.id = id, .name = name, .color = 0xFF73D2EA, .plannedMinutes = 60});
}

StudyState richState()
{
    return StudyState(test::richStateFields());
}

QString makeError(StudyStateFields fields)
{
    return formatErrorOf([&] { (void)StudyState::make(std::move(fields)); });
}

// A copy of `record` changed by `change`, shared like the original.
template<class T>
Ref<T> changed(const Ref<T> &record, const std::function<void(T &)> &change)
{
    T copy = *record;
    change(copy);
    return makeRef<T>(std::move(copy));
}

NotePageRef changedPage(const StudyStateFields &f, const std::function<void(NotePage &)> &change)
{
    return changed<NotePage>(f.notebooks.find(u"d2"_s)->at(0), change);
}

} // namespace

TEST(StudyState, everyDisciplineGetsANotebook)
{
    const StudyState state({.disciplines = {stateDiscipline(u"d1"_s)}});
    ASSERT_EQ(state.notebooks().keys(), QStringList{u"d1"_s});
    const Notebook &pages = *state.notebooks().find(u"d1"_s);
    ASSERT_EQ(pages.size(), 1);
    EXPECT_EQ(pages[0]->id, u"main"_s);
    EXPECT_EQ(pages[0]->title, u"Página 1"_s);
    EXPECT_EQ(pages[0]->document->text(), QString());
    EXPECT_TRUE(pages[0]->images.isEmpty());
}

TEST(StudyState, notebooksFollowTheDisciplinesThenKeepOthersInTheirOrder)
{
    Notebooks given;
    given.insert(u"orphan"_s, {defaultNotePage()});
    given.insert(u"d2"_s, {makeRef<NotePage>(NotePage{.id = u"x"_s, .title = u"X"_s})});
    const StudyState state(
        {.disciplines = {stateDiscipline(u"d1"_s), stateDiscipline(u"d2"_s)}, .notebooks = given});
    EXPECT_EQ(state.notebooks().keys(), (QStringList{u"d1"_s, u"d2"_s, u"orphan"_s}));
    EXPECT_TRUE(same(state.notebooks().find(u"d2"_s)->at(0), given.find(u"d2"_s)->at(0)));

    // The constructor builds such a state; make refuses it.
    EXPECT_EQ(makeError(state.fields()), kInconsistent);
}

TEST(StudyState, copyWithRenormalisesAndCarriesGoalAndAvatar)
{
    const StudyState state = richState();
    const QList<DisciplineRef> more = state.disciplines() + QList<DisciplineRef>{stateDiscipline(u"d3"_s)};
    const StudyState next = state.copyWith({.disciplines = more});
    EXPECT_EQ(next.notebooks().keys(), (QStringList{u"d1"_s, u"d2"_s, u"d3"_s}));
    EXPECT_EQ(next.notebooks().find(u"d3"_s)->at(0)->title, u"Página 1"_s);
    EXPECT_TRUE(same(next.notebooks().find(u"d2"_s)->at(0), state.notebooks().find(u"d2"_s)->at(0)));
    EXPECT_EQ(next.goal(), u"ENEM"_s);
    EXPECT_EQ(next.goalDate(), state.goalDate());
    EXPECT_EQ(next.avatar(), u"tir"_s);
    EXPECT_TRUE(same(next.blocks()[0], state.blocks()[0]));

    // The caller's later change of its own list never reaches the state.
    QList<DisciplineRef> mine{stateDiscipline(u"d1"_s)};
    const StudyState built({.disciplines = mine});
    mine.append(stateDiscipline(u"d9"_s));
    EXPECT_EQ(built.disciplines().size(), 1);
}

TEST(StudyState, copyWithSharesTheListsItDoesNotChange)
{
    const StudyState state = richState();
    const StudyState next = state.copyWith({.blocks = QList<StudyBlockRef>{}});
    EXPECT_TRUE(next.disciplines().isSharedWith(state.disciplines()));
    EXPECT_TRUE(next.blocks().isEmpty());
    // The notebooks are carried over as they are, the one of no discipline included.
    StudyState::Fields orphan = state.fields();
    orphan.notebooks.insert(u"gone"_s, {defaultNotePage()});
    const StudyState withOrphan(orphan);
    const StudyState carried = withOrphan.copyWith({.entries = QList<StudyEntryRef>{}});
    EXPECT_EQ(carried.notebooks().keys(), withOrphan.notebooks().keys());
    for (const auto &[id, pages] : withOrphan.notebooks())
        EXPECT_TRUE(carried.notebooks().find(id)->isSharedWith(pages)) << qPrintable(id);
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

TEST(StudyState, makeBuildsASoundStateAsTheConstructorDoes)
{
    const StudyStateFields fields = test::richStateFields();
    const StudyState made = StudyState::make(fields);
    EXPECT_EQ(made.notebooks().keys(), StudyState(fields).notebooks().keys());
    EXPECT_EQ(made.notebooks().keys(), (QStringList{u"d1"_s, u"d2"_s}));
    EXPECT_TRUE(same(made.blocks()[0], fields.blocks[0]));
    EXPECT_TRUE(same(made.notebooks().find(u"d2"_s)->at(0), fields.notebooks.find(u"d2"_s)->at(0)));
    EXPECT_EQ(made.avatar(), u"tir"_s);
    EXPECT_NO_THROW((void)StudyState::make({}));
}

TEST(StudyState, makeRefusesInconsistentStates)
{
    using Change = std::function<void(StudyStateFields &)>;
    const QList<std::pair<const char *, Change>> cases{
        {"duplicate discipline id",
         [](StudyStateFields &f) { f.disciplines[1] = stateDiscipline(u"d1"_s, u"Física"_s); }},
        {"duplicate material id",
         [](StudyStateFields &f) {
             f.materials[1] =
                 changed<StudyMaterial>(f.materials[1], [&](StudyMaterial &m) { m.id = f.materials[0]->id; });
         }},
        {"material of an unknown discipline",
         [](StudyStateFields &f) {
             f.materials[0] =
                 changed<StudyMaterial>(f.materials[0], [](StudyMaterial &m) { m.disciplineId = u"zz"_s; });
         }},
        {"blank discipline name",
         [](StudyStateFields &f) { f.disciplines[0] = stateDiscipline(u"d1"_s, u" \t"_s); }},
        {"empty discipline id", [](StudyStateFields &f) { f.disciplines[0] = stateDiscipline(QString()); }},
        {"negative planned minutes",
         [](StudyStateFields &f) {
             f.disciplines[0] =
                 changed<Discipline>(f.disciplines[0], [](Discipline &d) { d.plannedMinutes = -1; });
         }},
        {"duplicate block id",
         [](StudyStateFields &f) {
             f.blocks[1] = changed<StudyBlock>(f.blocks[1], [](StudyBlock &b) { b.id = u"b1"_s; });
         }},
        {"block of an unknown discipline",
         [](StudyStateFields &f) {
             f.blocks[0] = changed<StudyBlock>(f.blocks[0], [](StudyBlock &b) { b.disciplineId = u"zz"_s; });
         }},
        {"block planned 0",
         [](StudyStateFields &f) {
             f.blocks[1] = changed<StudyBlock>(f.blocks[1], [](StudyBlock &b) { b.plannedMs = 0; });
         }},
        {"block spent above planned",
         [](StudyStateFields &f) {
             f.blocks[1] = changed<StudyBlock>(f.blocks[1], [](StudyBlock &b) { b.spentMs = 600'001; });
         }},
        {"block spent negative",
         [](StudyStateFields &f) {
             f.blocks[1] = changed<StudyBlock>(f.blocks[1], [](StudyBlock &b) { b.spentMs = -1; });
         }},
        {"entry of an unknown discipline",
         [](StudyStateFields &f) {
             f.entries[0] =
                 changed<StudyEntry>(f.entries[0], [](StudyEntry &e) { e.disciplineId = u"zz"_s; });
         }},
        {"entry of 0 ms",
         [](StudyStateFields &f) {
             f.entries[0] = changed<StudyEntry>(f.entries[0], [](StudyEntry &e) { e.durationMs = 0; });
         }},
        {"empty notebook", [](StudyStateFields &f) { f.notebooks.insert(u"d1"_s, {}); }},
        {"duplicate page id",
         [](StudyStateFields &f) {
             f.notebooks.insert(u"d2"_s, f.notebooks.value(u"d2"_s) + f.notebooks.value(u"d2"_s));
         }},
        {"blank page title",
         [](StudyStateFields &f) {
             f.notebooks.insert(u"d2"_s, {changedPage(f, [](NotePage &p) { p.title = u" "_s; })});
         }},
        {"empty page id",
         [](StudyStateFields &f) {
             f.notebooks.insert(u"d2"_s, {changedPage(f, [](NotePage &p) { p.id = QString(); })});
         }},
        {"duplicate image record",
         [](StudyStateFields &f) {
             f.notebooks.insert(u"d2"_s, {changedPage(f, [](NotePage &p) { p.images.append(p.images[0]); })});
         }},
        {"duplicate milestone id", [](StudyStateFields &f) { f.milestones.append(f.milestones[0]); }},
        {"blank milestone title",
         [](StudyStateFields &f) {
             f.milestones[0] = changed<Milestone>(f.milestones[0], [](Milestone &m) { m.title = QString(); });
         }},
        {"avatar book", [](StudyStateFields &f) { f.avatar = u"book"_s; }},
    };
    for (const auto &[name, change] : cases) {
        StudyStateFields fields = test::richStateFields();
        change(fields);
        EXPECT_EQ(makeError(std::move(fields)), kInconsistent) << name;
    }
    StudyStateFields finished = test::richStateFields();
    finished.blocks[1] = changed<StudyBlock>(finished.blocks[1], [](StudyBlock &b) { b.spentMs = 600'000; });
    EXPECT_NO_THROW((void)StudyState::make(std::move(finished)));
}

TEST(Discipline, aColourIsThirtyTwoBits)
{
    EXPECT_EQ(Discipline::checkedColor(0), 0u);
    EXPECT_EQ(Discipline::checkedColor(0xFFFFFFFFLL), 0xFFFFFFFFu);
    for (const qint64 value : {qint64(-1), qint64(0x100000000LL), qint64(0x1FF000000LL)})
        EXPECT_EQ(formatErrorOf([&] { (void)Discipline::checkedColor(value); }), kInconsistent) << value;
}
