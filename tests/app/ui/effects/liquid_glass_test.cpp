// The liquid glass: the panel's eleven refraction values, the one load of the refraction map,
// the bend itself (near the edges only, each colour its own, sampled smoothly only over a sharp
// capture) and the panel's kept bent picture, which must match a fresh one and follow the
// panel's size, place, theme and every new capture.
#include "ui/effects/frosted_backdrop.h"
#include "ui/effects/liquid_glass.h"
#include "ui/effects/live_backdrop.h"
#include "ui/kit/tir_theme.h"

#include "core/asset_bundle.h"
#include "glass_fixture.h"
#include "support/fakes/fake_engine.h"
#include "support/render.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QMutex>
#include <QPainter>
#include <QRegion>
#include <QScopeGuard>
#include <QStringList>
#include <QTemporaryDir>
#include <QTransform>

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace tirven {
namespace {

QMutex loggedLock;
QStringList logged;

void keepMessage(QtMsgType, const QMessageLogContext &, const QString &message)
{
    const QMutexLocker lock(&loggedLock);
    logged.append(message);
}

int refractionMessages()
{
    const QMutexLocker lock(&loggedLock);
    return int(logged.filter(u"Vidro sem refração: "_s).size());
}

// A map of one bend everywhere (128 is none).
QImage flatMap(int red, int green)
{
    QImage map(128, 128, QImage::Format_RGB32);
    map.fill(qRgb(red, green, 128));
    return map;
}

// A picture whose pixel (x, y) is (x, y, x + y): where a sample came from can be read back.
QImage placesPicture(int width, int height)
{
    QImage picture(width, height, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            picture.setPixel(x, y, qRgb(x % 256, y % 256, (x + y) % 256));
    }
    return picture;
}

TEST(LiquidGlassValues, aPanelsValuesPlaceItsPointsInThePicture)
{
    struct Case {
        const char *name;
        QSizeF panel;
        QTransform toWindow;
        QRectF area;
        LiquidUniforms values;
    };
    const std::vector<Case> cases{
        {"capture over the window",
         {200, 120},
         QTransform::fromTranslate(60, 50),
         {0, 0, 480, 360},
         {200, 120, 1 / 480.F, 1 / 360.F, 60 / 480.F, 50 / 360.F, 1 / 480.F, 1 / 360.F, -80, -92, -104}},
        {"wallpaper covering, scaled panel",
         {300, 100},
         QTransform(2, 0, 0, 0, 0.5, 0, 10, 20, 1),
         {-40, -30, 800, 600},
         {300, 100, 2 / 800.F, 0.5F / 600, 50 / 800.F, 50 / 600.F, 1 / 800.F, 1 / 600.F, -80, -92, -104}},
    };
    for (const Case &c : cases) {
        const LiquidUniforms got = liquidUniforms(c.panel, c.toWindow, c.area);
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_FLOAT_EQ(got[i], c.values[i]) << c.name << " value " << i;
        // The panel's far corner lies where the window transform puts it, in the area's units.
        const QPointF corner = c.toWindow.map(QPointF(c.panel.width(), c.panel.height()));
        EXPECT_NEAR(c.panel.width() * got[2] + got[4], (corner.x() - c.area.left()) / c.area.width(), 1e-6)
            << c.name;
        EXPECT_NEAR(c.panel.height() * got[3] + got[5], (corner.y() - c.area.top()) / c.area.height(), 1e-6)
            << c.name;
    }
}

TEST(LiquidGlassBend, aNeutralMapShowsThePictureUnbent)
{
    // A panel 100 × 60 at (40, 20) over a picture covering a 400 × 300 window at half scale.
    const QImage picture = placesPicture(200, 150);
    const LiquidUniforms values =
        liquidUniforms({100, 60}, QTransform::fromTranslate(40, 20), {0, 0, 400, 300});
    for (const QImage &map : {flatMap(128, 128), QImage()}) {
        const QImage bent = refractLiquidGlass(values, picture, map, false, 0.5);
        ASSERT_EQ(bent.size(), QSize(50, 30));
        for (const QPoint at : {QPoint(0, 0), QPoint(25, 12), QPoint(49, 29)})
            EXPECT_EQ(bent.pixel(at), picture.pixel(at + QPoint(20, 10))) << at.x() << "," << at.y();
    }
    // A JPEG's wobble of 2 around neutral bends nothing either.
    EXPECT_EQ(refractLiquidGlass(values, picture, flatMap(130, 126), false, 0.5),
              refractLiquidGlass(values, picture, QImage(), false, 0.5));
}

TEST(LiquidGlassBend, eachColourBendsByItsOwnAmountAgainstTheMap)
{
    // A bend of -51 across (an outward rim on the left): red comes from 16 logical pixels to
    // the right, green from 18.4, blue from 20.8; a bend down moves only the rows.
    const QImage picture = placesPicture(400, 300); // one pixel per logical pixel
    const LiquidUniforms values =
        liquidUniforms({100, 60}, QTransform::fromTranslate(40, 20), {0, 0, 400, 300});
    const QImage across = refractLiquidGlass(values, picture, flatMap(128 - 51, 128), false, 1);
    const QRgb at = across.pixel(10, 10); // unbent it shows (50, 30)
    EXPECT_EQ(qRed(at), 50 + 16); // column floor(50.5 + 16)
    EXPECT_EQ(qGreen(at), 30); // the row stays
    EXPECT_EQ(qBlue(at), 71 + 30); // column floor(50.5 + 20.8)
    const QImage down = refractLiquidGlass(values, picture, flatMap(128, 128 + 51), false, 1);
    const QRgb below = down.pixel(10, 10); // bent up: it shows rows above
    EXPECT_EQ(qRed(below), 50);
    EXPECT_EQ(qGreen(below), 12); // row floor(30.5 - 18.4)
    EXPECT_EQ(qBlue(below), 50 + 30 - 21);
}

TEST(LiquidGlassBend, theStandardMapBendsOnlyNearTheEdges)
{
    const auto restore = qScopeGuard([root = AssetBundle::root()] {
        LiquidGlass::forget();
        AssetBundle::setRoot(root);
    });
    AssetBundle::setRoot(test::builtAssetFolder());
    LiquidGlass::forget();
    const QImage map = LiquidGlass::load().result();
    ASSERT_EQ(map.size(), QSize(128, 128));
    EXPECT_EQ(LiquidGlass::ready().cacheKey(), map.cacheKey());
    // The rims bend outward (the glass turns that inward); the middle is neutral.
    EXPECT_LT(qRed(map.pixel(0, 64)), 128 - 40);
    EXPECT_GT(qRed(map.pixel(127, 64)), 128 + 40);
    EXPECT_LT(qGreen(map.pixel(64, 0)), 128 - 40);
    EXPECT_GT(qGreen(map.pixel(64, 127)), 128 + 40);
    EXPECT_NEAR(qRed(map.pixel(64, 64)), 128, 2);
    EXPECT_NEAR(qGreen(map.pixel(64, 64)), 128, 2);

    // A panel 300 × 200: its middle and everything 30 inside its edges is the picture unbent,
    // the pixels along its edges are not.
    const QImage picture = placesPicture(400, 300);
    const LiquidUniforms values =
        liquidUniforms({300, 200}, QTransform::fromTranslate(50, 50), {0, 0, 400, 300});
    const QImage bent = refractLiquidGlass(values, picture, map, false, 1);
    const QImage plain = refractLiquidGlass(values, picture, QImage(), false, 1);
    for (const QPoint inside : {QPoint(150, 100), QPoint(30, 100), QPoint(150, 169), QPoint(40, 40)})
        EXPECT_EQ(bent.pixel(inside), plain.pixel(inside)) << inside.x() << "," << inside.y();
    for (const QPoint edge : {QPoint(1, 100), QPoint(298, 100), QPoint(150, 1), QPoint(150, 198)})
        EXPECT_NE(bent.pixel(edge), plain.pixel(edge)) << edge.x() << "," << edge.y();
}

TEST(LiquidGlassBend, aMapsRimsEndWhereItsBendEnds)
{
    // A neutral map bends nothing; one bent in its middle bends a panel everywhere.
    EXPECT_EQ(liquidRims(flatMap(128, 128)), QMarginsF());
    EXPECT_GT(liquidRims(flatMap(100, 128)).left(), 1e5);
    // One bent column 10 in from the left and one bent row 6 up from the bottom: the rims are
    // as deep as the deeper of the two, all round.
    QImage map = flatMap(128, 128);
    for (int y = 0; y < 128; ++y)
        map.setPixel(9, y, qRgb(100, 128, 128));
    for (int x = 0; x < 128; ++x)
        map.setPixel(x, 122, qRgb(128, 160, 128));
    EXPECT_EQ(liquidRims(map), QMarginsF(10, 10, 10, 10));
    // The standard map bends about 24 px in and no further, whatever the panel's size.
    const QImage standard(
        QDir(test::builtAssetFolder()).filePath(QString::fromUtf16(LiquidGlass::kMapAsset)));
    ASSERT_FALSE(standard.isNull());
    const QMarginsF rims = liquidRims(standard);
    for (const double margin : {rims.left(), rims.top(), rims.right(), rims.bottom()}) {
        EXPECT_GE(margin, 16);
        EXPECT_LE(margin, 32);
    }
    const QImage picture = placesPicture(400, 300);
    const LiquidUniforms values = liquidUniforms(QSizeF(400, 300), QTransform(), QRectF(0, 0, 400, 300));
    const QImage bent = refractLiquidGlass(values, picture, standard, false, 1);
    const QImage plain = refractLiquidGlass(values, picture, QImage(), false, 1);
    int bentPast = 0;
    for (int y = 0; y < 300; ++y) {
        for (int x = 0; x < 400; ++x) {
            const bool past =
                x >= rims.left() && y >= rims.top() && x < 400 - rims.right() && y < 300 - rims.bottom();
            bentPast += past && bent.pixel(x, y) != plain.pixel(x, y) ? 1 : 0;
        }
    }
    EXPECT_EQ(bentPast, 0);
    // Skipping the middle leaves it transparent and the rest as it was.
    const QImage rimsOnly = refractLiquidGlass(values, picture, standard, false, 1, QRect(40, 30, 320, 240));
    EXPECT_EQ(rimsOnly.pixel(200, 150), 0U);
    EXPECT_EQ(rimsOnly.pixel(39, 150), bent.pixel(39, 150));
    EXPECT_EQ(rimsOnly.pixel(360, 269), bent.pixel(360, 269));
    EXPECT_EQ(rimsOnly.copy(0, 0, 400, 30), bent.copy(0, 0, 400, 30));
}

TEST(LiquidGlassBend, onlyASharpCaptureIsSampledBetweenItsPixels)
{
    // Columns alternately black and white: between two pixels the smooth sample is grey.
    QImage stripes(40, 40, QImage::Format_ARGB32_Premultiplied);
    for (int x = 0; x < 40; ++x) {
        for (int y = 0; y < 40; ++y)
            stripes.setPixel(x, y, x % 2 == 0 ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    }
    // The panel's pixel centres fall on the picture's pixel edges (a panel offset of half a pixel).
    const LiquidUniforms values =
        liquidUniforms({20, 20}, QTransform::fromTranslate(10.5, 10), {0, 0, 40, 40});
    const QImage smooth = refractLiquidGlass(values, stripes, QImage(), true, 1);
    const QImage nearest = refractLiquidGlass(values, stripes, QImage(), false, 1);
    EXPECT_NEAR(qRed(smooth.pixel(5, 5)), 128, 2);
    EXPECT_TRUE(qRed(nearest.pixel(5, 5)) == 0 || qRed(nearest.pixel(5, 5)) == 255);
}

TEST(LiquidGlassLoad, aMapThatCannotBeReadIsLoggedOnceAndNotTriedAgain)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString mapFile = root.path() + u"/"_s + QString::fromUtf16(LiquidGlass::kMapAsset);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(mapFile).path()));
    {
        QFile broken(mapFile);
        ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
        broken.write("not a picture");
    }
    const QString before = AssetBundle::root();
    const QtMessageHandler previous = qInstallMessageHandler(keepMessage);
    const auto restore = qScopeGuard([&] {
        qInstallMessageHandler(previous);
        LiquidGlass::forget();
        AssetBundle::setRoot(before);
        const QMutexLocker lock(&loggedLock);
        logged.clear();
    });
    AssetBundle::setRoot(root.path());
    LiquidGlass::forget();
    {
        const QMutexLocker lock(&loggedLock);
        logged.clear();
    }

    EXPECT_TRUE(LiquidGlass::load().result().isNull()); // completes, without a map
    EXPECT_TRUE(LiquidGlass::ready().isNull());
    EXPECT_EQ(refractionMessages(), 1);
    // A readable map appears later: the failed load stands for the rest of the process.
    QFile::remove(mapFile);
    ASSERT_TRUE(QImageWriter(mapFile, "jpg").write(flatMap(100, 100)));
    EXPECT_TRUE(LiquidGlass::load().result().isNull());
    EXPECT_EQ(refractionMessages(), 1);

    // A panel built then stays plain.
    FrostedBackdrop panel(QImage(200, 100, QImage::Format_RGB32), test::rectPanel, nullptr);
    panel.resize(80, 60);
    EXPECT_TRUE(panel.glass().bentFresh().isNull());

    // Once forgotten, the next load reads the map that is there now.
    LiquidGlass::forget();
    EXPECT_EQ(LiquidGlass::load().result().size(), QSize(128, 128));
    EXPECT_EQ(refractionMessages(), 1);
}

