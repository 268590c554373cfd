#include "data/flashcards/discipline_flashcard_store.h"
#include "data/flashcards/flashcard_codec.h"
#include "data/flashcards/future_flashcards_exception.h"

#include "base/async.h"
#include "base/errors.h"
#include "base/file_steps.h"
#include "support/sync_wait.h"
#include "support/temp_dir.h"

#include "support/builders/flashcard_builders.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QSet>
#include <QThread>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

using namespace Qt::StringLiterals;
using namespace tirven;
using tirven::test::card;
using tirven::test::syncWait;
using tirven::test::topic;

namespace {

// Discipline folders named after the ids, with a queue that counts its operations.
class FakeFolders final : public FlashcardFolders {
public:
    explicit FakeFolders(QString root)
        : _root(std::move(root))
    {
    }

    QString root() const override { return _root; }
    QString folder(const QString &id) override { return _root + u'/' + id; }
    QSet<QString> gone() const override { return goneIds; }
    QCoro::Task<> guard(std::function<QCoro::Task<>()> operation) override
    {
        ++guarded;
        return _queue.run(std::move(operation));
    }

    QSet<QString> goneIds;
    int guarded = 0;

private:
    QString _root;
    SerialChain _queue;
};

// The real disk, recording every file a write goes to; with `chopCardFiles` it loses the last
// byte of every card file.
class RecordingSteps final : public FileSteps {
public:
    explicit RecordingSteps(QString base)
        : _base(std::move(base))
    {
    }

    TempFile create(const QString &target, bool ownerOnly) override
    {
        writes.append(QDir(_base).relativeFilePath(target));
        return FileSteps::create(target, ownerOnly);
    }
    void write(TempFile &file, const QByteArray &bytes) override
    {
        const bool chop = chopCardFiles && !file.target.endsWith(u"-index.json"_s);
        FileSteps::write(file, chop ? bytes.chopped(1) : bytes);
    }

    QStringList writes;
    bool chopCardFiles = false;

private:
    QString _base;
};

class FlashcardStorage : public ::testing::Test {
protected:
    test::TempDir dir;
    QString root = dir.file(u"disciplinas"_s);
    std::shared_ptr<FakeFolders> folders = std::make_shared<FakeFolders>(root);
    std::shared_ptr<RecordingSteps> disk = std::make_shared<RecordingSteps>(dir.path());
    // Every file the stores hand to the disk, in order.
    QStringList &writes = disk->writes;

    std::unique_ptr<DisciplineFlashcardStore> makeStore()
    {
        auto store = std::make_unique<DisciplineFlashcardStore>(dir.path(), folders);
        store->setFileSteps(disk);
        return store;
    }

    QByteArray read(const QString &relative) const { return dir.read(u"disciplinas/"_s + relative); }
    bool exists(const QString &relative) const
    {
        return QFile::exists(dir.file(u"disciplinas/"_s + relative));
    }

    static FlashcardLibraryRef lib(QList<FlashcardTopicRef> topics, QList<FlashcardRef> cards,
                                   std::optional<qint64> limit = std::nullopt)
    {
        return makeRef<FlashcardLibrary>(test::library(std::move(topics), std::move(cards), limit));
    }

    static QString text(const FlashcardLibraryRef &library) { return flashcardsText(*library); }

    // The files of the disciplines folder read ahead now (and waited for, when `waited`), then
    // `after` done and the folders' gone disciplines set: a store takes them for its first load.
    struct ReadAhead {
        std::shared_ptr<CardFilesAhead> ahead;
        std::unique_ptr<DisciplineFlashcardStore> store;
    };
    ReadAhead readAhead(bool waited, const std::function<void()> &after, const QSet<QString> &gone)
    {
        ReadAhead read{.ahead = readCardFilesAhead(root), .store = nullptr};
        if (waited)
            waitForCardFilesAhead(*read.ahead);
        after();
        folders->goneIds = gone;
        read.store = makeStore();
        read.store->useFilesReadAhead(read.ahead);
        return read;
    }

    // Rewrites a file of the disciplines folder in place, `from` replaced by `to` of the same
    // length, and puts its times back: only its change time tells.
    void rewriteInPlace(const QString &relative, const QByteArray &from, const QByteArray &to) const
    {
        const QByteArray path = QFile::encodeName(dir.file(u"disciplinas/"_s + relative));
        struct stat was { };
        ASSERT_EQ(::stat(path.constData(), &was), 0);
        QFile file(QFile::decodeName(path));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        QByteArray bytes = file.readAll();
        ASSERT_EQ(bytes.count(from), 1);
        bytes.replace(from, to);
        ASSERT_TRUE(file.seek(0));
        ASSERT_EQ(file.write(bytes), bytes.size());
        file.close();
        const timespec times[2] = {was.st_atim, was.st_mtim};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.constData(), times, 0), 0);
    }

    static QString errorOf(QCoro::Task<FlashcardLibraryRef> task)
    {
        try {
            syncWait(std::move(task));
        } catch (const Error &error) {
            return error.message();
        }
        return u"<no error>"_s;
    }
};

} // namespace

