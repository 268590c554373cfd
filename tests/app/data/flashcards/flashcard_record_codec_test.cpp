// The JSON of cards, masks, memory and answers: keys in order, round trips, and every refusal of
// the card file with its message.
#include "data/flashcards/flashcard_record_codec.h"

#include "base/json_pull_reader.h"
#include "data/flashcards/card_text_arena.h"
#include "data/notes/note_page_codec.h"

#include "support/failures.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <random>

using namespace Qt::StringLiterals;
using namespace tirven;
using tirven::test::formatErrorOf;
using tirven::test::throwsTypeError;

namespace {

Json parseRecord(const char *text)
{
    return parseJson(QString::fromUtf8(text));
}

// Lists the member names in iteration order. Json keeps members as they were inserted, so
// comparing with a QStringList checks the position of each key as well as its presence.
QStringList keysOf(const Json &object)
{
    QStringList keys;
    for (auto it = object.begin(); it != object.end(); ++it)
        keys.append(qstr(it.key()));
    return keys;
}

// The smallest readable card. The extra text goes in just before the closing brace, so it must
// start with a comma, as in `,"notBefore":5`. A key the base already has then appears twice and
// the later value wins, which the test with a created of 1.5 relies on.
Json cardJson(const char *extra = "")
{
    return parseRecord(
        (std::string(R"({"id":"c1","disciplineId":"d","front":"Frente","back":"Verso","created":0)") + extra
         + "}")
            .c_str());
}

// Built from a NoteImage and its own toJson, so the record has the shape the writer gives it. Only
// the id varies between tests.
Json imageRecord(const char *id)
{
    return toJson(NoteImage{.id = QString::fromLatin1(id),
                            .name = u"foto.png"_s,
                            .width = 10,
                            .height = 10,
                            .caption = {},
                            .displayWidth = 300});
}

} // namespace

TEST(FlashcardJson, plainSidesAreWrittenAsTextAndReadBack)
{
    // The base card has no hint, so the written one may not contain the key at all, not even as
    // null or an empty text.
    const Flashcard original = flashcardFromJson(cardJson());
    const Json written = toJson(original);
    EXPECT_EQ(written["front"], "Frente");
    EXPECT_EQ(written["back"], "Verso");
    EXPECT_FALSE(written.contains("hint"));
    EXPECT_EQ(keysOf(written),
              (QStringList{u"id"_s, u"disciplineId"_s, u"front"_s, u"back"_s, u"created"_s}));

    // An empty side is still written, as "", and reads back as an empty document. The reader may
    // not leave a null pointer there, because the side is dereferenced without a check.
    Flashcard empty = original;
    empty.back = emptyCardSide();
    EXPECT_EQ(toJson(empty)["back"], "");
    EXPECT_TRUE(flashcardFromJson(toJson(empty)).back->isEmpty());

    // One bold run is enough to turn a side from a text into an array of runs, since a plain text
    // has no place for a style.
    NoteStyle bold;
    bold.bold = true;
    Flashcard styled = original;
    styled.front = NoteDocument::make({NoteRun(u"negrito"_s, bold)});
    EXPECT_TRUE(toJson(styled)["front"].is_array());
    const Flashcard back = flashcardFromJson(toJson(styled));
    EXPECT_EQ(back.front->runs().first().style(), bold);
    EXPECT_EQ(toJson(back), toJson(styled));
}

