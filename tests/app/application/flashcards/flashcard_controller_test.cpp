/*
 * Drives a FlashcardController through its public calls and checks the library it holds, what it
 * hands to its store, how often it tells its listeners and what each edit returns. Most tests run
 * on a fixture that joins the controller to an in-memory store and a hand-moved clock, so the
 * delayed write happens when the test advances the time or flushes. Loads and writes can be held
 * at a gate and released, which lets a test look at the state halfway through. A test usually
 * loads a library, sets the notification count to zero, makes edits and then compares libraries,
 * so helpers that expect nothing to have happened need a flushed state first. The last test leaves
 * the fakes aside and reads cards from files in a temporary folder.
 */
#include "application/flashcards/flashcard_controller.h"

#include "base/errors.h"
#include "data/flashcards/discipline_flashcard_store.h"
#include "data/flashcards/flashcard_codec.h"
#include "data/folders/discipline_folders.h"
#include "domain/flashcards/flashcard_cloze.h"
#include "support/failures.h"
#include "support/fakes/fake_clock.h"
#include "support/sync_wait.h"
#include "support/temp_dir.h"

#include "support/builders/flashcard_builders.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QPromise>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace tirven;
using tirven::test::card;
using tirven::test::studied;
using tirven::test::syncWait;
using tirven::test::topic;

namespace {

// A store in memory that records its writes; writes may fail or be held until released.
class FakeStore final : public FlashcardStore {
public:
    // What a load returns; a write that succeeds replaces it, so a test can compare it with the
    // controller's library after a flush.
    FlashcardLibraryRef stored = makeRef<FlashcardLibrary>();
    std::exception_ptr loadFailure;
    // Looked at after the gate, so a write can be held first and fail once it is released.
    bool failSaves = false;
    bool holdSaves = false;
    bool holdLoads = false;
    QList<FlashcardLibraryRef> saves;
    // Writes between their start and their end. The highest value reached stays in mostRunning, so
    // a 1 there proves that no two writes overlapped.
    int running = 0;
    int mostRunning = 0;

    QCoro::Task<FlashcardLibraryRef> load() override
    {
        // Thrown inside the coroutine, so the exception is kept in the task and reaches whoever
        // awaits it, not the line that calls load().
        if (loadFailure)
            std::rethrow_exception(loadFailure);
        // Taken before the gate: a held load returns the library as it was when the read began,
        // even if a write replaces the stored one in the meantime.
        const FlashcardLibraryRef found = stored;
        if (holdLoads) {
            // A QPromise can be moved but not copied, so a shared pointer lets both the waiting
            // coroutine and the list of gates hold it. It stays alive here after release() has
            // taken it off the list.
            auto gate = std::make_shared<QPromise<void>>();
            gate->start();
            _gates.append(gate);
            QFuture<void> opened = gate->future();
            co_await opened;
        }
        co_return found;
    }

    QCoro::Task<> save(FlashcardLibraryRef library) override
    {
        // Recorded before the gate and before a possible failure, so the list counts writes that
        // were started, including those still held and those that then throw.
        saves.append(library);
        mostRunning = std::max(mostRunning, ++running);
        if (holdSaves) {
            auto gate = std::make_shared<QPromise<void>>();
            gate->start();
            _gates.append(gate);
            QFuture<void> opened = gate->future();
            co_await opened;
        }
        // Lowered before the throw, otherwise a failed write would count as running for good and
        // spoil mostRunning for the writes after it.
        --running;
        if (failSaves)
            throw FileSystemError(u"Disco cheio."_s, {});
        // Reached by successful writes alone; a failed one leaves the earlier library in place, as
        // a file that was not replaced would be.
        stored = std::move(library);
    }

    QStringList unreadDisciplines() const override { return unread; }
    QStringList unread;

    /** Lets the oldest held load or write go on. */
    void release() { _gates.takeFirst()->finish(); }

private:
    // Loads and writes share this one queue in the order they reached their gates. release() takes
    // the first, so something must be held when it is called.
    QList<std::shared_ptr<QPromise<void>>> _gates;
};

// Runs the event loop a fixed number of times so that queued continuations can go on. Unlike
// syncWait it does not wait for a result, so it suits the moments when a task is expected to be
// still blocked.
void spin()
{
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
}

class Flashcards : public ::testing::Test {
protected:
    // First of the members, so the zone is in force before the controller is built and until after
    // it is destroyed. The dates expected below rest on it: midnight in São Paulo in March 2026 is
    // 03:00 UTC.
    test::SystemZone zone{"America/Sao_Paulo"};
    test::FakeClock clock;
    std::shared_ptr<FakeStore> store = std::make_shared<FakeStore>();
    // Members are built in the order they are declared, so the store and the clock must stay above
    // the controller that receives them.
    FlashcardController controller{store, clock};
    int notifications = 0;

    Flashcards()
    {
        controller.addListener([this] { ++notifications; });
    }

    // Puts the library in the store and lets the controller load it, so a test starts from a clean
    // state with no write waiting.
    void loadWith(FlashcardLibraryRef library)
    {
        store->stored = std::move(library);
        syncWait(controller.load());
        // The load may tell listeners too; from here on the count holds just what the test itself
        // causes.
        notifications = 0;
    }

    // Without a limit the library has no daily number of new cards set.
    static FlashcardLibraryRef lib(QList<FlashcardTopicRef> topics, QList<FlashcardRef> cards,
                                   std::optional<qint64> limit = std::nullopt)
    {
        return makeRef<FlashcardLibrary>(test::library(std::move(topics), std::move(cards), limit));
    }

    // Nothing changed, nothing will be written, nobody was told.
    void expectUntouched(const FlashcardLibraryRef &before)
    {
        // Holds only if the test has set the notification count to zero and has no write waiting
        // from earlier edits; tests that edited before flush first.
        EXPECT_EQ(controller.library(), before);
        EXPECT_EQ(notifications, 0);
        EXPECT_EQ(clock.pendingTimers(), 0);
    }

    // Builds one run for each pair: a number makes the text a gap with that number, nullopt leaves
    // it as ordinary text around the gaps. The same number may appear in several runs.
    static NoteDocumentRef clozeFront(QList<std::pair<QString, std::optional<int>>> parts)
    {
        QList<NoteRun> runs;
        for (const auto &[text, n] : parts) {
            NoteStyle style;
            style.cloze = n;
            runs.append(NoteRun(text, style));
        }
        return NoteDocument::make(runs);
    }

    static NoteImageRef image(const QString &id)
    {
        return makeRef<NoteImage>(NoteImage{
            .id = id, .name = u"foto.png"_s, .width = 100, .height = 80, .caption = {}, .displayWidth = 300});
    }

    // The whole of discipline d: with no topic given, a card added here lies directly in the
    // discipline, and a query covers its topics as well.
    const CardScope scopeD{u"d"_s, std::nullopt};
    NoteDocumentRef plain(const QString &text) const { return NoteDocument::plain(text); }
};

} // namespace