TEST_F(FlashcardStorage, firstStartSavesTheEmptyIndexAndNoCardFile)
{
    auto store = makeStore();
    const FlashcardLibraryRef loaded = syncWait(store->load());
    EXPECT_TRUE(loaded->cards.isEmpty());
    EXPECT_TRUE(loaded->topics.isEmpty());
    EXPECT_EQ(
        read(u"flashcards-index.json"_s),
        R"({"format":"tirven-discipline-flashcards","version":2,"slots":{},"topics":[],"cards":[],"newPerDay":null})");
    EXPECT_EQ(QDir(root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{u"flashcards-index.json"_s});
    EXPECT_EQ(folders->guarded, 2); // the load and its save, both on the folders' queue
}

TEST_F(FlashcardStorage, successiveChangesRotateSlotsAndLeaveOtherDisciplinesAlone)
{
    auto store = makeStore();
    (void)syncWait(store->load());
    const auto topics = QList<FlashcardTopicRef>{topic(u"t"_s, u"b"_s, u"Assunto"_s)};
    const auto bCard = card(u"b1"_s, u"b"_s, u"t"_s);
    QList<int> slots;
    FlashcardLibraryRef library;
    for (int round = 0; round < 5; ++round) {
        library = lib(topics, {card(u"a"_s + QString::number(round), u"a"_s), bCard}, 3);
        writes.clear();
        syncWait(store->save(library));
        for (int slot = 0; slot < 3; ++slot) {
            if (writes.contains(u"disciplinas/a/flashcards-%1.json"_s.arg(slot)))
                slots.append(slot);
        }
        EXPECT_EQ(writes.filter(u"disciplinas/b/"_s).size(), round == 0 ? 1 : 0) << round;
    }
    EXPECT_EQ(slots, (QList<int>{0, 1, 2, 0, 1}));
    const QString index = QString::fromUtf8(read(u"flashcards-index.json"_s));
    EXPECT_TRUE(index.contains(u"\"slots\":{\"b\":0,\"a\":1}"_s)) << index.toStdString();
    EXPECT_TRUE(index.endsWith(u"\"cards\":[\"a4\",\"b1\"],\"newPerDay\":3}"_s)) << index.toStdString();

    // Nothing changed: no card file is written, but a new index generation is.
    const QByteArray before = read(u"flashcards-index.json"_s);
    writes.clear();
    syncWait(store->save(library));
    EXPECT_EQ(writes, QStringList{u"disciplinas/flashcards-index.json"_s});
    EXPECT_EQ(read(u"flashcards-index.previous.json"_s), before);
    EXPECT_EQ(QDir(root).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              (QStringList{u"flashcards-index.json"_s, u"flashcards-index.previous.json"_s}));

    EXPECT_EQ(text(syncWait(makeStore()->load())), text(library));
}

TEST_F(FlashcardStorage, aLoadedLibraryKnowsWhatEachCardFileHolds)
{
    // Both disciplines have topics, and their cards are interleaved in the library's order.
    const auto topics =
        QList<FlashcardTopicRef>{topic(u"t"_s, u"b"_s, u"Assunto"_s), topic(u"s"_s, u"a"_s, u"Outro"_s)};
    syncWait(makeStore()->save(
        lib(topics, {card(u"a1"_s, u"a"_s), card(u"b1"_s, u"b"_s, u"t"_s), card(u"a2"_s, u"a"_s, u"s"_s)})));

    auto store = makeStore();
    const FlashcardLibraryRef loaded = syncWait(store->load());
    writes.clear();
    syncWait(store->save(loaded));
    EXPECT_EQ(writes, QStringList{u"disciplinas/flashcards-index.json"_s});

    // One discipline changed: only its card file is written again.
    writes.clear();
    syncWait(store->save(
        lib(loaded->topics, {loaded->cards.at(0), card(u"b2"_s, u"b"_s, u"t"_s), loaded->cards.at(2)})));
    EXPECT_EQ(writes.filter(u"disciplinas/a/"_s).size(), 0);
    EXPECT_EQ(writes.filter(u"disciplinas/b/"_s).size(), 1);
}

// On one core Qt's global pool has a single thread, and Qt's painting waits for its turn there:
// the library of several disciplines is read all the same.
TEST_F(FlashcardStorage, aLibraryOfSeveralDisciplinesLoadsWhileQtsPoolHasOneThread)
{
    auto store = makeStore();
    (void)syncWait(store->load());
    const auto library = lib({}, {card(u"a1"_s, u"a"_s), card(u"b1"_s, u"b"_s), card(u"c1"_s, u"c"_s)});
    syncWait(store->save(library));
    QThreadPool *qtPool = QThreadPool::globalInstance();
    const int was = qtPool->maxThreadCount();
    qtPool->setMaxThreadCount(1);
    const auto restore = qScopeGuard([&] { qtPool->setMaxThreadCount(was); });
    EXPECT_EQ(text(syncWait(makeStore()->load())), text(library));
}

// More disciplines than files are read at once: every file is read, and in the index's order.
TEST_F(FlashcardStorage, aLibraryOfManyDisciplinesLoadsWhole)
{
    auto store = makeStore();
    (void)syncWait(store->load());
    QList<FlashcardRef> cards;
    for (int d = 0; d < 9; ++d) {
        cards.append(card(u"c%1a"_s.arg(d), u"d%1"_s.arg(d)));
        cards.append(card(u"c%1b"_s.arg(d), u"d%1"_s.arg(d)));
    }
    const auto library = lib({}, cards);
    syncWait(store->save(library));
    EXPECT_EQ(text(syncWait(makeStore()->load())), text(library));
}

// Card files read before the folders open (as the start-up does, while the state decodes) are
// taken only where they still hold: the file the opened folders name for the same discipline,
// unchanged since it was read. Every other file is read again, and the library is the one on disk.
TEST_F(FlashcardStorage, cardFilesReadAheadServeOnlyWhereTheyStillHold)
{
    const auto library = lib({topic(u"t"_s, u"a"_s, u"A"_s)},
                             {card(u"a1"_s, u"a"_s, u"t"_s), card(u"a2"_s, u"a"_s), card(u"b1"_s, u"b"_s),
                              card(u"c1"_s, u"c"_s), card(u"d1"_s, u"d"_s), card(u"e1"_s, u"e"_s)});
    const QString marker = u"/.tirven-disciplina"_s;
    const auto mark = [&](const QString &folder, const QString &id) {
        dir.write(u"disciplinas/"_s + folder + marker,
                  R"({"format":"tirven-discipline-folder","version":1,"id":")" + id.toUtf8() + "\"}");
    };
    // Discipline "b" with another front text of the same length: its file changes, its size does not.
    FlashcardLibraryRef changed;
    {
        QList<FlashcardRef> cards = library->cards;
        Flashcard b1 = *cards[2];
        b1.front = NoteDocument::plain(u"Frente B1"_s);
        cards[2] = std::make_shared<const Flashcard>(std::move(b1));
        changed = lib(library->topics, cards);
    }

    const QList<FlashcardRef> &cards = library->cards;
    struct Case {
        const char *name;
        // Done after the files were read ahead, before the load.
        std::function<void()> after;
        FlashcardLibraryRef expected;
        int taken;
        // Done before the files are read ahead.
        std::function<void()> before = [] {};
        // The disciplines whose folder the opened folders found gone.
        QSet<QString> gone = {};
        // Whether the load starts only once every file was read ahead.
        bool waited = true;
    };
    const Case cases[] = {
        {"nothing changed", [] {}, library, 4},
        {"a discipline the folders found gone, while the files are still being read",
         [] {},
         lib(library->topics, {cards[0], cards[1], cards[2], cards[3], cards[5]}),
         3,
         [] {},
         {u"d"_s},
         false},
        {"a card file changed as it was read ahead", [] {}, library, 3,
         [&] {
             // Its times say it was written just now: another write in the same tick of the file
             // system's clock would leave them as they are.
             const QByteArray path = QFile::encodeName(dir.file(u"disciplinas/b/flashcards-0.json"_s));
             timespec now{};
             ASSERT_EQ(clock_gettime(CLOCK_REALTIME, &now), 0);
             const timespec times[2] = {now, now};
             ASSERT_EQ(::utimensat(AT_FDCWD, path.constData(), times, 0), 0);
         }},
        {"a card file rewritten in place, same size, its times put back",
         [&] { rewriteInPlace(u"b/flashcards-0.json"_s, "Frente b1", "Frente B1"); }, changed, 3},
        {"a card file gone and its folder with it",
         [&] { ASSERT_TRUE(QDir(dir.file(u"disciplinas/c"_s)).removeRecursively()); },
         lib(library->topics, {cards[0], cards[1], cards[2], cards[4], cards[5]}), 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(root).removeRecursively();
        auto saving = makeStore();
        (void)syncWait(saving->load());
        syncWait(saving->save(library));
        for (const QString &id : {u"a"_s, u"b"_s, u"c"_s, u"d"_s})
            mark(id, id);
        // The folder of "e" is marked for another discipline: its file is not read ahead as e's.
        mark(u"e"_s, u"x"_s);
        // A file written just before it is read ahead is not kept: the files settle first.
        QThread::msleep(80);
        c.before();

        const auto [ahead, store] = readAhead(c.waited, c.after, c.gone);
        EXPECT_EQ(text(syncWait(store->load())), text(c.expected));
        EXPECT_EQ(cardFilesTakenFromAhead(*ahead), c.taken);
        // Only the first load takes from it.
        EXPECT_EQ(text(syncWait(store->load())), text(c.expected));
        EXPECT_EQ(cardFilesTakenFromAhead(*ahead), c.taken);
    }
}

// Once every file the index names is read ahead, the library is joined ahead too. A load takes it
// whole only when the index and every file are still as read and the opened folders name the same
// files; it then saves as a load that joined it itself would (only the changed discipline written,
// in its next slot). Otherwise it loads what is on disk.
TEST_F(FlashcardStorage, aLibraryJoinedAheadServesOnlyWhileItsIndexAndFilesHold)
{
    const QString marker = u"/.tirven-disciplina"_s;
    const auto mark = [&](const QString &folder, const QString &id) {
        dir.write(u"disciplinas/"_s + folder + marker,
                  R"({"format":"tirven-discipline-folder","version":1,"id":")" + id.toUtf8() + "\"}");
    };
    const QList<FlashcardTopicRef> topics{topic(u"t"_s, u"a"_s, u"A"_s)};
    const auto library = lib(topics,
                             {card(u"a1"_s, u"a"_s, u"t"_s), card(u"a2"_s, u"a"_s), card(u"b1"_s, u"b"_s),
                              card(u"c1"_s, u"c"_s), card(u"d1"_s, u"d"_s)});
    const auto bCard = [](const QString &front) {
        Flashcard b = *card(u"b1"_s, u"b"_s);
        b.front = NoteDocument::plain(front);
        return std::make_shared<const Flashcard>(std::move(b));
    };
    const auto withB = [&](const FlashcardRef &b, std::optional<qint64> limit = std::nullopt) {
        QList<FlashcardRef> cards = library->cards;
        cards[2] = b;
        return lib(library->topics, cards, limit);
    };
    // Discipline "b" a second time: its card moves from slot 0 to slot 1, and the previous index
    // still names slot 0.
    const auto onDisk = withB(bCard(u"Frente b1 nova"_s));
    const auto rewriteB = [&] {
        rewriteInPlace(u"b/flashcards-1.json"_s, "Frente b1 nova", "Frente B1 nova");
    };
    struct Case {
        const char *name;
        // Done after the library was joined ahead, before the load.
        std::function<void()> after;
        FlashcardLibraryRef expected;
        bool joinTaken;
        QSet<QString> gone = {};
        bool waited = true;
        const char16_t *error = nullptr;
        // The slot of b's next file: the first one neither the current nor the previous index names.
        int nextSlot = 2;
        // Done before the files are read ahead.
        std::function<void()> before = [] {};
    };
    const Case cases[] = {
        {"nothing changed", [] {}, onDisk, true},
        {"nothing changed, the load started while the files were still being read",
         [] {},
         onDisk,
         true,
         {},
         false},
        {"a card file rewritten in place, same size, its times put back", rewriteB,
         withB(bCard(u"Frente B1 nova"_s)), false},
        {"a new index over the same files",
         [&] {
             // Only the index is written: the files the library was joined from stay as read.
             auto store = makeStore();
             const FlashcardLibraryRef loaded = syncWait(store->load());
             writes.clear();
             syncWait(store->save(lib(loaded->topics, loaded->cards, 7)));
             ASSERT_EQ(writes, QStringList{u"disciplinas/flashcards-index.json"_s});
         },
         withB(onDisk->cards.at(2), 7),
         false,
         {},
         true,
         nullptr,
         0},
        {"a discipline the folders found gone",
         [] {},
         lib(library->topics, {library->cards[0], library->cards[1], onDisk->cards[2], library->cards[3]}),
         false,
         {u"d"_s}},
        {"another folder marked for b than the one the folders open, holding another file of b",
         [] {},
         onDisk,
         false,
         {},
         true,
         nullptr,
         2,
         [&] {
             ASSERT_TRUE(QFile::remove(dir.file(u"disciplinas/b"_s + marker)));
             mark(u"b2"_s, u"b"_s);
             QByteArray other = read(u"b/flashcards-1.json"_s);
             ASSERT_EQ(other.count("Frente b1 nova"), 1);
             dir.write(u"disciplinas/b2/flashcards-1.json"_s,
                       other.replace("Frente b1 nova", "Frente X1 nova"));
         }},
        {"an index naming a card no file holds",
         [] {},
         nullptr,
         false,
         {},
         true,
         u"Biblioteca de flashcards incompleta.",
         2,
         [&] {
             QByteArray index = read(u"flashcards-index.json"_s);
             ASSERT_EQ(index.count("\"cards\":[\"a1\""), 1);
             index.replace("\"cards\":[\"a1\"", "\"cards\":[\"a0\",\"a1\"");
             dir.write(u"disciplinas/flashcards-index.json"_s, index);
         }},
        {"a previous index broken after the library was joined",
         [&] { dir.write(u"disciplinas/flashcards-index.previous.json"_s, "{"); },
         nullptr,
         false,
         {},
         true,
         u"Índice de flashcards inválido."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(root).removeRecursively();
        folders->goneIds = {};
        auto saving = makeStore();
        (void)syncWait(saving->load());
        syncWait(saving->save(library));
        syncWait(saving->save(onDisk));
        for (const QString &id : {u"a"_s, u"b"_s, u"c"_s, u"d"_s})
            mark(id, id);
        c.before();
        // A file written just before it is read ahead is not kept: the files settle first.
        QThread::msleep(80);

        const auto [ahead, store] = readAhead(c.waited, c.after, c.gone);
        if (c.error) {
            EXPECT_EQ(errorOf(store->load()), QString::fromUtf16(c.error));
            continue;
        }
        const FlashcardLibraryRef loaded = syncWait(store->load());
        EXPECT_EQ(text(loaded), text(c.expected));
        EXPECT_EQ(libraryTakenFromAhead(*ahead), c.joinTaken);
        if (c.joinTaken) {
            EXPECT_EQ(cardFilesTakenFromAhead(*ahead), 4);
        }
        if (!c.gone.isEmpty())
            continue;

        // Saved again with "b" changed: only its file is written, in a slot neither index names,
        // and the next load reads what was saved.
        QList<FlashcardRef> cards = loaded->cards;
        cards[2] = bCard(u"Frente b1 outra"_s);
        const auto changed = lib(loaded->topics, cards, loaded->newPerDay);
        writes.clear();
        syncWait(store->save(changed));
        EXPECT_EQ(writes,
                  (QStringList{u"disciplinas/b/flashcards-%1.json"_s.arg(c.nextSlot),
                               u"disciplinas/flashcards-index.json"_s}));
        EXPECT_EQ(text(syncWait(makeStore()->load())), text(changed));
    }
}

// Reading ahead never fails: a disciplines folder with no index, or with a broken one, gives
// nothing to take, and the load reports what it finds as it always does.
TEST_F(FlashcardStorage, cardFilesReadAheadOfNothingOrOfABrokenIndexLeaveTheLoadAsItWas)
{
    const std::shared_ptr<CardFilesAhead> none = readCardFilesAhead(root);
    waitForCardFilesAhead(*none);
    auto store = makeStore();
    store->useFilesReadAhead(none);
    EXPECT_TRUE(syncWait(store->load())->cards.isEmpty());

    dir.write(u"disciplinas/flashcards-index.json"_s, "{");
    const std::shared_ptr<CardFilesAhead> broken = readCardFilesAhead(root);
    waitForCardFilesAhead(*broken);
    auto reopened = makeStore();
    reopened->useFilesReadAhead(broken);
    EXPECT_EQ(errorOf(reopened->load()), u"Índice de flashcards inválido."_s);
}

TEST_F(FlashcardStorage, aCardMovedToAnotherDisciplineRewritesBoth)
{
    auto store = makeStore();
    const auto a1 = card(u"1"_s, u"a"_s);
    const auto b1 = card(u"2"_s, u"b"_s);
    syncWait(store->save(lib({}, {a1, b1})));
    Flashcard moved = *a1;
    moved.disciplineId = u"b"_s;
    writes.clear();
    const auto after = lib({}, {makeRef<Flashcard>(moved), b1});
    syncWait(store->save(after));
    EXPECT_EQ(writes,
              (QStringList{u"disciplinas/b/flashcards-1.json"_s, u"disciplinas/flashcards-index.json"_s}));
    // Discipline a has no card left: its last file stays, the index drops it.
    EXPECT_TRUE(exists(u"a/flashcards-0.json"_s));
    EXPECT_FALSE(QString::fromUtf8(read(u"flashcards-index.json"_s)).contains(u"\"a\":"_s));
    EXPECT_EQ(text(syncWait(makeStore()->load())), text(after));
}

TEST_F(FlashcardStorage, aReadBackMismatchKeepsEveryPublishedFile)
{
    auto store = makeStore();
    const auto first = lib({}, {card(u"1"_s, u"a"_s)});
    syncWait(store->save(first));
    syncWait(store->save(lib({}, {card(u"2"_s, u"a"_s)})));
    const QByteArray index = read(u"flashcards-index.json"_s);
    const QByteArray previous = read(u"flashcards-index.previous.json"_s);
    const QByteArray slot0 = read(u"a/flashcards-0.json"_s);
    const QByteArray slot1 = read(u"a/flashcards-1.json"_s);

    // A disk that loses the last byte of a card file.
    disk->chopCardFiles = true;
    try {
        syncWait(store->save(lib({}, {card(u"3"_s, u"a"_s)})));
        ADD_FAILURE() << "the save succeeded";
    } catch (const FileSystemError &error) {
        EXPECT_EQ(error.message(), u"Gravação incompleta de flashcards."_s);
    }
    EXPECT_EQ(read(u"flashcards-index.json"_s), index);
    EXPECT_EQ(read(u"flashcards-index.previous.json"_s), previous);
    EXPECT_EQ(read(u"a/flashcards-0.json"_s), slot0);
    EXPECT_EQ(read(u"a/flashcards-1.json"_s), slot1);
    EXPECT_EQ(syncWait(makeStore()->load())->cards.first()->id, u"2"_s);

    // The failed save changed nothing and left no temporary: the next one picks the same free slot.
    EXPECT_EQ(QDir(dir.file(u"disciplinas/a"_s)).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              (QStringList{u"flashcards-0.json"_s, u"flashcards-1.json"_s}));
    disk->chopCardFiles = false;
    syncWait(store->save(lib({}, {card(u"3"_s, u"a"_s)})));
    EXPECT_TRUE(QString::fromUtf8(read(u"flashcards-index.json"_s)).contains(u"\"a\":2"_s));
    EXPECT_EQ(read(u"a/flashcards-1.json"_s), slot1);
}

TEST_F(FlashcardStorage, aMissingIndexFallsBackToThePreviousGeneration)
{
    auto store = makeStore();
    const auto first = lib({}, {card(u"1"_s, u"a"_s)});
    syncWait(store->save(first));
    syncWait(store->save(lib({}, {card(u"2"_s, u"a"_s)})));
    // A crash between the two renames leaves no current index.
    QFile::remove(dir.file(u"disciplinas/flashcards-index.json"_s));

    auto recovered = makeStore();
    EXPECT_EQ(text(syncWait(recovered->load())), text(first));
    // The next save must not write over the files that the surviving index names.
    const QByteArray kept = read(u"a/flashcards-0.json"_s);
    const auto third = lib({}, {card(u"3"_s, u"a"_s)});
    syncWait(recovered->save(third));
    EXPECT_EQ(read(u"a/flashcards-0.json"_s), kept);
    EXPECT_EQ(text(syncWait(makeStore()->load())), text(third));
}

TEST_F(FlashcardStorage, migratesTheLegacyFileOnceAndLeavesIt)
{
    const auto legacy =
        lib({topic(u"t"_s, u"b"_s, u"Assunto"_s)}, {card(u"1"_s, u"a"_s), card(u"2"_s, u"b"_s, u"t"_s)}, 5);
    dir.write(u"flashcards.json"_s, text(legacy).toUtf8());
    dir.write(u"flashcards.previous.json"_s, "not read");
    EXPECT_EQ(text(syncWait(makeStore()->load())), text(legacy));
    EXPECT_TRUE(exists(u"b/flashcards-0.json"_s));
    EXPECT_TRUE(exists(u"a/flashcards-0.json"_s));
    EXPECT_TRUE(
        QString::fromUtf8(read(u"flashcards-index.json"_s)).contains(u"\"slots\":{\"b\":0,\"a\":0}"_s));
    EXPECT_TRUE(QFile::exists(dir.file(u"flashcards.json"_s)));

    // The discipline file holds its own share and no limit.
    const FlashcardLibrary share = decodeFlashcards(QString::fromUtf8(read(u"b/flashcards-0.json"_s)));
    EXPECT_EQ(share.topics.size(), 1);
    EXPECT_EQ(share.cards.size(), 1);
    EXPECT_FALSE(share.newPerDay);

    // From now on the published library wins over the legacy file.
    dir.write(u"flashcards.json"_s, text(lib({}, {})).toUtf8());
    EXPECT_EQ(text(syncWait(makeStore()->load())), text(legacy));
}

TEST_F(FlashcardStorage, migratesTheLegacyBackupAndTheEarlierLayout)
{
    const auto backup = lib({}, {card(u"1"_s, u"a"_s)});
    dir.write(u"flashcards.previous.json"_s, text(backup).toUtf8());
    EXPECT_EQ(text(syncWait(makeStore()->load())), text(backup));

    // A library published under another disciplines folder is read from there.
    test::TempDir other;
    auto earlierFolders = std::make_shared<FakeFolders>(other.file(u"disciplinas"_s));
    const auto earlier = lib({}, {card(u"9"_s, u"z"_s)});
    syncWait(DisciplineFlashcardStore(other.path(), earlierFolders).save(earlier));
    test::TempDir fresh;
    auto freshFolders = std::make_shared<FakeFolders>(fresh.file(u"disciplinas"_s));
    DisciplineFlashcardStore store(fresh.path(), freshFolders, earlierFolders);
    EXPECT_EQ(text(syncWait(store.load())), text(earlier));
    EXPECT_TRUE(QFile::exists(fresh.file(u"disciplinas/z/flashcards-0.json"_s)));
}

// The owner may let go of the store while a load still reads in a worker; the load must still
// finish with its own data, and write the current layout.
TEST_F(FlashcardStorage, loadOutlivesItsStore)
{
    test::TempDir other;
    auto earlierFolders = std::make_shared<FakeFolders>(other.file(u"disciplinas"_s));
    const auto earlier = lib({}, {card(u"9"_s, u"z"_s)});
    syncWait(DisciplineFlashcardStore(other.path(), earlierFolders).save(earlier));

    auto store = std::make_unique<DisciplineFlashcardStore>(dir.path(), folders, earlierFolders);
    QCoro::Task<FlashcardLibraryRef> loading = store->load(); // waits for the worker that joins the files
    store.reset();
    EXPECT_EQ(text(syncWait(std::move(loading))), text(earlier));
    EXPECT_TRUE(exists(u"z/flashcards-0.json"_s));
    EXPECT_TRUE(exists(u"flashcards-index.json"_s));
}

TEST_F(FlashcardStorage, aVanishedDisciplineIsSkippedAndDroppedAtTheNextSave)
{
    auto store = makeStore();
    syncWait(store->save(
        lib({topic(u"t"_s, u"a"_s, u"A"_s)}, {card(u"1"_s, u"a"_s, u"t"_s), card(u"2"_s, u"b"_s)})));
    QDir(dir.file(u"disciplinas/a"_s)).removeRecursively();
    folders->goneIds = {u"a"_s};
    auto reopened = makeStore();
    const FlashcardLibraryRef loaded = syncWait(reopened->load());
    EXPECT_TRUE(loaded->topics.isEmpty());
    ASSERT_EQ(loaded->cards.size(), 1);
    EXPECT_EQ(loaded->cards.first()->id, u"2"_s);
    syncWait(reopened->save(loaded));
    EXPECT_EQ(
        read(u"flashcards-index.json"_s),
        R"({"format":"tirven-discipline-flashcards","version":2,"slots":{"b":0},"topics":[],"cards":["2"],"newPerDay":null})");
}

// The index outlived a discipline the state no longer holds (removed while its card save failed):
// only that discipline is left out, and named; nothing is written where it was.
TEST_F(FlashcardStorage, anIndexNamingAFolderThatIsGoneLoadsEveryOtherDiscipline)
{
    syncWait(makeStore()->save(
        lib({topic(u"t"_s, u"a"_s, u"A"_s)}, {card(u"1"_s, u"a"_s, u"t"_s), card(u"2"_s, u"b"_s)})));
    ASSERT_TRUE(QDir(dir.file(u"disciplinas/a"_s)).removeRecursively());
    auto reopened = makeStore();
    const FlashcardLibraryRef loaded = syncWait(reopened->load());
    EXPECT_TRUE(loaded->topics.isEmpty());
    ASSERT_EQ(loaded->cards.size(), 1);
    EXPECT_EQ(loaded->cards.first()->id, u"2"_s);
    EXPECT_EQ(reopened->unreadDisciplines(), QStringList{u"a"_s});

    writes.clear();
    syncWait(reopened->save(loaded));
    EXPECT_FALSE(exists(u"a"_s));
    for (const QString &file : std::as_const(writes))
        EXPECT_FALSE(file.startsWith(u"disciplinas/a/"_s)) << file.toStdString();
    // b's file already holds b's share: only the index is written again.
    EXPECT_EQ(writes.filter(u"disciplinas/b/"_s).size(), 0);
    EXPECT_FALSE(read(u"flashcards-index.json"_s).contains("\"a\""));
}

TEST_F(FlashcardStorage, brokenFilesFailTheLoadWithTheirMessages)
{
    const auto publish = [&] {
        syncWait(makeStore()->save(lib({}, {card(u"1"_s, u"a"_s), card(u"2"_s, u"b"_s)})));
    };
    const auto replace = [&](const QString &relative, const QString &from, const QString &to) {
        QString content = QString::fromUtf8(read(relative));
        ASSERT_TRUE(content.contains(from)) << content.toStdString();
        dir.write(u"disciplinas/"_s + relative, content.replace(from, to).toUtf8());
    };
    const struct {
        const char *name;
        std::function<void()> damage;
        const char16_t *message;
    } cases[] = {
        {"card of another discipline",
         [&] { replace(u"b/flashcards-0.json"_s, u"\"disciplineId\":\"b\""_s, u"\"disciplineId\":\"a\""_s); },
         u"Flashcard ou assunto em pasta incorreta."},
        {"same card in two files",
         [&] { replace(u"b/flashcards-0.json"_s, u"\"id\":\"2\""_s, u"\"id\":\"1\""_s); },
         u"Flashcard ou assunto em pasta incorreta."},
        {"listed card in no file",
         [&] {
             replace(u"flashcards-index.json"_s, u"\"cards\":[\"1\",\"2\"]"_s,
                     u"\"cards\":[\"1\",\"2\",\"3\"]"_s);
         },
         u"Biblioteca de flashcards incompleta."},
        // The counts agree and every listed id was read, yet card 2 would be left out: the
        // library's own rule refuses the repeated id before anything is dropped.
        {"card listed twice, another not at all",
         [&] {
             replace(u"flashcards-index.json"_s, u"\"cards\":[\"1\",\"2\"]"_s, u"\"cards\":[\"1\",\"1\"]"_s);
         },
         u"Cards repetidos nos flashcards."},
        {"newer discipline file",
         [&] { replace(u"a/flashcards-0.json"_s, u"\"version\":6"_s, u"\"version\":7"_s); },
         u"Os flashcards foram salvos por uma versão mais nova do app."},
        {"foreign discipline file",
         [&] { replace(u"a/flashcards-0.json"_s, u"tirven-flashcards"_s, u"outro"_s); },
         u"Arquivo de disciplina inválido."},
        {"newer index", [&] { replace(u"flashcards-index.json"_s, u"\"version\":2"_s, u"\"version\":3"_s); },
         u"Versão inválida do índice de flashcards."},
        {"slot out of range", [&] { replace(u"flashcards-index.json"_s, u"\"a\":0"_s, u"\"a\":3"_s); },
         u"Índice de flashcards inválido."},
        {"broken previous index", [&] { dir.write(u"disciplinas/flashcards-index.previous.json"_s, "{"); },
         u"Índice de flashcards inválido."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(root).removeRecursively();
        publish();
        c.damage();
        const QByteArray index = read(u"flashcards-index.json"_s);
        EXPECT_EQ(errorOf(makeStore()->load()), QString::fromUtf16(c.message));
        // A failed load writes nothing.
        EXPECT_EQ(read(u"flashcards-index.json"_s), index);
    }

    QDir(root).removeRecursively();
    publish();
    QFile::remove(dir.file(u"disciplinas/b/flashcards-0.json"_s));
    EXPECT_THROW(syncWait(makeStore()->load()), FileSystemError);
}

// The index and the card files are read straight from their bytes when laid out as written; any
// other layout of the same JSON reads alike, through the document reader.
TEST_F(FlashcardStorage, filesInAnotherLayoutReadAlike)
{
    const FlashcardLibraryRef library =
        lib({topic(u"t"_s, u"a"_s, u"A"_s)}, {card(u"1"_s, u"a"_s, u"t"_s), card(u"2"_s, u"b"_s)}, 20);
    const auto idsOf = [](const FlashcardLibraryRef &loaded) {
        QStringList ids;
        for (const FlashcardTopicRef &t : loaded->topics)
            ids.append(t->id + u'@' + t->disciplineId);
        for (const FlashcardRef &c : loaded->cards)
            ids.append(c->id + u'@' + c->disciplineId + u'@' + c->topicId.value_or(u"-"_s));
        ids.append(QString::number(loaded->newPerDay.value_or(-1)));
        return ids;
    };
    const struct {
        const char *name;
        const char *index;
    } cases[] = {
        {"as written",
         R"({"format":"tirven-discipline-flashcards","version":2,"slots":{"a":0,"b":0},"topics":["t"],"cards":["1","2"],"newPerDay":20})"},
        {"spaced, version 1",
         " {\"format\" : \"tirven-discipline-flashcards\",\n\"version\":1, \"slots\":{ \"a\":0 ,\"b\":0},"
         "\"topics\":[ \"t\" ],\"cards\":[\"1\" ,\"2\"],\"newPerDay\":20 }\n"},
        {"other order, escaped",
         R"({"cards":["\u0031","2"],"topics":["t"],"newPerDay":20,"slots":{"a":0,"b":0},"version":2,"format":"tirven-discipline-flashcards"})"},
        // The last of two equal keys wins, in the place of the first.
        {"slot named twice",
         R"({"format":"tirven-discipline-flashcards","version":2,"slots":{"a":1,"b":0,"a":0},"topics":["t"],"cards":["1","2"],"newPerDay":20})"},
    };
    syncWait(makeStore()->save(library));
    const QStringList expected = idsOf(library);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        dir.write(u"disciplinas/flashcards-index.json"_s, QByteArray(c.index));
        EXPECT_EQ(idsOf(syncWait(makeStore()->load())), expected);
    }

    // A card file spaced out reads as the same cards.
    QByteArray spaced = read(u"a/flashcards-0.json"_s);
    spaced.replace(",", " ,\n ");
    dir.write(u"disciplinas/a/flashcards-0.json"_s, spaced);
    dir.write(u"disciplinas/flashcards-index.json"_s, QByteArray(cases[0].index));
    EXPECT_EQ(idsOf(syncWait(makeStore()->load())), expected);
}

namespace {

// What a load makes of the files on disk, in the file's own terms: the library's text, or the
// kind and message of the failure.
std::string outcomeOf(QCoro::Task<FlashcardLibraryRef> task)
{
    try {
        return "library " + flashcardsText(*syncWait(std::move(task))).toStdString();
    } catch (const FutureFlashcardsException &error) {
        return "future " + error.message().toStdString();
    } catch (const FileSystemError &error) {
        return "file system " + error.message().toStdString();
    } catch (const TypeError &) {
        return "type";
    } catch (const Error &error) {
        return "format " + error.message().toStdString();
    }
}

} // namespace

// Card files of two disciplines, each read twice: laid out as the store writes it (the straight
// reader) and with its first two members swapped (which only the document reader reads). Both
// give the same cards, or the same failure: the straight reader never takes a file, a card or a
// topic the document reader refuses, and never reads one differently.
TEST_F(FlashcardStorage, cardFilesReadStraightAsTheDocumentReaderReadsThem)
{
    const std::string plain =
        R"({"id":"1","disciplineId":"a","front":"Pergunta","back":"Resposta","created":1700000000000})";
    const std::string styleOf =
        R"("style":{"bold":true,"italic":false,"underline":false,"color":4278190335,"highlight":null,"fontSize":12.5})";
    const std::string huge = std::string(300'000, 'x') + "\u00e9";
    const struct {
        const char *name;
        std::string topics;
        std::string cards;
        std::string indexCards = R"(["1","b1"])";
        std::string indexTopics = "[]";
        // The second discipline's cards.
        std::string other = R"({"id":"b1","disciplineId":"b","front":"F","back":"B","created":0})";
    } cases[] = {
        {"plain card", "", plain},
        {"every member",
         R"({"id":"t","disciplineId":"a","name":"Óptica"},{"id":"t2","disciplineId":"a","parentId":"t","name":" Lentes "})",
         R"({"id":"1","disciplineId":"a","topicId":"t2","flag":"veryImportant","front":[{"text":"Qual é\n",)"
             + styleOf
             + R"(},{"text":"a fórmula?","style":{"bold":false,"italic":false,"underline":false,"color":null,"highlight":null,"fontSize":16.0,"align":"center"}}],"back":"R","hint":"Dica","created":-1,"memory":{"phase":"relearning","step":2,"stability":2.5,"difficulty":3.25,"intervalDays":4,"due":9,"last":1},"answers":[[1,0],[-2,3]]})",
         R"(["1","b1"])", R"(["t","t2"])"},
        {"cloze card", "",
         R"({"id":"1","disciplineId":"a","cloze":1,"group":"g","front":[{"text":"A","style":{"bold":false,"italic":false,"underline":false,"color":null,"highlight":null,"fontSize":16.0,"cloze":1}}],"back":"","created":0})"},
        {"new card waiting", "",
         R"({"id":"1","disciplineId":"a","notBefore":1700000000000,"front":"F","back":"B","created":0})"},
        {"unicode and escapes", "",
         R"({"id":"\u00e9\ud83d\ude00","disciplineId":"a","front":"\u00e9 ação 😀 \"aspas\" \\ \n\t","back":"\ud83d\ude00","created":0})",
         R"(["\u00e9\ud83d\ude00","b1"])"},
        {"huge text", "",
         R"({"id":"1","disciplineId":"a","front":")" + huge + R"(","back":")" + huge + R"(","created":0})"},
        {"no cards", "", "", R"(["b1"])"},
        {"flag unknown", "",
         R"({"id":"1","disciplineId":"a","flag":"urgente","front":"F","back":"B","created":0})"},
        {"time with a fraction", "", R"({"id":"1","disciplineId":"a","front":"F","back":"B","created":1.5})"},
        {"time beyond every date", "",
         R"({"id":"1","disciplineId":"a","front":"F","back":"B","created":9223372036854775807})"},
        {"empty id", "", R"({"id":"","disciplineId":"a","front":"F","back":"B","created":0})",
         R"(["","b1"])"},
        {"side of another kind", "", R"({"id":"1","disciplineId":"a","front":5,"back":"B","created":0})"},
        {"group without a question", "",
         R"({"id":"1","disciplineId":"a","group":"g","front":"F","back":"B","created":0})"},
        {"cloze missing from the front", "",
         R"({"id":"1","disciplineId":"a","cloze":3,"group":"g","front":"F","back":"B","created":0})"},
        {"unknown phase", "",
         R"({"id":"1","disciplineId":"a","front":"F","back":"B","created":0,"memory":{"phase":"feito","due":0,"last":0}})"},
        {"interval of no days", "",
         R"({"id":"1","disciplineId":"a","front":"F","back":"B","created":0,"memory":{"phase":"review","intervalDays":0,"due":0,"last":0}})"},
        {"rating past easy", "",
         R"({"id":"1","disciplineId":"a","front":"F","back":"B","created":0,"answers":[[0,4]]})"},
        {"topic without a name", R"({"id":"t","disciplineId":"a","name":"  "})", plain, R"(["1","b1"])",
         R"(["t"])"},
        {"card in a missing topic", "",
         R"({"id":"1","disciplineId":"a","topicId":"x","front":"F","back":"B","created":0})"},
        {"card of the other discipline", "",
         R"({"id":"1","disciplineId":"b","front":"F","back":"B","created":0})"},
        {"same id twice in a file", "", plain + "," + plain, R"(["1","1","b1"])"},
        {"same id in both files", "", plain, R"(["1","b1"])", "[]",
         R"({"id":"1","disciplineId":"b","front":"F","back":"B","created":0})"},
        {"listed card in no file", "", plain, R"(["1","2","b1"])"},
    };
    const auto fileOf = [](const std::string &topics, const std::string &cards, bool straight) {
        const std::string head = straight ? R"({"format":"tirven-flashcards","version":6,)"
                                          : R"({"version":6,"format":"tirven-flashcards",)";
        return QByteArray::fromStdString(head + R"("topics":[)" + topics + R"(],"cards":[)" + cards + "]}");
    };
    int libraries = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(root).removeRecursively();
        dir.write(
            u"disciplinas/flashcards-index.json"_s,
            QByteArray::fromStdString(
                R"({"format":"tirven-discipline-flashcards","version":2,"slots":{"a":0,"b":0},"topics":)"
                + c.indexTopics + R"(,"cards":)" + c.indexCards + R"(,"newPerDay":null})"));
        std::string outcomes[2];
        for (const bool straight : {true, false}) {
            dir.write(u"disciplinas/a/flashcards-0.json"_s, fileOf(c.topics, c.cards, straight));
            dir.write(u"disciplinas/b/flashcards-0.json"_s, fileOf("", c.other, straight));
            outcomes[straight] = outcomeOf(makeStore()->load());
        }
        EXPECT_EQ(outcomes[true], outcomes[false]);
        libraries += outcomes[true].starts_with("library ");
    }
    // Both sides of the table are there: files read whole, and files refused.
    EXPECT_EQ(libraries, 7);
}