TEST(FlashcardJson, writesEveryKeyInItsOrderAndReadsItBack)
{
    // The parts have to agree for the card to be readable again: mask 2 is in the mask list, the
    // group is set, and the front shows img-1, whose record is in the image list. No cloze is set,
    // so that key does not appear in the expected order.
    Flashcard c;
    c.id = u"card-1"_s;
    c.disciplineId = u"d"_s;
    c.topicId = u"t"_s;
    c.setGroup(u"mask-1"_s);
    c.setMask(2);
    c.setMasks({CardMask{.n = 2, .left = 0.1, .top = 0.2, .width = 0.3, .height = 0.4}});
    c.setFlag(CardFlag::veryImportant);
    c.front = occlusionFront(u"img-1"_s);
    c.back = NoteDocument::plain(u"Resposta"_s);
    c.setHint(NoteDocument::plain(u"Dica"_s));
    c.setImages({makeRef<NoteImage>(noteImageFromJson(imageRecord("img-1")))});
    // Carries 999 microseconds beyond the 123 milliseconds. The file counts whole milliseconds, so
    // the expected value further down is the same moment without them.
    c.created = DateTime::utc(2026, 3, 7, 10, 0, 0, 123, 999);
    // The difficulty of -1.0 has to come back unchanged. Only the stability is held to a range in
    // these tests, where 0 and -1.5 are refused.
    c.memory = makeRef<CardMemory>(CardMemory{.phase = CardPhase::relearning,
                                              .step = 1,
                                              .intervalDays = 3,
                                              .stability = 2.5,
                                              .difficulty = -1.0,
                                              .due = DateTime::utc(2026, 3, 8),
                                              .last = DateTime::utc(2026, 3, 7)});
    c.answers = {CardAnswer{.time = DateTime::utc(2026, 3, 7), .rating = CardRating::good}};
    c.setNotBefore(DateTime::utc(2026, 4, 1)); // dropped: the card has a memory

    const Json json = toJson(c);
    // notBefore must be missing from this list, because the card already has a memory when the
    // time is set.
    EXPECT_EQ(keysOf(json),
              (QStringList{u"id"_s, u"disciplineId"_s, u"topicId"_s, u"group"_s, u"mask"_s, u"flag"_s,
                           u"masks"_s, u"front"_s, u"back"_s, u"hint"_s, u"images"_s, u"created"_s,
                           u"memory"_s, u"answers"_s}));
    // The written order is not the order of the fields: intervalDays is initialised before
    // stability in the struct but comes after difficulty in the file.
    EXPECT_EQ(keysOf(json["memory"]),
              (QStringList{u"phase"_s, u"step"_s, u"stability"_s, u"difficulty"_s, u"intervalDays"_s,
                           u"due"_s, u"last"_s}));
    EXPECT_EQ(json["created"], DateTime::utc(2026, 3, 7, 10, 0, 0, 123).ms());
    // An answer is a pair of time and rating. 7 March 2026 is 20519 days after the epoch, and
    // 20519 times 86400000 gives 1772841600000; the rating good is stored as 2.
    EXPECT_EQ(json["answers"], parseRecord("[[1772841600000,2]]"));
    EXPECT_EQ(json["flag"], "veryImportant");
    EXPECT_EQ(toJsonText(json["masks"]), u"[{\"n\":2,\"l\":0.1,\"t\":0.2,\"w\":0.3,\"h\":0.4}]"_s);

    const Flashcard back = flashcardFromJson(json);
    EXPECT_EQ(toJson(back), json);
    EXPECT_EQ(back.memory->stability, 2.5);
    EXPECT_FALSE(back.notBefore());

    // A file holding both drops the not-before time of a studied card.
    Json both = json;
    // Added by hand, since the writer gives no card with both keys.
    both["notBefore"] = 5;
    EXPECT_FALSE(flashcardFromJson(both).notBefore());
    // Without a memory the same key is kept, read as 5 milliseconds after the epoch in UTC.
    Json fresh = cardJson(R"(,"notBefore":5)");
    EXPECT_EQ(flashcardFromJson(fresh).notBefore(), DateTime::fromMs(5, true));
}

TEST(FlashcardJson, timesBeforeTheEpochRoundDown)
{
    Flashcard c = flashcardFromJson(cardJson());
    // One microsecond before the epoch belongs to millisecond -1. Integer division in C++ cuts
    // toward zero and would give 0, moving the card to a later time. A fraction in the file is
    // refused, not rounded.
    c.created = DateTime::fromUs(-1, true);
    EXPECT_EQ(toJson(c)["created"], -1);
    EXPECT_EQ(formatErrorOf([] { (void)flashcardFromJson(cardJson(R"(,"created":1.5)")); }),
              u"Data inválida nos cards."_s);
}

TEST(FlashcardJson, imageRecordsFollowTheSides)
{
    Json json = cardJson();
    json["front"] = parseRecord(
        R"([{"text":"Veja ","style":{"bold":false,"italic":false,"underline":false,"fontSize":16.0}},
                              {"text":"￼","style":{"bold":false,"italic":false,"underline":false,"fontSize":16.0},"imageId":"img-a"}])");
    // The front uses only img-a, so the record of img-z is dropped on reading and the list shrinks
    // from two to one, whatever the order of the records.
    json["images"] = Json::array({imageRecord("img-z"), imageRecord("img-a")});
    const Flashcard read = flashcardFromJson(json);
    ASSERT_EQ(read.images().size(), 1);
    EXPECT_EQ(read.images().first()->id, u"img-a"_s);
    // Lookup by id gives the very object held in the list, and null for the record that was
    // dropped.
    EXPECT_EQ(read.image(u"img-a"), read.images().first());
    EXPECT_EQ(read.image(u"img-z"), nullptr);

    // The reverse case is an error: a side shows img-a but no record describes it. An unused
    // record is tolerated, a missing one is not.
    json["images"] = Json::array({imageRecord("img-z")});
    EXPECT_EQ(formatErrorOf([&] { (void)flashcardFromJson(json); }), u"Imagem de card sem descrição."_s);
    // Two records with one id are refused even though they are identical here.
    json["images"] = Json::array({imageRecord("img-a"), imageRecord("img-a")});
    EXPECT_EQ(formatErrorOf([&] { (void)flashcardFromJson(json); }), u"Imagens repetidas em um card."_s);
}

