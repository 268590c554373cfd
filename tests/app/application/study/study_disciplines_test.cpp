// Creating, editing, selecting, clearing and removing disciplines, with the order of the steps of
// a removal and the folder kept when the state without the discipline could not be saved.
#include "support/builders/controller_fixture.h"

#include "domain/disciplines/discipline_palette.h"

using namespace Qt::StringLiterals;

namespace tirven::test {
namespace {

// Exercises the life of a discipline in the controller: naming and colouring it, selecting it,
// clearing its history or materials, and removing it with all it owns. Refused names, minutes and
// colours come back as argument errors, whereas stale revisions and unknown ids give false or are
// passed over. A removal changes the state in memory at once, then saves the flashcards and the
// state, and deletes the folder last. RemovalTest records these steps in one log, so their order
// can be compared.
const QString kDuplicate = u"Já existe uma disciplina com esse nome."_s;

using DisciplinesTest = ControllerTest;

TEST_F(DisciplinesTest, createDisciplineUsesTheCatalogueSpellingAndRefusesDuplicates)
{
    StudyController &c = controller();
    const QString id = c.createDiscipline(u"  matemática "_s, 0xFF010203);
    const DisciplineRef made = state().discipline(id);
    ASSERT_NE(made, nullptr);
    // Spaces at the ends are dropped, and the catalogue's spelling replaces the lower-case one
    // that was typed.
    EXPECT_EQ(made->name, u"Matemática"_s);
    EXPECT_EQ(made->color, 0xFF010203u);
    EXPECT_EQ(made->plannedMinutes, 0);
    EXPECT_EQ(notifications, 1);
    // Duplicates are found without regard to case or accents: MATEMATICA meets the Matemática made
    // above.
    EXPECT_EQ(argumentErrorOf([&] { c.createDiscipline(u"MATEMATICA"_s, 0xFF0A0B0C); }), kDuplicate);
    EXPECT_EQ(argumentErrorOf([&] { c.createDiscipline(u"  química  "_s, 0xFF0A0B0C); }), kDuplicate);
    // A name outside the catalogue is only trimmed at its ends; the three spaces inside it stay.
    const QString own = c.createDiscipline(u" Meu   Tema "_s, 0xFF0A0B0C);
    EXPECT_EQ(state().discipline(own)->name, u"Meu   Tema"_s);
}

TEST_F(DisciplinesTest, createDisciplineWithAUsedColourGetsTheNextFreeOne)
{
    StudyController &c = controller();
    // The name is free but the colour is taken, which is no error here: creation picks another
    // colour, where an edit with a taken colour is refused.
    const QString id = c.createDiscipline(u"Geometria"_s, 0xFF73D2EA);
    QSet<quint32> used{0xFF73D2EA, 0xFFB597EE, 0xFFE77F4D};
    EXPECT_EQ(state().discipline(id)->color, nextDisciplineColor(used));
}

TEST_F(DisciplinesTest, createDisciplineNameLength)
{
    StudyController &c = controller();
    const QString message = u"Use um nome de até 80 caracteres."_s;
    // 81 is one over the limit and the last call, with 80, sits right on it. A name of white space
    // alone gets the same message as one that is too long.
    EXPECT_EQ(argumentErrorOf([&] { c.createDiscipline(QString(81, u'x'), 1); }), message);
    EXPECT_EQ(argumentErrorOf([&] { c.createDiscipline(u" \t "_s, 1); }), message);
    EXPECT_EQ(argumentErrorOf([&] { c.createDiscipline(QString(80, u'x'), 1); }), u"<no error>"_s);
}

TEST_F(DisciplinesTest, editDisciplineRules)
{
    StudyController &c = controller();
    EXPECT_EQ(argumentErrorOf([&] { c.editDiscipline(u"b"_s, u"Química Orgânica"_s, 0, 0xFFB597EE); }),
              u"O nome de uma disciplina do app não muda."_s);
    // Another name of the catalogue is refused as well: b keeps its own name, whatever the new one
    // is.
    EXPECT_EQ(argumentErrorOf([&] { c.editDiscipline(u"b"_s, u"Matemática"_s, 0, 0xFFB597EE); }),
              u"O nome de uma disciplina do app não muda."_s);
    EXPECT_EQ(argumentErrorOf([&] { c.editDiscipline(u"a"_s, u"  "_s, 0, 1); }),
              u"Nome e planejamento inválidos."_s);
    // 1'441 is one minute more than a day has.
    EXPECT_EQ(argumentErrorOf([&] { c.editDiscipline(u"a"_s, u"Química"_s, 1'441, 1); }),
              u"Nome e planejamento inválidos."_s);
    // Without its accent the name still meets Química, which belongs to another discipline.
    EXPECT_EQ(argumentErrorOf([&] { c.editDiscipline(u"u"_s, u"quimica"_s, 0, 1); }), kDuplicate);
    // A rename keeps to the length of a new name, in UTF-16 units (41 books are 82).
    EXPECT_EQ(argumentErrorOf([&] { c.editDiscipline(u"u"_s, QString(81, u'x'), 0, 0xFFE77F4D); }),
              u"Use um nome de até 80 caracteres."_s);
    EXPECT_EQ(argumentErrorOf([&] { c.editDiscipline(u"u"_s, u"\U0001F4DA"_s.repeated(41), 0, 0xFFE77F4D); }),
              u"Use um nome de até 80 caracteres."_s);
    // The colour is b's. The name is the discipline's own, so the colour is the only thing to
    // refuse.
    EXPECT_EQ(argumentErrorOf([&] { c.editDiscipline(u"a"_s, u"Química"_s, 0, 0xFFB597EE); }),
              u"Essa cor já é usada por outra disciplina."_s);
    // A refused edit throws before anything changes, so listeners hear nothing.
    EXPECT_EQ(notifications, 0);

    // For b this counts as no rename, because case and accents are ignored; the stored name keeps
    // the catalogue's spelling.
    c.editDiscipline(u"b"_s, u"  FISICA "_s, 120, 0xFFB597EE); // its own colour, the same name
    const DisciplineRef b = state().discipline(u"b"_s);
    EXPECT_EQ(b->name, u"Física"_s);
    EXPECT_EQ(b->plannedMinutes, 120);
    // An edit replaces the discipline in its place and does not move it in the list.
    EXPECT_EQ(state().disciplines()[1]->id, u"b"_s);

    c.editDiscipline(u"u"_s, u" Cálculo I "_s, 0, 0xFF123456);
    EXPECT_EQ(state().discipline(u"u"_s)->name, u"Cálculo I"_s);
    // An unknown id is passed over before the other values are looked at: the empty name and the
    // minus one raise no error, and the count stays at the two edits above.
    c.editDiscipline(u"gone"_s, u""_s, -1, 0);
    EXPECT_EQ(notifications, 2);
}

// Starts from the sample state with a block, an entry and a material of u, next to an entry and a
// material of a and a planning material of no discipline, so a removal that takes too much or too
// little shows.
class RemovalTest : public ControllerTest {
protected:
    RemovalTest()
        : ControllerTest(stateWithMaterials())
    {
    }

    static StudyStateRef stateWithMaterials()
    {
        const StudyStateRef base = sampleState();
        StudyState::Fields f = base->fields();
        f.blocks.append(block(u"U1"_s, u"u"_s, 60'000));
        f.entries = {entry(u"u"_s, DateTime::utc(2026, 3, 1, 10), 600'000),
                     entry(u"a"_s, DateTime::utc(2026, 3, 1, 11), 600'000)};
        f.materials = {material(u"m1"_s, u"u"_s), material(u"m2"_s, u"a"_s), material(u"m3"_s, std::nullopt)};
        return makeRef<StudyState>(f);
    }
    static StudyMaterialRef material(const QString &id, const std::optional<QString> &disciplineId)
    {
        // The two-letter id repeated 16 times gives 32 characters; materialIds() cuts it back to
        // the first two. The scope follows from whether a discipline is given.
        return makeRef<StudyMaterial>(
            StudyMaterial{.id = id.repeated(16),
                          .name = id + u".pdf"_s,
                          .extension = u"pdf"_s,
                          .disciplineId = disciplineId,
                          .scope = disciplineId ? MaterialScope::discipline : MaterialScope::planning,
                          .size = 10});
    }
    QStringList materialIds()
    {
        QStringList ids;
        for (const StudyMaterialRef &m : state().materials())
            ids.append(m->id.left(2));
        return ids;
    }
    // One card for each of two disciplines, so that removing u must leave the card of a.
    static FlashcardLibraryRef cardsOfAAndU()
    {
        FlashcardLibrary library;
        for (const QString &d : {u"a"_s, u"u"_s}) {
            Flashcard card;
            card.id = u"card-"_s + d;
            card.disciplineId = d;
            card.created = DateTime::utc(2026, 3, 1);
            library.cards.append(makeRef<Flashcard>(std::move(card)));
        }
        return makeRef<FlashcardLibrary>(std::move(library));
    }
    QStringList cardDisciplines() const
    {
        QStringList ids;
        for (const FlashcardRef &card : cards.library()->cards)
            ids.append(card->disciplineId);
        return ids;
    }
    // Ties the flashcards, the state's repository and the folder deleter to the one log. The cards
    // are loaded to the end first, so a removal finds them in memory. Tests that skip this call
    // run without flashcards and without the logging deleter.
    void wire(StudyController &c)
    {
        syncWait(cards.load());
        c.setFlashcards(&cards);
        c.setDeleteDisciplineFolder([this](const QString &id) -> QCoro::Task<> {
            log.append(u"folder-deleted "_s + id);
            co_return;
        });
        repository.log = &log;
    }

    // Members are built in the order they are declared: the log comes before the store that takes
    // it, and the store before the controller that takes the store.
    QStringList log;
    std::shared_ptr<LoggingFlashcardStore> cardStore =
        std::make_shared<LoggingFlashcardStore>(cardsOfAAndU(), log);
    FlashcardController cards{cardStore, clock};
};

TEST_F(RemovalTest, removeDisciplineDropsAllItOwnsThenSavesThenDeletesTheFolder)
{
    StudyController &c = controller();
    wire(c);
    // Selecting the discipline about to go makes the fall back to a visible below.
    c.selectDiscipline(u"u"_s);
    const qint64 data = c.dataRevision();
    const qint64 queue = c.queueRevision();
    // Runs up to the first wait. All that is checked before settle() has therefore changed in
    // memory while nothing is saved yet.
    Started<bool> removal(c.removeDiscipline(u"u"_s, data));
    EXPECT_EQ(state().discipline(u"u"_s), nullptr);
    EXPECT_EQ(blockIds(state()), (QStringList{u"A"_s, u"B"_s, u"C"_s}));
    ASSERT_EQ(state().entries().size(), 1);
    EXPECT_EQ(state().entries()[0]->disciplineId, u"a"_s);
    EXPECT_FALSE(state().notebooks().contains(u"u"_s));
    EXPECT_EQ(materialIds(), (QStringList{u"m2"_s, u"m3"_s}));
    // One step for the whole removal, though blocks, entries, notebooks and materials all changed.
    EXPECT_EQ(c.dataRevision(), data + 1);
    EXPECT_EQ(c.queueRevision(), queue + 1);
    EXPECT_EQ(c.selectedDisciplineId(), u"a"_s);
    EXPECT_FALSE(removal.done());

    settle();
    ASSERT_TRUE(removal.done());
    EXPECT_TRUE(removal.value());
    // The folder goes last: until both saves are done, what is on disk may still name files inside
    // it.
    EXPECT_EQ(log, (QStringList{u"cards-saved"_s, u"saved"_s, u"folder-deleted u"_s}));
    EXPECT_EQ(cardDisciplines(), QStringList{u"a"_s});
    EXPECT_EQ(repository.lastSaved()->discipline(u"u"_s), nullptr);
}

TEST_F(RemovalTest, aFailedSaveKeepsTheDisciplinesFolder)
{
    StudyController &c = controller();
    wire(c);
    // The save of the state fails, so the state on disk may still hold u and need its folder.
    repository.failures = 1;
    Started<bool> removal(c.removeDiscipline(u"u"_s, c.dataRevision()));
    settle();
    ASSERT_TRUE(removal.done());
    // The result tells that the discipline was removed from memory, not that the save went
    // through; the failure is told by saveError().
    EXPECT_TRUE(removal.value());
    EXPECT_EQ(c.saveError(), StudyController::kSaveErrorText);
    EXPECT_FALSE(log.contains(u"folder-deleted u"_s));
    EXPECT_EQ(state().discipline(u"u"_s), nullptr);
}

TEST_F(RemovalTest, aFailedFlashcardSaveKeepsTheDisciplinesFolder)
{
    StudyController &c = controller();
    wire(c);
    // Only the card store fails here. The state is still saved after it, but either failure is
    // enough to keep the folder.
    cardStore->failures = 1;
    Started<bool> removal(c.removeDiscipline(u"u"_s, c.dataRevision()));
    settle();
    ASSERT_TRUE(removal.done());
    EXPECT_TRUE(removal.value());
    // The state saved, but the card index on disk still names the discipline's card file.
    EXPECT_EQ(log, (QStringList{u"cards-failed"_s, u"saved"_s}));
    // Each controller reports its own failure, so the study controller shows no error for the
    // cards.
    EXPECT_EQ(cards.saveError(), FlashcardController::kSaveError);
    EXPECT_EQ(c.saveError(), std::nullopt);
}

TEST_F(RemovalTest, aFailingFolderDeletionIsIgnored)
{
    StudyController &c = controller();
    c.setDeleteDisciplineFolder([](const QString &) -> QCoro::Task<> {
        // The co_return below is never reached but makes the lambda a coroutine, so the exception
        // is raised when the task is awaited and not by the call itself.
        throw FileSystemError(u"Acesso negado."_s, u"disciplinas"_s);
        co_return;
    });
    Started<bool> removal(c.removeDiscipline(u"u"_s, c.dataRevision()));
    settle();
    ASSERT_TRUE(removal.done());
    EXPECT_TRUE(removal.value());
}

// The deleter may be a lambda coroutine: what it captured must last until its run ends, even when
// the controller is destroyed while the folder is being deleted.
QStringList deleterEvents;

TEST(FolderDeleterTest, keepsItsCapturesUntilTheDeletionEndsWhenTheControllerGoesFirst)
{
    // Held through a shared pointer: copies of the lambda share one Sentinel, and "released" is
    // logged once, when the last copy goes.
    struct Sentinel {
        ~Sentinel() { deleterEvents.append(u"released"_s); }
    };
    deleterEvents.clear();
    FakeClock clock;
    MemoryRepository repository{clock};
    auto c = std::make_unique<StudyController>(StudyController::Stores{.repository = repository},
                                               sampleState(), clock);
    c->setDeleteDisciplineFolder(
        [sentinel = std::make_shared<Sentinel>(), &clock](const QString &id) -> QCoro::Task<> {
            // The parameter is a reference, which does not keep its string alive while the
            // coroutine waits, so the id is copied before the first wait.
            const QString name = id;
            co_await delay(clock, 100);
            deleterEvents.append(u"deleted "_s + name);
        });
    Started<bool> removal(c->removeDiscipline(u"u"_s, c->dataRevision()));
    // Lets the save finish without moving the time: advance(0) runs only what is already due, so
    // the deleter stays in its 100 ms wait.
    for (int round = 0; round < 3; ++round) {
        clock.advance(0);
        QCoreApplication::processEvents();
    }
    ASSERT_EQ(repository.saves.size(), 1u);
    ASSERT_FALSE(removal.done());

    // The controller goes while the deletion waits. The empty list shows that the captures outlive
    // it.
    c.reset();
    EXPECT_TRUE(deleterEvents.isEmpty());
    clock.advance(100);
    ASSERT_TRUE(removal.done());
    EXPECT_TRUE(removal.value());
    // The order is the point: the captures are released after the deletion has used them, not
    // before.
    EXPECT_EQ(deleterEvents, (QStringList{u"deleted u"_s, u"released"_s}));
}

TEST_F(RemovalTest, removeDisciplineRefusesBuiltInsUnknownIdsAndStaleCallers)
{
    StudyController &c = controller();
    wire(c);
    const StudyStateRef before = c.state();
    // A discipline of the app, an id not in the state, and a good id with a revision that is not
    // the current one.
    for (const auto &[id, revision] :
         {std::pair{u"b"_s, c.dataRevision()}, std::pair{u"x"_s, c.dataRevision()},
          std::pair{u"u"_s, c.dataRevision() + 1}}) {
        Started<bool> removal(c.removeDiscipline(id, revision));
        // Refused before the first wait, so no settle() is needed to see the result.
        ASSERT_TRUE(removal.done());
        EXPECT_FALSE(removal.value()) << qPrintable(id);
    }
    EXPECT_TRUE(same(c.state(), before));
    EXPECT_TRUE(log.isEmpty());
}

TEST_F(RemovalTest, droppingADisciplineClearsTheNoticeOfItsBlock)
{
    StudyController &c = controller();
    c.start(u"U1"_s);
    // Exactly the 60'000 ms of U1, so the block completes and its notice appears.
    clock.advance(60'000);
    ASSERT_EQ(c.completion().value()->blockId, u"U1"_s);
    Started<bool> removal(c.removeDiscipline(u"u"_s, c.dataRevision()));
    // Checked without settle(): the notice goes with the change in memory and does not wait for
    // the save.
    EXPECT_EQ(c.completion().value(), nullptr);
}

TEST_F(RemovalTest, droppingTheRunningBlocksDisciplinePausesItFirst)
{
    StudyController &c = controller();
    c.start(u"U1"_s);
    // Half of the block's minute, so it is still running when its discipline goes.
    clock.advance(30'000);
    Started<bool> removal(c.removeDiscipline(u"u"_s, c.dataRevision()));
    EXPECT_EQ(c.activeBlockId(), std::nullopt);
    // A ticker left behind would show here as a second timer, working for a block that no longer
    // exists.
    EXPECT_EQ(clock.pendingTimers(), 1); // the save, no ticker
    settle();
    EXPECT_TRUE(removal.value());
}

TEST_F(RemovalTest, aRunOfAnotherDisciplineGoesOn)
{
    StudyController &c = controller();
    c.start(u"A"_s);
    clock.advance(60'000);
    c.start(u"C"_s);
    clock.advance(10'000);
    // The removal replaces the state under a running block of another discipline, which must keep
    // its run.
    Started<bool> removal(c.removeDiscipline(u"u"_s, c.dataRevision()));
    EXPECT_EQ(c.activeBlockId(), u"C"_s);
    settle();
    EXPECT_TRUE(removal.value());
    // The 10 s before the removal and these 50 s together complete C, so the run was neither
    // stopped nor started over.
    clock.advance(50'000);
    EXPECT_EQ(c.completion().value()->blockId, u"C"_s);
}

TEST_F(RemovalTest, clearDisciplineHistoryForgetsTheShortRunFirst)
{
    StudyController &c = controller();
    c.start(u"U1"_s);
    clock.advance(30'000);
    const qint64 data = c.dataRevision();
    // A wrong revision and an unknown id are both refused, and a refusal leaves the run going.
    EXPECT_FALSE(c.clearDisciplineHistory(u"u"_s, data + 1));
    EXPECT_FALSE(c.clearDisciplineHistory(u"x"_s, data));
    EXPECT_EQ(c.activeBlockId(), u"U1"_s);
    ASSERT_TRUE(c.clearDisciplineHistory(u"u"_s, data));
    EXPECT_EQ(c.activeBlockId(), std::nullopt);
    // The 30 s of the run are dropped with the history. Were the run stopped afterwards, its time
    // could come back into the cleared block.
    EXPECT_EQ(blockOf(state(), u"U1"_s)->spentMs, 0);
    ASSERT_EQ(state().entries().size(), 1);
    EXPECT_EQ(state().entries()[0]->disciplineId, u"a"_s);
    // Stopping the run and clearing the entries make one step of the revision together.
    EXPECT_EQ(c.dataRevision(), data + 1);
}

TEST_F(RemovalTest, clearDisciplineMaterialsKeepsPlanningMaterials)
{
    StudyController &c = controller();
    const qint64 data = c.dataRevision();
    const qint64 queue = c.queueRevision();
    ASSERT_TRUE(c.clearDisciplineMaterials(u"a"_s, data));
    EXPECT_EQ(materialIds(), (QStringList{u"m1"_s, u"m3"_s}));
    EXPECT_EQ(c.dataRevision(), data + 1);
    // Materials are no part of the queue, so its revision stays while the data revision moves.
    EXPECT_EQ(c.queueRevision(), queue);
    // The discipline exists and has a material, but the call above has moved the revision on, so
    // the old one is refused.
    EXPECT_FALSE(c.clearDisciplineMaterials(u"u"_s, data));
}

TEST_F(RemovalTest, removeDisciplinesWithoutFolderNamesThemForTheShell)
{
    StudyController &c = controller();
    wire(c);
    // A name not yet shown to the user must survive: later removals append to the list.
    c.removedDisciplines().setValue({u"Antiga"_s});
    // Only unknown ids: neither the list nor the listeners are touched.
    c.removeDisciplinesWithoutFolder({u"x"_s, u"y"_s});
    EXPECT_EQ(c.removedDisciplines().value(), QStringList{u"Antiga"_s});
    EXPECT_EQ(notifications, 0);

    // The unknown id is skipped and the other two go. Here a goes too, and its name comes before
    // that of u although u is given first.
    c.removeDisciplinesWithoutFolder({u"u"_s, u"x"_s, u"a"_s});
    EXPECT_EQ(c.removedDisciplines().value(),
              (QStringList{u"Antiga"_s, u"Química"_s, u"Cálculo Avançado"_s}));
    EXPECT_EQ(state().disciplines().size(), 1);
    // The selected discipline was among those removed, so the selection moves to the only one
    // left.
    EXPECT_EQ(c.selectedDisciplineId(), u"b"_s);
    EXPECT_TRUE(cardDisciplines().isEmpty());
}

TEST_F(DisciplinesTest, selectDiscipline)
{
    StudyController &c = controller();
    EXPECT_EQ(c.selectedDisciplineId(), u"a"_s);
    // Choosing the selected discipline again, or one that does not exist, changes nothing and so
    // notifies nobody.
    c.selectDiscipline(u"a"_s);
    c.selectDiscipline(u"gone"_s);
    EXPECT_EQ(notifications, 0);
    c.selectDiscipline(u"b"_s);
    EXPECT_EQ(c.selectedDisciplineId(), u"b"_s);
    EXPECT_EQ(notifications, 1);
    settle();
    // The selection notifies but is not saved.
    EXPECT_TRUE(repository.saves.empty());
}

TEST_F(DisciplinesTest, flashcardDisciplineFindsOrMakesTheDiscipline)
{
    StudyController &c = controller();
    // Found in spite of the missing accent and capital, so no second discipline is made.
    EXPECT_EQ(c.flashcardDiscipline(u"fisica"_s), u"b"_s);
    const QString id = c.flashcardDiscipline(u"  historia "_s);
    EXPECT_EQ(state().discipline(id)->name, u"História"_s);
    // The discipline made by the call before is found again, under the same id.
    EXPECT_EQ(c.flashcardDiscipline(u"História"_s), id);
    // The limit of 80 characters of createDiscipline does not hold on this way in: all 120 are
    // kept.
    const QString longName = c.flashcardDiscipline(QString(120, u'y'));
    EXPECT_EQ(state().discipline(longName)->name.size(), 120);
    EXPECT_EQ(argumentErrorOf([&] { c.flashcardDiscipline(u"   "_s); }), u"Use um nome."_s);
}

} // namespace
} // namespace tirven::test