// A window with the wallpaper layer behind a rounded panel, once the map is loaded.
class LiquidGlassPanelTest : public test::GlassWindowFixture {
protected:
    LiquidGlassPanelTest()
    {
        AssetBundle::setRoot(test::builtAssetFolder());
        LiquidGlass::forget();
        paintWallpaper([](QPainter &p, const QSizeF &size) {
            // Dark and light columns 40 wide: a bend across shows.
            p.fillRect(QRectF(QPointF(0, 0), size), Qt::darkBlue);
            for (double x = 0; x < size.width(); x += 80)
                p.fillRect(QRectF(x, 0, 40, size.height()), Qt::yellow);
        });
        panel = new FrostedBackdrop(QImage(), test::roundedPanel, nullptr, &window);
        panel->setGeometry(60, 50, 200, 120);
        (void)LiquidGlass::load().result();
        window.show();
        clock.advance(0); // the first capture
        QCoreApplication::processEvents();
    }
    ~LiquidGlassPanelTest() override
    {
        LiquidGlass::forget();
        AssetBundle::setRoot(root);
    }

    QImage painted() { return test::paintedGlass(*panel); }

    // The bundle's map becomes a pipe in a folder of its own: its load waits until the test
    // writes the shipped map's bytes (`shippedMap`) into `mapPipe`.
    void loadTheMapThroughAPipe()
    {
        QFile built(test::builtAssetFolder() + u"/"_s + QString::fromUtf16(LiquidGlass::kMapAsset));
        ASSERT_TRUE(built.open(QIODevice::ReadOnly));
        shippedMap = built.readAll();
        pipeRoot.emplace();
        ASSERT_TRUE(pipeRoot->isValid());
        mapPipe = pipeRoot->path() + u"/"_s + QString::fromUtf16(LiquidGlass::kMapAsset);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(mapPipe).path()));
        ASSERT_EQ(::mkfifo(QFile::encodeName(mapPipe).constData(), 0600), 0);
        AssetBundle::setRoot(pipeRoot->path());
        LiquidGlass::forget();
    }

    QString root = AssetBundle::root();
    FrostedBackdrop *panel = nullptr;
    std::optional<QTemporaryDir> pipeRoot;
    QString mapPipe;
    QByteArray shippedMap;
};

