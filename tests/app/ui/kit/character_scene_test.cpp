// The sidebar's accent pickers: the character scene's geometry, hover, lean and weapons, the
// book's cycle and gem, and the compact menus.
#include "ui/kit/brand_theme_shortcuts.h"
#include "ui/kit/character_scene.h"

#include "core/asset_bundle.h"
#include "support/fakes/fake_engine.h"
#include "ui/kit/motion.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVariantAnimation>

#include <gtest/gtest.h>

#include <cmath>

using namespace Qt::StringLiterals;

namespace tirven {
namespace {

// Every case here runs without motion unless it asks for it: values land at once.
class PickerTest : public ::testing::Test {
protected:
    // With the pictures that ship with the program.
    void SetUp() override
    {
        wasReduced = reducedMotion();
        setReducedMotion(true);
        root = AssetBundle::root();
        AssetBundle::setRoot(test::builtAssetFolder());
    }
    void TearDown() override
    {
        setReducedMotion(wasReduced);
        AssetBundle::setRoot(root);
    }

    std::function<void(BrandTheme)> record()
    {
        return [this](BrandTheme theme) { chosen.push_back(theme); };
    }

    bool wasReduced = false;
    QString root;
    std::vector<BrandTheme> chosen;
};

TEST_F(PickerTest, sceneGeometryFollowsTheWidth)
{
    const std::array<double, 6> slots = CharacterArt::slots();
    const double expected[] = {0.225, 0.335, 0.445, 0.555, 0.665, 0.775};
    for (size_t i = 0; i < 6; ++i)
        EXPECT_NEAR(slots[i], expected[i], 1e-12);

    // tir at 200 px: h = 200 × 0.56 / 1.7624, the row 0.63 h, the whole 0.63 h + 24 + h.
    EXPECT_NEAR(CharacterScene::heightFor(CharacterTheme::tir, 200), 127.59, 0.01);
    CharacterScene scene(CharacterTheme::tir, BrandTheme::tirven, record(), false);
    scene.resize(200, scene.heightForWidth(200));
    // A hidden widget gets its resize event when shown: the buttons are placed then.
    scene.show();
    EXPECT_EQ(scene.height(), 128);
    const QRectF moss = scene.weaponRect(0);
    EXPECT_NEAR(moss.width(), 9.99, 0.01);
    EXPECT_NEAR(moss.center().x(), 45, 1e-9);
    EXPECT_NEAR(moss.top(), 12, 1e-9);
    EXPECT_NEAR(moss.height(), 40.04, 0.01);
    // The current theme (tirven, fifth in the row) stands 8 px higher.
    EXPECT_NEAR(scene.weaponRect(4).top(), 4, 1e-9);
    auto *button = scene.findChild<QAbstractButton *>(u"weapon-moss"_s);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->geometry(), QRectF(45 - 11, 12, 22, 40.04).toRect());
}

TEST_F(PickerTest, weaponsReportTheirThemeAndShowWhichIsCurrent)
{
    CharacterScene scene(CharacterTheme::mage, BrandTheme::kronos, record(), false);
    scene.resize(220, scene.heightForWidth(220));
    for (BrandTheme theme : kWeaponOrder) {
        auto *button = scene.findChild<QAbstractButton *>(u"weapon-"_s + nameOf(theme));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->accessibleName(), labelOf(theme));
        EXPECT_EQ(button->isChecked(), theme == BrandTheme::kronos);
    }
    EXPECT_EQ(scene.accessibleName(), u"Escolher cores do app"_s);
    scene.findChild<QAbstractButton *>(u"weapon-violet"_s)->click();
    auto *silver = scene.findChild<QAbstractButton *>(u"weapon-silver"_s);
    QTest::keyClick(silver, Qt::Key_Return);
    QTest::keyClick(silver, Qt::Key_Space);
    EXPECT_EQ(chosen, (std::vector{BrandTheme::violet, BrandTheme::silver, BrandTheme::silver}));
}

TEST_F(PickerTest, hoverLiftsAWeaponAndLeavingLowersIt)
{
    CharacterScene scene(CharacterTheme::tir, BrandTheme::tirven, record(), false);
    scene.resize(220, scene.heightForWidth(220));
    scene.highlight(BrandTheme::moss, true);
    EXPECT_EQ(scene.hovered(), BrandTheme::moss);
    EXPECT_EQ(scene.liftShown(0), 4);
    scene.highlight(BrandTheme::tirven, true); // the current one keeps its 8
    EXPECT_EQ(scene.liftShown(4), 8);
    EXPECT_EQ(scene.liftShown(0), 0);
    scene.highlight(BrandTheme::moss, false); // ends on a theme no longer hovered: nothing
    EXPECT_EQ(scene.hovered(), BrandTheme::tirven);
    scene.highlight(BrandTheme::kronos, true);
    scene.pointerLeft();
    EXPECT_EQ(scene.hovered(), std::nullopt);
    EXPECT_EQ(scene.liftShown(1), 0);
    EXPECT_EQ(scene.liftShown(4), 8);
}

