#include "domain/notes/note_page.h"
#include "domain/notes/note_style.h"

#include "support/failures.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace tirven;
using tirven::test::formatErrorOf;

namespace {

Json style(const char *extra)
{
    return Json::parse(std::string(R"({"bold":false,"italic":false,"underline":false)") + extra + "}");
}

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

Json imageRun(const char *id)
{
    Json run = Json::object();
    run["text"] = "\xEF\xBF\xBC";
    run["style"] = style(R"(,"fontSize":16.0)");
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

TEST(NoteStyle, fontSizeIsReadAsANumberAndWrittenAsAReal)
{
    EXPECT_EQ(NoteStyle::fromJson(style(R"(,"fontSize":16)")).toJson().dump(),
              R"({"bold":false,"italic":false,"underline":false,"color":null,"highlight":null,"fontSize":16.0})");
    EXPECT_EQ(NoteStyle::fromJson(style(R"(,"fontSize":8)")).fontSize, 8.0);
    EXPECT_EQ(NoteStyle::fromJson(style(R"(,"fontSize":48)")).fontSize, 48.0);
    EXPECT_EQ(NoteStyle::fromJson(style(R"(,"fontSize":12.5)")).fontSize, 12.5);
}

TEST(NoteStyle, outOfRangeMembersAreRefusedWithTheirMessages)
{
    struct Case {
        const char *members;
        QString message;
    };
    const QString size = u"Tamanho de texto inválido."_s;
    const QString color = u"Cor inválida na anotação."_s;
    const QString cloze = u"Lacuna inválida no card."_s;
    const QString align = u"Alinhamento inválido na anotação."_s;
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
        EXPECT_EQ(formatErrorOf([&] { (void)NoteStyle::fromJson(style(c.members)); }), c.message)
            << c.members;
    EXPECT_TRUE(tirven::test::throwsTypeError([] {
        (void)NoteStyle::fromJson(Json::parse(R"({"bold":false,"italic":1,"underline":false,"fontSize":16})"));
    }));
}

TEST(NoteStyle, colourLimitsAndOptionalKeysRoundTrip)
{
    const NoteStyle s = NoteStyle::fromJson(
        style(R"(,"fontSize":16,"color":4294967295,"highlight":0,"cloze":99,"align":null)"));
    EXPECT_EQ(s.color, 0xFFFFFFFFu);
    EXPECT_EQ(s.highlight, 0u);
    EXPECT_EQ(s.cloze, 99);
    EXPECT_EQ(s.align, NoteAlign::left);
    EXPECT_EQ(s.toJson().dump(),
              R"({"bold":false,"italic":false,"underline":false,"color":4294967295,"highlight":0,"fontSize":16.0,"cloze":99})");
    const NoteStyle none = NoteStyle::fromJson(style(R"(,"fontSize":16,"color":null,"cloze":null)"));
    EXPECT_EQ(none, NoteStyle{});
    EXPECT_EQ(qHash(none), qHash(NoteStyle{}));
    EXPECT_NE(s, NoteStyle{});
}

TEST(NoteImage, limitsAreCheckedAfterTheKinds)
{
    EXPECT_NO_THROW((void)NoteImage::fromJson(imageJson("ok-1")));
    EXPECT_NO_THROW((void)NoteImage::fromJson(imageJson("ok", 1600, 1000)));
    const QString message = u"Imagem de anotação inválida."_s;
    EXPECT_EQ(formatErrorOf([] { (void)NoteImage::fromJson(imageJson("Bad")); }), message);
    EXPECT_EQ(formatErrorOf([] { (void)NoteImage::fromJson(imageJson("ok", 1601)); }), message);
    EXPECT_EQ(formatErrorOf([] { (void)NoteImage::fromJson(imageJson("ok", 0)); }), message);
    EXPECT_EQ(formatErrorOf([] { (void)NoteImage::fromJson(imageJson("ok", 10, 119)); }), message);
    EXPECT_EQ(formatErrorOf([] { (void)NoteImage::fromJson(imageJson("ok", 10, 1001)); }), message);
    Json longCaption = imageJson("ok");
    longCaption["caption"] = std::string(501, 'c');
    EXPECT_EQ(formatErrorOf([&] { (void)NoteImage::fromJson(longCaption); }), message);
    Json noName = imageJson("ok");
    noName["name"] = "";
    EXPECT_EQ(formatErrorOf([&] { (void)NoteImage::fromJson(noName); }), message);
    Json realWidth = imageJson("ok");
    realWidth["width"] = 10.0;
    EXPECT_TRUE(tirven::test::throwsTypeError([&] { (void)NoteImage::fromJson(realWidth); }));
}

TEST(NotePage, imagesMustBeListedAndShownOnce)
{
    const Json listed = Json::array({imageJson("a"), imageJson("b")});
    const NotePage accepted = NotePage::fromJson(page(Json::array({imageRun("a")}), listed));
    EXPECT_EQ(accepted.images.size(), 2); // "b" is shown by no run and still kept
    const QString message = u"Imagem sem referência válida na página."_s;
    EXPECT_EQ(formatErrorOf([&] {
                  (void)NotePage::fromJson(page(Json::array({imageRun("a"), imageRun("a")}), listed));
              }),
              message);
    EXPECT_EQ(formatErrorOf([&] { (void)NotePage::fromJson(page(Json::array({imageRun("c")}), listed)); }),
              message);
    EXPECT_TRUE(tirven::test::throwsTypeError(
        [&] { (void)NotePage::fromJson(page(Json::array(), Json::array({1}))); }));
    EXPECT_TRUE(tirven::test::throwsTypeError(
        [&] { (void)NotePage::fromJson(page(Json::object(), Json::array())); }));
}

TEST(NotePage, writesItsKeysInOrderAndReadsBackTheSame)
{
    const Json stored = page(Json::array({imageRun("a")}), Json::array({imageJson("a")}));
    const NotePage read = NotePage::fromJson(stored);
    EXPECT_EQ(read.toJson().dump(),
              "{\"id\":\"p1\",\"title\":\"Resumo\",\"document\":[{\"text\":\"\xEF\xBF\xBC\","
              "\"style\":{\"bold\":false,\"italic\":false,\"underline\":false,\"color\":null,"
              "\"highlight\":null,\"fontSize\":16.0},\"imageId\":\"a\"}],\"images\":[{\"id\":\"a\","
              "\"name\":\"foto.png\",\"width\":10,\"height\":10,\"caption\":\"\",\"displayWidth\":300}]}");
}