TEST(FlashcardJson, cardRulesRefuseWithTheirMessages)
{
    // A front whose only gap is number 1. The rows using it leave the group out or empty, so the
    // gap number itself is valid and the group is what fails.
    const char *cloze1 =
        R"(,"front":[{"text":"A","style":{"bold":false,"italic":false,"underline":false,"fontSize":16.0,"cloze":1}}])";
    // An image front together with its record. Without the record the card would be refused for
    // the missing image before a mask rule could be shown to be the cause.
    const std::string maskFront =
        R"(,"front":[{"text":"￼","style":{"bold":false,"italic":false,"underline":false,"fontSize":16.0},"imageId":"img-a"}],"images":[)"
        + toJsonText(imageRecord("img-a")).toStdString() + "]";
    const auto masked = [&](const char *rest) { return maskFront + rest; };
    // The question and what it points at must fit together. A cloze of 3 fails since the plain
    // front has no gap 3, and a mask of 2 fails since only mask 1 is listed. A mask also needs a
    // group and an image on the front, and a list of masks needs a mask that is asked.
    const struct {
        std::string extra;
        const char16_t *message;
    } cases[] = {
        {R"(,"front":5)", u"Lado do card inválido."},
        {R"(,"hint":{})", u"Lado do card inválido."},
        {R"(,"group":"g")", u"Grupo sem lacuna em um card."},
        {R"(,"cloze":3,"group":"g")", u"Lacuna inválida em um card."},
        {std::string(cloze1) + R"(,"cloze":1)", u"Lacuna inválida em um card."},
        {std::string(cloze1) + R"(,"cloze":1,"group":"")", u"Lacuna inválida em um card."},
        {R"(,"masks":[{"n":1,"l":0,"t":0,"w":0.5,"h":0.5}])", u"Máscaras sem pergunta em um card."},
        {masked(
             R"(,"mask":1,"group":"g","masks":[{"n":1,"l":0,"t":0,"w":0.5,"h":0.5},{"n":1,"l":0,"t":0,"w":0.5,"h":0.5}])"),
         u"Máscaras repetidas em um card."},
        {masked(R"(,"mask":2,"group":"g","masks":[{"n":1,"l":0,"t":0,"w":0.5,"h":0.5}])"),
         u"Máscara inválida em um card."},
        {masked(R"(,"mask":1,"masks":[{"n":1,"l":0,"t":0,"w":0.5,"h":0.5}])"),
         u"Máscara inválida em um card."},
        {R"(,"mask":1,"group":"g","masks":[{"n":1,"l":0,"t":0,"w":0.5,"h":0.5}])",
         u"Máscara inválida em um card."},
        {R"(,"masks":[{"n":1,"l":0,"t":0,"w":0,"h":0.5}])", u"Máscara de imagem inválida."},
        {R"(,"flag":"urgent")", u"Marcador inválido em um card."},
        {R"(,"id":"")", u"Campo \"id\" inválido nos flashcards."},
        {R"(,"disciplineId":7)", u"Campo \"disciplineId\" inválido nos flashcards."},
        {R"(,"memory":{"phase":"review","due":0,"last":0,"stability":0})", u"Memória do card inválida."},
        {R"(,"memory":{"phase":"review","due":0,"last":0,"intervalDays":0})", u"Memória do card inválida."},
        {R"(,"memory":{"phase":"review","due":0,"last":0,"intervalDays":null})",
         u"Memória do card inválida."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.extra);
        // Later keys replace the defaults of cardJson.
        Json json = cardJson();
        // Cuts off the leading comma and adds braces, so `,"id":""` becomes an object that
        // update() can lay over the base card.
        json.update(parseRecord(("{" + c.extra.substr(1) + "}").c_str()));
        EXPECT_EQ(formatErrorOf([&] { (void)flashcardFromJson(json); }), QString::fromUtf16(c.message));
    }

    // The same pieces with nothing wrong are accepted, which shows that the refusals above do not
    // come from the shared front or its image record.
    Json valid = cardJson();
    valid.update(parseRecord(
        ("{" + masked(R"(,"mask":1,"group":"g","masks":[{"n":1,"l":0,"t":0,"w":0.5,"h":0.5}])").substr(1)
         + "}")
            .c_str()));
    EXPECT_EQ(flashcardFromJson(valid).mask(), 1);

    // These fail with the JSON library's kind of type error and not with a message of the card
    // file. A rating of 4 and an unknown phase belong here, while an unknown flag in the table
    // above has a message of its own.
    for (const char *extra :
         {R"(,"answers":[[0,4]])", R"(,"answers":[[0]])", R"(,"memory":{"phase":"done","due":0,"last":0})",
          R"(,"topicId":5)", R"(,"memory":{"phase":"review","due":0,"last":0,"stability":"1"})"}) {
        SCOPED_TRACE(extra);
        Json json = cardJson();
        json.update(parseRecord((std::string("{") + (extra + 1) + "}").c_str()));
        EXPECT_TRUE(throwsTypeError([&] { (void)flashcardFromJson(json); }));
    }
}

