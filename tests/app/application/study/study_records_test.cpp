// Study entries by hand, milestones, the goal, the local profile and material records.
#include "support/builders/controller_fixture.h"

using namespace Qt::StringLiterals;

namespace tirven::test {
namespace {

// Turns the outcome of call into one string, so a single EXPECT_EQ checks both the exception type
// and its text. An exception that is not an E gives "<other error>", and a normal return gives
// "<no error>". E cannot be deduced, so callers name it; it must have a message() that converts to
// QString.
template<class E, class F>
QString errorOf(F &&call)
{
    try {
        call();
    } catch (const E &e) {
        return e.message();
    } catch (...) {
        return u"<other error>"_s;
    }
    return u"<no error>"_s;
}

template<class F>
QString stateErrorOf(F &&call)
{
    return errorOf<StateError>(call);
}

template<class F>
QString formatErrorOf(F &&call)
{
    return errorOf<FormatError>(call);
}

using RecordsTest = ControllerTest;

// Covers adding by hand: the order of the list, the units, the revision guard and the overlap
// check against a run still in progress.
TEST_F(RecordsTest, manualStudyGoesFirstAndCountsTheRunningBlock)
{
    StudyController &c = controller();
    const DateTime nine = clock.now(); // 2026-03-07T09:00Z
    // The two intervals are 07:00 to 07:30 and 05:00 to 05:15, so they do not collide. The entry
    // added last must come out at index 0.
    const StudyEntryRef first = c.addManualStudy(u"a"_s, c.dataRevision(), 30, nine - Duration::fromHours(2));
    const StudyEntryRef second =
        c.addManualStudy(u"b"_s, c.dataRevision(), 15, nine - Duration::fromHours(4));
    ASSERT_EQ(state().entries().size(), 2);
    EXPECT_TRUE(same(state().entries()[0], second));
    EXPECT_TRUE(same(state().entries()[1], first));
    EXPECT_TRUE(first->startedAt.isUtc());
    // The method takes minutes while the entry stores milliseconds: 30 becomes 1'800'000.
    EXPECT_EQ(first->durationMs, 30 * 60'000);

    // The interval from 03:00 to 03:10 is free, so the wrong revision is the one reason for this
    // refusal.
    EXPECT_EQ(stateErrorOf(
                  [&] { c.addManualStudy(u"a"_s, c.dataRevision() + 1, 10, nine - Duration::fromHours(6)); }),
              u"Os dados mudaram. Feche e abra o formulário novamente."_s);

    // Four seconds into a run nothing is checkpointed yet, but that time is already taken.
    c.start(u"A"_s);
    // The run began at 09:00:00 and the clock now reads 09:00:04. The minute tried below starts 62
    // s earlier, at 08:59:02, and ends at 09:00:02, two seconds inside the run. An overlap check
    // that looked at stored entries alone would let it through.
    clock.advance(4'000);
    ASSERT_EQ(c.checkpointedMs(), 0);
    EXPECT_EQ(
        argumentErrorOf(
            [&] { c.addManualStudy(u"b"_s, c.dataRevision(), 1, clock.now() - Duration::fromSeconds(62)); }),
        u"Já existe estudo nesse horário. Escolha um intervalo sem sobreposição para não contar tempo duas vezes."_s);
    EXPECT_EQ(state().entries().size(), 2);
}

// Edits and removals are guarded in three ways: the data revision, the identity of the entry
// object and a timer that is not running.
TEST_F(RecordsTest, correctionsWaitForThePausedTimerAndTheSameEntry)
{
    StudyController &c = controller();
    const DateTime start = clock.now() - Duration::fromHours(3);
    const StudyEntryRef entry = c.addManualStudy(u"a"_s, 0, 30, start);
    settle();
    // Counted after settle(), so the save caused by the add is already in the baseline.
    const size_t saves = repository.saves.size();

    // An edit that changes no value hands back the very same object and causes no save. The
    // duration is in milliseconds here, unlike the minutes of addManualStudy.
    EXPECT_TRUE(same(c.editStudyEntry(entry, u"a"_s, 30 * 60'000, 0, start), entry));
    settle();
    EXPECT_EQ(repository.saves.size(), saves);

    // A real edit puts a new object in the list. From here on the old reference is stale, and
    // using it is refused even though the entry still exists in its new form.
    const StudyEntryRef longer = c.editStudyEntry(entry, u"b"_s, 45 * 60'000, 0, start);
    EXPECT_TRUE(same(state().entries()[0], longer));
    EXPECT_EQ(longer->disciplineId, u"b"_s);
    EXPECT_EQ(stateErrorOf([&] { c.editStudyEntry(entry, u"a"_s, 60'000, 0, start); }),
              u"O registro mudou. Abra-o novamente."_s);

    c.start(u"A"_s);
    EXPECT_EQ(stateErrorOf([&] { c.editStudyEntry(longer, u"a"_s, 60'000, 0, start); }),
              u"Pause o cronômetro antes de editar um registro."_s);
    EXPECT_EQ(stateErrorOf([&] { c.removeStudyEntry(longer, 0); }),
              u"Pause o cronômetro antes de excluir um registro."_s);
    // No time passed since the start, so this pause adds no entry and the list holds just the one
    // removed next.
    c.pause();

    c.removeStudyEntry(longer, 0);
    EXPECT_TRUE(state().entries().isEmpty());
    EXPECT_EQ(stateErrorOf([&] { c.removeStudyEntry(longer, 0); }), u"O registro mudou. Abra-o novamente."_s);
    // The entry is gone and the revision is wrong too, yet the message is about the data: the
    // revision is checked before the entry. Revision 0 was still accepted one line up, so adding,
    // editing, timing and removing entries do not raise it.
    EXPECT_EQ(stateErrorOf([&] { c.removeStudyEntry(longer, 1); }),
              u"Os dados mudaram. Abra o registro novamente."_s);
}

// A milestone is a day, not a moment: the time given is dropped on adding and on editing, here
// 15:30 and 08:00.
TEST_F(RecordsTest, milestonesKeepTheCalendarDay)
{
    StudyController &c = controller();
    c.addMilestone(u"   "_s, DateTime::local(2026, 5, 10, 15, 30));
    EXPECT_TRUE(state().milestones().isEmpty());
    c.addMilestone(u" Simulado "_s, DateTime::local(2026, 5, 10, 15, 30));
    ASSERT_EQ(state().milestones().size(), 1);
    const MilestoneRef shown = state().milestones()[0];
    EXPECT_EQ(shown->title, u"Simulado"_s);
    EXPECT_EQ(shown->date, DateTime::local(2026, 5, 10));

    // The conditional setter reports false when it changes nothing. The next call fails for
    // another reason, a revision that is not current.
    EXPECT_FALSE(c.setMilestoneDoneIfCurrent(shown, false, 0)); // already not done
    EXPECT_FALSE(c.setMilestoneDoneIfCurrent(shown, true, 1));
    // The edit keeps the id but replaces the object, so the reference held in shown no longer
    // matches.
    c.editMilestone(shown->id, u"Simulado 2"_s, DateTime::local(2026, 5, 11, 8));
    EXPECT_FALSE(c.setMilestoneDoneIfCurrent(shown, true, 0)); // edited elsewhere: a new object
    const MilestoneRef edited = state().milestones()[0];
    EXPECT_EQ(edited->date, DateTime::local(2026, 5, 11));
    ASSERT_TRUE(c.setMilestoneDoneIfCurrent(edited, true, 0));
    EXPECT_TRUE(state().milestones()[0]->done);
    // The toggle is given the object fetched before the flag was set, but it goes by what the
    // state holds now and turns true back into false.
    c.toggleMilestone(*edited);
    EXPECT_FALSE(state().milestones()[0]->done);
    c.removeMilestone(edited->id);
    EXPECT_TRUE(state().milestones().isEmpty());
}

TEST_F(RecordsTest, goalAndProfile)
{
    StudyController &c = controller();
    c.setGoal(u"  Passar no vestibular "_s, DateTime::local(2026, 11, 8));
    EXPECT_EQ(state().goal(), u"Passar no vestibular"_s);
    EXPECT_EQ(state().goalDate(), DateTime::local(2026, 11, 8));
    // Passing no date clears the stored one. The profile photo works differently: giving none
    // keeps it.
    c.setGoal(u""_s, std::nullopt);
    EXPECT_FALSE(state().goalDate().has_value());

    c.setLocalProfile(u" Ana "_s, u"Estudante"_s, std::nullopt, false);
    EXPECT_EQ(state().profile().name, u"Ana"_s);
    // After trimming, the name equals the stored one. Such a call must leave the same state object
    // in place and notify nobody.
    const StudyStateRef before = c.state();
    const int seen = notifications;
    c.setLocalProfile(u"Ana"_s, u"Estudante"_s, std::nullopt, false);
    EXPECT_TRUE(same(c.state(), before));
    EXPECT_EQ(notifications, seen);

    const ProfilePhoto photo = ProfilePhoto::fromEncoded(
        u"iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg=="_s);
    // A new photo together with the remove flag contradict each other, so the call is refused
    // rather than letting one of them win.
    EXPECT_EQ(argumentErrorOf([&] { c.setLocalProfile(u"Ana"_s, u""_s, photo, true); }),
              u"Escolha adicionar ou remover a foto, não ambos."_s);
    c.setLocalProfile(u"Ana"_s, u"Estudante"_s, photo, false);
    c.setLocalProfile(u"Ana B."_s, u"Estudante"_s, std::nullopt, false);
    EXPECT_EQ(state().profile().photo, photo); // kept when none is given
    c.setLocalProfile(u"Ana B."_s, u"Estudante"_s, std::nullopt, true);
    EXPECT_FALSE(state().profile().photo.has_value());
}

TEST_F(RecordsTest, aMaterialEditTheRulesRefuseChangesNothing)
{
    const StudyMaterialRef pdf = makeRef<StudyMaterial>(StudyMaterial{.id = QString(32, u'a'),
                                                                      .name = u"Aula 1.pdf"_s,
                                                                      .extension = u"pdf"_s,
                                                                      .disciplineId = u"a"_s,
                                                                      .size = 1000,
                                                                      .category = MaterialCategory::lesson,
                                                                      .addedAt = DateTime::utc(2026, 3, 1)});
    // This controller starts from its own state, which holds just this material, while sharing the
    // repository and clock of the fixture.
    StudyController c({.repository = repository},
                      makeRef<StudyState>(sampleState()->copyWith({.materials = QList{pdf}})), clock);
    // The last argument asks for removal, but the name contains a slash. The name is refused
    // first, so the material must still be there afterwards.
    EXPECT_EQ(formatErrorOf([&] { c.editStudyMaterial(pdf->id, std::nullopt, u"a/b.pdf"_s, true); }),
              u"Nome, tamanho ou identificador de material inválido."_s);
    ASSERT_EQ(c.state()->materials().size(), 1);

    c.editStudyMaterial(pdf->id, MaterialCategory::summary, u"  Resumo.pdf "_s);
    const StudyMaterialRef edited = c.state()->materials()[0];
    EXPECT_EQ(edited->name, u"Resumo.pdf"_s);
    EXPECT_EQ(edited->category, MaterialCategory::summary);
    EXPECT_EQ(edited->id, pdf->id);
    // With neither category nor name given, the remove flag alone deletes the material.
    c.editStudyMaterial(pdf->id, std::nullopt, std::nullopt, true);
    EXPECT_TRUE(c.state()->materials().isEmpty());
}

} // namespace
} // namespace tirven::test
