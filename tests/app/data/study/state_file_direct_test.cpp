// The state file written and read straight between the state and its bytes: the same bytes as
// through a JSON document, and for any text, valid or not, the same state or the same error.
#include "data/study/state_file_codec.h"

#include "base/errors.h"
#include "base/json.h"
#include "support/builders/state_builders.h"
#include "support/builders/state_file_fixtures.h"
#include "support/failures.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <typeinfo>

using namespace Qt::StringLiterals;
using namespace tirven;

namespace {

// Holds the direct reader and writer of the state file to the behaviour of the pair that goes
// through a JSON document. Writing is compared byte by byte over several states. Reading takes a
// rich encoded file, damages or varies it with replaced, and compares what outcome makes of both
// decoders. Each encode in these tests uses this one instant, so savedAt cannot cause a
// difference, and the table's edits search for its written form.
const DateTime kDirectSavedAt = DateTime::utc(2026, 3, 7, 9);

// What a decode gives, in a form two decodes can be compared by: the state's text, or the kind
// of the error with its message.
QString outcome(StudyStateRef (*decode)(const QByteArray &), const QByteArray &bytes)
{
    try {
        // Both decoders' states go through the same writer, so a difference in this text comes
        // from reading.
        return u"state "_s + QString::fromUtf8(StateCodec::encodeUtf8At(*decode(bytes), kDirectSavedAt));
    } catch (const Error &error) {
        // typeid on the caught reference gives the thrown type, so two errors with equal messages
        // but different classes still differ. The name varies between compilers, but both sides
        // are produced in the same run.
        return QString::fromLatin1(typeid(error).name()) + u": "_s + error.message();
    }
}

QByteArray richFile()
{
    return StateCodec::encodeUtf8At(StudyState::make(test::richStateFields()), kDirectSavedAt);
}

QByteArray replaced(QByteArray bytes, const QByteArray &from, const QByteArray &to)
{
    // Only the first occurrence is edited. For example, replacing "ENEM" leaves any later one as
    // it was.
    const qsizetype at = bytes.indexOf(from);
    // A search text that is absent fails the test. Otherwise the case would compare the unedited
    // file and pass without testing its edit.
    EXPECT_GE(at, 0) << from.constData();
    return at < 0 ? bytes : bytes.replace(at, from.size(), to);
}

} // namespace

TEST(StateFileDirect, writesTheBytesOfTheDocument)
{
    StudyStateFields odd = test::richStateFields();
    // Covers what JSON must escape (quote, backslash, line break, tab, control character) and what
    // it may write as it is: an emoji that takes two UTF-16 units and a U+FEFF inside the text.
    odd.goal = u"Aspas \" barra \\ linha\n tab\t controle \u0001 emoji 😀 BOM \uFEFF"_s;
    // With no goal date the writers take the null branch, which the rich state does not reach.
    odd.goalDate.reset();
    const StudyStateRef states[] = {
        makeRef<StudyState>(),
        makeRef<StudyState>(test::richStateFields()),
        makeRef<StudyState>(std::move(odd)),
        test::stateWithRecords(300, 40),
        StateCodec::decode(QString::fromUtf8(test::kStudyFileV34)),
    };
    for (const StudyStateRef &state : states)
        EXPECT_EQ(StateCodec::encodeUtf8At(*state, kDirectSavedAt),
                  StateCodec::encodeDocumentUtf8At(*state, kDirectSavedAt));
}