TEST(CardMaskJson, readsOnlyMasksInsideTheImage)
{
    const auto read = [](const char *text) {
        return formatErrorOf([&] { (void)cardMaskFromJson(parseJson(QString::fromUtf8(text))); });
    };
    // All are refused with one message, including a missing side and a value that is not an
    // object. The numbers 0 and 100 are out of range, and 1.0 is not an integer to the parser. A
    // left of 0.5 with a width of 0.5002 ends at 1.0002, outside the image.
    for (const char *bad :
         {R"({"n":1,"l":0,"t":0,"w":0,"h":0.5})", R"({"n":100,"l":0,"t":0,"w":0.5,"h":0.5})",
          R"({"n":1,"l":"0.1","t":0,"w":0.5,"h":0.5})", R"({"n":0,"l":0,"t":0,"w":0.5,"h":0.5})",
          R"({"n":1.0,"l":0,"t":0,"w":0.5,"h":0.5})", R"({"n":1,"l":-0.1,"t":0,"w":0.5,"h":0.5})",
          R"({"n":1,"l":0.5,"t":0,"w":0.5002,"h":0.5})", R"({"n":1,"t":0,"w":0.5,"h":0.5})", "[]"}) {
        EXPECT_EQ(read(bad), u"Máscara de imagem inválida."_s) << bad;
    }
    // This one ends at 1.00009 and still passes. Sides are written with four decimals, so rounding
    // left and width up by as much as 0.00005 each can carry a mask that fits exactly past 1 by
    // 0.0001.
    EXPECT_EQ(read(R"({"n":1,"l":0.5,"t":0,"w":0.50009,"h":1})"), u"<no error>"_s);

    // Four decimals are written: 0.33335 becomes 0.3334 and 0.123456 becomes 0.1235, while shorter
    // values get no trailing zeros.
    const CardMask mask{.n = 7, .left = 0.33335, .top = 0.1, .width = 0.25, .height = 0.123456};
    EXPECT_EQ(toJsonText(toJson(mask)), u"{\"n\":7,\"l\":0.3334,\"t\":0.1,\"w\":0.25,\"h\":0.1235}"_s);
}

namespace {

// The card's members in the order toJson writes them, any others after: the layout the straight
// reader takes.
std::string writtenLayout(const Json &card)
{
    Json ordered = Json::object();
    for (const char *key : {"id", "disciplineId", "topicId", "cloze", "group", "mask", "flag", "notBefore",
                            "masks", "front", "back", "hint", "images", "created", "memory", "answers"}) {
        // The check is needed because card is const: reading a missing key with operator[] is then
        // undefined, not an insertion of null.
        if (card.contains(key))
            ordered[key] = card[key];
    }
    // Assigning a key that is already there keeps its place, so this pass only appends members the
    // list above does not name. Nothing in the card is lost from the text.
    for (auto it = card.begin(); it != card.end(); ++it)
        ordered[it.key()] = it.value();
    return toJsonText(ordered).toStdString();
}

} // namespace

