// The JSON of rich text: styles, formulas, runs and documents, their exact text, their normal
// form on reading and every refusal with its message.
#include "data/notes/note_document_codec.h"

#include "support/failures.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace tirven;
using tirven::test::formatErrorOf;

namespace {

// Starts from the default style, so the runs built with it differ in nothing but alignment and
// weight.
NoteStyle styled(NoteAlign align, bool bold = false)
{
    NoteStyle style;
    style.align = align;
    style.bold = bold;
    return style;
}

// Splices extra in right after the underline flag, so it has to begin with its own comma. An empty
// one leaves just the three flags, which is how the missing font size is tested.
Json style(const char *extra)
{
    return Json::parse(std::string(R"({"bold":false,"italic":false,"underline":false)") + extra + "}");
}

} // namespace

TEST(NoteStyleJson, fontSizeIsReadAsANumberAndWrittenAsAReal)
{
    // The integer 16 comes back as 16.0. Missing colours are written as null, while a missing
    // cloze and the left alignment leave no key. The comparison is of exact text, so the order of
    // the keys counts as well.
    EXPECT_EQ(
        toJson(noteStyleFromJson(style(R"(,"fontSize":16)"))).dump(),
        R"({"bold":false,"italic":false,"underline":false,"color":null,"highlight":null,"fontSize":16.0})");
    // Both ends of the range, 8 and 48, are accepted. The next test refuses 7.9 and 48.1.
    EXPECT_EQ(noteStyleFromJson(style(R"(,"fontSize":8)")).fontSize, 8.0);
    EXPECT_EQ(noteStyleFromJson(style(R"(,"fontSize":48)")).fontSize, 48.0);
    EXPECT_EQ(noteStyleFromJson(style(R"(,"fontSize":12.5)")).fontSize, 12.5);
}

TEST(NoteStyleJson, outOfRangeMembersAreRefusedWithTheirMessages)
{
    struct Case {
        const char *members;
        QString message;
    };
    const QString size = u"Tamanho de texto inválido."_s;
    const QString color = u"Cor inválida na anotação."_s;
    const QString cloze = u"Lacuna inválida no card."_s;
    const QString align = u"Alinhamento inválido na anotação."_s;
    // The values sit just past their limits: 4294967296 is one more than 32 bits can hold, and a
    // cloze runs from 1 to 99. The first case has no font size at all, which is refused and not
    // replaced by a default. Alignment names are case sensitive, so "Center" fails.
    const QList<Case> cases{
        {"", size},
        {R"(,"fontSize":7.9)", size},
        {R"(,"fontSize":48.1)", size},
        {R"(,"fontSize":"16")", size},
        {R"(,"fontSize":16,"color":-1)", color},
        {R"(,"fontSize":16,"color":4294967296)", color},
        {R"(,"fontSize":16,"color":1.5)", color},
        {R"(,"fontSize":16,"highlight":"red")", color},
        {R"(,"fontSize":16,"cloze":0)", cloze},
        {R"(,"fontSize":16,"cloze":100)", cloze},
        {R"(,"fontSize":16,"align":"Center")", align},
        {R"(,"fontSize":16,"align":1)", align},
    };
    for (const Case &c : cases)
        EXPECT_EQ(formatErrorOf([&] { (void)noteStyleFromJson(style(c.members)); }), c.message) << c.members;
    // A flag of the wrong kind is a TypeError, unlike the members above, which give a format error
    // even when their kind is wrong.
    EXPECT_TRUE(tirven::test::throwsTypeError([] {
        (void)noteStyleFromJson(Json::parse(R"({"bold":false,"italic":1,"underline":false,"fontSize":16})"));
    }));
}

TEST(NoteStyleJson, colourLimitsAndOptionalKeysRoundTrip)
{
    // Takes the largest colour and the smallest together. A null alignment reads as left.
    const NoteStyle s = noteStyleFromJson(
        style(R"(,"fontSize":16,"color":4294967295,"highlight":0,"cloze":99,"align":null)"));
    EXPECT_EQ(s.color, 0xFFFFFFFFu);
    // Zero is a colour of its own, not an absent one, so it must be written back as 0 and not as
    // null.
    EXPECT_EQ(s.highlight, 0u);
    EXPECT_EQ(s.cloze, 99);
    EXPECT_EQ(s.align, NoteAlign::left);
    EXPECT_EQ(
        toJson(s).dump(),
        R"({"bold":false,"italic":false,"underline":false,"color":4294967295,"highlight":0,"fontSize":16.0,"cloze":99})");
    // Null and missing mean the same for these keys, so the result equals a default style, and
    // equal styles must also hash alike.
    const NoteStyle none = noteStyleFromJson(style(R"(,"fontSize":16,"color":null,"cloze":null)"));
    EXPECT_EQ(none, NoteStyle{});
    EXPECT_EQ(qHash(none), qHash(NoteStyle{}));
    EXPECT_NE(s, NoteStyle{});
}

