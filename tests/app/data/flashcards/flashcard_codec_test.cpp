// The library document: its format and versions, the limit of new cards, and the rules between
// topics and cards, each refusal with its message.
#include "data/flashcards/flashcard_codec.h"

#include "support/failures.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace tirven;
using tirven::test::formatErrorOf;
using tirven::test::throwsTypeError;

namespace {

// The literals hold UTF-8, so they are decoded as such before parsing. A Latin-1 conversion would
// turn "Álgebra" into other characters.
Json parse(const char *text)
{
    return parseJson(QString::fromUtf8(text));
}

// Puts both values into a version 6 document without checking their shape, so a caller can also
// pass a wrong type, such as an object in place of the topic list.
Json libraryWith(const Json &topics, const Json &cards)
{
    Json json = parse(R"({"format":"tirven-flashcards","version":6})");
    json["topics"] = topics;
    json["cards"] = cards;
    return json;
}

// Gives the message of the format error the reader throws. The library itself is discarded, since
// only the refusal matters here.
QString readError(const Json &json)
{
    return formatErrorOf([&] { (void)flashcardLibraryFromJson(json); });
}

} // namespace

// One document is changed step by step, so the order counts: each bad version must be replaced by
// a readable one before the limit is tested, or the version would be what gets refused.
TEST(FlashcardLibraryJson, versionsAndLimit)
{
    Json json = libraryWith(Json::array(), Json::array());
    // A missing limit reads as no value and is written back as no key, not as zero or null.
    EXPECT_EQ(flashcardLibraryFromJson(json).newPerDay, std::nullopt);
    EXPECT_EQ(toJsonText(toJson(flashcardLibraryFromJson(json))),
              u"{\"format\":\"tirven-flashcards\",\"version\":6,\"topics\":[],\"cards\":[]}"_s);

    // 7 is one past the version written today. It has an exception type of its own, so a caller
    // can tell a newer file from a damaged one.
    json["version"] = 7;
    EXPECT_THROW((void)flashcardLibraryFromJson(json), FutureFlashcardsException);
    EXPECT_EQ(readError(json), u"Os flashcards foram salvos por uma versão mais nova do app."_s);
    // The type counts as well as the value: 6.0 equals 6 but is stored as a floating-point number,
    // and "6" is text, so both are refused like 0.
    for (const Json &bad : {Json(0), Json("6"), Json(6.0)}) {
        json["version"] = bad;
        EXPECT_EQ(readError(json), u"Versão dos flashcards inválida."_s);
    }
    json.erase("version");
    EXPECT_EQ(readError(json), u"Versão dos flashcards inválida."_s);
    json["version"] = 1;
    EXPECT_NO_THROW((void)flashcardLibraryFromJson(json));

    // Zero is a real limit and must survive a save, so it may not be treated as absent. Null does
    // mean absent, and -1 is refused.
    json["newPerDay"] = 0;
    EXPECT_EQ(flashcardLibraryFromJson(json).newPerDay, 0);
    EXPECT_EQ(toJson(flashcardLibraryFromJson(json))["newPerDay"], 0);
    json["newPerDay"] = nullptr;
    EXPECT_EQ(flashcardLibraryFromJson(json).newPerDay, std::nullopt);
    json["newPerDay"] = -1;
    EXPECT_EQ(readError(json), u"Limite de cards novos inválido."_s);

    // Starts afresh because the previous document still holds the refused -1. A root that is an
    // array has no format member and gets the same message as a foreign format.
    json = libraryWith(Json::array(), Json::array());
    json["format"] = "tirven-notes";
    EXPECT_EQ(readError(json), u"Este arquivo não é de flashcards."_s);
    EXPECT_EQ(readError(Json::array()), u"Este arquivo não é de flashcards."_s);
    EXPECT_TRUE(
        throwsTypeError([] { (void)flashcardLibraryFromJson(libraryWith(Json::object(), Json::array())); }));
}