// The straight reader of the card files must read what the document reader reads, and never accept
// a card the document reader refuses (it then hands the text to the document reader).
TEST(FlashcardJson, straightReaderAgreesWithTheDocumentReader)
{
    // This fragment and the next two are combined in the rows. The image front and the masks are
    // kept apart so that masks can also be tried on a plain front, which must be refused.
    const std::string occluded =
        R"(,"front":[{"text":"￼","style":{"bold":false,"italic":false,"underline":false,"fontSize":16.0},"imageId":"img-a"}],"images":[)"
        + toJsonText(imageRecord("img-a")).toStdString() + "]";
    const std::string cloze =
        R"(,"front":[{"text":"A","style":{"bold":false,"italic":false,"underline":false,"fontSize":16.0,"cloze":1}}])";
    const std::string mask = R"(,"masks":[{"n":1,"l":0,"t":0,"w":0.5,"h":0.5}])";
    // Styled sides: a run's style with one member changed (`styled(R"("bold":true)")`), and
    // whole runs after a plain one.
    const std::string plainStyle =
        R"("bold":false,"italic":false,"underline":false,"color":null,"highlight":null,"fontSize":16.0)";
    // The style goes into the second run, after a bold first one, so the readers meet it in the
    // middle of a list. The tail lands after the style's closing brace, where imageId and math
    // belong.
    const auto styled = [&](const std::string &style, const std::string &runTail = "") {
        return R"(,"front":[{"text":"Qual é\n","style":{"bold":true,"italic":false,"underline":false,"color":null,"highlight":null,"fontSize":16.0}},{"text":" a fórmula","style":{)"
            + style + "}" + runTail + "}]";
    };
    // An image or formula run holds the object replacement character as its text. A row further
    // down gives an image run the text "x" and must be refused.
    const std::string image =
        R"({"text":"￼","style":{)" + plainStyle + R"(,"align":"center"},"imageId":"img-a"})";
    const std::string formula =
        R"({"text":"￼","style":{)" + plainStyle + R"(},"math":{"kind":"fraction","top":" 1 ","bottom":"2"}})";
    const std::string imageRecords = R"(,"images":[)" + toJsonText(imageRecord("img-a")).toStdString() + "]";
    // `read`: the document reader reads the card.
    const struct {
        // Starts with a comma, or is empty for the bare card. Many rows sit on a limit: cloze 99
        // passes and 100 fails, and colour 4294967295 passes while 4294967296 no longer fits 32
        // bits. Others turn on how a number is written: a created of 1e3 is refused although it
        // equals 1000, yet a font size of 16 without decimals is accepted.
        std::string extra;
        bool read;
    } cases[] = {
        {"", true},
        {styled(
             R"("bold":false,"italic":true,"underline":true,"color":4294967295,"highlight":0,"fontSize":12.5,"align":"justify")"),
         true},
        {styled(plainStyle + R"(,"cloze":99,"align":"right")") + R"(,"cloze":99,"group":"g")", true},
        {styled(plainStyle) + R"(,"back":[)" + formula + "," + image + "]" + imageRecords, true},
        {R"(,"back":[)" + image + "]", false},
        {R"(,"hint":[{"text":"Dica","style":{)" + plainStyle + R"(,"align":"center"}}])", true},
        {R"(,"front":[])", true},
        {styled(
             R"("bold":false,"italic":false,"underline":false,"color":null,"highlight":null,"fontSize":16)"),
         true},
        {styled(
             R"("bold":false,"italic":false,"underline":false,"color":null,"highlight":null,"fontSize":-0)"),
         false},
        {styled(
             R"("bold":false,"italic":false,"underline":false,"color":null,"highlight":null,"fontSize":48.0000001)"),
         false},
        {styled(
             R"("bold":false,"italic":false,"underline":false,"color":null,"highlight":null,"fontSize":"16")"),
         false},
        {styled(
             R"("bold":false,"italic":false,"underline":false,"color":1.0,"highlight":null,"fontSize":16.0)"),
         false},
        {styled(
             R"("bold":false,"italic":false,"underline":false,"color":-1,"highlight":null,"fontSize":16.0)"),
         false},
        {styled(
             R"("bold":false,"italic":false,"underline":false,"color":4294967296,"highlight":null,"fontSize":16.0)"),
         false},
        {styled(R"("bold":0,"italic":false,"underline":false,"color":null,"highlight":null,"fontSize":16.0)"),
         false},
        {styled(plainStyle + R"(,"cloze":0)"), false},
        {styled(plainStyle + R"(,"cloze":100)"), false},
        {styled(plainStyle + R"(,"align":"left")"), true},
        {styled(plainStyle + R"(,"align":"middle")"), false},
        {styled(R"("bold":false,"italic":false,"underline":false,"fontSize":16.0)"), true},
        {styled(plainStyle, R"(,"imageId":null)"), true},
        {styled(plainStyle, R"(,"math":{"kind":"fraction","top":"1","bottom":"2"})"), false},
        {R"(,"front":[{"text":"￼","style":{)" + plainStyle
             + R"(},"math":{"kind":"fraction","top":"1","bottom":"2","x":""}}])",
         false},
        {R"(,"front":[{"text":"￼","style":{)" + plainStyle
             + R"(},"math":{"kind":"root","top":"1","bottom":"2"}}])",
         false},
        {R"(,"front":[{"text":"￼","style":{)" + plainStyle
             + R"(},"math":{"kind":"fraction","top":" ","bottom":"2"}}])",
         false},
        {R"(,"front":[{"text":"￼","style":{)" + plainStyle
             + R"(},"math":{"kind":"fraction","top":"1","bottom":"2"},"imageId":"img-a"}])",
         false},
        {R"(,"front":[{"text":"￼","style":{)" + plainStyle + R"(},"imageId":"IMG A"}])", false},
        {R"(,"front":[{"text":"x","style":{)" + plainStyle + R"(},"imageId":"img-a"}])", false},
        {R"(,"front":[{"style":{)" + plainStyle + R"(},"text":"x"}])", true},
        {R"(,"front":[{"text":"x"}])", false},
        {R"(,"front":[{"text":"x","style":{)" + plainStyle + R"(},"text":"y"}])", true},
        {R"(,"back":"","hint":"Dica","topicId":"t","flag":"critical","notBefore":-5)", true},
        {cloze + R"(,"cloze":1,"group":"g")", true},
        {occluded + mask + R"(,"mask":1,"group":"g")", true},
        {R"(,"memory":{"phase":"relearning","step":1,"stability":2.5,"difficulty":3,"intervalDays":3,"due":9,"last":1},"answers":[[1,0],[-2,3]])",
         true},
        {R"(,"memory":{"phase":"review","due":5,"last":1},"notBefore":7)", true},
        {R"(,"id":"Ã©\u00e9\"\\")", true},
        {R"(,"topicId":null,"hint":null,"flag":null)", true},
        {R"(,"answers":[[0,1,5]])", true},
        {R"(,"created":1e3)", false},
        {R"(,"created":1.5)", false},
        {R"(,"front":5)", false},
        {R"(,"hint":{})", false},
        {R"(,"group":"g")", false},
        {R"(,"group":5)", false},
        {R"(,"cloze":3,"group":"g")", false},
        {cloze + R"(,"cloze":1,"group":"")", false},
        {cloze + R"(,"cloze":1)", false},
        {mask, false},
        {occluded + mask + R"(,"mask":2,"group":"g")", false},
        {occluded + mask + R"(,"mask":1)", false},
        {R"(,"masks":[{"n":1,"l":0,"t":0,"w":0,"h":0.5}])", false},
        {R"(,"images":[)" + toJsonText(imageRecord("img-z")).toStdString() + "]", true},
        {occluded.substr(0, occluded.find(R"(,"images")")), false},
        {R"(,"flag":"urgent")", false},
        {R"(,"id":"")", false},
        {R"(,"disciplineId":"")", false},
        {R"(,"topicId":5)", false},
        {R"(,"memory":{"phase":"review","due":0,"last":0,"stability":0})", false},
        {R"(,"memory":{"phase":"review","due":0,"last":0,"stability":-1.5})", false},
        {R"(,"memory":{"phase":"review","due":0,"last":0,"intervalDays":0})", false},
        {R"(,"memory":{"phase":"review","due":0,"last":0,"stability":"1"})", false},
        {R"(,"memory":{"phase":"done","due":0,"last":0})", false},
        {R"(,"memory":{"phase":"review","due":0})", false},
        {R"(,"answers":[[0,4]])", false},
        {R"(,"answers":[[0]])", false},
        {R"(,"answers":[[0.5,1]])", false},
        {R"(,"created":9223372036854775807)", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.extra);
        Json json = cardJson();
        // The bare card has no comma to cut off, and substr(1) on an empty string would throw.
        if (!c.extra.empty())
            json.update(parseRecord(("{" + c.extra.substr(1) + "}").c_str()));
        // Both readers get the same content, one as a parsed document and the other as this text.
        // Because it is written from the parsed object, a member that a row repeats appears once
        // in it, with its last value.
        const std::string text = writtenLayout(json);
        std::optional<Flashcard> document;
        try {
            document = flashcardFromJson(json);
        } catch (const std::exception &) {
        }
        // Holds the document reader to the table first. Without this, a row that both readers
        // refuse by mistake would count as agreement.
        ASSERT_EQ(document.has_value(), c.read);
        std::optional<Flashcard> straight;
        try {
            // The reader only views the bytes of text, which must therefore outlive it.
            JsonPullReader reader(QByteArrayView(text.data(), qsizetype(text.size())));
            straight = readFlashcard(reader);
            reader.finish();
        } catch (const JsonPullReader::Unexpected &) {
        } catch (const std::exception &) {
        }
        // Agreement is one-sided: the straight reader may decline a card the other reads, but may
        // not accept one the other refuses.
        if (!document) {
            EXPECT_FALSE(straight) << text;
            continue;
        }
        // A card as the store writes it is read straight; a null member goes the long way.
        if (toJson(*document) == Json::parse(text)) {
            // Required only when writing the card gives back the same members. A null topicId or a
            // third number in an answer does not survive the writer, so for those rows the
            // straight reader is free to refuse.
            ASSERT_TRUE(straight) << text;
        }
        // The not-before time and the number of images are compared directly as well, so the check
        // does not depend on toJson showing them. This matters where a memory meets a notBefore
        // and where an image record belongs to no side.
        if (straight) {
            EXPECT_EQ(toJson(*straight), toJson(*document));
            EXPECT_EQ(straight->notBefore(), document->notBefore());
            EXPECT_EQ(straight->images().size(), document->images().size());
        }
    }
}

