// The recent symbols: what a file reads as, the order and cap of uses, the file written after each
// use in the order of the uses, and failures that cost nothing but the write.
#include "application/notes/note_symbol_recents.h"

#include "domain/notes/note_symbol_catalogue.h"

#include "support/sync_wait.h"
#include "support/temp_dir.h"
#include "support/wait_for.h"

#include <QDir>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>

using namespace Qt::StringLiterals;
using namespace tirven;

namespace {

QStringList firstCatalogueSymbols(qsizetype count)
{
    QStringList symbols;
    for (qsizetype i = 0; i < count; ++i)
        symbols << noteSymbols()[i].symbol;
    return symbols;
}

QByteArray recentsJson(const QStringList &symbols)
{
    QByteArray json = "[";
    for (const QString &symbol : symbols)
        json += (json.size() > 1 ? ",\"" : "\"") + symbol.toUtf8() + "\"";
    return json + "]";
}

} // namespace

TEST(NoteSymbolRecents, attachReadsOnlyKnownDistinctSymbolsAndWritesNothing)
{
    const QStringList fifteen = firstCatalogueSymbols(15);
    const struct {
        const char *what;
        std::optional<QByteArray> file;
        QStringList symbols;
    } cases[] = {
        {"no file", std::nullopt, {}},
        {"duplicates, numbers, unknown", QByteArray(R"(["∑","∑","α",5,"Σ",null,["π"]])"), {u"∑"_s, u"α"_s}},
        {"fifteen", recentsJson(fifteen), fifteen.mid(0, 12)},
        {"combining forms", QByteArray("[\"x\xCC\x84\",\"p\xCC\x82\",\"x\"]"), {u"x\u0304"_s, u"p\u0302"_s}},
        {"object", QByteArray(R"({"simbolos":["∑"]})"), {}},
        {"text", QByteArray(R"("∑")"), {}},
        {"not json", QByteArray("[\"∑\","), {}},
        {"not utf-8", QByteArray("[\"\xff\"]"), {}},
        {"empty", QByteArray(""), {}},
    };
    for (const auto &c : cases) {
        test::TempDir dir;
        const QString path = dir.file(u"note-symbol-recents.json"_s);
        if (c.file)
            dir.write(u"note-symbol-recents.json"_s, *c.file);
        NoteSymbolRecents recents;
        QSignalSpy changed(&recents, &NoteSymbolRecents::changed);
        test::syncWait(recents.attach(FileSidebarLayoutStore(path)));
        test::syncWait(recents.settled());
        EXPECT_EQ(recents.symbols(), c.symbols) << c.what;
        EXPECT_EQ(changed.count(), 1) << c.what;
        EXPECT_EQ(QFile::exists(path), c.file.has_value()) << c.what;
        if (c.file) {
            EXPECT_EQ(dir.read(u"note-symbol-recents.json"_s), *c.file) << c.what;
        }
    }
}

TEST(NoteSymbolRecents, usesMoveToTheFrontKeepTwelveAndReachTheFileInOrder)
{
    test::TempDir dir;
    const QString path = dir.file(u"note-symbol-recents.json"_s);
    dir.write(u"note-symbol-recents.json"_s, R"(["α","β","π"])");
    NoteSymbolRecents recents;
    test::syncWait(recents.attach(FileSidebarLayoutStore(path)));
    QSignalSpy changed(&recents, &NoteSymbolRecents::changed);

    recents.remember(u"π"_s); // third moves to the front, once
    EXPECT_EQ(recents.symbols(), (QStringList{u"π"_s, u"α"_s, u"β"_s}));
    recents.remember(u"Q"_s); // no catalogue symbol: nothing happens
    recents.remember(u"x"_s);
    EXPECT_EQ(changed.count(), 1);

    const QStringList twelve = firstCatalogueSymbols(12);
    for (const QString &symbol : twelve)
        recents.remember(symbol);
    QStringList expected = twelve;
    std::reverse(expected.begin(), expected.end());
    EXPECT_EQ(recents.symbols(), expected); // π, α and β dropped, oldest first
    EXPECT_EQ(changed.count(), 13);

    test::syncWait(recents.settled());
    EXPECT_EQ(dir.read(u"note-symbol-recents.json"_s), recentsJson(expected));

    NoteSymbolRecents reread;
    test::syncWait(reread.attach(FileSidebarLayoutStore(path)));
    EXPECT_EQ(reread.symbols(), expected);
}

