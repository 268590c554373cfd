// The pictures kept from the asset bundle (the sidebar's book, the gem, the answer frames, the
// hint galaxy) follow the asset folder: a widget drawn before the folder changed draws the new
// folder's pictures after it, and the first folder's again when it comes back.
#include "core/asset_bundle.h"
#include "support/fakes/fake_engine.h"
#include "support/render.h"
#include "ui/effects/hint_galaxy.h"
#include "ui/kit/brand_theme_shortcuts.h"
#include "ui/kit/motion.h"
#include "ui/kit/tir_gem.h"
#include "ui/pages/flashcards/flashcard_card_face.h"

#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace tirven {
namespace {

// One place that keeps pictures: the files it reads and a drawing of the one widget kept.
struct KeptPictures {
    const char *name;
    QStringList files;
    // Makes the widget and returns what draws it, called once per folder.
    std::function<std::function<QImage()>()> make;
};

QList<KeptPictures> keptPictures()
{
    const auto painted = [](QWidget &widget) { return test::renderWidget(widget, widget.sizeHint()); };
    return {
        {"book",
         {u"assets/branding/tirven-closed-book.png"_s, u"assets/branding/tirven-closed-book-gem.png"_s,
          u"assets/branding/tirven-closed-book-gem-light.png"_s},
         [] {
             auto book = std::make_shared<BrandThemeShortcuts>(BrandTheme::violet, nullptr, false);
             return [book] { return book->bookPicture(56); };
         }},
        {"gem",
         {u"assets/branding/tirven-crystal.png"_s, u"assets/branding/tirven-crystal-light.png"_s},
         [painted] {
             auto gem = std::make_shared<TirGem>(Qt::white, 43);
             return [gem, painted] { return painted(*gem); };
         }},
        {"answer frame",
         {answerFrameOf(CardRating::again)},
         [painted] {
             auto button = std::make_shared<CardAnswerButton>(CardRating::again, std::nullopt);
             return [button, painted] { return painted(*button); };
         }},
        {"hint galaxy",
         {QString::fromUtf16(HintGalaxy::kOffPicture), QString::fromUtf16(HintGalaxy::kOnPicture)},
         [] {
             auto galaxy = std::make_shared<HintGalaxy>(true, 28);
             return [galaxy] {
                 const qreal side = galaxy->iconSize();
                 QImage image(QSize(int(HintGalaxy::widthFor(side)), int(side)),
                              QImage::Format_ARGB32_Premultiplied);
                 image.fill(Qt::transparent);
                 QPainter painter(&image);
                 galaxy->paintIcon(painter, side, galaxy->tint());
                 return image;
             };
         }},
    };
}

// The share of the picture's pixels that are an opaque, plain green.
double greenShare(const QImage &picture)
{
    const QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
    qint64 green = 0;
    for (int y = 0; y < argb.height(); ++y) {
        for (int x = 0; x < argb.width(); ++x) {
            const QRgb p = argb.pixel(x, y);
            green += qAlpha(p) > 200 && qGreen(p) > qRed(p) + 100 && qGreen(p) > qBlue(p) + 100 ? 1 : 0;
        }
    }
    return argb.isNull() ? 0 : double(green) / double(argb.width() * argb.height());
}

TEST(AssetFolderPictures, aKeptWidgetDrawsThePicturesOfTheFolderInUse)
{
    const QString root = AssetBundle::root();
    const bool wasReduced = reducedMotion();
    const auto restore = qScopeGuard([root, wasReduced] {
        AssetBundle::setRoot(root);
        setReducedMotion(wasReduced);
    });
    setReducedMotion(true);
    const QString shipped = test::builtAssetFolder();
    QTemporaryDir other;
    ASSERT_TRUE(other.isValid());
    QImage green(64, 64, QImage::Format_ARGB32);
    green.fill(QColor(0, 230, 0));
    for (const KeptPictures &place : keptPictures()) {
        for (const QString &file : place.files) {
            const QString path = QDir(other.path()).filePath(file);
            ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
            ASSERT_TRUE(green.save(path, "PNG")) << qPrintable(path);
        }
    }

    for (const KeptPictures &place : keptPictures()) {
        SCOPED_TRACE(place.name);
        AssetBundle::setRoot(shipped);
        const std::function<QImage()> draw = place.make();
        const QImage first = draw();
        ASSERT_FALSE(first.isNull());
        EXPECT_LT(greenShare(first), 0.05) << "the shipped pictures are not plain green";

        AssetBundle::setRoot(other.path());
        const QImage changed = draw();
        EXPECT_GT(greenShare(changed), 0.25) << "the other folder's green pictures are drawn";

        AssetBundle::setRoot(shipped);
        EXPECT_EQ(test::largestDifference(draw(), first), 0) << "the shipped pictures again";
    }
}

// The book's pictures decode in a worker at start-up, before any book is drawn: a folder changed
// meanwhile still decides what the book shows.
TEST(AssetFolderPictures, theBooksPicturesDecodedAheadFollowTheFolderInUse)
{
    const QString root = AssetBundle::root();
    const auto restore = qScopeGuard([root] { AssetBundle::setRoot(root); });
    const QString shipped = test::builtAssetFolder();
    QTemporaryDir other;
    ASSERT_TRUE(other.isValid());
    QImage green(64, 64, QImage::Format_ARGB32);
    green.fill(QColor(0, 230, 0));
    const QStringList files = keptPictures().front().files;
    for (const QString &file : files) {
        const QString path = QDir(other.path()).filePath(file);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        ASSERT_TRUE(green.save(path, "PNG")) << qPrintable(path);
    }
    const BrandThemeShortcuts book(BrandTheme::violet, nullptr, false);

    AssetBundle::setRoot(shipped);
    BrandThemeShortcuts::prefetchPictures();
    const QImage first = book.bookPicture(56);
    EXPECT_LT(greenShare(first), 0.05) << "the shipped pictures, decoded ahead";

    // Decoded ahead for the shipped folder, drawn after the folder changed.
    BrandThemeShortcuts::prefetchPictures();
    AssetBundle::setRoot(other.path());
    EXPECT_GT(greenShare(book.bookPicture(56)), 0.25) << "the other folder's green pictures";

    // Decoded ahead for the other folder, drawn after the shipped one came back.
    BrandThemeShortcuts::prefetchPictures();
    AssetBundle::setRoot(shipped);
    EXPECT_EQ(test::largestDifference(book.bookPicture(56), first), 0) << "the shipped pictures again";
}

} // namespace
} // namespace tirven