TEST_F(LiquidGlassPanelTest, theKeptBentGlassMatchesAFreshOneAndFollowsWhatLiesBehind)
{
    ASSERT_FALSE(backdrop.published().isNull());
    ASSERT_FALSE(LiquidGlass::ready().isNull());
    const QImage first = painted();
    const FrostedGlass &glass = panel->glass();
    ASSERT_FALSE(glass.bentFresh().isNull());
    EXPECT_GE(glass.refractions(), 1);
    EXPECT_EQ(first, glass.paintFresh().convertToFormat(first.format()));
    // Painting again with nothing changed bends nothing.
    const int refractions = glass.refractions();
    const int renders = glass.renders();
    EXPECT_EQ(painted(), first);
    EXPECT_EQ(glass.refractions(), refractions);
    EXPECT_EQ(glass.renders(), renders);

    const auto changes = [&](const char *what, bool bends, const std::function<void()> &change) {
        const int refractionsBefore = glass.refractions();
        const int rendersBefore = glass.renders();
        change();
        const QImage now = painted();
        EXPECT_EQ(glass.renders(), rendersBefore + 1) << what;
        EXPECT_EQ(glass.refractions(), refractionsBefore + (bends ? 1 : 0)) << what;
        EXPECT_EQ(now, panel->glass().paintFresh().convertToFormat(now.format())) << what;
        return now;
    };
    changes("resize", true, [&] { panel->resize(240, 130); });
    const QImage here = painted();
    const QImage moved = changes("move", true, [&] { panel->move(150, 60); });
    EXPECT_NE(moved, here);
    const QImage navy = painted();
    // The theme tints the glass: the bent picture behind stays.
    const QImage white = changes(
        "theme", false, [&] { setTirTheme(&window, tirThemeData(BrandTheme::tirven, AppTheme::white)); });
    EXPECT_NE(white, navy);
    changes("new capture", true, [&] {
        backdrop.setSigma(2);
        clock.advance(0);
    });
}