// Each change starts the wait again. The topic comes at 0 and the card at 300, so nothing is
// written at 699 and a single write with both follows at 700; without the restart a write would
// have gone out at 400.
TEST_F(Flashcards, changesInsideTheDebounceAreWrittenOnce)
{
    loadWith(lib({}, {}));
    ASSERT_TRUE(controller.addTopic(u"d"_s, u"Álgebra"_s));
    clock.advance(300);
    ASSERT_TRUE(controller.addCard(scopeD, plain(u"a"_s), plain(u"b"_s), nullptr, {}));
    clock.advance(399);
    EXPECT_TRUE(store->saves.isEmpty());
    clock.advance(1);
    ASSERT_EQ(store->saves.size(), 1);
    EXPECT_EQ(store->saves.first(), controller.library());
    // One for the topic and one for the card; the successful write tells nobody.
    EXPECT_EQ(notifications, 2);
}

TEST_F(Flashcards, flushWritesAtOnceAndChainsWritesOneAtATime)
{
    loadWith(lib({}, {}));
    // With nothing changed since the load, the flush is finished on return and starts no write.
    auto idle = controller.flush();
    EXPECT_TRUE(idle.isReady());
    EXPECT_TRUE(store->saves.isEmpty());

    store->holdSaves = true;
    controller.addTopic(u"d"_s, u"Um"_s);
    const FlashcardLibraryRef first = controller.library();
    auto firstFlush = controller.flush();
    // The flush took over the waiting write, so its timer must be gone; left running, it would ask
    // for the same write again.
    EXPECT_EQ(clock.pendingTimers(), 0);
    controller.addTopic(u"d"_s, u"Dois"_s);
    auto secondFlush = controller.flush();
    spin();
    // The second write waits for the first, which holds the library of its own start.
    ASSERT_EQ(store->saves.size(), 1);
    EXPECT_EQ(store->saves.first(), first);
    EXPECT_FALSE(firstFlush.isReady());
    // Nothing changed since the second flush, yet this one must also wait, because a caller that
    // flushes before closing relies on the running and the waiting write being done.
    auto whileRunning = controller.flush();
    EXPECT_FALSE(whileRunning.isReady());

    store->release();
    spin();
    // Ending the first write lets the second start, and it carries both topics. That mostRunning
    // stays at 1 shows they never ran side by side.
    ASSERT_EQ(store->saves.size(), 2);
    EXPECT_EQ(store->mostRunning, 1);
    store->release();
    syncWait(std::move(secondFlush));
    syncWait(std::move(whileRunning));
    EXPECT_EQ(store->stored, controller.library());
    EXPECT_TRUE(controller.flush().isReady());
}

// A store failure does not come out of flush(): it ends normally and leaves the message in
// saveError(), which listeners are told about.
TEST_F(Flashcards, aFailedWriteIsReportedAndRetried)
{
    loadWith(lib({}, {}));
    store->failSaves = true;
    controller.addTopic(u"d"_s, u"Um"_s);
    notifications = 0;
    syncWait(controller.flush());
    EXPECT_EQ(controller.saveError(), u"Não foi possível salvar os flashcards."_s);
    EXPECT_EQ(notifications, 1);
    // No timer is set after a failure, so the controller does not keep trying by itself against a
    // full disk.
    EXPECT_EQ(clock.pendingTimers(), 0);

    // Still dirty: the next flush writes again, and success clears the message.
    store->failSaves = false;
    syncWait(controller.flush());
    // Two because the fake store also records the write that failed.
    EXPECT_EQ(store->saves.size(), 2);
    EXPECT_EQ(controller.saveError(), std::nullopt);
    // One for the error that appeared and one for its clearing. A write that changes nothing in
    // the error state is silent, as the debounce test shows.
    EXPECT_EQ(notifications, 2);
    EXPECT_EQ(store->stored, controller.library());
}

// After a failed load the controller shows an empty library that does not reflect the file. Every
// edit tried here is refused and the flush writes nothing, since saving that empty library would
// replace cards that could not be read.
TEST_F(Flashcards, aFailedLoadKeepsTheLibraryReadOnly)
{
    for (const auto &[failure, message] :
         {std::pair{std::make_exception_ptr(FutureFlashcardsException()),
                    u"Os flashcards foram salvos por uma versão mais nova do app."_s},
          std::pair{std::make_exception_ptr(FormatError(u"Biblioteca de flashcards incompleta."_s)),
                    u"O arquivo de flashcards não pôde ser lido. Ele foi preservado."_s}}) {
        // A store and controller of their own for each failure, because the backup at the end of
        // the round lifts the read-only state and would hide the next failure.
        auto failing = std::make_shared<FakeStore>();
        failing->loadFailure = failure;
        FlashcardController broken(failing, clock);
        int told = 0;
        broken.addListener([&] { ++told; });
        syncWait(broken.load());
        EXPECT_EQ(broken.loadError(), message);
        EXPECT_EQ(told, 1);
        EXPECT_TRUE(broken.library()->cards.isEmpty());

        // Each kind of edit has its own way of saying no: a null card, nullopt, false or a null
        // earlier library. Callers have to check the one that fits.
        const FlashcardLibraryRef empty = broken.library();
        EXPECT_EQ(broken.addCard(scopeD, plain(u"a"_s), plain(u"b"_s), nullptr, {}), nullptr);
        EXPECT_EQ(broken.addTopic(u"d"_s, u"Um"_s), std::nullopt);
        EXPECT_FALSE(broken.setNewPerDay(3));
        EXPECT_FALSE(broken.restore(lib({}, {card(u"x"_s, u"d"_s)})));
        EXPECT_EQ(broken.deleteCard(u"x"_s), nullptr);
        syncWait(broken.flush());
        EXPECT_EQ(broken.library(), empty);
        EXPECT_EQ(told, 1);
        EXPECT_TRUE(failing->saves.isEmpty());
        // The export fails with the load's message instead of handing out the empty library, which
        // would make a backup that looks valid and holds no cards.
        try {
            (void)syncWait(broken.exportBackupSection());
            ADD_FAILURE() << "exported";
        } catch (const FormatError &error) {
            EXPECT_EQ(error.message(), message);
        }

        // A restored backup ends the read-only state and is written at once.
        const auto restored = lib({}, {card(u"r"_s, u"d"_s)});
        // No flush follows: by the time applyBackup() ends, the write has been made.
        syncWait(broken.applyBackup(restored));
        EXPECT_EQ(broken.loadError(), std::nullopt);
        ASSERT_EQ(failing->saves.size(), 1);
        EXPECT_EQ(failing->saves.first(), restored);
        EXPECT_NE(broken.addCard(scopeD, plain(u"a"_s), plain(u"b"_s), nullptr, {}), nullptr);
    }
}

// A discipline left out by the load is named, and the rest of the library stays editable.
TEST_F(Flashcards, aDisciplineLeftOutByTheLoadIsNamedAndTheRestStaysWritable)
{
    store->stored = lib({}, {card(u"b1"_s, u"d"_s)});
    store->unread = {u"a-1"_s};
    syncWait(controller.load());
    // A partly read library is a notice and not an error. The difference matters, since an error
    // would make the controller read-only.
    EXPECT_EQ(controller.loadError(), std::nullopt);
    EXPECT_EQ(controller.loadNotice(),
              u"Não foi possível ler os flashcards da disciplina removida de código a-1. Os das outras "
              u"disciplinas foram carregados."_s);
    EXPECT_EQ(controller.library()->cards.size(), 1);
    ASSERT_NE(controller.addCard(scopeD, plain(u"a"_s), plain(u"b"_s), nullptr, {}), nullptr);
    syncWait(controller.flush());
    EXPECT_EQ(store->saves.size(), 1);

    // The notice speaks of what the load left out, so it goes away once a backup has replaced the
    // whole library.
    syncWait(controller.applyBackup(lib({}, {card(u"r"_s, u"d"_s)})));
    EXPECT_EQ(controller.loadNotice(), std::nullopt);
}