namespace {

// What a reader makes of a card text, in the file's own terms, or none when it refuses the text.
std::optional<std::string> cardReadBy(bool straight, const std::string &text)
{
    // Any exception, whatever its type, becomes an empty result, so the caller can compare two
    // outcomes with one equality.
    try {
        Flashcard card;
        if (straight) {
            JsonPullReader reader(QByteArrayView(text.data(), qsizetype(text.size())));
            card = readFlashcard(reader);
            // Runs before the result is put together, so a text on which it throws counts as
            // refused even when a whole card was read.
            reader.finish();
        } else {
            // Passes the bytes on as they are. Going through QString::fromUtf8, as parseRecord
            // does, would replace malformed bytes first, and the two readers would no longer see
            // the same text.
            card = flashcardFromJson(parseJson(QByteArray::fromStdString(text)));
        }
        // The time is added as milliseconds, with "-" for none, so a missing time cannot be
        // mistaken for zero.
        return toJsonText(toJson(card)).toStdString() + " notBefore "
            + (card.notBefore() ? std::to_string(card.notBefore()->ms()) : "-") + " images "
            + std::to_string(card.images().size());
    } catch (const JsonPullReader::Unexpected &) {
    } catch (const std::exception &) {
    }
    return std::nullopt;
}

} // namespace