TEST_F(LiquidGlassPanelTest, theGlassBendsNearItsEdgesAndShowsThePlainPictureInside)
{
    panel->setGeometry(40, 40, 400, 240);
    const QImage liquid = painted();
    EXPECT_LE(std::abs(qAlpha(liquid.pixel(0, 0))), 0); // the corner is still cut away
    // The same panel without the map.
    LiquidGlass::forget();
    AssetBundle::setRoot(QString());
    const QImage plain = panel->glass().paintFresh().convertToFormat(liquid.format());
    ASSERT_TRUE(panel->glass().bentFresh().isNull());
    const auto difference = [&](QPoint at) {
        return test::largestDifference(liquid, plain, QRect(at, QSize(1, 1)));
    };
    // The columns are seen bent along the left and right rims, just as they are inside.
    for (const QPoint inside : {QPoint(100, 120), QPoint(200, 120), QPoint(300, 60), QPoint(30, 200)})
        EXPECT_LE(difference(inside), 3) << inside.x() << "," << inside.y();
    for (const QPoint rim : {QPoint(1, 120), QPoint(2, 60), QPoint(398, 120), QPoint(397, 180)})
        EXPECT_GT(difference(rim), 12) << rim.x() << "," << rim.y();
}

TEST_F(LiquidGlassPanelTest, aScrolledPanelShowsWhatAFreshOneShowsAtItsNewPlace)
{
    // The largest difference between two pictures, `deep` px in from their edges.
    const auto largest = [](const QImage &a, const QImage &b, int deep) {
        const QRect whole = a.rect();
        return test::largestDifference(a, b,
                                       QRegion(whole) - QRegion(whole.adjusted(deep, deep, -deep, -deep)));
    };
    // Besides the standard map, ones that bend hard up to 16 and 40 px in from every edge and not
    // at all past that: their last bent pixels still move the picture a long way, so the band of
    // bent picture must reach past them as far as the scaling up of the bent picture reads them.
    // Each map's own rims set the band: the wide one's reach further than the standard map's.
    ASSERT_LT(liquidRims(LiquidGlass::ready()).left(), 41); // the standard map's
    QTemporaryDir stepRoots[2];
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(stepRoots[i].isValid());
        const QString stepFile = stepRoots[i].path() + u"/"_s + QString::fromUtf16(LiquidGlass::kMapAsset);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(stepFile).path()));
        const int depth = i == 0 ? 16 : 40;
        QImage step = flatMap(128, 128);
        for (int y = 0; y < 128; ++y) {
            for (int x = 0; x < 128; ++x) {
                const int red = x < depth ? 68 : x >= 128 - depth ? 188 : 128;
                const int green = y < depth ? 68 : y >= 128 - depth ? 188 : 128;
                step.setPixel(x, y, qRgb(red, green, 128));
            }
        }
        QImageWriter writer(stepFile, "jpg");
        writer.setQuality(100);
        ASSERT_TRUE(writer.write(step));
    }
    for (const QString &mapRoot : {test::builtAssetFolder(), stepRoots[0].path(), stepRoots[1].path()}) {
        AssetBundle::setRoot(mapRoot);
        LiquidGlass::forget();
        const QImage map = LiquidGlass::load().result();
        ASSERT_FALSE(map.isNull()) << qPrintable(mapRoot);
        ASSERT_LE(liquidRims(map).left(), 48) << qPrintable(mapRoot);
        panel->setGeometry(40, 40, 300, 200);
        (void)painted();
        // Scroll steps as a list scrolls, the last one half out of the window.
        for (const QPoint place :
             {QPoint(40, 37), QPoint(40, 34), QPoint(40, 64), QPoint(41, 10), QPoint(260, 250)}) {
            const std::string at =
                mapRoot.toStdString() + " at " + std::to_string(place.x()) + "," + std::to_string(place.y());
            panel->move(place);
            const QImage scrolled = painted();
            EXPECT_EQ(scrolled, panel->glass().paintFresh().convertToFormat(scrolled.format())) << at;
            // A panel that was never anywhere else, at the same place.
            FrostedBackdrop fresh(QImage(), test::roundedPanel, nullptr, &window);
            fresh.setGeometry(panel->geometry());
            const QImage freshPainted = test::paintedGlass(fresh);
            EXPECT_EQ(scrolled, freshPainted) << at;
            // The whole panel bent and scaled at once shows the same glass to rounding: the
            // band is bent all the way in and the middle is the picture unbent. Off the half
            // scale capture's pixels the middle differs from it by their half-pixel shift, so
            // there only the rims are compared.
            const QImage whole = panel->glass().paintDirect().convertToFormat(scrolled.format());
            const bool inside = place.x() + panel->width() <= window.width()
                && place.y() + panel->height() <= window.height();
            const bool onCapturePixels = place.x() % 2 == 0 && place.y() % 2 == 0;
            if (inside) {
                EXPECT_LE(largest(scrolled, whole, onCapturePixels ? panel->width() : 20), 3) << at;
            }
        }
    }
}

