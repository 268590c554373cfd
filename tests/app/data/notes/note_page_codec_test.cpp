// The JSON of note pages and image records: kinds before limits, references between the
// document and the records, and the exact text.
#include "data/notes/note_page_codec.h"

#include "base/json_pull_reader.h"
#include "support/failures.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace tirven;
using tirven::test::formatErrorOf;

namespace {

// The extra text is spliced in just before the closing brace, so it must be empty or start with a
// comma. Passing `,"fontSize":16.0` gives an object of four keys; color and highlight stay absent.
Json pageStyle(const char *extra)
{
    return Json::parse(std::string(R"({"bold":false,"italic":false,"underline":false)") + extra + "}");
}

// The defaults pass the checks of noteImageFromJson, so a test that changes one field knows which
// rule caused the refusal.
Json imageJson(const char *id, int width = 10, int displayWidth = 300)
{
    Json image = Json::object();
    image["id"] = id;
    image["name"] = "foto.png";
    image["width"] = width;
    image["height"] = 10;
    image["caption"] = "";
    image["displayWidth"] = displayWidth;
    return image;
}

// The run's text is U+FFFC, the object replacement character, written as its three UTF-8 bytes.
// The image itself is found through imageId, which has to match the id of a record in the page's
// images.
Json imageRun(const char *id)
{
    Json run = Json::object();
    run["text"] = "\xEF\xBF\xBC";
    run["style"] = pageStyle(R"(,"fontSize":16.0)");
    run["imageId"] = id;
    return run;
}

Json page(Json document, Json images)
{
    Json json = Json::object();
    json["id"] = "p1";
    json["title"] = "Resumo";
    json["document"] = std::move(document);
    json["images"] = std::move(images);
    return json;
}

} // namespace

// Width is accepted at 1600 and refused at 0 and 1601; displayWidth is accepted at 1000 and
// refused at 119 and 1001. Every broken limit gives the same message, so the text alone does not
// tell which field was wrong.
TEST(NoteImageJson, limitsAreCheckedAfterTheKinds)
{
    EXPECT_NO_THROW((void)noteImageFromJson(imageJson("ok-1")));
    EXPECT_NO_THROW((void)noteImageFromJson(imageJson("ok", 1600, 1000)));
    const QString message = u"Imagem de anotação inválida."_s;
    EXPECT_EQ(formatErrorOf([] { (void)noteImageFromJson(imageJson("Bad")); }), message);
    EXPECT_EQ(formatErrorOf([] { (void)noteImageFromJson(imageJson("ok", 1601)); }), message);
    EXPECT_EQ(formatErrorOf([] { (void)noteImageFromJson(imageJson("ok", 0)); }), message);
    EXPECT_EQ(formatErrorOf([] { (void)noteImageFromJson(imageJson("ok", 10, 119)); }), message);
    EXPECT_EQ(formatErrorOf([] { (void)noteImageFromJson(imageJson("ok", 10, 1001)); }), message);
    Json longCaption = imageJson("ok");
    longCaption["caption"] = std::string(501, 'c');
    EXPECT_EQ(formatErrorOf([&] { (void)noteImageFromJson(longCaption); }), message);
    Json noName = imageJson("ok");
    noName["name"] = "";
    EXPECT_EQ(formatErrorOf([&] { (void)noteImageFromJson(noName); }), message);
    Json realWidth = imageJson("ok");
    // 10.0 lies within the limits, but the JSON library keeps reals apart from integers, so this
    // fails as a wrong kind and not with the message above.
    realWidth["width"] = 10.0;
    EXPECT_TRUE(tirven::test::throwsTypeError([&] { (void)noteImageFromJson(realWidth); }));
}

TEST(NotePageJson, imagesMustBeListedAndShownOnce)
{
    const Json listed = Json::array({imageJson("a"), imageJson("b")});
    const NotePage accepted = notePageFromJson(page(Json::array({imageRun("a")}), listed));
    EXPECT_EQ(accepted.images.size(), 2); // "b" is shown by no run and still kept
    const QString message = u"Imagem sem referência válida na página."_s;
    // Both records exist here; what is refused is showing "a" in two runs. The next check names an
    // id that no record has, and gets the same message.
    EXPECT_EQ(formatErrorOf([&] {
                  (void)notePageFromJson(page(Json::array({imageRun("a"), imageRun("a")}), listed));
              }),
              message);
    EXPECT_EQ(formatErrorOf([&] { (void)notePageFromJson(page(Json::array({imageRun("c")}), listed)); }),
              message);
    // A wrong kind, a number as a record or an object as the document, is a type error and not the
    // reference message.
    EXPECT_TRUE(tirven::test::throwsTypeError(
        [&] { (void)notePageFromJson(page(Json::array(), Json::array({1}))); }));
    EXPECT_TRUE(
        tirven::test::throwsTypeError([&] { (void)notePageFromJson(page(Json::object(), Json::array())); }));
}

