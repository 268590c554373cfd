// The stores that read files of the data folder: the flashcard index and card files, the
// discipline-folder manifest and markers, the protected envelope and the plain text store. Each
// input becomes files in a private temporary folder and goes through the store's own load.

#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_targets.h"

#include "application/notes/note_symbol_recents.h"
#include "base/async.h"
#include "base/errors.h"
#include "data/flashcards/discipline_flashcard_store.h"
#include "data/flashcards/flashcard_codec.h"
#include "data/flashcards/flashcard_folders.h"
#include "data/folders/discipline_folders.h"
#include "data/protected_text_store.h"
#include "data/sidebar_layout_store.h"
#include "data/sites/file_site_blocker_store.h"
#include "domain/data_protector.h"
#include "domain/disciplines/discipline.h"
#include "domain/notes/note_symbol_catalogue.h"
#include "support/sync_wait.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;
using tirven::test::syncWait;

namespace tirven::fuzz {

namespace {

void storeFuzzWrite(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    require(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size(),
            "cannot write the fuzz input to a temporary file");
}

// Discipline folders named after the ids: the index alone says which card file is whose.
class StoreFuzzFolders final : public FlashcardFolders {
public:
    explicit StoreFuzzFolders(QString root)
        : _root(std::move(root))
    {
    }

    QString root() const override { return _root; }
    QString folder(const QString &id) override { return _root + u'/' + id; }
    QSet<QString> gone() const override { return {}; }
    QCoro::Task<> guard(std::function<QCoro::Task<>()> operation) override
    {
        return _queue.run(std::move(operation));
    }

private:
    QString _root;
    SerialChain _queue;
};

// Seals by turning every byte over; opening refuses what no seal could have made, as the host does.
class StoreFuzzProtector final : public DataProtector {
public:
    QCoro::Task<QByteArray> protect(QByteArray bytes) const override { co_return flipped(bytes); }
    QCoro::Task<QByteArray> unprotect(QByteArray bytes) const override
    {
        if (bytes.size() > kMaxBytes)
            throw StateError(u"O Windows não respondeu."_s);
        co_return flipped(bytes);
    }

private:
    static QByteArray flipped(QByteArray bytes)
    {
        for (char &byte : bytes)
            byte = char(~byte);
        return bytes;
    }
};

} // namespace

void fuzzFlashcardStore(const QByteArray &input)
{
    // Part 0 is the index; parts 1 and 2 fill every slot file of disciplines "d0" and "d1".
    const QList<QByteArray> parts = splitParts(input, 3);
    QTemporaryDir dir;
    const QString root = dir.filePath(u"disciplinas"_s);
    storeFuzzWrite(flashcardIndexFile(root), parts.value(0));
    for (qsizetype part = 1; part < parts.size(); ++part) {
        const QString folder = root + u"/d"_s + QString::number(part - 1);
        for (int slot = 0; slot <= 2; ++slot)
            storeFuzzWrite(flashcardSlotFile(folder, slot), parts[part]);
    }
    DisciplineFlashcardStore store(dir.path(), std::make_shared<StoreFuzzFolders>(root));
    FlashcardLibraryRef library;
    if (!accepts([&] { library = syncWait(store.load()); }))
        return;

    // What was read is saved in a folder of its own and must load back the same.
    QTemporaryDir copyDir;
    const QString copyRoot = copyDir.filePath(u"disciplinas"_s);
    DisciplineFlashcardStore copy(copyDir.path(), std::make_shared<StoreFuzzFolders>(copyRoot));
    syncWait(copy.save(library));
    DisciplineFlashcardStore reader(copyDir.path(), std::make_shared<StoreFuzzFolders>(copyRoot));
    const FlashcardLibraryRef again = syncWait(reader.load());
    require(flashcardsText(*again) == flashcardsText(*library),
            "a flashcard library saved by discipline loads back as another library");
}

void fuzzDisciplineFolders(const QByteArray &input)
{
    // Part 0 is the manifest; parts 1 and 2 are the markers of folders "Álgebra" and "d-d1".
    const QList<QByteArray> parts = splitParts(input, 3);
    QTemporaryDir dir;
    const QString root = dir.filePath(u"disciplinas"_s);
    QDir().mkpath(root);
    if (!parts.value(0).isEmpty())
        storeFuzzWrite(root + u"/pastas.json"_s, parts[0]);
    const QStringList folderNames{u"Álgebra"_s, u"d-d1"_s};
    for (qsizetype part = 1; part < parts.size(); ++part) {
        const QString folder = root + u'/' + folderNames[part - 1];
        QDir().mkpath(folder);
        storeFuzzWrite(folder + u"/.tirven-disciplina"_s, parts[part]);
    }
    const QList<DisciplineRef> disciplines{
        makeRef<Discipline>(Discipline{.id = u"d0"_s, .name = u"Álgebra"_s, .plannedMinutes = 60}),
        makeRef<Discipline>(Discipline{.id = u"d1"_s, .name = u"História"_s, .plannedMinutes = 60}),
    };
    const QSet<QString> ids{u"d0"_s, u"d1"_s};

    auto folders = std::make_shared<DisciplineFolders>(dir.path());
    QSet<QString> vanished;
    if (!accepts([&] { vanished = syncWait(folders->open(disciplines)); }))
        return;
    for (const QString &id : vanished)
        require(ids.contains(id), "open names a discipline it was not given");

    // A sync writes the manifest and the markers; a fresh open must then find every folder.
    syncWait(folders->sync(disciplines));
    QHash<QString, QString> synced;
    for (const QString &id : ids)
        synced.insert(id, folders->folder(id));
    auto reopened = std::make_shared<DisciplineFolders>(dir.path());
    const QSet<QString> lost = syncWait(reopened->open(disciplines));
    require(lost.isEmpty(), "a synced folder is missing on the next open");
    for (const QString &id : ids) {
        require(reopened->folder(id) == synced.value(id),
                "a synced folder is found under another name on the next open");
        require(QFileInfo(synced.value(id)).isDir(), "a synced folder does not exist");
    }
}

void fuzzProtectedEnvelope(const QByteArray &input)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(u"sessao.json"_s);
    storeFuzzWrite(file, input);
    const auto protector = std::make_shared<StoreFuzzProtector>();
    const ProtectedTextStore store(file, protector);
    std::optional<QString> text;
    if (!accepts([&] { text = syncWait(store.read()); }))
        return;
    require(text.has_value(), "an existing file reads as missing");