TEST_F(LiquidGlassPanelTest, aSharpCaptureIsSampledSmoothlyAndAHalfScaleOneIsNot)
{
    struct Case {
        bool sharp;
        double scale;
        bool smooth;
    };
    for (const Case c : {Case{true, 1.5, true}, Case{false, 0.5, false}}) {
        backdrop.setPixelRatio(1.5);
        backdrop.setSharp(c.sharp);
        clock.advance(0);
        ASSERT_DOUBLE_EQ(backdrop.publishedScale(), c.scale);
        const QImage map = LiquidGlass::ready();
        const LiquidUniforms values =
            liquidUniforms(QSizeF(panel->size()), QTransform::fromTranslate(60, 50), backdrop.cover());
        const double scale = std::min(1.0, c.scale); // no finer than the screen
        const QImage bent = panel->glass().bentFresh();
        EXPECT_EQ(bent, refractLiquidGlass(values, backdrop.published(), map, c.smooth, scale)) << c.scale;
        EXPECT_NE(bent, refractLiquidGlass(values, backdrop.published(), map, !c.smooth, scale)) << c.scale;
    }
}

TEST_F(LiquidGlassPanelTest, aPanelBuiltBeforeTheMapArrivesTurnsLiquidWhenItDoes)
{
    ASSERT_NO_FATAL_FAILURE(loadTheMapThroughAPipe());
    bool written = false;
    const auto write = [&](const QByteArray &bytes) {
        QFile pipe(mapPipe);
        written = true;
        return pipe.open(QIODevice::WriteOnly) && pipe.write(bytes) == bytes.size();
    };
    const auto unblocks = qScopeGuard([&] {
        if (!written)
            (void)write({});
    });

    auto *late = new FrostedBackdrop(QImage(), test::rectPanel, nullptr, &window);
    late->setGeometry(280, 60, 150, 150);
    late->show(); // built and shown while the map loads
    for (int i = 0; i < 20 && late->glass().renders() == 0; ++i)
        QCoreApplication::processEvents();
    ASSERT_GT(late->glass().renders(), 0); // painted plain
    EXPECT_TRUE(LiquidGlass::ready().isNull());
    EXPECT_EQ(late->glass().refractions(), 0);

    ASSERT_TRUE(write(shippedMap));
    LiquidGlass::load().waitForFinished();
    ASSERT_FALSE(LiquidGlass::ready().isNull());
    for (int i = 0; i < 20 && late->glass().refractions() == 0; ++i)
        QCoreApplication::processEvents(); // the arrival repaints it
    EXPECT_EQ(late->glass().refractions(), 1);
    EXPECT_FALSE(late->glass().bentFresh().isNull());
}

TEST_F(LiquidGlassPanelTest, aPanelGoneBeforeTheMapArrivesIsLeftAlone)
{
    ASSERT_NO_FATAL_FAILURE(loadTheMapThroughAPipe());
    // A panel built while the map loads, closed (with its page) before it arrives.
    {
        auto *page = new QWidget(&window);
        auto *gone = new FrostedBackdrop(QImage(), test::rectPanel, nullptr, page);
        gone->setGeometry(20, 20, 150, 150);
        delete page;
    }
    {
        QFile pipe(mapPipe);
        ASSERT_TRUE(pipe.open(QIODevice::WriteOnly));
        ASSERT_EQ(pipe.write(shippedMap), shippedMap.size());
    }
    LiquidGlass::load().waitForFinished();
    QCoreApplication::processEvents();
    EXPECT_FALSE(LiquidGlass::ready().isNull()); // the map still serves the panels left
}

} // namespace
} // namespace tirven
