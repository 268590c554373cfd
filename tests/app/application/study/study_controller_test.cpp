// The controller's core: construction, ids, the read-only getters, save status and disposal.
#include "support/builders/controller_fixture.h"

#include "support/system_zone.h"

using namespace Qt::StringLiterals;

namespace tirven::test {
namespace {

// Checks the study controller against a fake clock and an in-memory repository: what construction
// does to the state it is given, how ids are drawn, what the getters fall back to, how the save
// status moves and what disposal leaves running. An edit changes the state and notifies at once,
// while its save comes later, so a test can look at the state between the two. The repository's
// failures and saveMs make a save fail or last. The totals of today need a fixed time zone, which
// their fixture sets before it builds its state.
TEST(StudyControllerConstruction, putsFinishedBlocksLastOrKeepsTheVeryState)
{
    FakeClock clock;
    MemoryRepository repository(clock);
    // F has used up its 1'000 ms but stands first, so the constructor has to build a new state
    // with P ahead of it.
    const StudyStateRef unordered = makeRef<StudyState>(
        StudyState::Fields{.disciplines = {discipline(u"a"_s, u"A"_s)},
                           .blocks = {block(u"F"_s, u"a"_s, 1'000, 1'000), block(u"P"_s, u"a"_s, 1'000)}});
    StudyController reordered({.repository = repository}, unordered, clock);
    EXPECT_EQ(blockIds(*reordered.state()), (QStringList{u"P"_s, u"F"_s}));

    // Already in order: the controller must hold this very object, not an equal copy, since
    // callers compare states by reference.
    const StudyStateRef ordered = sampleState();
    StudyController kept({.repository = repository}, ordered, clock);
    EXPECT_TRUE(same(kept.state(), ordered));
    EXPECT_EQ(kept.selectedDisciplineId(), u"a"_s);
    EXPECT_EQ(kept.saveStatus().value(), StateSaveStatus::saved);

    StudyController empty({.repository = repository}, makeRef<StudyState>(), clock);
    EXPECT_EQ(empty.selectedDisciplineId(), std::nullopt);
    EXPECT_EQ(empty.selectedNotePage(), nullptr);
    EXPECT_EQ(empty.summaryBlock(), nullptr);

    // Time moves on so that a save left waiting on a timer would have run by now.
    clock.advance(1'000);
    EXPECT_TRUE(repository.saves.empty()); // construction saves nothing
}

using CoreTest = ControllerTest;

// Gives the flush a result, so that Started<bool> can hold it and tell when it is done.
QCoro::Task<bool> flushOf(StudyController &c)
{
    co_await c.flush();
    co_return true;
}

TEST_F(CoreTest, idsOfOneMicrosecondDifferByTheirCounter)
{
    StudyController &c = controller();
    const QString first = c.createDiscipline(u"Tema 1"_s, 1);
    const QString second = c.createDiscipline(u"Tema 2"_s, 2);
    // The clock did not move between the two calls, so both ids carry the same stamp and only the
    // counter, 0 then 1, keeps them apart.
    const QString stamp = QString::number(clock.nowUs());
    EXPECT_EQ(first, stamp + u"-0"_s);
    EXPECT_EQ(second, stamp + u"-1"_s);
}

class IdClashTest : public ControllerTest {
protected:
    // The only discipline already bears the id that the first draw yields at the clock's start:
    // the start stamp followed by "-0".
    IdClashTest()
        : ControllerTest(makeRef<StudyState>(StudyState::Fields{
            .disciplines = {discipline(QString::number(FakeClock::kStartNowUs) + u"-0"_s, u"A"_s)}}))
    {
    }
};

TEST_F(IdClashTest, anIdAlreadyInTheStateIsDrawnAgain)
{
    const QString id = controller().createDiscipline(u"Tema"_s, 1);
    EXPECT_EQ(id, QString::number(FakeClock::kStartNowUs) + u"-1"_s);
}

TEST_F(CoreTest, summaryBlockFallsBackInOrder)
{
    StudyController &c = controller();
    // The steps change one thing at a time, so each expectation shows which source gives the block
    // once the one before it is gone.
    EXPECT_EQ(c.summaryBlock()->id, u"A"_s); // the selected discipline's first block
    c.completeBlock(u"B"_s);
    EXPECT_EQ(c.summaryBlock()->id, u"B"_s); // the last block completed
    c.removeBlock(u"B"_s);
    c.selectDiscipline(u"b"_s);
    EXPECT_EQ(c.summaryBlock()->id, u"C"_s); // last block gone: the selected discipline's
    c.start(u"A"_s);
    EXPECT_EQ(c.summaryBlock()->id, u"A"_s); // the running block
}

TEST_F(CoreTest, selectedNotePageFallsBackToTheFirstPage)
{
    StudyController &c = controller();
    const NotePageRef page = c.selectedNotePage();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->id, u"main"_s);
    // The getter hands out the page object held by the state, not a copy of it.
    EXPECT_TRUE(same(page, state().notebooks().find(u"a"_s)->first()));
}

TEST_F(CoreTest, saveErrorIsSetThenClearedWithANotificationEachTime)
{
    StudyController &c = controller();
    // Only the next save fails; the one made by the flush below goes through.
    repository.failures = 1;
    c.createDiscipline(u"Tema"_s, 1);
    EXPECT_EQ(c.saveStatus().value(), StateSaveStatus::pending);
    settle();
    EXPECT_EQ(c.saveError(), StudyController::kSaveErrorText);
    EXPECT_EQ(c.saveStatus().value(), StateSaveStatus::failed);
    // One for the edit and one for the error that appeared.
    EXPECT_EQ(notifications, 2);

    // The flush saves the state that failed before, though no new edit was made; its success
    // clears the error, which is the third notification.
    Started<bool> flushed(flushOf(c));
    settle();
    ASSERT_TRUE(flushed.done());
    EXPECT_EQ(c.saveError(), std::nullopt);
    EXPECT_EQ(c.saveStatus().value(), StateSaveStatus::saved);
    EXPECT_EQ(notifications, 3);
    EXPECT_TRUE(same(repository.lastSaved(), c.state()));

    c.createDiscipline(u"Outro"_s, 2);
    settle();
    EXPECT_EQ(notifications, 4); // the edit only: no error to clear
}

TEST_F(CoreTest, afterDisposeNothingIsNotifiedNorReported)
{
    StudyController &c = controller();
    int statusChanges = 0;
    c.saveStatus().addListener([&] { ++statusChanges; });
    // Nothing was edited before, so disposal has no last save to make and the repository stays
    // empty.
    c.dispose();
    c.notifyListeners();
    c.createDiscipline(u"Tema"_s, 1);
    settle();
    EXPECT_EQ(notifications, 0);
    EXPECT_EQ(statusChanges, 0);
    EXPECT_TRUE(repository.saves.empty());
    // Refused although the revision is the current one: disposal alone decides.
    EXPECT_FALSE(c.addStudyBlock(5, u"a"_s, c.dataRevision(), std::nullopt));
}

TEST_F(CoreTest, disposeStartsALastSaveOfWhatWaits)
{
    StudyController &c = controller();
    c.createDiscipline(u"Tema"_s, 1);
    // Taken before disposal, to show that the last save writes the state as the edit left it.
    const StudyStateRef last = c.state();
    c.dispose();
    settle();
    ASSERT_EQ(repository.saves.size(), 1u);
    EXPECT_TRUE(same(repository.lastSaved(), last));
}

TEST_F(CoreTest, disposeThenDestructionStillSavesTheNewestState)
{
    // A save now lasts 50 ms of the fake clock, long enough to destroy the controller while it
    // runs.
    repository.saveMs = 50;
    auto owned = std::make_unique<StudyController>(StudyController::Stores{.repository = repository},
                                                   test::sampleState(), clock);
    owned->createDiscipline(u"Tema"_s, 1);
    const StudyStateRef last = owned->state();
    QCoro::Task<> teardown = owned->dispose();
    // The teardown task must not need the controller any more: it is still waiting here, and ends
    // only when the clock reaches the end of the save.
    owned.reset();
    EXPECT_FALSE(teardown.isReady());
    clock.advance(50);
    EXPECT_TRUE(teardown.isReady());
    ASSERT_EQ(repository.saves.size(), 1u);
    EXPECT_TRUE(same(repository.lastSaved(), last));
}

// Set before the state of the test is built, which reads local dates.
struct SaoPauloZone {
    SystemZone zone{"America/Sao_Paulo"};
};

// The order of the bases matters: SaoPauloZone is built first, so the zone is in force when
// stateOfToday() runs for the second base.
class TodayTotalsTest : public SaoPauloZone, public ControllerTest {
protected:
    TodayTotalsTest()
        : ControllerTest(stateOfToday())
    {
    }

    static StudyStateRef stateOfToday()
    {
        // The fake clock starts at 2026-03-07 06:00 in São Paulo.
        const StudyStateRef base = sampleState();
        StudyState::Fields f = base->fields();
        // An entry runs from its start for its duration. That of a fills 05:00 to 05:10 today;
        // that of b runs from 23:00 yesterday to 01:00, so only its second hour, 3'600'000 ms,
        // belongs to today.
        f.entries = {entry(u"a"_s, DateTime::local(2026, 3, 7, 5, 0), 600'000),
                     entry(u"b"_s, DateTime::local(2026, 3, 6, 23, 0), 2 * 3'600'000)};
        return makeRef<StudyState>(f);
    }
};

TEST_F(TodayTotalsTest, storedEntriesOfTodayPlusTheLiveRun)
{
    StudyController &c = controller();
    ASSERT_EQ(clock.now().hour(), 6);
    DisciplineTimes totals = c.todayStudyTotals();
    EXPECT_EQ(totals.value(u"a"_s), 600'000);
    EXPECT_EQ(totals.value(u"b"_s), 3'600'000);

    c.start(u"C"_s);
    // The sum must take the checkpointed and the live part once each: 5 s + 2 s = 7 s on top of
    // b's stored hour.
    clock.advance(7'000); // 5 s checkpointed, 2 s live
    totals = c.todayStudyTotals();
    EXPECT_EQ(totals.value(u"b"_s), 3'600'000 + 7'000);
    clock.advance(1'000);
    EXPECT_EQ(c.todayStudyTotals().value(u"b"_s), 3'600'000 + 8'000);
    // Forgetting the run takes back its checkpointed seconds too, so b returns to exactly one
    // hour.
    c.pause(); // a short run: forgotten
    EXPECT_EQ(c.todayStudyTotals().value(u"b"_s), 3'600'000);
}

TEST_F(TodayTotalsTest, aNewDayStartsFromZero)
{
    StudyController &c = controller();
    EXPECT_EQ(c.todayStudyTotals().size(), 2);
    // 06:00 plus 18 hours is midnight. Disciplines without time today are left out of the map, not
    // listed with zero.
    clock.advance(18 * 3'600'000); // 2026-03-08 00:00 local
    EXPECT_TRUE(c.todayStudyTotals().isEmpty());
}

TEST_F(TodayTotalsTest, anEntryEndingLaterCountsOnlyUpToNowOnEveryRead)
{
    // The computer's clock was set back: a stored entry now lies partly in the future.
    clock.setNow(DateTime::local(2026, 3, 7, 4, 0));
    StudyController &c = controller();
    // At 04:00 the entry of a has not begun, while that of b ended at 01:00 and counts its full
    // hour of today.
    EXPECT_EQ(c.todayStudyTotals().value(u"a"_s), 0);
    EXPECT_EQ(c.todayStudyTotals().value(u"b"_s), 3'600'000);
    // Five of the ten minutes have passed at 05:05. The same controller must work this out anew,
    // not repeat the zero it gave before.
    clock.setNow(DateTime::local(2026, 3, 7, 5, 5));
    EXPECT_EQ(c.todayStudyTotals().value(u"a"_s), 300'000);
}

} // namespace
} // namespace tirven::test
