// The file of the chart comparison setting: lenient reading field by field, one compact text
// per setting, and a failed write that leaves the old file whole.
#include "data/insights/chart_compare_codec.h"
#include "data/insights/chart_compare_store.h"

#include "base/errors.h"
#include "support/failures.h"
#include "support/sync_wait.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tirven {
namespace {

// Checks how the chart comparison setting is turned into UTF-8 text and back, then how a store
// keeps that text in a file. The first two tests work on bytes alone; the store tests run in a
// temporary folder and use syncWait to get the result of each asynchronous call. Bad content is
// expected to cost the reader only defaults, and a failed save to come back as false, so callers
// need not catch anything on either path.
TEST(ChartCompareCodec, readsFieldByFieldAndFallsBackToTheDefault)
{
    const ChartCompare fallback;
    const ChartCompare friendsOff{.source = CompareSource::friends};
    const ChartCompare on{.on = true};
    struct Case {
        const char *text;
        ChartCompare expected;
    };
    // A wrong or absent format number, or text that cannot be parsed, discards everything: "1" as
    // a string fails while 1.0 passes. Under a good format number each field falls back alone, so
    // "ligado": "true" stays off yet friends is kept. In the hidden list 3 and null are dropped
    // and the second b collapses, leaving a and b.
    const Case cases[] = {
        {R"({"formato": 2, "ligado": true})", fallback},
        {R"({"ligado": true})", fallback},
        {R"({"formato": "1", "ligado": true})", fallback},
        {R"([1, true])", fallback},
        {R"({"formato": 1, "ligado": "true", "fonte": "friends"})", friendsOff},
        {R"({"formato": 1, "ligado": true, "fonte": "amigos"})", on},
        {R"({"formato": 1.0, "ligado": true, "fonte": 7, "outro": 1})", on},
        {R"({"formato": 1, "amigosOcultos": ["b", 3, "a", null, "b"]})",
         ChartCompare{.hiddenFriends = {u"a"_s, u"b"_s}}},
        {R"({"formato": 1, "amigosOcultos": "a"})", fallback},
        {R"({"formato": 1, "ligado": tru)", fallback},
        {"{\"formato\": 1, \"ligado\": true, \"fonte\": \"gr\xFFoup\"}", fallback},
        {"", fallback},
    };
    for (const Case &c : cases)
        EXPECT_EQ(chartCompareFromUtf8(QByteArray(c.text)), c.expected) << c.text;
}

TEST(ChartCompareCodec, writesOneCompactTextWhateverTheHidingOrder)
{
    const ChartCompare first =
        ChartCompare{}.copyWith(true, CompareSource::group, QSet<QString>{u"z"_s, u"a"_s, u"É"_s});
    ChartCompare second{.on = true, .source = CompareSource::group};
    // A QSet promises no iteration order, so the same codes go in reversed: equal output then
    // depends on the writer sorting them.
    for (const QString &code : {u"É"_s, u"a"_s, u"z"_s})
        second.hiddenFriends.insert(code);
    // É is U+00C9, the bytes C3 89, and comes after z (U+007A) because the order follows code
    // values, not the alphabet.
    const QByteArray expected =
        "{\"formato\":1,\"ligado\":true,\"fonte\":\"group\",\"amigosOcultos\":[\"a\",\"z\",\"\xC3\x89\"]}";
    EXPECT_EQ(chartCompareUtf8(first), expected);
    EXPECT_EQ(chartCompareUtf8(second), expected);
    EXPECT_EQ(chartCompareFromUtf8(expected), first);
    EXPECT_EQ(chartCompareUtf8(ChartCompare{}),
              QByteArray(R"({"formato":1,"ligado":false,"fonte":"general","amigosOcultos":[]})"));
}

class ChartCompareFailingFlush final : public FileSteps {
public:
    void flush(TempFile &file) override
    {
        // Raised in place of the real flush, so the save breaks midway and the store has to turn
        // the exception into a false result.
        throw FileSystemError(u"Falha ao gravar no disco."_s, file.path, 28);
    }
};

TEST(ChartCompareStoreTest, missingOrBrokenFilesReadAsTheDefault)
{
    test::TempDir dir;
    const ChartCompareStore store(dir.file(u"chart-compare.json"_s));
    EXPECT_EQ(test::syncWait(store.read()), ChartCompare{});
    dir.write(u"chart-compare.json"_s, "não é JSON");
    EXPECT_EQ(test::syncWait(store.read()), ChartCompare{});
    // A folder where the file should be cannot be read either.
    const ChartCompareStore folder(dir.path());
    EXPECT_EQ(test::syncWait(folder.read()), ChartCompare{});
}

TEST(ChartCompareStoreTest, writesAndReadsBackAndAFailedWriteKeepsTheOldFile)
{
    test::TempDir dir;
    const QString path = dir.file(u"chart-compare.json"_s);
    const ChartCompare friends =
        ChartCompare{}.copyWith(true, CompareSource::friends, QSet<QString>{u"f1"_s});
    const ChartCompareStore store(path);
    EXPECT_TRUE(test::syncWait(store.write(friends)));
    EXPECT_EQ(test::syncWait(store.read()), friends);
    const QByteArray before = dir.read(u"chart-compare.json"_s);

    const ChartCompareStore failing(path, std::make_shared<ChartCompareFailingFlush>());
    // Switching the setting off makes the new text differ from the stored one, so a replaced file
    // would show in the byte comparison below.
    EXPECT_FALSE(test::syncWait(failing.write(friends.copyWith(false))));
    EXPECT_EQ(dir.read(u"chart-compare.json"_s), before);
    const ChartCompareStore nowhere(dir.file(u"nowhere/chart-compare.json"_s));
    EXPECT_FALSE(test::syncWait(nowhere.write(friends)));
}

} // namespace
} // namespace tirven