// Cards as written, each damaged by a few random edits (escapes, surrogates, numbers past every
// range, stray bytes, cut or copied spans): whatever the straight reader takes, the document reader
// takes too, as the same card. Seeded, so each run edits the same texts.
TEST(FlashcardJson, straightReaderTakesNoDamagedCardOtherwise)
{
    // The style object is left open so a row can add a cloze or an alignment before closing it.
    // The rows that call substr(8) skip the eight characters of the quoted key and its colon, and
    // keep the part from the brace on.
    const std::string style = R"("style":{"bold":false,"italic":false,"underline":false,"fontSize":16.0)";
    const std::string masked = R"(,"front":[{"text":"￼",)" + style + R"(},"imageId":"img-a"}],"images":[)"
        + toJsonText(imageRecord("img-a")).toStdString()
        + R"(],"masks":[{"n":1,"l":0,"t":0,"w":0.5,"h":0.5}])";
    const std::vector<std::string> extras = {
        "",
        R"(,"back":"\u00e9\ud83d\ude00\"\\\n","hint":"Dica","topicId":"t","flag":"critical","notBefore":-5)",
        R"(,"front":[{"text":"A",)" + style + R"(,"cloze":1}}],"cloze":1,"group":"g")",
        masked + R"(,"mask":1,"group":"g")",
        R"(,"memory":{"phase":"relearning","step":1,"stability":2.5,"difficulty":3.25,"intervalDays":3,"due":9,"last":1},"answers":[[1,0],[-2,3]])",
        R"(,"front":[{"text":"Qual é\n","style":{"bold":true,"italic":false,"underline":false,"color":4278190335,"highlight":null,"fontSize":12.5}},{"text":"\n fim","style":{"bold":false,"italic":true,"underline":false,"color":null,"highlight":16777215,"fontSize":16.0,"align":"center"}}])",
        R"(,"back":[{"text":"A","style":)" + style.substr(8)
            + R"(,"cloze":2,"align":"right"}},{"text":"￼","style":)" + style.substr(8)
            + R"(},"math":{"kind":"binomial","top":"n","bottom":"k"}}])",
    };
    // Every text is read and written once before it is damaged. The edits then start from the
    // exact layout the store produces, the one the straight reader is meant to take.
    std::vector<std::string> written;
    for (const std::string &extra : extras) {
        Json json = cardJson();
        if (!extra.empty())
            json.update(parseRecord(("{" + extra.substr(1) + "}").c_str()));
        written.push_back(toJsonText(toJson(flashcardFromJson(json))).toStdString());
    }
    // Some pieces are valid in one place and wrong in another, such as a comma or null.
    // 9223372036854775807 is the largest signed 64-bit number and the next piece is one above it.
    // The zero byte is built by length, because a literal would end at it and give an empty
    // string.
    const std::vector<std::string> pieces = {"\"",
                                             "\\",
                                             "\\u0000",
                                             "\\ud800",
                                             "\\udc00",
                                             "\\u00e9",
                                             "\xC3\xA9",
                                             "\xED\xA0\x80",
                                             "\xC0\x80",
                                             "\xFF",
                                             std::string(1, '\0'),
                                             "\x01",
                                             "9223372036854775807",
                                             "9223372036854775808",
                                             "-9223372036854775808",
                                             "18446744073709551616",
                                             "1e400",
                                             "-0",
                                             "00",
                                             "1.0",
                                             ".5",
                                             "e",
                                             "null",
                                             "true",
                                             ",",
                                             ":",
                                             "{",
                                             "}",
                                             "[",
                                             "]",
                                             " ",
                                             "\xEF\xBB\xBF",
                                             "\"id\":\"z\",",
                                             "\"x\":1,"};
    std::mt19937 random(37);
    // Gives 0 to n - 1, so n may not be zero. The calls that depend on the text's length add 1,
    // which keeps them valid after a cut has emptied the text.
    const auto below = [&](std::size_t n) { return std::size_t(random() % n); };
    int taken = 0;
    for (int round = 0; round < 24'000; ++round) {
        std::string text = written[below(written.size())];
        // One to three edits, each applied to the result of the one before.
        for (std::size_t edits = 1 + below(3); edits > 0; --edits) {
            // May equal the length, one past the last character. insert, replace and erase all
            // accept that position, and counts that run past the end are shortened to fit.
            const std::size_t at = below(text.size() + 1);
            switch (below(5)) {
            case 0:
                text.insert(at, pieces[below(pieces.size())]);
                break;
            case 1:
                text.replace(at, 1, pieces[below(pieces.size())]);
                break;
            case 2:
                text.erase(at, 1 + below(3));
                break;
            case 3:
                // Cuts off everything from the chosen position, as in a file that was only partly
                // written.
                text.resize(at);
                break;
            default:
                // Copies up to 19 characters from anywhere in the text, which can repeat whole
                // members or brackets. substr makes a separate string, so the insertion does not
                // read from the text it is changing.
                text.insert(at, text.substr(below(text.size() + 1), below(20)));
            }
        }
        // The straight reader goes first, and its refusals end the round, since the document
        // reader is allowed to accept more.
        const std::optional<std::string> straight = cardReadBy(true, text);
        if (!straight)
            continue;
        ++taken;
        // Fails as well when the document reader refuses the text, because an empty result never
        // equals a filled one. The first failure ends the test and prints the damaged text.
        ASSERT_EQ(cardReadBy(false, text), straight) << text;
    }
    // The edits leave enough cards readable for the comparison to mean something.
    EXPECT_GT(taken, 500);
}

TEST(FlashcardJson, straightReaderReadsTopicsAsWritten)
{
    // All four members are filled, with an accented name, so the text the writer makes exercises
    // each of them.
    const FlashcardTopic topic{
        .id = u"t2"_s, .disciplineId = u"d"_s, .name = u"Óptica"_s, .parentId = u"t1"_s};
    const std::string text = toJsonText(toJson(topic)).toStdString();
    JsonPullReader reader(QByteArrayView(text.data(), qsizetype(text.size())));
    EXPECT_EQ(toJson(readFlashcardTopic(reader)), toJson(topic));
    // A null parentId and an unknown member are refused here along with the empty id and name.
    // finish() is not called, so the exception has to come from readFlashcardTopic itself; its
    // type is left open.
    for (const char *refused :
         {R"({"id":"t","disciplineId":"d","name":""})", R"({"id":"","disciplineId":"d","name":"A"})",
          R"({"id":"t","disciplineId":"d","parentId":null,"name":"A"})",
          R"({"id":"t","disciplineId":"d","name":"A","x":1})"}) {
        SCOPED_TRACE(refused);
        JsonPullReader r{QByteArrayView(refused)};
        EXPECT_ANY_THROW((void)readFlashcardTopic(r));
    }
}