TEST(StateFileDirect, readsEveryTextAsTheDocumentReaderDoes)
{
    const QByteArray rich = richFile();
    const QByteArray v34(test::kStudyFileV34);
    // These 506 levels sit inside six others: file, data, notebooks, page list, page and images.
    // That makes 512 for the row at the limit, and the extra bracket pair in the next row makes
    // 513.
    QByteArray deepImages = QByteArray(506, '[') + QByteArray(506, ']');
    // No row states an expected result, because the document reader supplies it. A row passes when
    // both readers give the same state or the same error, so an input can be added without knowing
    // which of the two it leads to.
    struct Case {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"as written", rich},
        {"the fixture", v34},
        {"compact", toJsonUtf8(parseJson(rich))},
        {"trailing white space", rich + "\r\n\t "},
        {"byte order mark first", "\xEF\xBB\xBF" + rich},
        {"escaped text", replaced(rich, "\"Física\"", "\"F\\u00edsica\"")},
        {"escaped notebook id", replaced(rich, "\"d2\": [", "\"\\u0064\\u0032\": [")},
        {"repeated notebook id", replaced(rich, "\"notebooks\": {", "\"notebooks\": {\"d2\": [],")},
        {"repeated member",
         replaced(rich, "\"goal\": \"ENEM\",", "\"goal\": \"ENEM\", \"goal\": \"Outro\",")},
        {"unknown member", replaced(rich, "\"goal\": \"ENEM\",", "\"goal\": \"ENEM\", \"extra\": [1],")},
        {"members in another order",
         replaced(rich, "\"id\": \"b1\",\n        \"disciplineId\": \"d1\",",
                  "\"disciplineId\": \"d1\",\n        \"id\": \"b1\",")},
        {"saved at as a number",
         replaced(rich, "\"savedAt\": \"2026-03-07T09:00:00.000Z\"", "\"savedAt\": 5")},
        {"saved at no JSON", replaced(rich, "\"savedAt\": \"2026-03-07T09:00:00.000Z\"", "\"savedAt\": tru")},
        {"app version not UTF-8", replaced(rich, "\"1.0.0\"", "\"1.0\xC3\"")},
        {"text not UTF-8", replaced(rich, "ENEM", "EN\xC3M")},
        {"NUL byte", replaced(rich, "ENEM", QByteArray("EN\0M", 4))},
        {"text after the file", rich + "x"},
        {"cut short", rich.left(rich.size() - 10)},
        {"older schema", replaced(v34, "\"schemaVersion\": 34", "\"schemaVersion\": 33")},
        {"newer schema", replaced(rich, "\"schemaVersion\": 34", "\"schemaVersion\": 35")},
        {"schema as real", replaced(rich, "\"schemaVersion\": 34", "\"schemaVersion\": 34.0")},
        {"other format", replaced(rich, "\"tirven-daxo\"", "\"tirven\"")},
        {"real for an integer", replaced(rich, "\"plannedMs\": 1500000", "\"plannedMs\": 1500000.0")},
        {"leading zero", replaced(rich, "\"plannedMs\": 1500000", "\"plannedMs\": 01500000")},
        {"integer past 64 bits",
         replaced(rich, "\"plannedMs\": 1500000", "\"plannedMs\": 9223372036854775808")},
        {"text for an integer", replaced(rich, "\"plannedMs\": 1500000", "\"plannedMs\": \"1500000\"")},
        {"colour past 32 bits", replaced(rich, "\"color\": 4285780714", "\"color\": 42857807140")},
        {"duplicate discipline", replaced(rich, "\"id\": \"d2\"", "\"id\": \"d1\"")},
        {"bad instant",
         replaced(rich, "\"startedAt\": \"2026-03-01T22:00:00.000Z\"",
                  "\"startedAt\": \"2026-13-01T22:00:00.000Z\"")},
        {"bad goal date", replaced(rich, "\"goalDate\": \"", "\"goalDate\": \"x")},
        {"done as a number", replaced(rich, "\"done\": true", "\"done\": 1")},
        {"bad font size", replaced(rich, "\"fontSize\": 16.0", "\"fontSize\": 0.0")},
        {"page not an object", replaced(rich, "\"d2\": [", "\"d2\": [1,")},
        {"escaped page title", replaced(rich, "\"Resumo\"", "\"Res\\u0075mo\"")},
        {"unknown page member", replaced(rich, "\"title\": \"Resumo\",", "\"title\": \"Resumo\", \"x\": 1,")},
        {"repeated page member",
         replaced(rich, "\"title\": \"Resumo\",", "\"title\": \"Resumo\", \"title\": \"Outro\",")},
        {"page images not a list", replaced(rich, "\"images\": [", "\"images\": {}, \"x\": [")},
        {"page image not listed", replaced(rich, "\"id\": \"img-1\"", "\"id\": \"img-2\"")},
        {"page image of real width", replaced(rich, "\"displayWidth\": 300", "\"displayWidth\": 300.0")},
        {"page run of an unknown object",
         replaced(rich, "\"imageId\": \"img-1\"", "\"imageId\": \"img-1\", \"x\": 1")},
        {"bad preference", replaced(rich, "\"dailyGoalMinutes\": 120", "\"dailyGoalMinutes\": 120.0")},
        {"preferences not an object", replaced(rich, "\"preferences\": {", "\"preferences\": 1, \"x\": {")},
        {"material not an object", replaced(rich, "\"materials\": [", "\"materials\": [1, ")},
        {"avatar book", replaced(rich, "\"avatar\": \"tir\"", "\"avatar\": \"book\"")},
        {"nesting at the limit", replaced(rich, "\"images\": [", "\"images\": [" + deepImages + ",")},
        {"nesting past the limit", replaced(rich, "\"images\": [", "\"images\": [[" + deepImages + "],")},
        {"lone surrogate", replaced(rich, "ENEM", "\\ud800")},
        {"many records", StateCodec::encodeUtf8At(*test::stateWithRecords(300, 40), kDirectSavedAt)},
        {"not an object", "[]"},
        {"empty", ""},
    };
    // EXPECT lets the loop go on after a mismatch, and the case name tells which rows differ.
    for (const Case &c : cases) {
        EXPECT_EQ(outcome(&StateCodec::decodeUtf8, c.bytes),
                  outcome(&StateCodec::decodeDocumentUtf8, c.bytes))
            << c.name;
    }
    // The table reaches the paths it means to: the file as written reads, a bad one does not.
    EXPECT_TRUE(outcome(&StateCodec::decodeUtf8, rich).startsWith(u"state "_s));
    // The table only shows that the readers agree. This fixes the message itself for text that is
    // not valid UTF-8.
    EXPECT_EQ(test::formatErrorOf([&] { (void)StateCodec::decodeUtf8(replaced(rich, "ENEM", "EN\xC3M")); }),
              u"Texto UTF-8 inválido."_s);
}
