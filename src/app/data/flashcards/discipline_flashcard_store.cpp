#include "data/flashcards/discipline_flashcard_store.h"

#include "base/async.h"
#include "base/errors.h"
#include "base/file_steps.h"
#include "base/files.h"
#include "base/json.h"
#include "base/json_pull_reader.h"
#include "data/flashcards/card_file_bytes.h"
#include "data/flashcards/card_text_arena.h"
#include "data/flashcards/file_flashcard_store.h"
#include "data/flashcards/flashcard_codec.h"
#include "data/flashcards/flashcard_json.h"
#include "data/flashcards/flashcard_record_codec.h"
#include "data/folders/discipline_folders.h"
#include "data/storage_files.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QPromise>
#include <QScopeGuard>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

#include <sys/stat.h>
#include <time.h>

using namespace Qt::StringLiterals;

namespace tirven {

struct DisciplineFlashcardStore::Data {
    // Which card file is current for each discipline, and the order of everything.
    struct Index {
        QList<std::pair<QString, int>> slots; // in partition order
        QStringList topics;
        QStringList cards;
        std::optional<qint64> newPerDay;

        [[nodiscard]] std::optional<int> slotOf(const QString &disciplineId) const
        {
            for (const auto &[id, slot] : slots) {
                if (id == disciplineId)
                    return slot;
            }
            return std::nullopt;
        }

        [[nodiscard]] QByteArray encode() const
        {
            Json json = Json::object();
            json["format"] = "tirven-discipline-flashcards";
            json["version"] = 2;
            Json slotObject = Json::object();
            for (const auto &[id, slot] : slots)
                slotObject[utf8(id)] = slot;
            json["slots"] = std::move(slotObject);
            Json topicIds = Json::array();
            for (const QString &id : topics)
                topicIds.push_back(utf8(id));
            json["topics"] = std::move(topicIds);
            Json cardIds = Json::array();
            for (const QString &id : cards)
                cardIds.push_back(utf8(id));
            json["cards"] = std::move(cardIds);
            json["newPerDay"] = newPerDay ? Json(*newPerDay) : Json(nullptr);
            return toJsonUtf8(json);
        }

        static Index decode(const QByteArray &bytes);
        /** Only the slots of `decode`, without reading the lists of ids of an index as written. */
        static QList<std::pair<QString, int>> decodeSlots(const QByteArray &bytes);
    };

    // One discipline's share of the library, holding the very topic and card objects.
    struct Share {
        QList<FlashcardTopicRef> topics;
        QList<FlashcardRef> cards;
    };
    using Partition = QList<std::pair<QString, Share>>;

