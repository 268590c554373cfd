// What each edit of the study controller publishes: the revisions it moves, the notifications it
// fires, and whether its save is written at once or after the typing pause. Listeners must see
// the finished edit: the revisions, the selection and the state they read when notified are the
// final ones.
#include "support/builders/controller_fixture.h"

#include "data/notes/note_image_store.h"
#include "data/settings/wallpaper_store.h"
#include "support/sync_wait.h"
#include "support/temp_dir.h"

#include <QBuffer>
#include <QImage>

#include <functional>
#include <ostream>

using namespace Qt::StringLiterals;

namespace tirven::test {
namespace {

// Encodes a one-colour PNG in memory, so the image and wallpaper cases work with bytes that really
// decode.
QByteArray publicationPng(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(0xff336699);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The sample queue and disciplines, with two pages for "a" (p1 shows image "img"), one entry and
// one milestone.
StudyStateRef richState()
{
    Notebooks notebooks;
    const NoteImageRef img = makeRef<NoteImage>(
        NoteImage{.id = u"img"_s, .name = u"foto.png"_s, .width = 10, .height = 10, .displayWidth = 480});
    notebooks.insert(u"a"_s,
                     {makeRef<NotePage>(NotePage{.id = u"p1"_s, .title = u"Resumo"_s, .images = {img}}),
                      makeRef<NotePage>(NotePage{.id = u"p2"_s, .title = u"Questões"_s})});
    // The entry starts five hours before the fake clock's start and lasts 30 × 60,000 ms, half an
    // hour. It ended four and a half hours ago and cannot overlap time recorded by a running
    // block.
    const DateTime start = DateTime::fromUs(FakeClock::kStartNowUs, true) - Duration::fromHours(5);
    // Only the named fields are replaced. The queue and the disciplines stay those of
    // sampleState(), which is where blocks "A", "B" and "C" come from.
    return makeRef<StudyState>(sampleState()->copyWith(
        {.entries = QList{entry(u"a"_s, start, 30 * 60'000)},
         .notebooks = notebooks,
         .milestones = QList{makeRef<Milestone>(
             Milestone{.id = u"m1"_s, .title = u"Simulado"_s, .date = DateTime::local(2026, 5, 10)})}}));
}

// What one edit caused, as differences and not totals. All fields start at zero, so a case names
// only what should move, and an empty {} means the edit must publish nothing at all.
struct Published {
    qint64 queue = 0;
    qint64 data = 0;
    qint64 wallpaper = 0;
    // Calls to the controller's general listeners. Note listeners are counted apart, because
    // typing into a page reaches only those.
    int notices = 0;
    int noteChanges = 0;
    /** Saves written before the typing pause ends. */
    int savesAtOnce = 0;
    /** Saves written only after it. */
    int typingSaves = 0;

    // Being defaulted, this compares every field, including ones added later. PrintTo does not
    // follow by itself and needs the new field written in.
    friend bool operator==(const Published &, const Published &) = default;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the same namespace as
// Published. Without it a failed case would print raw bytes instead of named counts.
void PrintTo(const Published &p, std::ostream *os)
{
    *os << "{queue " << p.queue << ", data " << p.data << ", wallpaper " << p.wallpaper << ", notices "
        << p.notices << ", noteChanges " << p.noteChanges << ", savesAtOnce " << p.savesAtOnce
        << ", typingSaves " << p.typingSaves << "}";
}

// What a listener sees when it is notified.
struct Seen {
    qint64 queue = 0;
    qint64 data = 0;
    qint64 wallpaper = 0;
    std::optional<QString> selected;
    std::optional<QString> active;
    // Kept as a plain address to tell whether two snapshots saw the same state object. It does not
    // keep that state alive, so compare it but never follow it.
    const StudyState *state = nullptr;

    // Compares the state by address, so an equal copy published after the last notification would
    // count as a difference.
    friend bool operator==(const Seen &, const Seen &) = default;
};

// A complete controller with its own clock, repository and stores, built anew for each case so
// that no case sees another's edits. The listeners capture this, so a Harness must not be copied
// or moved.
struct Harness {
    Harness()
    {
        // The snapshot is taken inside the notification, which records what a listener could read
        // at that moment and not what became true later.
        c.addListener([this] { seen.push_back(snapshot()); });
        c.noteChanges().addListener([this] { ++noteChanges; });
    }

    [[nodiscard]] Seen snapshot() const
    {
        return Seen{.queue = c.queueRevision(),
                    .data = c.dataRevision(),
                    .wallpaper = c.wallpaperRevision(),
                    .selected = c.selectedDisciplineId(),
                    .active = c.activeBlockId(),
                    .state = c.state().get()};
    }
    // Runs work that is already due without letting time pass. A timer may queue a Qt event and an
    // event may set a new timer, so the two are alternated for three rounds. Since the clock
    // stands still, saves that wait for the typing pause stay unwritten.
    void settle()
    {
        for (int round = 0; round < 3; ++round) {
            clock.advance(0);
            QCoreApplication::processEvents();
        }
    }

    // The order of the members matters. The clock, repository, folder and stores are built before
    // the controller that uses them and destroyed after it.
    FakeClock clock;
    MemoryRepository repository{clock};
    TempDir temp;
    FileNoteImageStore images{temp.file(u"note-images"_s)};
    FileWallpaperStore wallpapers{temp.file(u"wallpaper"_s)};
    StudyController c{
        {.repository = repository, .images = &images, .wallpapers = &wallpapers}, richState(), clock};
    std::vector<Seen> seen;
    int noteChanges = 0;
    // Holds a task started by an edit that does not wait for it, so the task outlives the edit's
    // lambda and can finish while the harness settles. Declared after the controller, it is
    // destroyed before it.
    std::unique_ptr<Started<bool>> pending;
};

using Step = std::function<void(Harness &)>;

// One row of the table: the setup brings the harness to a starting point and is not measured, and
// the edit is the single action whose effects are compared with the expected ones.
struct Case {
    const char *name;
    // May be empty, which means the edit starts from richState() as it is.
    Step setup;
    Step edit;
    Published expected;
};

// Block "A" lasts one minute, so after 30 seconds it is halfway through: it has time to record and
// will not end by itself during the edit. Editing, removing or completing it from here publishes
// twice, but both steps fall before one settle and share a single save.
const Step startA30s = [](Harness &h) {
    h.c.start(u"A"_s);
    h.clock.advance(30'000);
};

// Fields left out are expected to be zero. Edits made in a row add up in revisions and notices but
// not in saves: a reset followed by its undo gives queue 2 and notices 2, yet one save. Some calls
// with an unknown id still publish an unchanged copy, and those cases pin that down.
const Case cases[] = {
    // Blocks
    {"addStudyBlock",
     {},
     [](Harness &h) { h.c.addStudyBlock(30, u"b"_s, 0, std::nullopt); },
     {.queue = 1, .notices = 1, .savesAtOnce = 1}},
    {"addStudyBlockWithANewDiscipline",
     {},
     [](Harness &h) {
         // The new discipline is created in the same edit as its block, so together they still
         // make one queue step, one notice and one save.
         h.c.addStudyBlock(30, std::nullopt, 0, DisciplineDraft{u"Biologia"_s, 0xFF000001});
     },
     {.queue = 1, .notices = 1, .savesAtOnce = 1}},
    {"updateBlock",
     {},
     [](Harness &h) { h.c.updateBlock(*blockOf(*h.c.state(), u"A"_s), 2, u"b"_s, 0, std::nullopt); },
     {.queue = 1, .notices = 1, .savesAtOnce = 1}},
    {"updateBlockWhileItRuns",
     startA30s,
     [](Harness &h) { h.c.updateBlock(*blockOf(*h.c.state(), u"A"_s), 2, u"a"_s, 0, std::nullopt); },
     {.queue = 2, .notices = 2, .savesAtOnce = 1}},
    {"removeEditedBlock",
     {},
     [](Harness &h) { h.c.removeEditedBlock(*blockOf(*h.c.state(), u"B"_s), 0); },
     {.queue = 1, .notices = 1, .savesAtOnce = 1}},
    {"removeBlockUnknownSavesAnUnchangedCopy",
     {},
     [](Harness &h) { h.c.removeBlock(u"nope"_s); },
     {.queue = 1, .notices = 1, .savesAtOnce = 1}},
    {"removeBlockWhileItRuns",
     startA30s,
     [](Harness &h) { h.c.removeBlock(u"A"_s); },
     {.queue = 2, .notices = 2, .savesAtOnce = 1}},
    {"setSessionMinutes",
     {},
     [](Harness &h) {
         // The call changes the length of "A" and also passes a further session, yet listeners are
         // told once, when both are in place.
         h.c.setSessionMinutes(u"a"_s, {{u"A"_s, 2}}, {3}, 0);
     },
     {.queue = 1, .notices = 1, .savesAtOnce = 1}},
    {"setSessionMinutesUnchanged",
     {},
     [](Harness &h) {
         // "A" already lasts 1 minute and no further session is passed, so nothing differs and the
         // call must publish nothing.
         h.c.setSessionMinutes(u"a"_s, {{u"A"_s, 1}}, {}, 0);
     },
     {}},
    {"placeBlock",
     {},
     [](Harness &h) { (void)h.c.placeBlock(u"C"_s, u"A"_s, false, blockIds(*h.c.state()), 0); },
     {.queue = 1, .notices = 1, .savesAtOnce = 1}},
    {"moveBlock",
     {},
     [](Harness &h) { h.c.moveBlock(u"A"_s, 1); },
     {.queue = 1, .notices = 1, .savesAtOnce = 1}},
    {"moveBlockOutOfTheQueue", {}, [](Harness &h) { h.c.moveBlock(u"A"_s, -1); }, {}},
    {"repeatBlock",
     {},
     [](Harness &h) { h.c.repeatBlock(*blockOf(*h.c.state(), u"A"_s)); },
     {.queue = 1, .notices = 1, .savesAtOnce = 1}},
    {"completeBlock",
     {},
     [](Harness &h) { h.c.completeBlock(u"A"_s); },
     {.queue = 1, .notices = 1, .savesAtOnce = 1}},
    {"completeBlockWhileItRuns",
     startA30s,
     [](Harness &h) { h.c.completeBlock(u"A"_s); },
     {.queue = 2, .notices = 2, .savesAtOnce = 1}},
    {"completeBlockUnknownSavesAnUnchangedCopy",
     {},
     [](Harness &h) { h.c.completeBlock(u"nope"_s); },
     {.queue = 1, .notices = 1, .savesAtOnce = 1}},
    {"resetBlock",
     {},
     [](Harness &h) { h.c.resetBlock(u"A"_s); },
     {.queue = 1, .notices = 1, .savesAtOnce = 1}},
    {"resetAllBlocks",
     {},
     [](Harness &h) { (void)h.c.resetAllBlocks(h.c.prepareBlockReset()); },
     {.queue = 1, .notices = 1, .savesAtOnce = 1}},
    {"resetAllBlocksThenUndo",
     {},
     [](Harness &h) { h.c.undoBlockReset(h.c.resetAllBlocks(h.c.prepareBlockReset())); },
     {.queue = 2, .notices = 2, .savesAtOnce = 1}},
    {"shufflePendingBlocks",
     {},
     [](Harness &h) { (void)h.c.shufflePendingBlocks(); },
     {.queue = 1, .notices = 1, .savesAtOnce = 1}},
    {"shuffleThenUndo",
     {},
     [](Harness &h) { h.c.undoBlockShuffle(*h.c.shufflePendingBlocks()); },
     {.queue = 2, .notices = 2, .savesAtOnce = 1}},

    // Session
    {"start", {}, [](Harness &h) { h.c.start(u"A"_s); }, {.queue = 1, .notices = 1}},
    {"startAnotherPausesTheRunningOne",
     startA30s,
     [](Harness &h) { h.c.start(u"B"_s); },
     {.queue = 2, .notices = 2, .savesAtOnce = 1}},
    {"pauseBeforeAnyTimeRan",
     [](Harness &h) { h.c.start(u"A"_s); },
     [](Harness &h) { h.c.pause(); },
     {.queue = 1, .notices = 1}},
    {"pauseAfterARun",
     startA30s,
     [](Harness &h) { h.c.pause(); },
     {.queue = 1, .notices = 1, .savesAtOnce = 1}},
    {"checkpointTick",
     [](Harness &h) { h.c.start(u"A"_s); },
     [](Harness &h) { h.clock.advance(5'000); },
     {.notices = 1, .savesAtOnce = 1}},
    {"blockEnds",
     [](Harness &h) {
         // At 59 of its 60 seconds the block is still running. The edit adds the last second, so
         // only the ending is measured and not the ticks before it.
         h.c.start(u"A"_s);
         h.clock.advance(59'000);
     },
     [](Harness &h) { h.clock.advance(1'000); },
     {.queue = 1, .notices = 2, .savesAtOnce = 1}},
    {"checkpointAndFlush",
     [](Harness &h) {
         // Three seconds is short of the five-second checkpoint seen in the case above, so there
         // is running time that no save holds yet. Flushing it writes one save and notifies
         // nobody.
         h.c.start(u"A"_s);
         h.clock.advance(3'000);
     },
     [](Harness &h) { h.pending = std::make_unique<Started<bool>>(checkpointAndFlush(h.c)); },
     {.savesAtOnce = 1}},

    // Disciplines
    {"createDiscipline",
     {},
     [](Harness &h) { h.c.createDiscipline(u"Biologia"_s, 0xFF000001); },
     {.notices = 1, .savesAtOnce = 1}},
    {"editDiscipline",
     {},
     [](Harness &h) { h.c.editDiscipline(u"u"_s, u"Cálculo"_s, 30, 0xFFE77F4D); },
     {.notices = 1, .savesAtOnce = 1}},
    {"clearDisciplineHistoryWhileItsBlockRuns",
     startA30s,
     [](Harness &h) { h.c.clearDisciplineHistory(u"a"_s, 0); },
     {.queue = 2, .data = 1, .notices = 2, .savesAtOnce = 1}},
    {"clearDisciplineMaterials",
     {},
     [](Harness &h) { h.c.clearDisciplineMaterials(u"a"_s, 0); },
     {.data = 1, .notices = 1, .savesAtOnce = 1}},
    {"removeDiscipline",
     [](Harness &h) { h.c.selectDiscipline(u"u"_s); },
     [](Harness &h) { h.pending = std::make_unique<Started<bool>>(h.c.removeDiscipline(u"u"_s, 0)); },
     {.queue = 1, .data = 1, .notices = 1, .savesAtOnce = 1}},
    {"removeDisciplinesWithoutFolder",
     [](Harness &h) { h.c.selectDiscipline(u"u"_s); },
     [](Harness &h) { h.c.removeDisciplinesWithoutFolder({u"u"_s}); },
     {.queue = 1, .data = 1, .notices = 1, .savesAtOnce = 1}},
    {"selectDiscipline", {}, [](Harness &h) { h.c.selectDiscipline(u"b"_s); }, {.notices = 1}},
    {"flashcardDiscipline",
     {},
     [](Harness &h) { h.c.flashcardDiscipline(u"Biologia"_s); },
     {.notices = 1, .savesAtOnce = 1}},
    {"flashcardDisciplineExisting", {}, [](Harness &h) { h.c.flashcardDiscipline(u"química"_s); }, {}},

    // Note pages and images
    {"addNotePage", {}, [](Harness &h) { h.c.addNotePage(u"Nova"_s); }, {.notices = 1, .savesAtOnce = 1}},
    {"renameNotePage",
     {},
     [](Harness &h) { h.c.renameNotePage(u"p2"_s, u"Lista"_s); },
     {.notices = 1, .savesAtOnce = 1}},
    {"renameNotePageUnknownSavesAnUnchangedCopy",
     {},
     [](Harness &h) { h.c.renameNotePage(u"nope"_s, u"Lista"_s); },
     {.notices = 1, .savesAtOnce = 1}},
    {"duplicateNotePage",
     {},
     [](Harness &h) { h.c.duplicateNotePage(u"p1"_s); },
     {.notices = 1, .savesAtOnce = 1}},
    {"moveNotePage", {}, [](Harness &h) { h.c.moveNotePage(u"p2"_s, -1); }, {.notices = 1, .savesAtOnce = 1}},
    {"moveNotePageOutOfTheNotebook", {}, [](Harness &h) { h.c.moveNotePage(u"p1"_s, -1); }, {}},
    {"removeNotePage", {}, [](Harness &h) { h.c.removeNotePage(u"p2"_s); }, {.notices = 1, .savesAtOnce = 1}},
    {"selectNotePage", {}, [](Harness &h) { h.c.selectNotePage(u"p2"_s); }, {.notices = 1}},
    {"transferNotePage",
     {},
     [](Harness &h) {
         // The discipline and the page are taken from one state, because a transfer accepts only
         // the objects the controller currently holds. The 0 is the data revision of a new
         // controller, and p1 is the page selected at the start.
         const StudyStateRef s = h.c.state();
         h.c.transferNotePage(s->discipline(u"b"_s), 0, s->notebooks().value(u"a"_s).at(0), u"a"_s);
     },
     {.notices = 1, .savesAtOnce = 1}},
    {"setNoteDocumentWaitsForTheTypingPause",
     {},
     [](Harness &h) { h.c.setNoteDocument(u"a"_s, u"p2"_s, NoteDocument::plain(u"x"_s)); },
     {.noteChanges = 1, .typingSaves = 1}},
    {"editNoteImage",
     {},
     [](Harness &h) { h.c.editNoteImage(u"a"_s, u"p1"_s, u"img"_s, 300); },
     {.notices = 1, .noteChanges = 1, .savesAtOnce = 1}},
    // The editor types the image into its document while the record is inserted: one save at
    // once carries both.
    {"addNoteImage",
     {},
     [](Harness &h) {
         // The page is read before the insertion starts, so the document passed below is the one
         // p2 holds before the callback replaces it.
         const NotePageRef page = h.c.state()->notebooks().value(u"a"_s).at(1);
         const auto insert = [&h](const NoteImageRef &) {
             // Called alone, this would leave a save waiting for the typing pause, as the case for
             // typing shows. Made during the insertion, it must be carried by the immediate save,
             // so the case expects no typing save.
             h.c.setNoteDocument(u"a"_s, u"p2"_s, NoteDocument::plain(u"com imagem"_s));
         };
         QCoro::Task<bool> adding = h.c.addNoteImage(
             u"a"_s, u"p2"_s, {.bytes = publicationPng(4, 4), .width = 4, .height = 4, .name = u"a.png"_s},
             page->document, insert, [] { return true; });
         // A failed ASSERT returns from this lambda only. The test goes on to compare the counts
         // of the same case.
         ASSERT_TRUE(syncWait(std::move(adding)));
     },
     {.notices = 1, .noteChanges = 1, .savesAtOnce = 1}},

    // Records, goal, profile, materials
    {"addManualStudy",
     {},
     [](Harness &h) { h.c.addManualStudy(u"b"_s, 0, 30, h.clock.now() - Duration::fromHours(2)); },
     {.notices = 1, .savesAtOnce = 1}},
    {"editStudyEntry",
     {},
     [](Harness &h) {
         // The entry is read from the current state and handed back with only its discipline
         // changed, from "a" to "b".
         const StudyEntryRef e = h.c.state()->entries().at(0);
         h.c.editStudyEntry(e, u"b"_s, e->durationMs, 0, e->startedAt);
     },
     {.notices = 1, .savesAtOnce = 1}},
    {"editStudyEntryUnchanged",
     {},
     [](Harness &h) {
         // Every value handed in is the entry's own, so the call has to recognise that nothing
         // changed and skip the save and the notice.
         const StudyEntryRef e = h.c.state()->entries().at(0);
         h.c.editStudyEntry(e, e->disciplineId, e->durationMs, 0, e->startedAt);
     },
     {}},
    {"removeStudyEntry",
     {},
     [](Harness &h) { h.c.removeStudyEntry(h.c.state()->entries().at(0), 0); },
     {.notices = 1, .savesAtOnce = 1}},
    {"setGoal",
     {},
     [](Harness &h) { h.c.setGoal(u"Passar"_s, std::nullopt); },
     {.notices = 1, .savesAtOnce = 1}},
    {"addMilestone",
     {},
     [](Harness &h) { h.c.addMilestone(u"Prova"_s, DateTime::local(2026, 6, 1)); },
     {.notices = 1, .savesAtOnce = 1}},
    {"editMilestone",
     {},
     [](Harness &h) { h.c.editMilestone(u"m1"_s, u"Prova"_s, DateTime::local(2026, 6, 1)); },
     {.notices = 1, .savesAtOnce = 1}},
    {"removeMilestone",
     {},
     [](Harness &h) { h.c.removeMilestone(u"m1"_s); },
     {.notices = 1, .savesAtOnce = 1}},
    {"toggleMilestone",
     {},
     [](Harness &h) { h.c.toggleMilestone(*h.c.state()->milestones().at(0)); },
     {.notices = 1, .savesAtOnce = 1}},
    {"setMilestoneDoneIfCurrent",
     {},
     [](Harness &h) { h.c.setMilestoneDoneIfCurrent(h.c.state()->milestones().at(0), true, 0); },
     {.notices = 1, .savesAtOnce = 1}},
    {"setLocalProfile",
     {},
     [](Harness &h) { h.c.setLocalProfile(u"Ana"_s, u""_s, std::nullopt, false); },
     {.notices = 1, .savesAtOnce = 1}},

    // Preferences
    {"setHideGoalCountdownToTheCurrentValue",
     {},
     [](Harness &h) { h.c.setHideGoalCountdown(h.c.state()->preferences().hideGoalCountdown); },
     {.notices = 1, .savesAtOnce = 1}},
    {"setDailyGoal", {}, [](Harness &h) { h.c.setDailyGoal(90); }, {.notices = 1, .savesAtOnce = 1}},
    {"setDailyGoalToTheCurrentValue",
     {},
     [](Harness &h) { h.c.setDailyGoal(h.c.state()->preferences().dailyGoalMinutes); },
     {}},
    {"setCustomWallpaper",
     {},
     [](Harness &h) { syncWait(h.c.setCustomWallpaper(WallpaperFiles::make(publicationPng(8, 8), publicationPng(6, 6)))); },
     {.wallpaper = 1, .notices = 1, .savesAtOnce = 1}},
};

// Runs each row in the same steps: set up, settle, take a baseline, edit, settle, then let the
// typing pause end. The differences from the baseline are compared with the row's expectation.
TEST(StudyPublication, eachEditMovesNotifiesAndSavesAsItShould)
{
    for (const Case &c : cases) {
        // Adds the name of the row to any failure in this pass, as all rows share the same checks.
        SCOPED_TRACE(c.name);
        Harness h;
        // Calling an empty std::function throws std::bad_function_call, so rows without a setup
        // are skipped here.
        if (c.setup)
            c.setup(h);
        // Lets the setup's own saves be written before the baseline is taken. Otherwise a save
        // caused by starting "A" would be charged to the edit.
        h.settle();
        h.seen.clear();
        h.noteChanges = 0;
        // Revisions and saves are measured from here, since a setup may already have moved them.
        // The two listener records are emptied instead.
        const Seen before = h.snapshot();
        const size_t saves = h.repository.saves.size();

        c.edit(h);
        h.settle();
        // Counting before the clock moves separates the saves written at once from those that wait
        // for the typing pause.
        const size_t atOnce = h.repository.saves.size();
        // Sessions started by a row keep running through this pause. It has to stay short enough
        // that no five-second checkpoint falls within it, or rows such as "start" would count an
        // extra notice and save.
        h.clock.advance(CoalescedStateWriter::kTypingPauseMs);
        h.settle();

        const Seen after = h.snapshot();
        const Published got{.queue = after.queue - before.queue,
                            .data = after.data - before.data,
                            .wallpaper = after.wallpaper - before.wallpaper,
                            .notices = int(h.seen.size()),
                            .noteChanges = h.noteChanges,
                            .savesAtOnce = int(atOnce - saves),
                            .typingSaves = int(h.repository.saves.size() - atOnce)};
        EXPECT_EQ(got, c.expected);
        // The last notification must have seen the final revisions, selection, active block and
        // state. Earlier ones may differ, because an edit of a running block publishes in two
        // steps. Rows without any notice have nothing to compare.
        if (!h.seen.empty()) {
            EXPECT_EQ(h.seen.back(), after) << "the last listener saw an unfinished edit";
        }
        // When an edit saves, the last save must hold the very state the controller ends with, so
        // a shared save cannot carry an earlier step. Rows such as "start" change the state
        // without saving and are left out.
        if (h.repository.saves.size() > saves) {
            EXPECT_TRUE(same(h.repository.lastSaved(), h.c.state())) << "the newest state was not saved";
        }
        // Only rows that start a task without waiting for it set this. The task must have finished
        // by the time the harness has settled.
        if (h.pending) {
            EXPECT_TRUE(h.pending->done());
        }
    }
}

// The end of a block: listeners see the queue settle first, and only then the completion appears.
TEST(StudyPublication, theEndOfABlockIsAnnouncedAfterTheQueueSettled)
{
    Harness h;
    h.c.start(u"A"_s);
    h.clock.advance(59'000);
    QStringList events;
    // Registered one second before the end, so the list records only what the ending itself
    // causes. Each entry also notes whether the completion could already be read at that moment.
    h.c.addListener(
        [&] { events.append(u"notified"_s + (h.c.completion().value() ? u" with notice"_s : u""_s)); });
    h.c.completion().addListener([&] { events.append(u"notice"_s); });
    h.clock.advance(1'000);
    // Both general notifications come while the completion is still empty, and the notice follows.
    // Had the completion been set earlier, an entry would read "notified with notice".
    EXPECT_EQ(events, (QStringList{u"notified"_s, u"notified"_s, u"notice"_s}));
    // The finished block has moved to the end of the queue.
    EXPECT_EQ(blockIds(*h.c.state()).last(), u"A"_s);
}

} // namespace
} // namespace tirven::test