TEST_F(PickerTest, weaponsLeanWithThePointerOnlyInSteps)
{
    setReducedMotion(false);
    CharacterScene scene(CharacterTheme::mage, BrandTheme::tirven, record(), false);
    scene.resize(200, 100);
    scene.pointerMoved({150, 75}); // (0.5, 0.5)
    EXPECT_EQ(scene.pointerOffset(), QPointF(0.5, 0.5));
    EXPECT_EQ(scene.leanCount(), 1);
    scene.pointerMoved({151, 75.5}); // 0.01 and 0.01 away: under 0.02
    EXPECT_EQ(scene.pointerOffset(), QPointF(0.5, 0.5));
    EXPECT_EQ(scene.leanCount(), 1);
    scene.pointerMoved({400, -50}); // clamped
    EXPECT_EQ(scene.pointerOffset(), QPointF(1, -1));
    scene.pointerLeft();
    EXPECT_EQ(scene.pointerOffset(), QPointF(0, 0));

    setReducedMotion(true);
    scene.pointerMoved({150, 75});
    EXPECT_EQ(scene.pointerOffset(), QPointF(0, 0));
}

// The keyboard's ring goes round the weapon: nothing of it is drawn over the picture, the raised
// tip of the current weapon included, and it still shows around it.
TEST_F(PickerTest, theFocusRingStaysClearOfTheWeapon)
{
    for (const CharacterTheme character : {CharacterTheme::tir, CharacterTheme::mage}) {
        for (const BrandTheme focused : {BrandTheme::tirven, BrandTheme::moss}) {
            CharacterScene scene(character, BrandTheme::tirven, record(), false);
            scene.resize(220, scene.heightForWidth(220));
            scene.show();
            QApplication::setActiveWindow(&scene);
            // Whatever the pointer did while the window came up, the weapons stand straight.
            QCoreApplication::processEvents();
            scene.pointerLeft();
            // The window gave its first weapon the focus when it came up.
            if (QWidget *first = QApplication::focusWidget())
                first->clearFocus();
            const int index = weaponIndex(focused);
            auto *button = scene.findChild<QAbstractButton *>(u"weapon-"_s + nameOf(focused));
            ASSERT_NE(button, nullptr);
            // Lit and lifted as hovered first, so that focus adds only the ring.
            scene.highlight(focused, true);
            const QImage plain = scene.grab().toImage();
            button->setFocus(Qt::TabFocusReason);
            ASSERT_TRUE(button->hasFocus());
            EXPECT_EQ(scene.hovered(), focused);
            ASSERT_EQ(scene.pointerOffset(), QPointF());
            const QImage ringed = scene.grab().toImage();
            const QRect weapon = scene.weaponRect(index).toAlignedRect();
            const QRect ring = scene.focusRingRect(index).toAlignedRect();
            EXPECT_TRUE(ring.contains(weapon));
            EXPECT_GE(ring.top(), 0);
            // The pen's edge is smoothed into the pixels beside the ring's rectangle.
            const QRect ringPixels = ring.adjusted(-2, -2, 2, 2);
            int changedOutside = 0;
            for (int y = 0; y < plain.height(); ++y) {
                for (int x = 0; x < plain.width(); ++x) {
                    if (plain.pixel(x, y) == ringed.pixel(x, y))
                        continue;
                    EXPECT_FALSE(weapon.contains(x, y))
                        << nameOf(focused).toStdString() << " " << x << "," << y;
                    EXPECT_TRUE(ringPixels.contains(x, y))
                        << int(character) << " " << nameOf(focused).toStdString() << " " << x << "," << y;
                    ++changedOutside;
                }
            }
            EXPECT_GT(changedOutside, 20) << nameOf(focused).toStdString();
        }
    }
}

TEST_F(PickerTest, unlitWeaponsAreDimmedToSeventyAndFiftyEight)
{
    const auto full = weaponDim(1);
    const auto dim = weaponDim(0);
    for (size_t r = 0; r < 3; ++r) {
        for (size_t j = 0; j < 3; ++j)
            EXPECT_NEAR(full[r][j], r == j ? 1.0 : 0.0, 1e-12);
        // A grey stays grey at 58 %: each row sums to the brightness.
        EXPECT_NEAR(dim[r][0] + dim[r][1] + dim[r][2], 0.58, 1e-12);
    }
    EXPECT_NEAR(dim[0][0], 0.58 * (0.2126 * 0.3 + 0.7), 1e-12);
    EXPECT_EQ(dim[3], (std::array<double, 5>{0, 0, 0, 1, 0}));
}