TEST(NoteDocumentJson, anEmptyArrayIsTheEmptyDocument)
{
    EXPECT_TRUE(noteDocumentFromJson(Json::array())->isEmpty());
    EXPECT_EQ(noteDocumentFromJson(Json::array())->text(), QString());
}

TEST(NoteDocumentJson, aNormalDocumentIsWrittenAsItIsRebuilt)
{
    // The letters b and c share a line but ask for different alignments, and the formula and the
    // last break ask for the default. Building the document has to settle this.
    const NoteDocumentRef first = NoteDocument::make(
        {NoteRun(u"a\nb"_s, styled(NoteAlign::center)), NoteRun(u"c"_s, styled(NoteAlign::right)),
         NoteRun::ofMath(NoteMath{NoteMathKind::fraction, u"1"_s, u"2"_s}), NoteRun(u"\n"_s)});
    // Building again from the settled runs must change nothing. The test does not fix which
    // alignment wins, just that a second pass finds nothing left to do.
    const NoteDocumentRef again = NoteDocument::make(first->runs());
    EXPECT_EQ(toJson(*first).dump(), toJson(*again).dump());
}

TEST(NoteDocumentJson, storedRunsAreNormalisedOnReading)
{
    // The first run is empty and goes away, although its style is bold. The other two differ in
    // spelling alone, null against a missing key and 16 against 16.0, so they count as one style
    // and join into "abcd".
    const Json stored = Json::parse(R"([
        {"text":"","style":{"bold":true,"italic":false,"underline":false,"fontSize":16}},
        {"text":"ab","style":{"bold":false,"italic":false,"underline":false,"color":null,"highlight":null,"fontSize":16}},
        {"text":"cd","style":{"bold":false,"italic":false,"underline":false,"fontSize":16.0}}])");
    const NoteDocumentRef document = noteDocumentFromJson(stored);
    ASSERT_EQ(document->runs().size(), 1);
    EXPECT_EQ(
        toJson(*document).dump(),
        R"([{"text":"abcd","style":{"bold":false,"italic":false,"underline":false,"color":null,"highlight":null,"fontSize":16.0}}])");
}

TEST(NoteDocumentJson, runsAreWrittenWithTheirKeysInOrder)
{
    NoteStyle style;
    style.color = 0xFF112233u;
    style.cloze = 3;
    style.align = NoteAlign::center;
    // The three runs are all centred because they stand on one line.
    const NoteDocumentRef document = NoteDocument::make(
        {NoteRun(u"x"_s, style), NoteRun::ofMath(NoteMath{NoteMathKind::binomial, u"n"_s, u"k"_s}, style),
         NoteRun::ofImage(u"im"_s, NoteAlign::center)});
    // The bytes EF BF BC are U+FFFC, the character that holds the place of a formula or an image
    // in the text. The colour 0xFF112233 is 4279312947 in decimal. A formula keeps the full style
    // it was given, while the image carries default values and its alignment.
    EXPECT_EQ(
        toJson(*document).dump(),
        "[{\"text\":\"x\",\"style\":{\"bold\":false,\"italic\":false,\"underline\":false,"
        "\"color\":4279312947,\"highlight\":null,\"fontSize\":16.0,\"cloze\":3,\"align\":\"center\"}},"
        "{\"text\":\"\xEF\xBF\xBC\",\"style\":{\"bold\":false,\"italic\":false,\"underline\":false,"
        "\"color\":4279312947,\"highlight\":null,\"fontSize\":16.0,\"cloze\":3,\"align\":\"center\"},"
        "\"math\":{\"kind\":\"binomial\",\"top\":\"n\",\"bottom\":\"k\"}},"
        "{\"text\":\"\xEF\xBF\xBC\",\"style\":{\"bold\":false,\"italic\":false,\"underline\":false,"
        "\"color\":null,\"highlight\":null,\"fontSize\":16.0,\"align\":\"center\"},\"imageId\":\"im\"}]");
    // Reading the written JSON and writing it again must give the same text, which shows that the
    // output is already in normal form.
    const NoteDocumentRef back = noteDocumentFromJson(toJson(*document));
    EXPECT_EQ(toJson(*back).dump(), toJson(*document).dump());
    EXPECT_EQ(back->runs().at(1).math(), (NoteMath{NoteMathKind::binomial, u"n"_s, u"k"_s}));
}