TEST(NoteSymbolRecents, beforeAttachingAndAfterAFailedWriteTheListLivesInMemory)
{
    test::TempDir dir;
    NoteSymbolRecents recents;
    recents.remember(u"∑"_s);
    EXPECT_EQ(recents.symbols(), QStringList{u"∑"_s});

    // The data folder is not there yet: the read and the write fail without a word.
    const QString folder = dir.file(u"dados"_s);
    const QString path = folder + u"/note-symbol-recents.json"_s;
    test::syncWait(recents.attach(FileSidebarLayoutStore(path)));
    EXPECT_EQ(recents.symbols(), QStringList{});
    recents.remember(u"α"_s);
    test::syncWait(recents.settled());
    EXPECT_EQ(recents.symbols(), QStringList{u"α"_s});
    EXPECT_FALSE(QFile::exists(path));

    // The next use writes the whole list.
    ASSERT_TRUE(QDir().mkpath(folder));
    recents.remember(u"β"_s);
    test::syncWait(recents.settled());
    EXPECT_EQ(dir.read(u"dados/note-symbol-recents.json"_s), R"(["β","α"])");
}

TEST(NoteSymbolRecents, aHolderGoneWhileReadingOrWritingLeavesTheFileWhole)
{
    test::TempDir dir;
    const QString path = dir.file(u"note-symbol-recents.json"_s);
    dir.write(u"note-symbol-recents.json"_s, R"(["α"])");

    // Gone while the file is read: the load ends without touching the holder.
    auto *reading = new NoteSymbolRecents;
    QCoro::Task<> attaching = reading->attach(FileSidebarLayoutStore(path));
    // The read is nearly always still running here; when the worker was quicker, the holder
    // simply goes after its load.
    delete reading;
    test::syncWait(std::move(attaching));

    // Gone with writes queued: they still reach the file, in order.
    auto *writing = new NoteSymbolRecents;
    test::syncWait(writing->attach(FileSidebarLayoutStore(path)));
    writing->remember(u"β"_s);
    writing->remember(u"∑"_s);
    delete writing;
    EXPECT_TRUE(test::waitFor([&] { return dir.read(u"note-symbol-recents.json"_s) == R"(["∑","β","α"])"; }))
        << dir.read(u"note-symbol-recents.json"_s).toStdString();
}

TEST(NoteSymbolRecents, aUseWhileTheFileIsReadGoesOnTopOfTheLoadedList)
{
    test::TempDir dir;
    const QString path = dir.file(u"note-symbol-recents.json"_s);
    dir.write(u"note-symbol-recents.json"_s, R"(["α","β"])");
    NoteSymbolRecents recents;
    QSignalSpy changed(&recents, &NoteSymbolRecents::changed);
    QCoro::Task<> attaching = recents.attach(FileSidebarLayoutStore(path));
    // Nearly always still reading here; a read that was quicker ends in the same list and file.
    recents.remember(u"∑"_s);
    recents.remember(u"β"_s);
    test::syncWait(std::move(attaching));
    test::syncWait(recents.settled());
    EXPECT_EQ(recents.symbols(), (QStringList{u"β"_s, u"∑"_s, u"α"_s}));
    EXPECT_EQ(dir.read(u"note-symbol-recents.json"_s), R"(["β","∑","α"])");
    EXPECT_EQ(changed.count(), 3);
}