TEST_F(PickerTest, theBookCyclesThroughTheWeaponOrder)
{
    EXPECT_EQ(nextBrandTheme(BrandTheme::violet), BrandTheme::moss);
    EXPECT_EQ(nextBrandTheme(BrandTheme::tirven), BrandTheme::violet);
    EXPECT_EQ(nextBrandTheme(BrandTheme::moss), BrandTheme::kronos);

    BrandThemeShortcuts book(BrandTheme::violet, record(), false);
    auto *button = book.findChild<QAbstractButton *>(u"open-book-theme"_s);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->accessibleName(), u"Escolher cores do app"_s);
    EXPECT_EQ(button->accessibleDescription(), u"Violeta"_s);
    EXPECT_EQ(button->size(), QSize(72, 72));
    button->click();
    EXPECT_EQ(chosen, std::vector{BrandTheme::moss});
    // Reduced motion: the gem is in its new colour at once.
    book.setCurrent(BrandTheme::moss);
    EXPECT_EQ(book.shift(), 1);
    EXPECT_EQ(book.gemColor(), QColor::fromRgba(accentOf(BrandTheme::moss)));
    EXPECT_EQ(button->accessibleDescription(), u"Verde musgo"_s);
}

TEST_F(PickerTest, theGemTurnsThroughABrighterColour)
{
    const QColor from(0xC5, 0x8A, 0xFF);
    const QColor to(0x8D, 0xCC, 0x59);
    EXPECT_EQ(bookGemTintAt(from, to, 0), to);
    EXPECT_EQ(bookGemTintAt(from, to, 1), to);
    EXPECT_EQ(bookGemTintAt(from, to, -1), to);
    const QColor middle = bookGemTintAt(from, to, 0.5);
    // Halfway: the two mixed evenly, then 35 % toward white.
    const double expectedRed = ((0xC5 + 0x8D) / 2.0 / 255) * 0.65 + 0.35;
    EXPECT_NEAR(middle.redF(), expectedRed, 0.01);
    EXPECT_GT(middle.lightnessF(), std::max(from.lightnessF(), to.lightnessF()));

    // With motion, a press starts the change from the old accent.
    setReducedMotion(false);
    BrandThemeShortcuts book(BrandTheme::violet, record(), false);
    book.findChild<QAbstractButton *>(u"open-book-theme"_s)->click();
    book.setCurrent(BrandTheme::moss);
    EXPECT_EQ(book.shift(), 0);
    // Before the first step the gem still shows the old accent, not a frame of the new one.
    EXPECT_EQ(book.gemColor(), QColor::fromRgba(accentOf(BrandTheme::violet)));
    auto *shift = book.findChild<QVariantAnimation *>();
    ASSERT_NE(shift, nullptr);
    EXPECT_EQ(shift->duration(), 520);
    shift->setCurrentTime(260);
    EXPECT_DOUBLE_EQ(book.shift(), 0.5);
    EXPECT_EQ(book.gemColor(),
              bookGemTintAt(QColor::fromRgba(accentOf(BrandTheme::violet)),
                            QColor::fromRgba(accentOf(BrandTheme::moss)), 0.5));
    shift->setCurrentTime(520);
    EXPECT_EQ(book.gemColor(), QColor::fromRgba(accentOf(BrandTheme::moss)));
}