namespace {

// A card read as a card file's reader reads it: its texts and documents kept in the file's arena,
// which is gone when the card is handed back.
Flashcard readInAFilesArena(const std::string &text)
{
    // Destroyed on return, so every check a caller makes on the card also checks that its texts
    // and documents keep their memory alive without the arena.
    CardTextArena arena;
    JsonPullReader reader(QByteArrayView(text.data(), qsizetype(text.size())));
    Flashcard card = readFlashcard(reader, &arena);
    reader.finish();
    return card;
}

} // namespace

// A styled side read straight holds its runs in a block of their number: a library keeps its sides
// for as long as it is open, and the room of the list's last growth would be held with them.
TEST(FlashcardJson, straightReaderKeepsAStyledSideInABlockOfItsSize)
{
    // A list that grows in steps has no spare room at some lengths but does at others, so one
    // length alone could pass by luck. Seven lengths in a row make that unlikely to go unnoticed.
    for (int count = 1; count <= 7; ++count) {
        SCOPED_TRACE(count);
        std::string front = "[";
        // Bold alternates from run to run, so no two neighbours share a style and could be taken
        // for one run. The comma goes before each run but the first.
        for (int i = 0; i < count; ++i) {
            front += std::string(i ? "," : "") + R"({"text":"parte )" + std::to_string(i)
                + R"(","style":{"bold":)" + (i % 2 ? "true" : "false")
                + R"(,"italic":false,"underline":false,"color":null,"highlight":null,"fontSize":16.0}})";
        }
        const std::string text =
            R"({"id":"c1","disciplineId":"d","front":)" + front + R"(],"back":"Verso","created":0})";
        JsonPullReader reader(QByteArrayView(text.data(), qsizetype(text.size())));
        const Flashcard card = readFlashcard(reader);
        reader.finish();
        // The content is compared with the document reader's before the layout is looked at, so a
        // block of the right size with wrong runs cannot pass.
        EXPECT_EQ(toJson(card), toJson(flashcardFromJson(parseJson(QString::fromStdString(text)))));
        EXPECT_EQ(card.front->runs().size(), count);
        EXPECT_EQ(card.front->runs().capacity(), count);

        // As a card file is read: the runs' texts side by side in the file's arena.
        const Flashcard kept = readInAFilesArena(text);
        EXPECT_EQ(toJson(kept), toJson(card));
        const QList<NoteRun> &runs = kept.front->runs();
        // Each text starts one character after the end of the one before. "parte 0" has seven
        // characters, so the text of the second run begins eight after the first. The loop starts
        // at 1, so a single run has nothing to compare.
        for (qsizetype i = 1; i < runs.size(); ++i)
            EXPECT_EQ(runs.at(i).text().constData(),
                      runs.at(i - 1).text().constData() + runs.at(i - 1).text().size() + 1);
    }
}

// A plain side read from a card file keeps only its text, and writing the card back (every save
// of its discipline's file) answers from that text: the sides stay unlisted, and the card is
// written as one whose sides were built run by run.
TEST(FlashcardJson, plainSidesReadAndWrittenBackStayTexts)
{
    const std::string text =
        R"({"id":"c1","disciplineId":"d","front":"Frente","back":"Verso\nem duas linhas","hint":" Dica ","created":0})";
    const Json original = parseJson(QString::fromStdString(text));
    JsonPullReader reader(QByteArrayView(text.data(), qsizetype(text.size())));
    // Read without an arena, so the rules on plain sides are tested for both ways of calling the
    // straight reader.
    const Flashcard straight = readFlashcard(reader);
    reader.finish();
    // As a card file is read: the sides' texts and documents side by side, outliving the arena.
    const Flashcard kept = readInAFilesArena(text);
    // The difference of the pointers counts whole documents, so 1 means direct neighbours, in the
    // order front, back, hint.
    EXPECT_EQ(kept.back.get() - kept.front.get(), 1);
    EXPECT_EQ(kept.hint().get() - kept.back.get(), 1);
    // "Frente" has six characters, so the text of the back has to start seven after the start of
    // the front.
    EXPECT_EQ(kept.back->text().constData(), kept.front->text().constData() + kept.front->length() + 1);
    const Flashcard decoded = flashcardFromJson(original);

    // Takes over the other members of the decoded card and replaces the three sides with ones made
    // from an explicit run, the form the written JSON is compared against.
    Flashcard built = decoded;
    built.front = NoteDocument::make({NoteRun(u"Frente"_s)});
    built.back = NoteDocument::make({NoteRun(u"Verso\nem duas linhas"_s)});
    built.setHint(NoteDocument::make({NoteRun(u" Dica "_s)}));
    for (const Flashcard *card : {&straight, &kept, &decoded}) {
        // The card is written several times before the sides are inspected below. The order
        // matters: checked earlier, the sides would say nothing about whether toJson makes them
        // list their runs.
        EXPECT_EQ(toJson(*card), original);
        EXPECT_EQ(toJson(*card), toJson(built));
        EXPECT_EQ(toJson(flashcardFromJson(toJson(*card))), original);
        for (const NoteDocumentRef &side : {card->front, card->back, card->hint()}) {
            EXPECT_FALSE(side->runsListed());
            EXPECT_TRUE(side->isPlain());
        }
    }
    // The spaces around the hint are part of the text and have to survive the reading.
    EXPECT_EQ(straight.hint()->text(), u" Dica "_s);
}