// The files are read side by side, but a load fails as if they were read one after the other:
// with the failure of the first file in index order, whatever befalls a later one.
TEST_F(FlashcardStorage, theFirstBrokenFileInIndexOrderNamesTheFailure)
{
    syncWait(makeStore()->save(lib({}, {card(u"1"_s, u"a"_s), card(u"2"_s, u"b"_s), card(u"3"_s, u"c"_s)})));
    const QByteArray index = read(u"flashcards-index.json"_s);
    dir.write(u"disciplinas/b/flashcards-0.json"_s, "{\"format\":\"outro\"}");
    QFile::remove(dir.file(u"disciplinas/c/flashcards-0.json"_s));
    EXPECT_EQ(outcomeOf(makeStore()->load()), "format Arquivo de disciplina inválido.");

    // The other way round: the unreadable file comes first.
    dir.write(u"disciplinas/c/flashcards-0.json"_s, "{\"format\":\"outro\"}");
    QFile::remove(dir.file(u"disciplinas/b/flashcards-0.json"_s));
    const std::string outcome = outcomeOf(makeStore()->load());
    EXPECT_TRUE(outcome.starts_with("file system ")) << outcome;
    // A failed load writes nothing.
    EXPECT_EQ(read(u"flashcards-index.json"_s), index);
}