TEST(NoteDocumentJson, anImageRunKeepsOnlyTheAlignmentOfItsStoredStyle)
{
    // The stored style is bold, coloured and of size 30, yet an image run gives all that up and
    // keeps the right alignment.
    const Json stored = Json::parse(R"([{"text":"￼","imageId":"a1",
        "style":{"bold":true,"italic":false,"underline":false,"color":255,"highlight":null,"fontSize":30,"align":"right"}}])");
    const NoteDocumentRef document = noteDocumentFromJson(stored);
    const NoteRun &run = document->runs().at(0);
    NoteStyle expected;
    expected.align = NoteAlign::right;
    EXPECT_EQ(run.style(), expected);
    EXPECT_EQ(run.imageId(), u"a1"_s);
}

TEST(NoteDocumentJson, malformedRunsAreRefusedWithTheirMessages)
{
    struct Case {
        const char *json;
        QString message;
    };
    const QString mathObject = u"Objeto matemático inválido."_s;
    const QString expression = u"Expressão matemática inválida."_s;
    const QString parts = u"Preencha as duas partes com até 240 caracteres, sem quebras de linha."_s;
    // A formula or an image needs the placeholder character as its text, and a run cannot be both.
    // A math key set to null is refused, unlike a null colour. Inside a formula an extra key, an
    // unknown kind or a number as a part give the expression message, while a blank part or one
    // with a line break gives the message about the two parts. An image's style is dropped on
    // reading, but its alignment is still checked.
    const QList<Case> cases{
        {R"([{"text":"￼","style":{"bold":false,"italic":false,"underline":false,"fontSize":16},"imageId":"a","math":{"kind":"fraction","top":"1","bottom":"2"}}])",
         mathObject},
        {R"([{"text":"x","style":{"bold":false,"italic":false,"underline":false,"fontSize":16},"math":{"kind":"fraction","top":"1","bottom":"2"}}])",
         mathObject},
        {R"([{"text":"￼","style":{"bold":false,"italic":false,"underline":false,"fontSize":16},"math":null}])",
         mathObject},
        {R"([{"text":"￼","style":{"bold":false,"italic":false,"underline":false,"fontSize":16},"math":{"kind":"fraction","top":"1","bottom":"2","extra":1}}])",
         expression},
        {R"([{"text":"￼","style":{"bold":false,"italic":false,"underline":false,"fontSize":16},"math":{"kind":"root","top":"1","bottom":"2"}}])",
         expression},
        {R"([{"text":"￼","style":{"bold":false,"italic":false,"underline":false,"fontSize":16},"math":{"kind":"fraction","top":1,"bottom":"2"}}])",
         expression},
        {R"([{"text":"￼","style":{"bold":false,"italic":false,"underline":false,"fontSize":16},"math":{"kind":"fraction","top":"  ","bottom":"2"}}])",
         parts},
        {R"([{"text":"￼","style":{"bold":false,"italic":false,"underline":false,"fontSize":16},"math":{"kind":"fraction","top":"a\nb","bottom":"2"}}])",
         parts},
        {R"([{"text":"x","imageId":"a","style":{}}])", u"Referência de imagem inválida."_s},
        {R"([{"text":"￼","imageId":7}])", u"Referência de imagem inválida."_s},
        {R"([{"text":"￼","imageId":"a","style":{"align":"middle"}}])",
         u"Alinhamento inválido na anotação."_s},
        {R"([{"text":"￼","imageId":"A"}])", u"Imagem inserida inválida."_s},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(formatErrorOf([&] { (void)noteDocumentFromJson(Json::parse(c.json)); }), c.message)
            << c.json;
    }
    // A style or a run that is not an object at all is a TypeError and has no message of its own
    // here.
    EXPECT_TRUE(tirven::test::throwsTypeError(
        [] { (void)noteDocumentFromJson(Json::parse(R"([{"text":"x","style":"bold"}])")); }));
    EXPECT_TRUE(tirven::test::throwsTypeError([] { (void)noteDocumentFromJson(Json::parse("[1]")); }));
}

TEST(NoteMathJson, readingTrimsThePartsAndEqualityIsByValue)
{
    // The spaces around the part are dropped on reading, so " x " equals "x". This is also why a
    // part of spaces alone counts as empty above.
    const NoteMath math = noteMathFromJson(Json::parse(R"({"kind":"superscript","top":" x ","bottom":"2"})"));
    EXPECT_EQ(math, (NoteMath{NoteMathKind::superscript, u"x"_s, u"2"_s}));
    // The kind takes part in the comparison, so equal parts alone do not make two formulas equal.
    EXPECT_NE(math, (NoteMath{NoteMathKind::subscript, u"x"_s, u"2"_s}));
    EXPECT_EQ(qHash(math), qHash(NoteMath{NoteMathKind::superscript, u"x"_s, u"2"_s}));
}