    QString dataFolder;
    std::shared_ptr<FlashcardFolders> folders;
    std::shared_ptr<FlashcardFolders> previousFolders;
    std::optional<Index> current;
    std::optional<Index> previous;
    QHash<QString, Share> written;
    std::shared_ptr<FileSteps> steps = plainFileSteps();
    // The disciplines the last load left out because their folder was missing.
    QStringList unread;
    // Card files read before the folders were opened, for the first load only.
    std::shared_ptr<CardFilesAhead> ahead;
};

namespace {

using Data = DisciplineFlashcardStore::Data;
using Index = Data::Index;
using Share = Data::Share;
using Partition = Data::Partition;

const QString &invalidIndex()
{
    static const QString message = u"Índice de flashcards inválido."_s;
    return message;
}

QStringList textList(const Json &object, const char *key)
{
    const Json *list = cardjson::member(object, key);
    if (!list || !list->is_array())
        throw TypeError();
    QStringList texts;
    texts.reserve(qsizetype(list->size()));
    for (const Json &element : *list) {
        if (!element.is_string())
            throw TypeError();
        texts.append(qstr(element.get_ref<const std::string &>()));
    }
    return texts;
}

// Disciplines with topics first, in the order of their first topic, then the others in the
// order of their first card; each share in library order.
Partition partitionOf(const FlashcardLibrary &library)
{
    Partition parts;
    QHash<QString, qsizetype> position;
    const auto shareOf = [&](const QString &disciplineId) -> Share & {
        auto it = position.constFind(disciplineId);
        if (it == position.cend()) {
            it = position.insert(disciplineId, parts.size());
            parts.append({disciplineId, Share{}});
        }
        return parts[*it].second;
    };
    for (const FlashcardTopicRef &topic : library.topics)
        shareOf(topic->disciplineId).topics.append(topic);
    for (const FlashcardRef &card : library.cards)
        shareOf(card->disciplineId).cards.append(card);
    return parts;
}

QHash<QString, Share> writtenOf(const Partition &parts)
{
    QHash<QString, Share> written;
    written.reserve(parts.size());
    for (const auto &[id, share] : parts)
        written.insert(id, share);
    return written;
}

// Everything below named *OnDisk runs in a worker; the folders are asked for paths before, on
// the thread that owns them.

// The library starts at the folder that holds the disciplines folder `root`: a link above it (a
// home behind "/home -> /var/home") is the system's, not ours.
void refuseCardLinks(const QString &file, const QString &root)
{
    refuseStorageLinks(file, {QFileInfo(root).path()});
}

std::optional<Index> readIndexOnDisk(const QString &file, const QString &root)
{
    refuseCardLinks(file, root);
    if (!storage::exists(file))
        return std::nullopt;
    return Index::decode(storage::readFile(file));
}

// The current index and the previous one. Of the previous one only the slots are ever used (a
// save keeps off them): its lists of ids, as long as the library's, are checked and let go here.
std::pair<std::optional<Index>, std::optional<Index>> readIndexesOnDisk(const QString &root)
{
    std::optional<Index> current = readIndexOnDisk(flashcardIndexFile(root), root);
    std::optional<Index> previous = readIndexOnDisk(flashcardIndexFile(root, u".previous"_s), root);
    if (current && previous) {
        previous->topics = {};
        previous->cards = {};
    }
    return {std::move(current), std::move(previous)};
}

// One discipline file read on its own: its topics and cards, or the failure that stopped it.
struct FileShare {
    QList<FlashcardTopicRef> topics;
    QList<FlashcardRef> cards;
    std::exception_ptr failure;
};

// Reads the topics or cards of one discipline file; each must name that discipline.
template<class T>
QList<Ref<T>> readElements(const Json &document, const char *key, const std::string &disciplineId,
                           T (*read)(const Json &))
{
    const Json *list = cardjson::member(document, key);
    if (!list || !list->is_array())
        throw TypeError();
    QList<Ref<T>> values;
    values.reserve(qsizetype(list->size()));
    for (const Json &element : *list) {
        const Json *id = cardjson::member(element, "id");
        if (!element.is_object() || !id || !id->is_string())
            throw TypeError();
        const Json *owner = cardjson::member(element, "disciplineId");
        if (!owner || !owner->is_string() || owner->get_ref<const std::string &>() != disciplineId)
            throw FormatError(u"Flashcard ou assunto em pasta incorreta."_s);
        values.append(makeRef<T>(read(element)));
    }
    return values;
}

// The cards of one file made in blocks: one allocation and one count of holders for every
// kCardBlock cards instead of one each. Each card holds its block, which goes with its last card.
class CardBlocks {
public:
    FlashcardRef add(Flashcard card)
    {
        if (!_block || _block->size() == _block->capacity()) {
            _block = std::make_shared<std::vector<Flashcard>>();
            _block->reserve(kCardBlock);
        }
        // Within its capacity the block never moves a card it holds.
        _block->push_back(std::move(card));
        return FlashcardRef(_block, &_block->back());
    }

private:
    static constexpr std::size_t kCardBlock = 64;
    std::shared_ptr<std::vector<Flashcard>> _block;
};

// A discipline file laid out as the store writes it (current version, topics and cards in their
// members' order, each naming this discipline), read straight from its bytes; none for any other
// text, which the document reader then reads or refuses with its message.
std::optional<FileShare> shareAsWritten(const std::pair<QString, QByteArray> &file)
{
    try {
        JsonPullReader r(file.second);
        r.beginObject();
        r.member("format");
        r.text("tirven-flashcards");
        r.member("version");
        if (r.integer() != kFlashcardsVersion)
            return std::nullopt;
        FileShare share;
        r.member("topics");
        r.beginArray();
        while (r.next()) {
            FlashcardTopic topic = readFlashcardTopic(r);
            if (topic.disciplineId != file.first)
                return std::nullopt;
            topic.disciplineId = file.first;
            share.topics.append(makeRef<FlashcardTopic>(std::move(topic)));
        }
        r.member("cards");
        r.beginArray();
        CardTextArena texts;
        CardBlocks blocks;
        while (r.next()) {
            Flashcard card = readFlashcard(r, &texts);
            if (card.disciplineId != file.first)
                return std::nullopt;
            // Every card of the file shares the one text of its discipline id.
            card.disciplineId = file.first;
            share.cards.append(blocks.add(std::move(card)));
        }
        if (r.next())
            return std::nullopt;
        r.finish();
        return share;
    } catch (const JsonPullReader::Unexpected &) {
        return std::nullopt;
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

FileShare readShare(const std::pair<QString, QByteArray> &file)
{
    if (std::optional<FileShare> share = shareAsWritten(file))
        return std::move(*share);
    FileShare share;
    try {
        Json document;
        try {
            document = parseJson(file.second);
        } catch (const FormatError &) {
            throw FormatError(u"Arquivo de disciplina inválido."_s);
        }
        if (!document.is_object())
            throw FormatError(u"Arquivo de disciplina inválido."_s);
        // 0 stands for a version that is missing or no integer.
        const qint64 version = cardjson::integerAt(document, "version").value_or(0);
        if (version > kFlashcardsVersion)
            throw FutureFlashcardsException();
        const Json *format = cardjson::member(document, "format");
        if (!format || *format != "tirven-flashcards" || version < 1)
            throw FormatError(u"Arquivo de disciplina inválido."_s);
        const std::string disciplineId = utf8(file.first);
        share.topics = readElements(document, "topics", disciplineId, &flashcardTopicFromJson);
        share.cards = readElements(document, "cards", disciplineId, &flashcardFromJson);
    } catch (...) {
        share.failure = std::current_exception();
    }
    return share;
}

// A value read, the position of the file that holds it (its discipline's share), and whether the
// index listed it already.
template<class T>
struct Listed {
    Ref<T> value;
    int share = 0;
    bool taken = false;
};

// The values read, by id. A key is a view of its value's own id, which the value beside it keeps.
template<class T>
using ById = QHash<QStringView, Listed<T>>;

// Each id once over all files, in file order; `share` is the position of the values' file.
template<class T>
void collect(const QList<Ref<T>> &values, int share, ById<T> &byId)
{
    for (const Ref<T> &value : values) {
        const qsizetype before = byId.size();
        Listed<T> &listed = byId[QStringView(value->id)];
        if (byId.size() == before)
            throw FormatError(u"Flashcard ou assunto em pasta incorreta."_s);
        listed.value = value;
        listed.share = share;
    }
}

// The values of `listed` in index order (only those read, when a discipline was skipped); every
// listed one must have been read, and nothing more. Made straight into the list the library keeps:
// at this point of a load the tables by id are still held, and a list in between would sit beside
// them. `repeated` tells whether the index listed a value twice, which the library's checks then
// report. `shares` gets, for each value in the same order, the position of the file that held it
// (four bytes a value, the only list made beside the tables).
template<class List, class T>
List inIndexOrder(const QStringList &listed, ById<T> &byId, bool skipped, bool &repeated, QList<int> &shares)
{
    QStringList ids = listed;
    if (skipped)
        ids.removeIf([&](const QString &id) { return !byId.contains(id); });
    const auto incomplete = [] { return FormatError(u"Biblioteca de flashcards incompleta."_s); };
    if (ids.size() != byId.size())
        throw incomplete();
    List values;
    values.reserve(ids.size());
    shares.reserve(ids.size());
    repeated = false;
    for (const QString &id : std::as_const(ids)) {
        const auto found = byId.find(id);
        if (found == byId.end())
            throw incomplete();
        repeated = std::exchange(found->taken, true) || repeated;
        values.append(found->value);
        shares.append(found->share);
    }
    return values;
}

// One discipline's card file to read: its discipline and its path.
struct CardFileToRead {
    QString disciplineId;
    QString file;
};

// One card file read and parsed on its own, in a task of its own. Its bytes are let go as soon as
// its cards are made, so that a large library never holds every file's text at once beside its
// cards. A discipline whose folder is missing altogether is marked and read as empty.
struct FileRead {
    FileShare share;
    bool unread = false;
};

FileRead readCardFile(const CardFileToRead &file, const QString &root)
{
    FileRead read;
    try {
        refuseCardLinks(file.file, root);
        if (!storage::exists(QFileInfo(file.file).path())) {
            read.unread = true;
            return read;
        }
        const CardFileBytes bytes(file.file);
        read.share = readShare({file.disciplineId, bytes.bytes()});
    } catch (...) {
        read.share.failure = std::current_exception();
    }
    return read;
}

struct ReadLibrary {
    FlashcardLibrary library;
    QStringList unread;
    // Each discipline's share of the library, as its card file holds it now.
    QHash<QString, Share> written;
};

// Runs in a worker: the discipline files read (`reads`, one per file of `files`) joined into one
// library in index order, with every rule of the library document. A discipline whose folder is
// missing altogether (the index outlived it: the state no longer holds it) is left out and named,
// so that it does not take every other discipline's cards with it. A folder that is there but
// whose card file cannot be read still fails the whole load: the library then stays read-only and
// nothing writes over that file. The files are read side by side, each on its own; the first
// failure in index order is the one reported, as if they had been read one after the other.
ReadLibrary joinLibraryOnDisk(Index index, const QList<CardFileToRead> &files, QList<FileRead> reads,
                              bool skipped)
{
    ReadLibrary read;
    ById<FlashcardTopic> topics;
    ById<Flashcard> cards;
    cards.reserve(index.cards.size());
    // How many topics and cards each file held: its discipline's share (the index names each
    // discipline once) holds as many.
    QList<std::pair<qsizetype, qsizetype>> held(files.size());
    for (qsizetype i = 0; i < reads.size(); ++i) {
        const FileRead &file = reads.at(i);
        if (file.share.failure)
            std::rethrow_exception(file.share.failure);
        if (file.unread) {
            read.unread.append(files.at(i).disciplineId);
            continue;
        }
        held[i] = {file.share.topics.size(), file.share.cards.size()};
        collect(file.share.topics, int(i), topics);
        collect(file.share.cards, int(i), cards);
    }
    reads = {};
    skipped = skipped || !read.unread.isEmpty();
    bool repeatedTopics = false;
    bool repeatedCards = false;
    QList<int> topicShares;
    QList<int> cardShares;
    auto topicList =
        inIndexOrder<QList<FlashcardTopicRef>>(index.topics, topics, skipped, repeatedTopics, topicShares);
    auto cardList = inIndexOrder<CardList>(index.cards, cards, skipped, repeatedCards, cardShares);
    // The tables by id and the index's lists of ids have served; the library's own checks build
    // their tables.
    const std::optional<qint64> newPerDay = index.newPerDay;
    topics = {};
    cards = {};
    index = {};
    // Cards the index listed once each are distinct: the files held each id once.
    read.library = repeatedCards
        ? FlashcardLibrary::assemble(std::move(topicList), std::move(cardList), newPerDay)
        : FlashcardLibrary::assembleDistinct(std::move(topicList), std::move(cardList), newPerDay);
    // Each discipline's share in library order, as a partition of the library would make it: every
    // card of a file names that file's discipline. Made once the tables by id are gone, which keeps
    // it out of the load's peak.
    QList<Share> shares(files.size());
    for (qsizetype i = 0; i < files.size(); ++i) {
        shares[i].topics.reserve(held.at(i).first);
        shares[i].cards.reserve(held.at(i).second);
    }
    for (qsizetype at = 0; at < read.library.topics.size(); ++at)
        shares[topicShares.at(at)].topics.append(read.library.topics.at(at));
    for (qsizetype at = 0; at < read.library.cards.size(); ++at)
        shares[cardShares.at(at)].cards.append(read.library.cards.at(at));
    read.written.reserve(files.size());
    for (qsizetype i = 0; i < files.size(); ++i) {
        if (!shares.at(i).topics.isEmpty() || !shares.at(i).cards.isEmpty())
            read.written.insert(files.at(i).disciplineId, std::move(shares[i]));
    }
    return read;
}

// At most this many card files are read at once: each holds its bytes and its parse's working
// memory until it is done, so more in flight would raise a load's peak well above the cards it keeps.
constexpr qsizetype kFilesAtOnce = 4;

// What a card file was when it was read: a read made ahead holds while these agree.
struct FileStamp {
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = -1;
    timespec modified{};
    timespec changed{};
    bool operator==(const FileStamp &other) const
    {
        const auto same = [](const timespec &a, const timespec &b) {
            return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
        };
        return device == other.device && inode == other.inode && size == other.size
            && same(modified, other.modified) && same(changed, other.changed);
    }
};

std::optional<FileStamp> stampOf(const QString &file)
{
    struct stat info { };
    if (::lstat(QFile::encodeName(file).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return FileStamp{.device = quint64(info.st_dev),
                     .inode = quint64(info.st_ino),
                     .size = qint64(info.st_size),
                     .modified = info.st_mtim,
                     .changed = info.st_ctim};
}

// A file changed this shortly before its read began could change again within the same tick of
// the file system's clock, and its stamp would not show it: such a read is not kept.
constexpr qint64 kSettledMs = 50;

bool settledBefore(const FileStamp &stamp, const timespec &began)
{
    const auto ms = [](const timespec &t) { return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1'000'000; };
    const qint64 limit = ms(began) - kSettledMs;
    return ms(stamp.modified) < limit && ms(stamp.changed) < limit;
}

// A card file read ahead, with the stamp it had both before and after it was read.
struct AheadRead {
    FileRead read;
    FileStamp stamp;
};

// One file of the reading ahead. Its task sets `read` (under `lock`) only while the file is
// wanted, and finishes `done` whether it read it or not.
struct AheadFile {
    CardFileToRead file;
    std::atomic<bool> wanted = true;
    QMutex lock;
    std::optional<AheadRead> read;
    QPromise<void> done;
    QFuture<void> finished;
};

// The library joined from the files read ahead, as a load would join it from the same index and
// files.
struct AheadLibrary {
    ReadLibrary read;
    std::optional<qint64> newPerDay;
};

// The reading ahead, shared by its tasks and the store that takes from it. `files`, `slots`,
// `index` and `whole` are set by the listing task before any file's task starts and not changed
// afterwards.
struct AheadReads {
    QString root;
    std::atomic<bool> cancelled = false;
    std::atomic<qsizetype> next = 0;
    std::vector<std::unique_ptr<AheadFile>> files;
    // The current index as read, and its slots.
    QByteArray index;
    QList<std::pair<QString, int>> slots;
    // Every slot of the current index has its file in `files`, in the index's order.
    bool whole = false;
    // The whole index, decoded by the listing task while the files are read.
    std::optional<Index> decoded;
    // The files whose task has not finished yet, and the listing task while it decodes the index:
    // the last of them to finish joins the library.
    std::atomic<qsizetype> unfinished = 0;
    // Cleared by a load that will not take the library joined ahead: the join is skipped.
    std::atomic<bool> joinWanted = true;
    QMutex joinLock;
    std::optional<AheadLibrary> joined;
    // Finished once the join is made or will not be; started before the listing task runs.
    QPromise<void> joinDone;
    QFuture<void> joinFinished;
};

// Run by the last file's task once every file is read: the whole library joined from the files as
// read, when the index listed them all and each was read and kept. Finishes `joinDone` either way.
void joinAhead(const std::shared_ptr<AheadReads> &reads)
{
    try {
        // Let go before the join is finished, whatever becomes of it.
        std::optional<Index> decoded = std::exchange(reads->decoded, std::nullopt);
        if (decoded && !reads->cancelled && reads->joinWanted && reads->whole) {
            QList<CardFileToRead> files;
            QList<FileRead> fileReads;
            bool all = true;
            for (const std::unique_ptr<AheadFile> &file : reads->files) {
                const QMutexLocker locked(&file->lock);
                if (!file->read) {
                    all = false;
                    break;
                }
                files.append(file->file);
                fileReads.append(file->read->read);
            }
            if (all) {
                const std::optional<qint64> newPerDay = decoded->newPerDay;
                ReadLibrary read = joinLibraryOnDisk(*std::exchange(decoded, std::nullopt), files,
                                                     std::move(fileReads), false);
                const QMutexLocker locked(&reads->joinLock);
                if (reads->joinWanted)
                    reads->joined = AheadLibrary{.read = std::move(read), .newPerDay = newPerDay};
            }
        }
    } catch (...) {
        // A library its files do not make up, or no memory for it: the load joins it and reports.
    }
    reads->joinDone.finish();
}

// The last of the tasks the join waits for runs it.
void aheadTaskFinished(const std::shared_ptr<AheadReads> &reads)
{
    if (reads->unfinished.fetch_sub(1) == 1)
        joinAhead(reads);
}

// Every file's task ends here, whether it read its file or not.
void aheadFileFinished(const std::shared_ptr<AheadReads> &reads, AheadFile &file)
{
    file.done.finish();
    aheadTaskFinished(reads);
}

// Each file in a task of its own, a few at once: a task that ends queues the next file, behind
// whatever else the start-up queued meanwhile, so no step waits for the whole library.
void readAheadFile(const std::shared_ptr<AheadReads> &reads, qsizetype at);

// Queues the read of file `at`, when there is one. Should that fail (out of memory), that file
// and every one after it is finished unread, so that no load waits for a read that never comes.
void readAheadNext(const std::shared_ptr<AheadReads> &reads, qsizetype at)
{
    const auto size = qsizetype(reads->files.size());
    if (at >= size)
        return;
    try {
        (void)QtConcurrent::run(&workerPool(), &readAheadFile, reads, at);
        return;
    } catch (...) {
        aheadFileFinished(reads, *reads->files.at(std::size_t(at)));
    }
    for (qsizetype next; (next = reads->next.fetch_add(1)) < size;)
        aheadFileFinished(reads, *reads->files.at(std::size_t(next)));
}

void readAheadFile(const std::shared_ptr<AheadReads> &reads, qsizetype at)
{
    AheadFile &file = *reads->files.at(std::size_t(at));
    try {
        if (!reads->cancelled && file.wanted) {
            timespec began{};
            clock_gettime(CLOCK_REALTIME, &began);
            const std::optional<FileStamp> before = stampOf(file.file.file);
            FileRead read = before ? readCardFile(file.file, reads->root) : FileRead{};
            if (before && settledBefore(*before, began) && !read.unread && !read.share.failure
                && stampOf(file.file.file) == before) {
                const QMutexLocker locked(&file.lock);
                if (file.wanted)
                    file.read = AheadRead{.read = std::move(read), .stamp = *before};
            }
        }
    } catch (...) {
        // Left to the load, which reads the file itself and reports what stops it.
    }
    aheadFileFinished(reads, file);
    readAheadNext(reads, reads->next.fetch_add(1));
}

// The files the index names (the current one, else the previous one, as a load reads), each in the
// folder its marker binds to its discipline; then their reads start. The library is joined ahead
// only from the current index, and only when every discipline it names has its folder.
void listCardFilesOnDisk(AheadReads &reads)
{
    if (reads.cancelled)
        return;
    const QString &root = reads.root;
    QString index = flashcardIndexFile(root);
    refuseCardLinks(index, root);
    const bool current = storage::exists(index);
    if (!current) {
        index = flashcardIndexFile(root, u".previous"_s);
        refuseCardLinks(index, root);
        if (!storage::exists(index))
            return;
    }
    QByteArray bytes = storage::readFile(index);
    QList<std::pair<QString, int>> slots = Index::decodeSlots(bytes);
    const QHash<QString, QString> folders = markedDisciplineFoldersOnDisk(root);
    bool whole = current;
    for (const auto &[disciplineId, slot] : slots) {
        const auto folder = folders.constFind(disciplineId);
        if (folder == folders.cend()) {
            whole = false;
            continue;
        }
        auto file = std::make_unique<AheadFile>();
        file->file = {disciplineId, flashcardSlotFile(folder.value(), slot)};
        file->done.start();
        file->finished = file->done.future();
        reads.files.push_back(std::move(file));
    }
    if (whole) {
        reads.index = std::move(bytes);
        reads.slots = std::move(slots);
        reads.whole = true;
    }
}

void listCardFilesAhead(const std::shared_ptr<AheadReads> &reads)
{
    try {
        listCardFilesOnDisk(*reads);
    } catch (...) {
        reads->files.clear();
        reads->whole = false;
    }
    if (reads->files.empty()) {
        reads->joinDone.finish();
        return;
    }
    // This task counts too until the index is decoded.
    reads->unfinished = qsizetype(reads->files.size()) + 1;
    const qsizetype first = std::min(qsizetype(reads->files.size()), kFilesAtOnce);
    reads->next = first;
    for (qsizetype at = 0; at < first; ++at)
        readAheadNext(reads, at);
    if (reads->whole) {
        try {
            reads->decoded = Index::decode(reads->index);
        } catch (...) {
            // No join ahead: the load decodes the index and reports what stops it.
        }
    }
    aheadTaskFinished(reads);
}

} // namespace

class CardFilesAhead {
public:
    explicit CardFilesAhead(const QString &root)
        : reads(std::make_shared<AheadReads>())
    {
        reads->root = root;
        reads->joinDone.start();
        reads->joinFinished = reads->joinDone.future();
    }
    CardFilesAhead(const CardFilesAhead &) = delete;
    CardFilesAhead &operator=(const CardFilesAhead &) = delete;
    // Let go before the load took it (the start-up failed): the files not read yet are skipped.
    ~CardFilesAhead() { reads->cancelled = true; }

    std::shared_ptr<AheadReads> reads;
    QFuture<void> listed;
    // Interface thread only.
    int taken = 0;
    bool joinTaken = false;
};

namespace {

struct TakenRead {
    FileRead read;
    bool ahead = false;
};

// In a worker: the read made ahead when the file is still the one it read, else a read of its own.
TakenRead readCardFileUnlessAhead(const CardFileToRead &file, const QString &root,
                                  const std::optional<AheadRead> &ahead)
{
    if (ahead) {
        try {
            refuseCardLinks(file.file, root);
            if (stampOf(file.file) == ahead->stamp)
                return {.read = ahead->read, .ahead = true};
        } catch (...) {
            // Read again below, which reports the failure as a load does.
        }
    }
    return {.read = readCardFile(file, root), .ahead = false};
}

QCoro::Task<FileRead> readCardFileAfterAhead(CardFileToRead file, QString root,
                                             std::shared_ptr<CardFilesAhead> ahead, AheadFile *early)
{
    try {
        QFuture<void> finished = early->finished;
        co_await finished;
    } catch (...) {
        // Nothing read ahead: the file is read below.
    }
    std::optional<AheadRead> taken;
    {
        const QMutexLocker locked(&early->lock);
        taken = std::exchange(early->read, std::nullopt);
    }
    TakenRead read =
        co_await runInWorker(&readCardFileUnlessAhead, std::move(file), std::move(root), std::move(taken));
    if (read.ahead)
        ++ahead->taken;
    co_return std::move(read.read);
}

// Whether the disciplines folder `root` still holds the current index `index` and the card files
// as they were stamped when read; if so, also its previous index, read as a load reads it.
struct JoinedOnDisk {
    bool same = false;
    std::optional<Index> previous;
};

JoinedOnDisk joinedStillOnDisk(const QString &root, const QByteArray &index,
                               const QList<std::pair<QString, FileStamp>> &stamps)
{
    try {
        const QString current = flashcardIndexFile(root);
        refuseCardLinks(current, root);
        if (!storage::exists(current) || storage::readFile(current) != index)
            return {};
        for (const auto &[file, stamp] : stamps) {
            refuseCardLinks(file, root);
            if (stampOf(file) != stamp)
                return {};
        }
        JoinedOnDisk joined{.same = true,
                            .previous = readIndexOnDisk(flashcardIndexFile(root, u".previous"_s), root)};
        if (joined.previous) {
            joined.previous->topics = {};
            joined.previous->cards = {};
        }
        return joined;
    } catch (...) {
        // The load reads it all again and reports what stops it.
        return {};
    }
}

// The library joined ahead, when the opened folders name for the index's disciplines the very
// files it was joined from, and the index and those files are on disk as they were read; none
// otherwise. The join is let go on every way out: once taken, there is nothing left to let go.
QCoro::Task<std::optional<FlashcardLibraryRef>> takeJoinedAhead(std::shared_ptr<Data> d,
                                                                std::shared_ptr<CardFilesAhead> ahead)
{
    const std::shared_ptr<AheadReads> reads = ahead->reads;
    const auto letGo = qScopeGuard([&reads] {
        reads->joinWanted = false;
        std::optional<AheadLibrary> dropped;
        const QMutexLocker locked(&reads->joinLock);
        dropped = std::exchange(reads->joined, std::nullopt);
    });
    try {
        QFuture<void> listing = ahead->listed;
        co_await listing;
    } catch (...) {
        co_return std::nullopt;
    }
    const QSet<QString> gone = d->folders->gone();
    bool same = reads->whole && qsizetype(reads->files.size()) == reads->slots.size();
    for (qsizetype i = 0; same && i < reads->slots.size(); ++i) {
        const auto &[disciplineId, slot] = reads->slots.at(i);
        const CardFileToRead &file = reads->files.at(std::size_t(i))->file;
        same = !gone.contains(disciplineId) && file.disciplineId == disciplineId
            && file.file == flashcardSlotFile(d->folders->folder(disciplineId), slot);
    }
    if (!same)
        co_return std::nullopt;
    try {
        QFuture<void> joining = reads->joinFinished;
        co_await joining;
    } catch (...) {
        co_return std::nullopt;
    }
    std::optional<AheadLibrary> joined;
    {
        const QMutexLocker locked(&reads->joinLock);
        joined = std::exchange(reads->joined, std::nullopt);
    }
    if (!joined)
        co_return std::nullopt;
    QList<std::pair<QString, FileStamp>> stamps;
    for (const std::unique_ptr<AheadFile> &file : reads->files) {
        const QMutexLocker locked(&file->lock);
        if (!file->read)
            co_return std::nullopt;
        stamps.append({file->file.file, file->read->stamp});
    }
    JoinedOnDisk onDisk =
        co_await runInWorker(&joinedStillOnDisk, d->folders->root(), reads->index, std::move(stamps));
    if (!onDisk.same)
        co_return std::nullopt;
    d->current = Index{.slots = reads->slots, .topics = {}, .cards = {}, .newPerDay = joined->newPerDay};
    d->previous = std::move(onDisk.previous);
    d->unread = {};
    d->written = std::move(joined->read.written);
    ahead->taken += int(reads->files.size());
    ahead->joinTaken = true;
    co_return makeRef<FlashcardLibrary>(std::move(joined->read.library));
}

QCoro::Task<std::optional<FlashcardLibraryRef>> loadPublished(std::shared_ptr<Data> d)
{
    // Only the first load may take what was read ahead, whatever becomes of it.
    std::shared_ptr<CardFilesAhead> ahead = std::exchange(d->ahead, nullptr);
    if (ahead) {
        std::optional<FlashcardLibraryRef> joined = co_await takeJoinedAhead(d, ahead);
        if (joined)
            co_return joined;
    }
    const QString root = d->folders->root();
    auto reading = runInWorker(&readIndexesOnDisk, root);
    auto [current, previous] = co_await std::move(reading);
    const bool fromCurrent = current.has_value();
    std::optional<Index> index = fromCurrent ? std::move(current) : std::move(previous);
    if (!index)
        co_return std::nullopt;
    d->previous = fromCurrent ? std::move(previous) : std::nullopt;

    const QSet<QString> gone = d->folders->gone();
    QList<CardFileToRead> files;
    bool skipped = false;
    for (const auto &[disciplineId, slot] : index->slots) {
        if (gone.contains(disciplineId)) {
            skipped = true;
            continue;
        }
        files.append({disciplineId, flashcardSlotFile(d->folders->folder(disciplineId), slot)});
    }
    // A save reads only the index's slots: the lists of ids go to the join alone, which lets them
    // go before the library's own checks run.
    d->current = Index{.slots = index->slots, .topics = {}, .cards = {}, .newPerDay = index->newPerDay};
    // What was read ahead of the folders' open is taken where the opened folders name the same
    // file for the same discipline; every other file read ahead is let go at once.
    QHash<QString, AheadFile *> early;
    if (ahead) {
        bool listed = true;
        try {
            QFuture<void> listing = ahead->listed;
            co_await listing;
        } catch (...) {
            listed = false;
        }
        QHash<QString, QString> named;
        for (const CardFileToRead &file : std::as_const(files))
            named.insert(file.file, file.disciplineId);
        for (const std::unique_ptr<AheadFile> &file : ahead->reads->files) {
            const auto wanted = named.constFind(file->file.file);
            if (listed && wanted != named.cend() && wanted.value() == file->file.disciplineId) {
                early.insert(file->file.file, file.get());
                continue;
            }
            // Its cards are let go here, once the lock is released.
            std::optional<AheadRead> dropped;
            {
                const QMutexLocker locked(&file->lock);
                file->wanted = false;
                dropped = std::exchange(file->read, std::nullopt);
            }
        }
    }
    // Each file in a task of its own on the program's pool, taken in index order: no worker waits
    // for another. A few at once, as ahead.
    std::vector<QCoro::Task<FileRead>> fileReads;
    fileReads.reserve(std::size_t(files.size()));
    const auto startRead = [&] {
        const CardFileToRead &file = files.at(qsizetype(fileReads.size()));
        if (AheadFile *read = early.value(file.file))
            fileReads.push_back(readCardFileAfterAhead(file, root, ahead, read));
        else
            fileReads.push_back(runInWorker(&readCardFile, file, root));
    };
    while (qsizetype(fileReads.size()) < std::min(files.size(), kFilesAtOnce))
        startRead();
    QList<FileRead> reads;
    reads.reserve(files.size());
    for (std::size_t i = 0; i < std::size_t(files.size()); ++i) {
        FileRead done = co_await std::move(fileReads[i]);
        reads.append(std::move(done));
        if (qsizetype(fileReads.size()) < files.size())
            startRead();
    }
    fileReads.clear();
    early.clear();
    ahead.reset();
    auto join =
        runInWorker(&joinLibraryOnDisk, std::move(*index), std::move(files), std::move(reads), skipped);
    index.reset();
    ReadLibrary read = co_await std::move(join);
    auto library = makeRef<FlashcardLibrary>(std::move(read.library));
    d->unread = std::move(read.unread);
    d->written = std::move(read.written);
    co_return library;
}

// What one save puts on disk: the card files of the disciplines that changed, then the index.
struct Publication {
    struct CardFile {
        QString folder;
        QString file;
        FlashcardLibraryRef share;
    };
    QList<CardFile> cardFiles;
    QString root;
    QByteArray index;
};

void publishOnDisk(const Publication &publication, const std::shared_ptr<FileSteps> &steps)
{
    for (const Publication::CardFile &cards : publication.cardFiles) {
        refuseCardLinks(cards.file, publication.root);
        storage::makeFolders(cards.folder);
        const AtomicWriteOptions checked{
            .readBack = true, .mismatch = u"Gravação incompleta de flashcards."_s, .steps = steps.get()};
        writeFileAtomically(cards.file, flashcardsText(*cards.share).toUtf8(), checked);
    }

    const QString currentFile = flashcardIndexFile(publication.root);
    const QString previousFile = flashcardIndexFile(publication.root, u".previous"_s);
    refuseCardLinks(currentFile, publication.root);
    refuseCardLinks(previousFile, publication.root);
    storage::makeFolders(publication.root);
    const AtomicWriteOptions index{
        .verify = [](const QByteArray &readBack) { (void)Index::decode(readBack); },
        .beforeRename =
            [&] {
                if (!storage::exists(currentFile))
                    return;
                try {
                    steps->rename(currentFile, previousFile);
                } catch (const FileSystemError &error) {
                    throw FileSystemError(u"Não foi possível guardar o índice anterior dos flashcards."_s,
                                          error.path(), error.osError());
                }
            },
        .steps = steps.get(),
    };
    writeFileAtomically(currentFile, publication.index, index);
}

QCoro::Task<> saveOn(std::shared_ptr<Data> d, FlashcardLibraryRef library)
{
    const Partition parts = partitionOf(*library);
    Publication publication{.cardFiles = {}, .root = d->folders->root(), .index = {}};
    Index index;
    for (const auto &[disciplineId, share] : parts) {
        const std::optional<int> cur = d->current ? d->current->slotOf(disciplineId) : std::nullopt;
        const std::optional<int> prev = d->previous ? d->previous->slotOf(disciplineId) : std::nullopt;
        const auto written = d->written.constFind(disciplineId);
        if (cur && written != d->written.cend() && written->topics == share.topics
            && written->cards == share.cards) {
            index.slots.append({disciplineId, *cur});
            continue;
        }
        int slot = 0;
        while (slot == cur || slot == prev)
            ++slot;
        const QString folder = d->folders->folder(disciplineId);
        publication.cardFiles.append(
            {folder, flashcardSlotFile(folder, slot),
             makeRef<FlashcardLibrary>(FlashcardLibrary{.topics = share.topics, .cards = share.cards})});
        index.slots.append({disciplineId, slot});
    }
    index.topics.reserve(library->topics.size());
    for (const FlashcardTopicRef &topic : library->topics)
        index.topics.append(topic->id);
    index.cards.reserve(library->cards.size());
    for (const FlashcardRef &card : library->cards)
        index.cards.append(card->id);
    index.newPerDay = library->newPerDay;
    publication.index = index.encode();

    co_await runInWorker(&publishOnDisk, std::move(publication), d->steps);

    d->previous = std::move(d->current);
    d->current = std::move(index);
    d->written = writtenOf(parts);
}

template<class T>
QCoro::Task<> keepResult(std::shared_ptr<std::optional<T>> result, std::function<QCoro::Task<T>()> operation)
{
    result->emplace(co_await operation());
}

// `operation` on the folders' queue, with its result.
template<class T>
QCoro::Task<T> guarded(std::shared_ptr<FlashcardFolders> folders, std::function<QCoro::Task<T>()> operation)
{
    auto result = std::make_shared<std::optional<T>>();
    std::function<QCoro::Task<>()> queued = [result, operation] { return keepResult<T>(result, operation); };
    co_await folders->guard(queued);
    co_return std::move(**result);
}

} // namespace

namespace {

// The start of an index laid out as encode() writes it, up to and with its slots; false for any
// other text. Throws JsonPullReader::Unexpected where the text is not laid out so.
bool indexSlotsAsWritten(JsonPullReader &r, Index &index)
{
    r.beginObject();
    r.member("format");
    r.text("tirven-discipline-flashcards");
    r.member("version");
    if (const qint64 version = r.integer(); version < 1 || version > 2)
        return false;
    r.member("slots");
    r.beginObject();
    while (r.next()) {
        QString id = r.anyKey();
        const qint64 slot = r.integer();
        // The document reader keeps the last of two equal keys, in the first one's place.
        if (slot < 0 || slot > 2 || index.slotOf(id))
            return false;
        index.slots.append({std::move(id), int(slot)});
    }
    return true;
}

// An index laid out as encode() writes it, read straight from its bytes; none for any other text,
// which the document reader then reads or refuses with its message.
std::optional<Index> indexAsWritten(const QByteArray &bytes)
{
    try {
        JsonPullReader r(bytes);
        // The ids of a large library are many short texts: they share a few blocks.
        CardTextArena arena;
        const auto texts = [&](QStringList &list) {
            r.beginArray();
            while (r.next())
                list.append(arena.keep(r.text()));
            // Held until the cards are joined, beside them: without the room the list grew into.
            list.squeeze();
        };
        Index index;
        if (!indexSlotsAsWritten(r, index))
            return std::nullopt;
        r.member("topics");
        texts(index.topics);
        r.member("cards");
        texts(index.cards);
        r.member("newPerDay");
        if (!r.null())
            index.newPerDay = r.integer();
        if (r.next())
            return std::nullopt;
        r.finish();
        return index;
    } catch (const JsonPullReader::Unexpected &) {
        return std::nullopt;
    }
}

} // namespace

QList<std::pair<QString, int>> Index::decodeSlots(const QByteArray &bytes)
{
    try {
        JsonPullReader r(bytes);
        Index index;
        if (indexSlotsAsWritten(r, index))
            return std::move(index.slots);
    } catch (const JsonPullReader::Unexpected &) {
    }
    return decode(bytes).slots;
}

Index Index::decode(const QByteArray &bytes)
{
    if (std::optional<Index> index = indexAsWritten(bytes))
        return std::move(*index);
    Json json;
    try {
        json = parseJson(bytes);
    } catch (const FormatError &) {
        throw FormatError(invalidIndex());
    }
    if (!json.is_object())
        throw FormatError(invalidIndex());
    const Json *format = cardjson::member(json, "format");
    const qint64 version = cardjson::integerAt(json, "version").value_or(0);
    if (!format || *format != "tirven-discipline-flashcards" || version < 1 || version > 2)
        throw FormatError(u"Versão inválida do índice de flashcards."_s);
    Index index;
    const Json *slots = cardjson::member(json, "slots");
    if (!slots || !slots->is_object())
        throw TypeError();
    for (auto it = slots->begin(); it != slots->end(); ++it) {
        const auto slot = cardjson::integerOf(it.value());
        if (!slot)
            throw TypeError();
        if (*slot < 0 || *slot > 2)
            throw FormatError(invalidIndex());
        index.slots.append({qstr(it.key()), int(*slot)});
    }
    index.topics = textList(json, "topics");
    index.cards = textList(json, "cards");
    index.newPerDay = cardjson::optionalInteger(json, "newPerDay");
    return index;
}

DisciplineFlashcardStore::DisciplineFlashcardStore(QString dataFolder,
                                                   std::shared_ptr<DisciplineFolders> folders,
                                                   std::shared_ptr<DisciplineFolders> previousFolders)
    : DisciplineFlashcardStore(std::move(dataFolder), flashcardFoldersOf(std::move(folders)),
                               flashcardFoldersOf(std::move(previousFolders)))
{
}

DisciplineFlashcardStore::DisciplineFlashcardStore(QString dataFolder,
                                                   std::shared_ptr<FlashcardFolders> folders,
                                                   std::shared_ptr<FlashcardFolders> previousFolders)
    : _d(std::make_shared<Data>())
{
    _d->dataFolder = std::move(dataFolder);
    _d->folders = std::move(folders);
    _d->previousFolders = std::move(previousFolders);
}

DisciplineFlashcardStore::~DisciplineFlashcardStore() = default;

void DisciplineFlashcardStore::useFilesReadAhead(std::shared_ptr<CardFilesAhead> ahead)
{
    _d->ahead = std::move(ahead);
}

void DisciplineFlashcardStore::setFileSteps(std::shared_ptr<FileSteps> steps)
{
    _d->steps = std::move(steps);
}

QCoro::Task<FlashcardLibraryRef> DisciplineFlashcardStore::load()
{
    std::shared_ptr<Data> d = _d;
    std::function<QCoro::Task<std::optional<FlashcardLibraryRef>>()> published = [d] {
        return loadPublished(d);
    };
    std::optional<FlashcardLibraryRef> library =
        co_await guarded<std::optional<FlashcardLibraryRef>>(d->folders, published);
    if (library)
        co_return *library;

    if (d->previousFolders) {
        auto earlier = std::make_shared<Data>();
        earlier->dataFolder = d->dataFolder;
        earlier->folders = d->previousFolders;
        library = co_await loadPublished(earlier);
        d->unread = earlier->unread;
    }
    FlashcardLibraryRef result;
    if (library) {
        result = *library;
    } else {
        const FileFlashcardStore legacy(d->dataFolder);
        result = co_await legacy.load();
    }
    // Through `d`, not `save`: the store may have been let go while the load waited.
    std::function<QCoro::Task<>()> operation = [d, result] { return saveOn(d, result); };
    co_await d->folders->guard(operation);
    co_return result;
}

QStringList DisciplineFlashcardStore::unreadDisciplines() const
{
    return _d->unread;
}

QCoro::Task<> DisciplineFlashcardStore::save(FlashcardLibraryRef library)
{
    std::shared_ptr<Data> d = _d;
    std::function<QCoro::Task<>()> operation = [d, library] { return saveOn(d, library); };
    co_await d->folders->guard(operation);
}

std::shared_ptr<CardFilesAhead> readCardFilesAhead(const QString &root)
{
    auto ahead = std::make_shared<CardFilesAhead>(root);
    ahead->listed = QtConcurrent::run(&workerPool(), &listCardFilesAhead, ahead->reads);
    return ahead;
}

void waitForCardFilesAhead(const CardFilesAhead &ahead)
{
    try {
        QFuture<void> listed = ahead.listed;
        listed.waitForFinished();
        for (const std::unique_ptr<AheadFile> &file : ahead.reads->files) {
            QFuture<void> finished = file->finished;
            finished.waitForFinished();
        }
        QFuture<void> joined = ahead.reads->joinFinished;
        joined.waitForFinished();
    } catch (...) {
        // A listing that gave up has nothing more to wait for.
    }
}

int cardFilesTakenFromAhead(const CardFilesAhead &ahead)
{
    return ahead.taken;
}

bool libraryTakenFromAhead(const CardFilesAhead &ahead)
{
    return ahead.joinTaken;
}

QString flashcardIndexFile(const QString &root, const QString &suffix)
{
    return root + u"/flashcards-index"_s + suffix + u".json"_s;
}

QString flashcardSlotFile(const QString &folder, int slot)
{
    return folder + u"/flashcards-"_s + QString::number(slot) + u".json"_s;
}

} // namespace tirven