// Indexes as written, each damaged by a few random edits: the straight reader reads whatever it
// takes as the document reader does, and leaves the rest to it. The same text after a byte order
// mark, which only the document reader reads, shows what that reader makes of it. Seeded.
TEST_F(FlashcardStorage, damagedIndexesReadAsTheDocumentReaderReadsThem)
{
    syncWait(makeStore()->save(lib({topic(u"t"_s, u"a"_s, u"A"_s), topic(u"té"_s, u"b"_s, u"B"_s)},
                                   {card(u"1"_s, u"a"_s, u"t"_s), card(u"2"_s, u"b"_s), card(u"3"_s, u"a"_s)},
                                   20)));
    const std::string written = read(u"flashcards-index.json"_s).toStdString();
    const auto outcome = [&](const std::string &index) -> QString {
        dir.write(u"disciplinas/flashcards-index.json"_s, QByteArray::fromStdString(index));
        try {
            const FlashcardLibraryRef loaded = syncWait(makeStore()->load());
            return text(loaded) + u" limit "_s + QString::number(loaded->newPerDay.value_or(-1));
        } catch (const Error &error) {
            return u"error "_s + error.message();
        }
    };
    const std::vector<std::string> pieces = {
        "\"",       "\\",     "\\u0061", "\\u00e9",  "\\ud800",  "\xC3\xA9",
        "\xC0\x80", "\xFF",   "0",       "1",        "2",        "3",
        "-0",       "-1",     "1.0",     "1e0",      "00",       "9223372036854775808",
        "null",     "true",   ",",       ":",        "{",        "}",
        "[",        "]",      " ",       "\"a\":0,", "\"b\":1,", "\"x\":1,",
        "\"1\",",   "\"t\",", "\n",      "\t"};
    std::mt19937 random(3737);
    const auto below = [&](std::size_t n) { return std::size_t(random() % n); };
    int taken = 0;
    for (int round = 0; round < 1'000; ++round) {
        std::string index = written;
        for (std::size_t edits = below(4) == 0 ? 2 : 1; edits > 0; --edits) {
            const std::size_t at = below(index.size() + 1);
            switch (below(4)) {
            case 0:
                index.insert(at, pieces[below(pieces.size())]);
                break;
            case 1:
                index.replace(at, 1, pieces[below(pieces.size())]);
                break;
            case 2:
                index.erase(at, 1 + below(3));
                break;
            default:
                index.insert(at, index.substr(below(index.size() + 1), below(12)));
            }
        }
        const QString straight = outcome(index);
        if (!straight.startsWith(u"error "_s))
            ++taken;
        ASSERT_EQ(straight, outcome("\xEF\xBB\xBF" + index)) << index;
    }
    // The edits leave enough indexes readable for the comparison to mean something.
    EXPECT_GT(taken, 50);
}