// A restored backup put in place while the first load still reads keeps its place: the load
// brings the library the backup replaced, and an edit on it would be written over the restored one.
TEST_F(Flashcards, aLoadThatEndsAfterABackupWasAppliedLeavesTheRestoredLibrary)
{
    store->stored = lib({}, {card(u"old"_s, u"d"_s)});
    store->holdLoads = true;
    // The task starts at once and stops at the gate, already carrying the library with the card
    // old. It is kept in a variable so that it can be awaited after the backup.
    QCoro::Task<> loading = controller.load();
    const auto restored = lib({}, {card(u"r"_s, u"d"_s)});
    syncWait(controller.applyBackup(restored));
    ASSERT_EQ(store->saves.size(), 1);

    // Writes are not held in this test, so the gate released here is the load's.
    store->release();
    syncWait(std::move(loading));
    EXPECT_EQ(controller.library(), restored);
    EXPECT_EQ(controller.loadError(), std::nullopt);
    ASSERT_NE(controller.addCard(scopeD, plain(u"a"_s), plain(u"b"_s), nullptr, {}), nullptr);
    syncWait(controller.flush());
    ASSERT_EQ(store->saves.size(), 2);
    // The restored card and the new one. Had the late load won, the list would hold old in place
    // of r, and this write would have lost the restored cards.
    ASSERT_EQ(store->saves.last()->cards.size(), 2);
    EXPECT_EQ(store->saves.last()->cards.first()->id, u"r"_s);
}

