/*
 * Checks the limits on font sizes, on image records and on the link between a page's text and its
 * images. The helpers build valid input, and each test changes one thing to see which side of a
 * limit is refused. Image records come either from checked fields or from a newly placed picture,
 * and a page then ties a list of them to a document that shows them by id.
 */
#include "domain/notes/note_page.h"
#include "domain/notes/note_style.h"

#include "support/failures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;
using namespace tirven;
using tirven::test::formatErrorOf;

namespace {

// The defaults pass every check, so a refusal comes from the one field a test changes. The widths
// are 64 bits wide so that values beyond int can be tried.
NoteImageFields imageFields(const QString &id, qint64 width = 10, qint64 displayWidth = 300)
{
    return NoteImageFields{.id = id,
                           .name = u"foto.png"_s,
                           .width = width,
                           .height = 10,
                           .caption = QString(),
                           .displayWidth = displayWidth};
}

NoteImageRef pageImage(const QString &id)
{
    return makeRef<NoteImage>(NoteImage::make(imageFields(id)));
}

// Adds one image run per id, repeated ids included, which lets a test show the same image twice.
NoteDocumentRef showing(const QStringList &ids)
{
    QList<NoteRun> runs;
    for (const QString &id : ids)
        runs.append(NoteRun::ofImage(id));
    return NoteDocument::make(runs);
}

} // namespace

TEST(NoteStyle, fontSizesFrom8To48)
{
    EXPECT_TRUE(NoteStyle::isValidFontSize(8));
    EXPECT_TRUE(NoteStyle::isValidFontSize(12.5));
    EXPECT_TRUE(NoteStyle::isValidFontSize(48));
    EXPECT_FALSE(NoteStyle::isValidFontSize(7.9));
    EXPECT_FALSE(NoteStyle::isValidFontSize(48.1));
    // Every ordered comparison with NaN is false, so a test for "too small or too large" would let
    // it pass; the check has to ask for a size inside the range.
    EXPECT_FALSE(NoteStyle::isValidFontSize(std::nan("")));
    EXPECT_FALSE(NoteStyle::isValidFontSize(std::numeric_limits<double>::infinity()));
    EXPECT_TRUE(NoteStyle::isValidFontSize(NoteStyle{}.fontSize));
}

TEST(NoteImage, makeChecksEveryLimit)
{
    // Both values sit exactly on their upper limits, 1600 and 1000, which belong to the valid
    // range.
    const NoteImage made = NoteImage::make(imageFields(u"ok-1"_s, 1600, 1000));
    EXPECT_EQ(made.id, u"ok-1"_s);
    EXPECT_EQ(made.width, 1600);
    EXPECT_EQ(made.displayWidth, 1000);
    const QString message = u"Imagem de anotação inválida."_s;
    const auto refused = [](const NoteImageFields &fields) {
        return formatErrorOf([&] { (void)NoteImage::make(fields); });
    };
    EXPECT_EQ(refused(imageFields(u"Bad"_s)), message);
    // One past the limit. The width of 2^32 + 10 further down would become 10 if cut to 32 bits
    // and look valid, so the limit has to be applied before narrowing.
    EXPECT_EQ(refused(imageFields(u"ok"_s, 1601)), message);
    EXPECT_EQ(refused(imageFields(u"ok"_s, 0)), message);
    // A size beyond int is refused, never cut down to a valid one.
    EXPECT_EQ(refused(imageFields(u"ok"_s, (qint64(1) << 32) + 10)), message);
    // The shown width has its own lower limit, apart from the picture's width: 119 is refused
    // although a picture 10 wide is fine.
    EXPECT_EQ(refused(imageFields(u"ok"_s, 10, 119)), message);
    EXPECT_EQ(refused(imageFields(u"ok"_s, 10, 1001)), message);
    NoteImageFields longCaption = imageFields(u"ok"_s);
    longCaption.caption = QString(501, u'c');
    EXPECT_EQ(refused(longCaption), message);
    NoteImageFields noName = imageFields(u"ok"_s);
    noName.name = QString();
    EXPECT_EQ(refused(noName), message);
}

TEST(NoteImage, aPlacedImageIsARecordAsTheFileGivesItBack)
{
    const NoteImage placed = NoteImage::placed(u"img-1"_s, u"foto.png"_s, 640, 480);
    EXPECT_EQ(placed.id, u"img-1"_s);
    EXPECT_EQ(placed.name, u"foto.png"_s);
    EXPECT_EQ(placed.width, 640);
    EXPECT_EQ(placed.height, 480);
    EXPECT_EQ(placed.caption, QString());
    EXPECT_EQ(placed.displayWidth, NoteImage::kNewDisplayWidth);
    // An unpaired surrogate in the name becomes "?" and the image is not refused. The literal is
    // split because "b" would be read as another hex digit of the escape.
    EXPECT_EQ(NoteImage::placed(u"img-1"_s,
                                u"a\xD800"
                                "b.png"_s,
                                10, 10)
                  .name,
              u"a?b.png"_s);
    // Placing a new picture goes through the same size limits as `make`.
    EXPECT_EQ(formatErrorOf([] { (void)NoteImage::placed(u"img-1"_s, u"foto.png"_s, 1601, 10); }),
              u"Imagem de anotação inválida."_s);
}

TEST(NotePage, makeNeedsEveryShownImageListedAndShownOnce)
{
    // The list may hold more than the document shows, but every shown id must be in it, and be
    // shown once. Showing "a" twice fails even though "a" is listed.
    const QList<NoteImageRef> listed{pageImage(u"a"_s), pageImage(u"b"_s)};
    const NotePage page = NotePage::make(u"p1"_s, u"Resumo"_s, showing({u"a"_s}), listed);
    EXPECT_EQ(page.id, u"p1"_s);
    EXPECT_EQ(page.title, u"Resumo"_s);
    EXPECT_EQ(page.images, listed); // "b" is shown by no run and still kept
    const QString message = u"Imagem sem referência válida na página."_s;
    EXPECT_EQ(formatErrorOf([&] {
                  (void)NotePage::make(u"p1"_s, u"Resumo"_s, showing({u"a"_s, u"a"_s}), listed);
              }),
              message);
    EXPECT_EQ(formatErrorOf([&] { (void)NotePage::make(u"p1"_s, u"Resumo"_s, showing({u"c"_s}), listed); }),
              message);
}