// The sidebar paints the book with everything around it: the composed picture is reused until
// its size, its gem's colour or the shift changes, and each of those gives the picture of now.
TEST_F(PickerTest, theBookKeepsItsPictureUntilSizeTintOrShiftChange)
{
    const QString root = AssetBundle::root();
    const auto restore = qScopeGuard([root] { AssetBundle::setRoot(root); });
    AssetBundle::setRoot(test::builtAssetFolder()); // the book's pictures ship with the program
    setReducedMotion(false);
    BrandThemeShortcuts book(BrandTheme::violet, record(), false);
    const QImage first = book.bookPicture(56);
    ASSERT_FALSE(first.isNull());
    ASSERT_GT(qAlpha(first.pixel(first.width() / 2, first.height() / 2)), 0) << "no book picture";
    EXPECT_EQ(book.bookPicture(56).cacheKey(), first.cacheKey());
    // The sidebar paints the button again: the picture is not composed again.
    auto *button = book.findChild<QAbstractButton *>(u"open-book-theme"_s);
    ASSERT_NE(button, nullptr);
    (void)button->grab();
    (void)button->grab();
    EXPECT_EQ(book.bookPicture(56).cacheKey(), first.cacheKey());

    const QImage larger = book.bookPicture(64);
    EXPECT_EQ(larger.size(), QSize(64, 64) * larger.devicePixelRatio());
    EXPECT_NE(book.bookPicture(56).cacheKey(), first.cacheKey());

    // Each change gives a picture that a fresh book in the same state would draw.
    const auto sameAsFresh = [](const QImage &kept, BrandTheme current, const char *what) {
        BrandThemeShortcuts fresh(current, {}, false);
        EXPECT_EQ(kept.convertToFormat(QImage::Format_ARGB32),
                  fresh.bookPicture(56).convertToFormat(QImage::Format_ARGB32))
            << what;
    };
    const QImage violet = book.bookPicture(56);
    sameAsFresh(violet, BrandTheme::violet, "violet");
    button->click();
    book.setCurrent(BrandTheme::moss);
    auto *shift = book.findChild<QVariantAnimation *>();
    ASSERT_NE(shift, nullptr);
    shift->setCurrentTime(260);
    const QImage halfway = book.bookPicture(56);
    EXPECT_NE(halfway.cacheKey(), violet.cacheKey());
    EXPECT_NE(halfway, violet); // the gem glows halfway through its turn
    shift->setCurrentTime(520);
    const QImage moss = book.bookPicture(56);
    EXPECT_NE(moss.cacheKey(), halfway.cacheKey());
    sameAsFresh(moss, BrandTheme::moss, "moss");
    EXPECT_NE(moss, violet);
}

// The book's pictures are read for the asset folder in use: a book drawn while the folder lacked
// them (or was another) does not leave the books drawn after the folder changed without them.
TEST_F(PickerTest, theBookReadsItsPicturesAgainWhenTheAssetFolderChanges)
{
    const QString shipped = AssetBundle::root();
    const auto restore = qScopeGuard([shipped] { AssetBundle::setRoot(shipped); });
    const auto drawn = [](const QImage &picture) {
        return !picture.isNull() && qAlpha(picture.pixel(picture.width() / 2, picture.height() / 2)) > 0;
    };
    QTemporaryDir empty;
    ASSERT_TRUE(empty.isValid());
    AssetBundle::setRoot(empty.path());
    BrandThemeShortcuts book(BrandTheme::violet, record(), false);
    EXPECT_FALSE(drawn(book.bookPicture(56))) << "a book drawn from a folder without its pictures";

    AssetBundle::setRoot(shipped);
    EXPECT_TRUE(drawn(BrandThemeShortcuts(BrandTheme::violet, {}, false).bookPicture(56)));
    // The book already shown composes its picture again from the pictures now read.
    EXPECT_TRUE(drawn(book.bookPicture(56)));

    AssetBundle::setRoot(empty.path());
    EXPECT_FALSE(drawn(book.bookPicture(56)));
}

TEST_F(PickerTest, compactMenusCheckOnlyTheCurrentTheme)
{
    BrandThemeShortcuts book(BrandTheme::silver, record(), true);
    CharacterScene scene(CharacterTheme::mage, BrandTheme::crimson, record(), true);
    struct Row {
        QWidget *picker;
        BrandTheme current;
    };
    for (const Row &row : {Row{&book, BrandTheme::silver}, Row{&scene, BrandTheme::crimson}}) {
        auto *menuButton = row.picker->findChild<QToolButton *>(u"quick-theme-menu"_s);
        ASSERT_NE(menuButton, nullptr);
        EXPECT_EQ(menuButton->toolTip(), u"Escolher cores do app"_s);
        EXPECT_EQ(menuButton->accessibleName(), u"Escolher cores do app"_s);
        const QList<QAction *> actions = menuButton->menu()->actions();
        ASSERT_EQ(actions.size(), 6);
        for (int i = 0; i < 6; ++i) {
            const BrandTheme theme = kWeaponOrder[size_t(i)];
            EXPECT_EQ(actions[i]->objectName(), u"quick-theme-"_s + nameOf(theme));
            EXPECT_EQ(actions[i]->text(), labelOf(theme));
            EXPECT_EQ(actions[i]->isChecked(), theme == row.current) << i;
        }
        actions[0]->trigger();
    }
    EXPECT_EQ(chosen, (std::vector{BrandTheme::moss, BrandTheme::moss}));
    scene.setCurrent(BrandTheme::moss);
    const QList<QAction *> after = scene.findChild<QToolButton *>(u"quick-theme-menu"_s)->menu()->actions();
    EXPECT_TRUE(after[0]->isChecked());
    EXPECT_FALSE(after[3]->isChecked());
}

} // namespace
} // namespace tirven