TEST_F(FlashcardStorage, linksOnTheWayAreRefused)
{
    test::TempDir elsewhere;
    QDir().mkpath(root);
    ASSERT_TRUE(QFile::link(elsewhere.path(), dir.file(u"disciplinas/a"_s)));
    try {
        syncWait(makeStore()->save(lib({}, {card(u"1"_s, u"a"_s)})));
        ADD_FAILURE() << "the save succeeded";
    } catch (const FileSystemError &error) {
        EXPECT_EQ(error.message(), u"Links não são permitidos na biblioteca de estudo."_s);
    }
    EXPECT_TRUE(QDir(elsewhere.path()).isEmpty());
    EXPECT_FALSE(exists(u"flashcards-index.json"_s));
}

TEST(FlashcardCodec, largeLibrariesAndTextsRoundTripThroughWorkers)
{
    QList<FlashcardRef> cards;
    for (int i = 0; i < 3'000; ++i)
        cards.append(card(u"c"_s + QString::number(i), u"d"_s));
    const auto library = makeRef<FlashcardLibrary>(test::library({}, cards, 20));
    const QString text = syncWait(encodeFlashcards(library));
    EXPECT_EQ(text, flashcardsText(*library));
    ASSERT_GE(text.size(), kFlashcardsWorkerText);
    EXPECT_EQ(flashcardsText(*syncWait(decodeFlashcardsOffThread(text))), text);
    EXPECT_THROW(syncWait(decodeFlashcardsOffThread(u"[]"_s)), FormatError);
}