TEST(NotePageJson, writesItsKeysInOrderAndReadsBackTheSame)
{
    // The stored style has neither color nor highlight. The writer adds both as null, so the
    // expected text is longer than the input and fixes the writer's own key order.
    const Json stored = page(Json::array({imageRun("a")}), Json::array({imageJson("a")}));
    const NotePage read = notePageFromJson(stored);
    EXPECT_EQ(toJson(read).dump(),
              "{\"id\":\"p1\",\"title\":\"Resumo\",\"document\":[{\"text\":\"\xEF\xBF\xBC\","
              "\"style\":{\"bold\":false,\"italic\":false,\"underline\":false,\"color\":null,"
              "\"highlight\":null,\"fontSize\":16.0},\"imageId\":\"a\"}],\"images\":[{\"id\":\"a\","
              "\"name\":\"foto.png\",\"width\":10,\"height\":10,\"caption\":\"\",\"displayWidth\":300}]}");
}

TEST(NotePageJson, aPageAsWrittenReadsStraightIntoThePageOfItsDocument)
{
    NoteStyle styled;
    styled.bold = true;
    styled.color = 0xFF336699u;
    styled.align = NoteAlign::center;
    const Json listed = Json::array({imageJson("a"), imageJson("b", 640, 500)});
    // As the writer lays them out: every key of every style, in its order.
    const NotePage pages[] = {
        notePageFromJson(page(Json::array(), Json::array())),
        notePageFromJson(page(Json::array({imageRun("a")}), listed)),
        NotePage::make(
            u"p2"_s, u"T\u00edtulo \"aspas\" \uFEFF"_s,
            NoteDocument::make({NoteRun(u"Olá "_s), NoteRun(u"negrito\n"_s, styled),
                                NoteRun::ofMath(NoteMath{NoteMathKind::fraction, u"1"_s, u"2"_s})}),
            {}),
    };
    for (const NotePage &written : pages) {
        const Json json = toJson(written);
        // Both the compact and the indented text must be accepted: key order matters to this
        // reader, whitespace between tokens does not.
        for (const std::string &text : {json.dump(), json.dump(2)}) {
            // The view does not own its bytes, so the text has to outlive the reader.
            JsonPullReader reader(QByteArrayView(text.data(), qsizetype(text.size())));
            const NotePage read = readNotePage(reader);
            reader.finish();
            EXPECT_EQ(toJson(read).dump(), json.dump()) << text;
        }
    }

    // Any other layout, or a page its records refuse, is left to the document reader.
    const auto refused = [](const std::string &text) {
        // The reader's finish() is not called here, so each refusal has to come from readNotePage
        // itself, even for the extra key at the end.
        try {
            JsonPullReader reader(QByteArrayView(text.data(), qsizetype(text.size())));
            (void)readNotePage(reader);
            return false;
        } catch (const std::exception &) {
            // Either kind of exception counts as a refusal. Unexpected has its own handler so that
            // it cannot escape the lambda and end the test.
            return true;
        } catch (const JsonPullReader::Unexpected &) {
            return true;
        }
    };
    // The first row holds all four keys with the right kinds and is refused only because title
    // comes before id.
    const std::string others[] = {
        R"({"title":"T","id":"p1","document":[],"images":[]})",
        R"({"id":"p1","title":"T","document":[],"images":[],"extra":1})",
        R"({"id":"p1","title":"T","document":[]})",
        R"({"id":"p1","title":1,"document":[],"images":[]})",
        R"({"id":"p1","title":"T","document":{},"images":[]})",
        R"({"id":"p1","title":"T","document":[],"images":{}})",
        R"({"id":"p1","title":"T","document":[],"images":[1]})",
        R"([])",
        page(Json::array({imageRun("c")}), listed).dump(),
        page(Json::array({imageRun("a"), imageRun("a")}), listed).dump(),
        page(Json::array(), Json::array({imageJson("Bad")})).dump(),
    };
    for (const std::string &text : others)
        EXPECT_TRUE(refused(text)) << text;
}