    // What was opened is sealed again and must open to the same text.
    const ProtectedTextStore copy(dir.filePath(u"copia.json"_s), protector);
    bool written = false;
    if (!accepts([&] {
            syncWait(copy.write(*text));
            written = true;
        }))
        return; // a text too long to seal is refused before the old file is touched
    require(written && syncWait(copy.read()) == text, "a sealed text opens as another text");
    // A plain session is sealed on its first read; the second read must give the same text.
    require(syncWait(store.read()) == text, "a second read of the same file gives another text");
}

void fuzzSidebarLayoutStore(const QByteArray &input)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(u"layout.json"_s);
    storeFuzzWrite(file, input);
    const FileSidebarLayoutStore store(file);
    std::optional<QString> text;
    if (!accepts([&] { text = syncWait(store.read()); }))
        return;
    require(text.has_value(), "an existing file reads as missing");
    const FileSidebarLayoutStore copy(dir.filePath(u"copia.json"_s));
    syncWait(copy.write(*text));
    require(syncWait(copy.read()) == text, "a written text reads back as another text");
}

// The recent symbols: any file reads, never fails, gives at most 12 distinct catalogue symbols and
// leaves the file alone; the list written after a use reads back as the same list.
void fuzzNoteSymbolRecents(const QByteArray &input)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"note-symbol-recents.json"_s);
    storeFuzzWrite(path, input);
    NoteSymbolRecents recents;
    syncWait(recents.attach(FileSidebarLayoutStore(path)));
    const QStringList symbols = recents.symbols();
    require(symbols.size() <= 12, "more than 12 recent symbols were read");
    require(QSet<QString>(symbols.begin(), symbols.end()).size() == symbols.size(),
            "a repeated symbol was read");
    for (const QString &symbol : symbols)
        require(isNoteSymbol(symbol), "a symbol outside the catalogue was read");
    QFile reread(path);
    require(reread.open(QIODevice::ReadOnly) && reread.readAll() == input,
            "reading the recents changed the file");
    if (symbols.isEmpty())
        return;
    recents.remember(symbols.front());
    syncWait(recents.settled());
    NoteSymbolRecents again;
    syncWait(again.attach(FileSidebarLayoutStore(path)));
    require(again.symbols() == symbols, "written recents read back as another list");
}

// The blocked-site list: a refused file stays byte for byte, an accepted one keeps the list's rules
// and writes back to bytes that read as the same list.
void fuzzSiteBlockerStore(const QByteArray &input)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"site-blocker.json"_s);
    storeFuzzWrite(path, input);
    FileSiteBlockerStore store(path);
    QList<BlockedSite> sites;
    const bool accepted = accepts([&] { sites = syncWait(store.load()); });
    QFile reread(path);
    require(reread.open(QIODevice::ReadOnly) && reread.readAll() == input,
            "loading the list changed its file");
    if (!accepted)
        return;
    require(input.size() <= FileSiteBlockerStore::kMaxFileBytes, "an oversized list was read");
    require(sites.size() <= kMaxBlockedSites, "more than 50 sites were read");
    QSet<QString> hosts;
    for (const BlockedSite &site : sites) {
        require(isCanonicalBlockedSite(site.host), "a host that is not canonical was read");
        require(!hosts.contains(site.host), "a repeated host was read");
        hosts.insert(site.host);
    }
    FileSiteBlockerStore copy(dir.filePath(u"copia.json"_s));
    syncWait(copy.save(sites));
    require(syncWait(copy.load()) == sites, "a saved list reads back as another list");
}

} // namespace tirven::fuzz