// Each row breaks one rule and keeps the rest valid, so its message can come from that rule alone.
// A topic that is its own parent counts as a cycle, just like a and b pointing at each other.
TEST(FlashcardLibraryJson, treeAndPlacementRules)
{
    const auto topics = [](const char *text) { return parse(text); };
    const struct {
        const char *topics;
        const char *cards;
        const char16_t *message;
    } cases[] = {
        {R"([{"id":"t","disciplineId":"d","name":"  "}])", "[]", u"Assunto sem nome."},
        {R"([{"id":"t","disciplineId":"d"}])", "[]", u"Assunto sem nome."},
        {R"([{"id":"t","disciplineId":"d","name":"A"},{"id":"t","disciplineId":"d","name":"B"}])", "[]",
         u"Assuntos repetidos nos flashcards."},
        {R"([{"id":"t","disciplineId":"d","name":"A","parentId":"x"}])", "[]",
         u"Assunto sem o assunto acima dele."},
        {R"([{"id":"p","disciplineId":"e","name":"A"},{"id":"t","disciplineId":"d","name":"B","parentId":"p"}])",
         "[]", u"Assuntos ligados a disciplinas diferentes."},
        {R"([{"id":"t","disciplineId":"d","name":"A","parentId":"t"}])", "[]",
         u"Ciclo na hierarquia dos assuntos."},
        {R"([{"id":"a","disciplineId":"d","name":"A","parentId":"b"},{"id":"b","disciplineId":"d","name":"B","parentId":"a"}])",
         "[]", u"Ciclo na hierarquia dos assuntos."},
        {"[]",
         R"([{"id":"c","disciplineId":"d","front":"","back":"","created":0},{"id":"c","disciplineId":"d","front":"","back":"","created":0}])",
         u"Cards repetidos nos flashcards."},
        {"[]", R"([{"id":"c","disciplineId":"d","topicId":"t","front":"","back":"","created":0}])",
         u"Card em um assunto que não existe."},
        {R"([{"id":"t","disciplineId":"e","name":"A"}])",
         R"([{"id":"c","disciplineId":"d","topicId":"t","front":"","back":"","created":0}])",
         u"Card em um assunto de outra disciplina."},
    };
    // Two rows share the empty topic list and so the same trace; their expected messages tell them
    // apart.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.topics);
        EXPECT_EQ(readError(libraryWith(topics(c.topics), parse(c.cards))), QString::fromUtf16(c.message));
    }

    // The child b stands before its parent a, so a parent may not be looked up only among the
    // topics already read. File order and the spaces around a name are kept, though a name of
    // spaces alone is refused.
    const Json good = libraryWith(
        topics(
            R"([{"id":"b","disciplineId":"d","parentId":"a","name":" Equações "},{"id":"a","disciplineId":"d","name":"Álgebra"}])"),
        parse(
            R"([{"id":"c2","disciplineId":"d","topicId":"b","front":"","back":"","created":0},{"id":"c1","disciplineId":"d","front":"","back":"","created":0}])"));
    const FlashcardLibrary read = flashcardLibraryFromJson(good);
    EXPECT_EQ(read.topics.first()->name, u" Equações "_s);
    EXPECT_EQ(read.cards.first()->id, u"c2"_s);
    EXPECT_EQ(toJson(read), good);
}

TEST(FlashcardLibraryJson, aByteOrderMarkAloneIsAnIdLikeAnyOtherAndSurvivesTheNextLoad)
{
    // U+FEFF is a character of its own: the card that has it as its id, discipline and group
    // keeps it through a save, and the library reads back.
    const Json cards = parse(
        R"([{"id":"\ufeff","disciplineId":"\ufeff","front":[{"text":"A","style":{"bold":false,"italic":false,"underline":false,"fontSize":16.0,"cloze":1}}],"back":"","created":0,"cloze":1,"group":"\ufeff"}])");
    // The second load goes through the file's text. QString::fromUtf8 drops a leading byte order
    // mark, so an id converted alone that way would come out empty.
    const FlashcardLibrary first = flashcardLibraryFromJson(libraryWith(Json::array(), cards));
    const FlashcardLibrary second = decodeFlashcards(flashcardsText(first));
    ASSERT_EQ(second.cards.size(), 1);
    const Flashcard &card = *second.cards.first();
    EXPECT_EQ(card.id, u"\uFEFF"_s);
    EXPECT_EQ(card.disciplineId, u"\uFEFF"_s);
    EXPECT_EQ(card.group(), std::optional<QString>(u"\uFEFF"_s));
    EXPECT_EQ(toJson(second), toJson(first));
}