// The clock stands still here, so the counter alone keeps the ids apart. It starts at 0, which
// gives the 36th topic z (35) and the next id 10 (36 in base 36).
TEST_F(Flashcards, idsJoinPrefixMicrosecondsAndCounterInBase36)
{
    clock.setNowUs(1'700'000'000'000'000);
    std::optional<QString> id;
    // The same name 36 times is accepted: topics are told apart by id, not by name.
    for (int i = 0; i < 36; ++i)
        id = controller.addTopic(u"d"_s, u"T"_s);
    EXPECT_EQ(id, u"topic-gqll7vatq8-z"_s);
    const FlashcardRef added = controller.addCard(scopeD, plain(u"a"_s), plain(u"b"_s), nullptr, {});
    EXPECT_EQ(added->id, u"card-gqll7vatq8-10"_s);
    EXPECT_EQ(added->created, DateTime::fromUs(1'700'000'000'000'000, true));
    // All prefixes draw on one counter. The group takes 11 before its cards take 12 and 13, and
    // the gap numbers 1 and 3 play no part in the ids.
    const QList<FlashcardRef> cloze =
        controller.addClozeCards(scopeD, clozeFront({{u"x"_s, 1}, {u"y"_s, 3}}), plain(u"b"_s), nullptr, {});
    EXPECT_EQ(cloze.first()->group(), u"cloze-gqll7vatq8-11"_s);
    EXPECT_EQ(cloze.first()->id, u"card-gqll7vatq8-12"_s);
    EXPECT_EQ(cloze.last()->id, u"card-gqll7vatq8-13"_s);
}

// The overview is kept for the clock's current minute and dropped by a change of the library. The
// card becomes available at 10:15:30, in the middle of a minute, so a kept result can be told from
// a new one.
TEST_F(Flashcards, overviewIsReusedWithinTheSameMinute)
{
    // A copy is changed and wrapped afterwards, since cards are shared by reference and are
    // replaced, not altered, once they are in a library.
    Flashcard waiting = *card(u"w"_s, u"d"_s);
    clock.setNow(DateTime::local(2026, 3, 7, 10, 15, 10));
    waiting.setNotBefore(DateTime::local(2026, 3, 7, 10, 15, 30).toUtc());
    loadWith(lib({}, {makeRef<Flashcard>(waiting)}));
    EXPECT_EQ(controller.overview().of(scopeD).fresh, 0);
    clock.setNow(DateTime::local(2026, 3, 7, 10, 15, 50));
    EXPECT_EQ(controller.overview().of(scopeD).fresh, 0); // cached
    clock.setNow(DateTime::local(2026, 3, 7, 10, 16, 1));
    EXPECT_EQ(controller.overview().of(scopeD).fresh, 1); // another minute

    // The clock goes back to the earlier minute. The kept result belongs to 10:16, so it is worked
    // out anew, and at 10:15:59 the card is available: 1 instead of the 0 first seen in this
    // minute.
    clock.setNow(DateTime::local(2026, 3, 7, 10, 15, 59));
    EXPECT_EQ(controller.overview().of(scopeD).fresh, 1); // another minute again
    // Still the same minute, so the 0 can come only from a new calculation with the limit.
    controller.setNewPerDay(0);
    EXPECT_EQ(controller.overview().of(scopeD).fresh, 0); // a change drops the cache
}

TEST_F(Flashcards, reviewRequestAndDisciplineRemoval)
{
    loadWith(lib({topic(u"t"_s, u"d"_s, u"T"_s)}, {card(u"1"_s, u"d"_s, u"t"_s), card(u"2"_s, u"e"_s)}));
    // The request is a message to be picked up once: asking tells the listeners, and taking it
    // empties it without telling them again. It is no part of the library, so no write is
    // scheduled for it.
    controller.requestReview(scopeD);
    EXPECT_EQ(notifications, 1);
    EXPECT_EQ(controller.takeReviewRequest(), scopeD);
    EXPECT_EQ(controller.takeReviewRequest(), std::nullopt);
    EXPECT_EQ(notifications, 1);

    notifications = 0;
    const FlashcardLibraryRef before = controller.library();
    // No topic or card belongs to x, so the library is kept as it is and nothing is scheduled.
    controller.removeDisciplines({u"x"_s});
    expectUntouched(before);
    // The topic and the card of d go together; card 2 belongs to e and stays.
    controller.removeDiscipline(u"d"_s);
    EXPECT_TRUE(controller.library()->topics.isEmpty());
    ASSERT_EQ(controller.library()->cards.size(), 1);
    EXPECT_EQ(controller.library()->cards.first()->id, u"2"_s);
    syncWait(controller.flush());
    EXPECT_EQ(store->stored, controller.library());
}

// The tree in d is a, b inside a, c inside b, with g beside a. Card 2 lies in d without a topic
// and card 5 in another discipline.
TEST_F(Flashcards, queriesWalkTheTopicTree)
{
    loadWith(lib({topic(u"a"_s, u"d"_s, u"Álgebra"_s), topic(u"b"_s, u"d"_s, u"Equações"_s, u"a"_s),
                  topic(u"c"_s, u"d"_s, u"Segundo grau"_s, u"b"_s), topic(u"g"_s, u"d"_s, u"Geometria"_s)},
                 {card(u"1"_s, u"d"_s, u"c"_s), card(u"2"_s, u"d"_s), card(u"3"_s, u"d"_s, u"a"_s),
                  card(u"4"_s, u"d"_s, u"g"_s), card(u"5"_s, u"e"_s)}));
    EXPECT_EQ(controller.topicPath(u"c"_s), u"Álgebra > Equações > Segundo grau"_s);
    EXPECT_EQ(controller.topicPath(u"zz"_s), QString());
    EXPECT_EQ(controller.topicPath(std::nullopt), QString());
    // Card 3 lies in a itself and card 1 two levels down in c, so cards in nested topics count.
    EXPECT_EQ(controller.cardsUnder(u"a"_s), 2);
    EXPECT_EQ(controller.cardsIn(CardScope{u"d"_s, u"b"_s}).size(), 1);
    // Cards 1 to 4: the scope of a discipline takes in its topics at every depth and also the card
    // that has none.
    EXPECT_EQ(controller.cardsIn(scopeD).size(), 4);
    // No parent asks for the topics at the top, here a and g; b and c are reached through their
    // parents.
    EXPECT_EQ(controller.topicsOf(u"d"_s, std::nullopt).size(), 2);
    EXPECT_EQ(controller.topicsOf(u"d"_s, u"a"_s).first()->id, u"b"_s);
    EXPECT_EQ(controller.withChildren(u"a"_s), (QSet<QString>{u"a"_s, u"b"_s, u"c"_s}));
    EXPECT_EQ(controller.cardById(u"4"_s)->topicId, u"g"_s);
    EXPECT_EQ(controller.cardById(u"9"_s), nullptr);
}

TEST_F(Flashcards, backupSection)
{
    // Turns the three outcomes into text that can be compared: a library was found, the backup has
    // none, or the message of the error.
    const auto read = [](const QString &text) {
        try {
            return syncWait(FlashcardController::readBackupSection(text)) ? u"library"_s : u"none"_s;
        } catch (const FormatError &error) {
            return error.message();
        }
    };
    EXPECT_EQ(read(u"[]"_s), u"Backup inválido."_s);
    EXPECT_EQ(read(u"{"_s), u"Backup inválido."_s);
    // A backup without the section, or with null in it, is valid and gives no library; text that
    // cannot be parsed or is not an object is an error.
    EXPECT_EQ(read(u"{\"state\":{}}"_s), u"none"_s);
    EXPECT_EQ(read(u"{\"flashcards\":null}"_s), u"none"_s);
    EXPECT_EQ(read(u"{\"flashcards\":{\"format\":\"tirven-flashcards\",\"version\":7}}"_s),
              u"Os flashcards foram salvos por uma versão mais nova do app."_s);

    loadWith(lib({}, {card(u"1"_s, u"d"_s)}, 4));
    // Leaves a change not yet written, so the check after the export can show that the export
    // wrote it first.
    controller.addCard(scopeD, plain(u"a"_s), plain(u"b"_s), nullptr, {});
    const Json section = syncWait(controller.exportBackupSection());
    EXPECT_EQ(store->stored, controller.library()); // flushed first
    Json backup = Json::object();
    backup["flashcards"] = section;
    // Long enough for the worker.
    backup["padding"] = std::string(40'000, 'x');
    const FlashcardLibraryRef back = syncWait(FlashcardController::readBackupSection(toJsonText(backup)));
    ASSERT_TRUE(back);
    // Compared as text, so the daily limit of 4, both cards and their order must all come back the
    // same.
    EXPECT_EQ(toJsonText(toJson(*back)), toJsonText(section));
}

TEST_F(Flashcards, topicEdits)
{
    loadWith(lib({topic(u"a"_s, u"d"_s, u"A"_s), topic(u"b"_s, u"d"_s, u"B"_s, u"a"_s),
                  topic(u"c"_s, u"d"_s, u"C"_s, u"b"_s), topic(u"x"_s, u"e"_s, u"X"_s)},
                 {card(u"1"_s, u"d"_s, u"c"_s), card(u"2"_s, u"d"_s), card(u"3"_s, u"d"_s, u"b"_s),
                  card(u"4"_s, u"e"_s, u"x"_s)}));
    // The refused moves in turn: into its own grandchild, into itself, to where it already is, of
    // an unknown topic, and under a topic of another discipline than the one named. The first two
    // would make a loop in the tree.
    EXPECT_FALSE(controller.canMoveTopic(u"a"_s, CardScope{u"d"_s, u"c"_s}));
    EXPECT_FALSE(controller.canMoveTopic(u"a"_s, CardScope{u"d"_s, u"a"_s}));
    EXPECT_FALSE(controller.canMoveTopic(u"a"_s, scopeD));
    EXPECT_FALSE(controller.canMoveTopic(u"zz"_s, scopeD));
    EXPECT_FALSE(controller.canMoveTopic(u"b"_s, CardScope{u"d"_s, u"x"_s})); // x is in e
    EXPECT_TRUE(controller.canMoveTopic(u"b"_s, scopeD));
    EXPECT_EQ(controller.moveTopic(u"a"_s, CardScope{u"d"_s, u"c"_s}), nullptr);
    EXPECT_EQ(notifications, 0);

    const FlashcardLibraryRef before = controller.library();
    // A move returns the library from before it, which is what restore() needs to undo it further
    // down.
    EXPECT_EQ(controller.moveTopic(u"b"_s, CardScope{u"e"_s, std::nullopt}), before);
    const FlashcardLibraryRef moved = controller.library();
    EXPECT_EQ(moved->topics.at(1)->disciplineId, u"e"_s);
    EXPECT_EQ(moved->topics.at(1)->parentId, std::nullopt);
    // Topic c lies inside b, so it changes discipline as well but keeps its parent. Cards 1 and 3
    // follow their topics; a topic or card left in d would disagree with its parent.
    EXPECT_EQ(moved->topics.at(2)->disciplineId, u"e"_s);
    EXPECT_EQ(moved->topics.at(2)->parentId, u"b"_s);
    EXPECT_EQ(moved->cards.at(0)->disciplineId, u"e"_s);
    EXPECT_EQ(moved->cards.at(2)->disciplineId, u"e"_s);
    EXPECT_EQ(moved->cards.at(1), before->cards.at(1));
    EXPECT_NO_THROW((void)flashcardLibraryFromJson(toJson(*moved)));

    ASSERT_TRUE(controller.restore(before));
    // Deleting a takes b and c with it and the cards in them. Topic x and cards 2 and 4 are left,
    // and the library given back still has the four topics.
    EXPECT_EQ(controller.deleteTopic(u"a"_s)->topics.size(), 4);
    EXPECT_EQ(controller.library()->topics.size(), 1);
    ASSERT_EQ(controller.library()->cards.size(), 2);
    EXPECT_EQ(controller.library()->cards.first()->id, u"2"_s);

    ASSERT_TRUE(controller.renameTopic(u"x"_s, u"  Xis  "_s));
    EXPECT_EQ(controller.library()->topics.first()->name, u"Xis"_s);
}

TEST_F(Flashcards, clozeCardsAreCutAndRecutByNumber)
{
    loadWith(lib({}, {}));
    // Four gaps but three numbers: one card is made for each number, in rising order, whatever the
    // order in the text. Both gaps numbered 3 belong to the same card.
    const QList<FlashcardRef> cut = controller.addClozeCards(
        scopeD,
        clozeFront({{u"um"_s, 1}, {u" e "_s, std::nullopt}, {u"três"_s, 3}, {u"dois"_s, 2}, {u"x"_s, 3}}),
        plain(u"verso"_s), nullptr, {});
    ASSERT_EQ(cut.size(), 3);
    EXPECT_EQ(cut.at(0)->cloze(), 1);
    EXPECT_EQ(cut.at(2)->cloze(), 3);
    // The cards of a group are created a millisecond apart, so sorting by creation time has no
    // ties and follows the gap numbers.
    EXPECT_EQ(cut.at(1)->created - cut.at(0)->created, Duration::fromMs(1));
    EXPECT_TRUE(cut.at(0)->group()->startsWith(u"cloze-"_s));
    EXPECT_TRUE(
        controller.addClozeCards(scopeD, plain(u"sem lacuna"_s), plain(u"v"_s), nullptr, {}).isEmpty());

    // Study cards 1 and 2, then edit the text to hold 1, 2 and 4.
    const FlashcardRef one = controller.library()->cards.at(0);
    controller.answer(one, CardRating::good);
    controller.answer(controller.library()->cards.at(1), CardRating::easy);
    controller.addCard(scopeD, plain(u"outro"_s), plain(u"v"_s), nullptr, {});
    // Cards are matched by gap number: 1 and 2 keep their study history, 3 is removed and 4 is
    // made new. The card passed in was read before its answer, so it serves to find the group and
    // its old schedule is not written back.
    ASSERT_TRUE(controller.editCloze(*one, clozeFront({{u"um"_s, 1}, {u"dois"_s, 2}, {u"quatro"_s, 4}}),
                                     plain(u"novo verso"_s), nullptr, {}, u"d"_s, std::nullopt));
    const QList<FlashcardRef> cards = controller.library()->cards;
    ASSERT_EQ(cards.size(), 4);
    EXPECT_EQ(cards.at(0)->cloze(), 1);
    EXPECT_TRUE(cards.at(0)->memory);
    EXPECT_EQ(cards.at(0)->answers.size(), 1);
    EXPECT_EQ(cards.at(0)->back->text(), u"novo verso"_s);
    EXPECT_EQ(cards.at(1)->cloze(), 2);
    EXPECT_TRUE(cards.at(1)->memory);
    // The list was 1, 2, 3, other and is now 1, 2, other, 4: kept cards stay in their places and
    // the new one goes to the end.
    EXPECT_EQ(cards.at(2)->front->text(), u"outro"_s);
    EXPECT_EQ(cards.at(3)->cloze(), 4);
    EXPECT_EQ(cards.at(3)->group(), one->group());
    EXPECT_FALSE(cards.at(3)->memory);

    // Both refusals: a text without gaps would leave the group with no card, and an ordinary card
    // belongs to no group that could be cut again.
    EXPECT_FALSE(
        controller.editCloze(*one, plain(u"sem"_s), plain(u"v"_s), nullptr, {}, u"d"_s, std::nullopt));
    EXPECT_FALSE(controller.editCloze(*cards.at(2), clozeFront({{u"a"_s, 1}}), plain(u"v"_s), nullptr, {},
                                      u"d"_s, std::nullopt));

    // Moving one card of the group moves the whole group.
    ASSERT_TRUE(controller.addTopic(u"d"_s, u"Assunto"_s));
    const QString topicId = controller.library()->topics.first()->id;
    ASSERT_TRUE(controller.moveCards({cards.at(1)}, CardScope{u"d"_s, topicId}));
    // The grouped cards now have the topic and the ordinary card has none, so both conditions must
    // agree on each card.
    for (const FlashcardRef &c : controller.library()->cards)
        EXPECT_EQ(c->topicId.has_value(), c->group().has_value()) << c->id.toStdString();
    // The group is already there, so there is no change and no earlier library to give back.
    EXPECT_EQ(controller.moveCards({controller.library()->cards.at(1)}, CardScope{u"d"_s, topicId}), nullptr);
}

TEST_F(Flashcards, maskCardsKeepUsableMasksByNumber)
{
    loadWith(lib({}, {}));
    const NoteImageRef picture = image(u"img-p"_s);
    // The first mask is too thin to be used at 0.005 of the width, and the other two share number
    // 2, of which the first is kept. One card is left from three masks.
    const QList<CardMask> masks{{.n = 5, .left = 0, .top = 0, .width = 0.005, .height = 0.5},
                                {.n = 2, .left = 0.1, .top = 0.1, .width = 0.2, .height = 0.2},
                                {.n = 2, .left = 0.5, .top = 0.5, .width = 0.2, .height = 0.2}};
    const QList<FlashcardRef> cut = controller.addOcclusionCards(scopeD, picture, masks, plain(u"v"_s),
                                                                 nullptr, {image(u"img-unused"_s)});
    ASSERT_EQ(cut.size(), 1);
    EXPECT_EQ(cut.first()->mask(), 2);
    EXPECT_EQ(cut.first()->masks(), (QList<CardMask>{masks.at(1)}));
    EXPECT_TRUE(cut.first()->group()->startsWith(u"mask-"_s));
    // The picture of the front is kept though it was not in the list, and the unused image that
    // was in the list is dropped.
    ASSERT_EQ(cut.first()->images().size(), 1);
    EXPECT_EQ(cut.first()->images().first(), picture);
    EXPECT_TRUE(
        controller.addOcclusionCards(scopeD, picture, {masks.at(0)}, plain(u"v"_s), nullptr, {}).isEmpty());

    // Cutting the cards left a write waiting; without this flush the check for no pending timer
    // would fail because of that, not because of the refused edit.
    syncWait(controller.flush());
    const FlashcardLibraryRef before = controller.library();
    notifications = 0;
    EXPECT_FALSE(
        controller.editOcclusion(*cut.first(), plain(u"v"_s), nullptr, {picture}, {}, u"d"_s, std::nullopt));
    expectUntouched(before);

    // Mask 3 comes before mask 2 here, yet the card for 2 keeps its id and its place and the one
    // for 3 comes after it: cards are matched by number, not by position.
    const QList<CardMask> edited{{.n = 3, .left = 0, .top = 0, .width = 0.3, .height = 0.3}, masks.at(1)};
    ASSERT_TRUE(controller.editOcclusion(*cut.first(), plain(u"novo"_s), nullptr, {picture}, edited, u"d"_s,
                                         std::nullopt));
    const QList<FlashcardRef> cards = controller.library()->cards;
    ASSERT_EQ(cards.size(), 2);
    EXPECT_EQ(cards.at(0)->id, cut.first()->id);
    EXPECT_EQ(cards.at(0)->masks().size(), 2);
    EXPECT_EQ(cards.at(1)->mask(), 3);
    EXPECT_EQ(cards.at(1)->front, cut.first()->front);
    EXPECT_NO_THROW((void)flashcardLibraryFromJson(toJson(*controller.library())));
}

TEST_F(Flashcards, flagsDatesAnswersAndUndo)
{
    loadWith(lib(
        {},
        {card(u"1"_s, u"d"_s), studied(card(u"2"_s, u"d"_s), CardPhase::review, DateTime::utc(2026, 3, 1))},
        8));
    const FlashcardRef one = controller.cardById(u"1"_s);
    // Returns the card as it was before the change, for an undo. A flag that is already set or an
    // unknown card gives null, so a caller does not offer to undo nothing.
    EXPECT_EQ(controller.setFlag(u"1"_s, CardFlag::critical), one);
    EXPECT_EQ(controller.setFlag(u"1"_s, CardFlag::critical), nullptr);
    EXPECT_EQ(controller.setFlag(u"9"_s, CardFlag::critical), nullptr);
    EXPECT_EQ(controller.setFlags({u"1"_s}, CardFlag::critical), nullptr);
    // Card 1 already has the flag and card 2 does not: one card that changes is enough for the
    // call to count.
    EXPECT_TRUE(controller.setFlags({u"1"_s, u"2"_s}, CardFlag::critical));
    EXPECT_TRUE(controller.setFlags({u"1"_s, u"2"_s}, std::nullopt));

    const DateTime afternoon = DateTime::local(2026, 3, 10, 15, 30);
    controller.setReviewDate(u"1"_s, afternoon);
    // The time of day is dropped: 15:30 on the 10th becomes local midnight, which is 03:00 UTC.
    // The card has not been studied yet, so the date goes into notBefore.
    EXPECT_EQ(controller.cardById(u"1"_s)->notBefore(), DateTime::utc(2026, 3, 10, 3));
    EXPECT_TRUE(controller.cardById(u"1"_s)->notBefore()->isUtc());
    ASSERT_TRUE(controller.setReviewDates({u"1"_s, u"2"_s}, afternoon)); // same day still counts
    // This card has been studied, so the same call moves its due date instead.
    EXPECT_EQ(controller.cardById(u"2"_s)->memory->due, DateTime::utc(2026, 3, 10, 3));
    EXPECT_EQ(controller.setReviewDates({u"9"_s}, afternoon), nullptr);

    const FlashcardRef two = controller.cardById(u"2"_s);
    EXPECT_EQ(controller.answer(two, CardRating::good), two);
    EXPECT_EQ(controller.cardById(u"2"_s)->answers.size(), 2);
    // Puts the card back whole, answers included, which undoes the answer. A card that is not in
    // the library is refused and not added.
    ASSERT_TRUE(controller.replaceCard(two));
    EXPECT_EQ(controller.cardById(u"2"_s), two);
    EXPECT_FALSE(controller.restoreCard(card(u"9"_s, u"d"_s)));

    const FlashcardLibraryRef snapshot = controller.library();
    controller.setNewPerDay(2);
    controller.deleteCards({u"1"_s});
    EXPECT_EQ(controller.deleteCards({u"1"_s}), nullptr);
    ASSERT_TRUE(controller.restore(snapshot));
    EXPECT_EQ(controller.library()->cards, snapshot->cards);
    // The snapshot was taken with a limit of 8, but restoring brings back the cards and keeps the
    // present limit. An undo of a deletion must not undo a setting changed since.
    EXPECT_EQ(controller.library()->newPerDay, 2);
    EXPECT_FALSE(controller.setNewPerDay(-1));
    EXPECT_TRUE(controller.setNewPerDay(std::nullopt));
}

TEST_F(Flashcards, undoingAnAnswerPutsOnlyTheScheduleBackOnTheCardAsItIsNow)
{
    loadWith(lib(
        {topic(u"t"_s, u"d"_s, u"Tópico"_s)},
        {card(u"1"_s, u"d"_s), studied(card(u"2"_s, u"d"_s), CardPhase::review, DateTime::utc(2026, 3, 1))},
        8));
    // The card from before the answer is kept while the card in the library goes on to be edited,
    // moved and flagged. Putting it back whole would lose those three changes.
    const FlashcardRef before = controller.answer(controller.cardById(u"2"_s), CardRating::again);
    ASSERT_TRUE(before);
    ASSERT_TRUE(
        controller.editCard(u"2"_s, plain(u"editada"_s), before->back, before->hint(), {}, u"d"_s, u"t"_s));
    ASSERT_TRUE(controller.setFlag(u"2"_s, CardFlag::important));

    ASSERT_TRUE(controller.undoAnswer(before));
    const FlashcardRef undone = controller.cardById(u"2"_s);
    ASSERT_TRUE(undone->memory);
    EXPECT_EQ(undone->memory->phase, CardPhase::review);
    EXPECT_EQ(undone->memory->due, DateTime::utc(2026, 3, 1));
    // The answer that studied() gave the card remains and the one just made is gone.
    EXPECT_EQ(undone->answers.size(), 1);
    EXPECT_EQ(undone->front->plainText(), u"editada"_s);
    EXPECT_EQ(undone->topicId, u"t"_s);
    EXPECT_EQ(undone->flag(), CardFlag::important);

    // A card deleted since stays deleted.
    const FlashcardRef first = controller.answer(controller.cardById(u"1"_s), CardRating::good);
    (void)controller.deleteCard(u"1"_s);
    const FlashcardLibraryRef library = controller.library();
    EXPECT_FALSE(controller.undoAnswer(first));
    EXPECT_EQ(controller.library(), library);
    EXPECT_EQ(controller.cardById(u"1"_s), nullptr);
}

// Fronts are compared by a folded key, which ignores case, most accents and the amount of space,
// so that a second card with the same question can be found.
TEST_F(Flashcards, sameFrontFoldsCaseAccentsAndSpacing)
{
    loadWith(lib({}, {}));
    const FlashcardRef lower =
        controller.addCard(scopeD, plain(u"capital  do brasil"_s), plain(u"v"_s), nullptr, {});
    const QList<FlashcardRef> siblings =
        controller.addClozeCards(scopeD, clozeFront({{u"Capital do "_s, std::nullopt}, {u"Brasília"_s, 1}}),
                                 plain(u"v"_s), nullptr, {});
    EXPECT_EQ(controller.sameFront(*plain(u" Capital do Brasil "_s)), lower);
    // The card being edited is left out of the search by its id, otherwise it would always match
    // itself.
    EXPECT_EQ(controller.sameFront(*plain(u"Capital do Brasil"_s), lower->id), nullptr);
    // The cards of one group share their front, so an edit also leaves out its siblings by passing
    // the group.
    EXPECT_EQ(controller.sameFront(*plain(u"capital do brasília"_s), siblings.first()->id,
                                   siblings.first()->group()),
              nullptr);
    EXPECT_EQ(controller.sameFront(*plain(u"capital do brasilia"_s)), siblings.first());
    // The ids of the images follow the text in sorted order, so b before a in the note gives the
    // same key as a before b.
    EXPECT_EQ(cardFrontKey(*NoteDocument::make(
                  {NoteRun(u"Veja "_s), NoteRun::ofImage(u"img-b"_s), NoteRun::ofImage(u"img-a"_s)})),
              u"veja|img-a,img-b"_s);
    // Space at the ends is dropped and runs of it, tabs included, become a single space; the sign
    // º is kept as it is.
    EXPECT_EQ(foldFlashcardName(u"  Equações\t de  2º GRAU "_s), u"equacoes de 2º grau"_s);
    // Latin-1 names take a shorter road than the rest; both fold alike.
    const std::pair<QString, QString> folds[] = {
        {u"\u00A0ÁRVORE\u0085de \u00A0Natal\t"_s, u"arvore de natal"_s},
        {u"ÇÀÉÎÕÜ Ñÿ"_s, u"caeiou ñÿ"_s},
        {u"ÇÀÉÎÕÜ ÑÿΔ"_s, u"caeiou ñÿδ"_s},
        {u" \t\u00A0"_s, QString()},
        {u"Δ  Ângulo\u3000Reto "_s, u"δ angulo reto"_s},
    };
    for (const auto &[name, folded] : folds)
        EXPECT_EQ(foldFlashcardName(name), folded) << name.toStdString();
}

// Edits that would leave a library the reader refuses at the next start are refused whole.
TEST_F(Flashcards, editsThatWouldBreakTheFileAreRefused)
{
    loadWith(lib({topic(u"t"_s, u"d"_s, u"T"_s), topic(u"x"_s, u"e"_s, u"X"_s)}, {}));
    // Two gap cards and one ordinary card are the targets of the edits below. They are written out
    // first, so the timer check and the count of one write concern the refusals alone.
    const QList<FlashcardRef> cloze =
        controller.addClozeCards(scopeD, clozeFront({{u"a"_s, 1}, {u"b"_s, 2}}), plain(u"v"_s), nullptr, {});
    const FlashcardRef normal = controller.addCard(scopeD, plain(u"n"_s), plain(u"v"_s), nullptr, {});
    ASSERT_EQ(cloze.size(), 2);
    syncWait(controller.flush());
    notifications = 0;
    const FlashcardLibraryRef before = controller.library();

    // Each entry tries one edit and returns whether it was accepted. As a refusal must leave the
    // library unchanged, the entries do not depend on their order.
    const struct {
        const char *name;
        std::function<bool()> edit;
    } refusals[] = {
        {"blank topic name", [&] { return controller.addTopic(u"d"_s, u" \t "_s).has_value(); }},
        {"blank rename", [&] { return controller.renameTopic(u"t"_s, u"  "_s); }},
        {"parent in another discipline",
         [&] { return controller.addTopic(u"d"_s, u"N"_s, u"x"_s).has_value(); }},
        {"missing parent", [&] { return controller.addTopic(u"d"_s, u"N"_s, u"nada"_s).has_value(); }},
        {"empty discipline id", [&] { return controller.addTopic(QString(), u"N"_s).has_value(); }},
        {"card in a topic of another discipline",
         [&] {
             return controller.addCard(CardScope{u"d"_s, u"x"_s}, plain(u"a"_s), plain(u"b"_s), nullptr, {})
                 != nullptr;
         }},
        {"cloze cards in a missing topic",
         [&] {
             return !controller
                         .addClozeCards(CardScope{u"d"_s, u"nada"_s}, clozeFront({{u"a"_s, 1}}), nullptr,
                                        nullptr, {})
                         .isEmpty();
         }},
        {"cloze number gone from the front",
         [&] {
             // This card shows gap 2, and the new text has only gap 1, so the card would be left
             // with nothing to hide.
             return controller.editCard(cloze.at(1)->id, clozeFront({{u"a"_s, 1}}), plain(u"v"_s), nullptr,
                                        {}, u"d"_s, std::nullopt);
         }},
        {"edited into a topic of another discipline",
         [&] {
             return controller.editCard(normal->id, plain(u"n"_s), plain(u"v"_s), nullptr, {}, u"d"_s,
                                        u"x"_s);
         }},
        {"cloze group into a topic of another discipline",
         [&] {
             return controller.editCloze(*cloze.at(0), clozeFront({{u"a"_s, 1}}), plain(u"v"_s), nullptr, {},
                                         u"d"_s, u"x"_s);
         }},
        {"image without its record",
         [&] {
             return controller.addCard(scopeD, NoteDocument::make({NoteRun::ofImage(u"img-1"_s)}),
                                       plain(u"v"_s), nullptr, {})
                 != nullptr;
         }},
        {"cards moved into a topic of another discipline",
         [&] {
             return controller.moveCards({normal}, CardScope{u"d"_s, u"x"_s}) != nullptr;
         }},
        {"negative daily limit", [&] { return controller.setNewPerDay(-3); }},
        {"an earlier card whose topic moved away",
         [&] {
             // The three calls are joined by a logical or, so each is tried only after the one
             // before it refused; the entry passes when all three do.
             Flashcard earlier = *normal;
             earlier.topicId = u"x"_s; // x belongs to e, the card to d
             return controller.restoreCard(makeRef<Flashcard>(earlier))
                 || controller.replaceCard(makeRef<Flashcard>(earlier))
                 || controller.answer(makeRef<Flashcard>(earlier), CardRating::good) != nullptr;
         }},
    };
    for (const auto &refusal : refusals) {
        SCOPED_TRACE(refusal.name);
        EXPECT_FALSE(refusal.edit());
        expectUntouched(before);
    }
    // Still the one write from before the table: the refusals left nothing to be written.
    syncWait(controller.flush());
    EXPECT_EQ(store->saves.size(), 1);

    // What was accepted reads back.
    EXPECT_TRUE(controller.editCard(normal->id, plain(u"n2"_s), plain(u"v2"_s), nullptr, {}, u"e"_s, u"x"_s));
    EXPECT_NO_THROW((void)flashcardLibraryFromJson(toJson(*controller.library())));
}

// An answer changes one slot of the card list: a library held by a running save or by anyone else
// keeps its cards, and once nothing holds the current library, the slot changes in place.
TEST_F(Flashcards, anAnswerLeavesEveryHeldLibraryAsItWas)
{
    loadWith(lib({}, {card(u"1"_s, u"d"_s), card(u"2"_s, u"d"_s), card(u"3"_s, u"d"_s)}));
    const FlashcardRef one = controller.cardById(u"1"_s);
    const FlashcardRef two = controller.cardById(u"2"_s);
    const FlashcardRef three = controller.cardById(u"3"_s);

    store->holdSaves = true;
    controller.answer(one, CardRating::good);
    auto flushed = controller.flush();
    spin();
    ASSERT_EQ(store->saves.size(), 1);
    const FlashcardLibraryRef saving = store->saves.first();
    // The write holds the very library the controller uses, not a copy, which is why the next
    // answer must not change it in place.
    EXPECT_TRUE(same(saving, controller.library()));
    EXPECT_EQ(controller.answer(two, CardRating::easy), two);
    EXPECT_FALSE(same(controller.library(), saving));
    EXPECT_EQ(saving->cards.at(1), two);
    EXPECT_NE(saving->cards.at(0), one);
    // Only the slot of the second card differs between the two libraries; the first one, answered
    // before the write began, is shared.
    EXPECT_EQ(controller.library()->cards.at(0), saving->cards.at(0));
    EXPECT_EQ(controller.library()->cards.at(1)->answers.size(), 1);
    store->release();
    syncWait(std::move(flushed));

    // Nothing holds the current library but the controller: its list changes in place, and the
    // card given back for the undo is the one before the answer.
    store->holdSaves = false;
    syncWait(controller.flush());
    // The fake store keeps references to what was written. They must go before the next answer, or
    // the list would count as held and be copied.
    store->saves.clear();
    store->stored = makeRef<FlashcardLibrary>();
    // Plain pointers, so that the test itself does not hold the library. They are compared later
    // and never followed, since the old library may be gone by then.
    const FlashcardLibrary *before = controller.library().get();
    const FlashcardRef *slots = controller.library()->cards.firstSlot();
    EXPECT_EQ(controller.answer(three, CardRating::hard), three);
    EXPECT_NE(controller.library().get(), before);
    // The library object is a new one, but its first slot lies at the same address: the list was
    // handed on and changed, not copied.
    EXPECT_EQ(controller.library()->cards.firstSlot(), slots);
    EXPECT_EQ(controller.library()->cards.at(2)->answers.size(), 1);
    ASSERT_TRUE(controller.restoreCard(three));
    EXPECT_EQ(controller.library()->cards.at(2), three);
    EXPECT_EQ(controller.cardById(u"3"_s), three);
}

// Over a library of several chunks: every library handed out before an answer, an edit or an
// undo keeps its cards; the card given back, the position the next change finds by id and the
// card offered next all follow the current library, wherever the card lies in it.
TEST_F(Flashcards, heldLibrariesAndTheIndexFollowChangesInEveryChunk)
{
    QList<FlashcardRef> cards;
    // Three full chunks and three cards more. The id of each card is its position, so a card found
    // by id can be checked against its slot.
    for (qsizetype i = 0; i < 3 * CardList::kChunk + 3; ++i)
        cards.append(card(QString::number(i), u"d"_s));
    loadWith(lib({topic(u"t"_s, u"d"_s, u"Tópico"_s)}, cards));
    const CardScope scope{u"d"_s, std::nullopt};

    // The first card, the first of the second chunk, one inside the third and the last card, which
    // lies in the short chunk at the end.
    for (const qsizetype position :
         {qsizetype(0), CardList::kChunk, 2 * CardList::kChunk + 5, cards.size() - 1}) {
        const QString id = QString::number(position);
        const FlashcardLibraryRef held = controller.library();
        // A list of its own, taken before the changes, against which the held library is compared
        // after each of them.
        const QList<FlashcardRef> heldCards = held->cards;

        // A card rated again goes into a learning step with a due time of its own, which is what
        // nextStep() must report.
        const FlashcardRef before = controller.answer(controller.cardById(id), CardRating::again);
        ASSERT_TRUE(before) << position;
        EXPECT_EQ(held->cards, heldCards) << position;
        EXPECT_EQ(controller.library()->cards.at(position)->answers.size(), 1) << position;
        // In a learning step now: the index holds it among the steps, and nowhere else.
        EXPECT_EQ(controller.nextStep(scope), controller.library()->cards.at(position)->memory->due)
            << position;
        EXPECT_NE(controller.next(scope), controller.library()->cards.at(position)) << position;

        // An edit goes through the index's walk of both lists; the answer after it must find
        // the edited card in its slot.
        const FlashcardLibraryRef answered = controller.library();
        const QList<FlashcardRef> answeredCards = answered->cards;
        ASSERT_TRUE(
            controller.editCard(id, plain(u"editada"_s), before->back, before->hint(), {}, u"d"_s, u"t"_s));
        EXPECT_EQ(answered->cards, answeredCards) << position;
        ASSERT_TRUE(controller.answer(controller.cardById(id), CardRating::easy)) << position;
        EXPECT_EQ(controller.library()->cards.at(position)->answers.size(), 2) << position;

        // The card in hand is from before the first of the two answers, so this one call takes
        // back both. The text and the topic from the edit in between stay.
        ASSERT_TRUE(controller.undoAnswer(before)) << position;
        const FlashcardRef undone = controller.library()->cards.at(position);
        EXPECT_EQ(undone, controller.cardById(id)) << position;
        EXPECT_FALSE(undone->memory) << position;
        EXPECT_EQ(undone->front->plainText(), u"editada"_s) << position;
        EXPECT_EQ(undone->topicId, u"t"_s) << position;
        EXPECT_EQ(held->cards, heldCards) << position;
        EXPECT_EQ(controller.library()->cards.size(), cards.size()) << position;
        // The card is new again and the oldest one by creation order comes first, as before.
        EXPECT_EQ(controller.next(scope), controller.library()->cards.at(0)) << position;
    }
}

// Cards read from their files share the blocks their texts are kept in with the file's other
// cards: an edit, its undo and a library put in place whole leave every card held with its own
// texts, whatever became of the library and the store that read it.
TEST(FlashcardsReadFromDisk, heldCardsKeepTheirTextsThroughAnEditItsUndoAndAReplacedLibrary)
{
    // Not on the fixture, since its store keeps cards in memory and would never read any text from
    // a file.
    test::SystemZone zone{"America/Sao_Paulo"};
    test::FakeClock clock;
    test::TempDir dir;
    const auto side = [](const QString &text) { return NoteDocument::plain(text); };
    QList<FlashcardRef> cards;
    for (int i = 0; i < 300; ++i) {
        // The ids and fronts hold characters that take two UTF-16 units, so a text cut out of a
        // shared block at a wrong offset or length would show.
        Flashcard c = *card(u"c-%1-😀"_s.arg(i), u"d"_s);
        c.front = side(u"Pergunta %1 𝄞 ação"_s.arg(i));
        // Odd cards have an empty back, so card 7, the one followed below, also shows that an
        // empty side comes back empty.
        c.back = i % 2 ? emptyCardSide() : side(u"Verso %1"_s.arg(i));
        cards.append(makeRef<Flashcard>(std::move(c)));
    }
    // This store is a temporary that lives to the end of the statement, which the wait is part of.
    // The controller below gets a new store and so has to read the files.
    syncWait(DisciplineFlashcardStore(dir.path(), std::make_shared<DisciplineFolders>(dir.path()))
                 .save(makeRef<FlashcardLibrary>(test::library({}, cards))));

    // Declared outside the block so that they outlive the controller, its store and its libraries;
    // the checks at the end read their texts when those are gone.
    FlashcardRef before;
    FlashcardRef edited;
    {
        auto controller = std::make_unique<FlashcardController>(
            std::make_shared<DisciplineFlashcardStore>(dir.path(),
                                                       std::make_shared<DisciplineFolders>(dir.path())),
            clock);
        syncWait(controller->load());
        const QString id = u"c-7-😀"_s;
        before = controller->cardById(id);
        ASSERT_TRUE(before);
        const FlashcardLibraryRef loaded = controller->library();
        ASSERT_TRUE(controller->editCard(id, side(u"editada 𝄞"_s), before->back, before->hint(), {}, u"d"_s,
                                         std::nullopt));
        edited = controller->cardById(id);
        // Undoes the edit by putting the loaded library back; the edited card is then held by this
        // test alone.
        ASSERT_TRUE(controller->restore(loaded));
        EXPECT_EQ(controller->cardById(id), before);
        syncWait(
            controller->applyBackup(makeRef<FlashcardLibrary>(test::library({}, {card(u"x"_s, u"d"_s)}))));
        EXPECT_EQ(controller->library()->cards.size(), 1);
        // Written out before dispose(), so that no change is waiting when the controller is
        // destroyed.
        syncWait(controller->flush());
        controller->dispose();
    }
    // Nothing that loaded these cards is left at this point, so their texts must be kept alive by
    // the cards themselves.
    EXPECT_EQ(before->id, u"c-7-😀"_s);
    EXPECT_EQ(before->front->text(), u"Pergunta 7 𝄞 ação"_s);
    EXPECT_TRUE(before->back->isEmpty());
    EXPECT_EQ(edited->id, before->id);
    EXPECT_EQ(edited->front->text(), u"editada 𝄞"_s);
    EXPECT_EQ(edited->front->runs().size(), 1);
}
