// The avatar's pictures as functions of time: the book's bob and stars, the crystal's turn and
// colours, the character's action sequence, sway, masks and detail box.
#include "host/avatar_drawing.h"

#include <QDir>

#include <gtest/gtest.h>

#include <cmath>

using namespace Qt::StringLiterals;
using namespace tirven;
using namespace tirven::avatar;

namespace {

QImage canvasOf(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// A frame whose every pixel is distinct: the warp moving one shows.
QImage gradientFrame(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgba(x * 255 / w, y * 255 / h, (x * y) % 256, 255));
    return image;
}

void savePicture(const QImage &image, const QString &name)
{
    QDir().mkpath(u"pictures"_s);
    image.save(u"pictures/"_s + name);
}

} // namespace

TEST(AvatarDrawing, themeNamesAreExact)
{
    EXPECT_EQ(themeIndex(u"tirven"), 0);
    EXPECT_EQ(themeIndex(u"violet"), 5);
    EXPECT_EQ(themeIndex(u"Tirven"), -1);
    EXPECT_EQ(themeIndex(u""), -1);
    EXPECT_EQ(themeColors(4).middle, qRgb(226, 72, 96));
}

TEST(AvatarDrawing, bookBobsThroughTwelveStepsOf200Ms)
{
    const int expected[] = {6, 4, 2, 0, -2, -4, -6, -4, -2, 0, 2, 4, 6};
    for (int step = 0; step < 13; ++step) {
        EXPECT_EQ(bookOffset(step * 200, true), expected[step]) << step;
        EXPECT_EQ(bookOffset(step * 200 + 199, true), expected[step]) << step;
        EXPECT_EQ(bookOffset(step * 200, false), 0);
    }
}

TEST(AvatarDrawing, starsDriftWobbleAndTwinkle)
{
    struct Row {
        qint64 a;
        int r;
        int x, y, brightness;
        bool cross;
    };
    // Worked by hand on a 112 x 112 canvas (book offset included: 6 at 0 ms, 0 at 600 ms).
    const Row rows[] = {
        {0, 0, 29, 14 + 5 + 6, 255, true},         {0, 1, 44, 8 + 5 + 6, 255, false},
        {600, 0, 30, -2 + 14 + 5, 115, true}, // o = 2: wobble +1, drift -4 * 2 / 4
        {600, 1, 43, -1 + 8 + 5, 115, false}, // odd row: wobble -1, drift -2 * 2 / 4
        {1100, 0, 30, -3 + 14 + 5 - 4, 204, true}, // o = 3: wobble +1, drift -3; offset -4
    };
    for (const Row &row : rows) {
        const int offset = bookOffset(row.a, true);
        const BookSparkle s = bookSparkles(row.a, 112, 112, offset, true)[size_t(row.r)];
        EXPECT_EQ(s.x, row.x) << row.a << " row " << row.r;
        EXPECT_EQ(s.brightness, row.brightness) << row.a << " row " << row.r;
        EXPECT_EQ(s.cross, row.cross);
        EXPECT_EQ(s.y, row.y) << row.a << " row " << row.r;
    }
    // Still: every star at its rest place, at full brightness.
    const auto still = bookSparkles(5'000, 112, 112, 0, false);
    EXPECT_EQ(still[1].x, 44);
    EXPECT_EQ(still[1].y, 13);
    EXPECT_EQ(still[1].brightness, 255);
}

TEST(AvatarDrawing, starsNeverCoverTheBook)
{
    // A book that fills the middle of the canvas, half of it only partly opaque.
    QImage source(112, 102, QImage::Format_ARGB32_Premultiplied);
    source.fill(Qt::transparent);
    for (int y = 10; y < 90; ++y)
        for (int x = 10; x < 100; ++x)
            source.setPixel(x, y, x < 55 ? qRgba(20, 10, 5, 40) : qRgba(200, 100, 50, 255));
    const QImage book = layoutBookImage(source);
    ASSERT_EQ(book.size(), QSize(112, 112));
    EXPECT_EQ(qAlpha(book.pixel(50, 4)), 0); // the picture starts 5 rows down

    QImage canvas = canvasOf(112, 112);
    int starPixels = 0;
    for (qint64 a : {0, 130, 600, 1'700, 2'400}) {
        drawBookScene(canvas, book, a, true);
        const int offset = bookOffset(a, true);
        for (int y = 0; y < 112; ++y) {
            for (int x = 0; x < 112; ++x) {
                const int from = y - offset;
                const QRgb under = from >= 0 && from < 112 ? book.pixel(x, from) : 0;
                if (qAlpha(under) > 0)
                    ASSERT_EQ(canvas.pixel(x, y), under) << a << ' ' << x << ',' << y;
                else if (qAlpha(canvas.pixel(x, y)) > 0)
                    ++starPixels;
            }
        }
    }
    EXPECT_GT(starPixels, 24 * 5);
    savePicture(canvas, u"avatar-book-stars.png"_s);
}

TEST(AvatarDrawing, crystalTurnsOnceEveryTwelveSeconds)
{
    const std::vector<CrystalFace> start = crystalFaces(0, 0);
    const std::vector<CrystalFace> turned = crystalFaces(0, 12);
    const std::vector<CrystalFace> half = crystalFaces(0, 6);
    ASSERT_FALSE(start.empty());
    ASSERT_EQ(start.size(), turned.size());
    for (size_t f = 0; f < start.size(); ++f) {
        for (int v = 0; v < 3; ++v) {
            EXPECT_NEAR(start[f].points[size_t(v)].x(), turned[f].points[size_t(v)].x(), 1e-6);
            EXPECT_NEAR(start[f].points[size_t(v)].y(), turned[f].points[size_t(v)].y(), 1e-6);
        }
    }
    // The apexes do not move; the tilt shows the top of the body: its apex projects higher.
    EXPECT_NEAR(start.front().points[0].x(), 56, 1e-9);
    const double tilt = 17 * M_PI / 180;
    const double topY = 56 + (-23 * std::cos(tilt)) * 220 / (-23 * std::sin(tilt) + 220);
    EXPECT_NEAR(start.front().points[0].y(), topY, 1e-9);
    EXPECT_NEAR(topY, 33.31, 0.01);
    bool moved = false;
    for (const CrystalFace &a : half) {
        for (const CrystalFace &b : start)
            moved = moved || (a.pyramid == b.pyramid && a.index == b.index && a.points[1] != b.points[1]);
    }
    EXPECT_TRUE(moved);
    // Every face drawn turns toward the viewer: within a pyramid, its corners wind one way on
    // the screen (the two pyramids list their corners in opposite turns).
    auto winding = [](const CrystalFace &face) {
        const QPointF u = face.points[1] - face.points[0];
        const QPointF w = face.points[2] - face.points[0];
        return u.x() * w.y() - u.y() * w.x();
    };
    std::array<int, 2> positive{};
    std::array<int, 2> count{};
    for (const CrystalFace &face : start) {
        ++count[size_t(face.pyramid)];
        positive[size_t(face.pyramid)] += winding(face) > 0 ? 1 : 0;
    }
    EXPECT_GT(count[0], 0);
    EXPECT_GT(count[1], 0);
    for (size_t j = 0; j < 2; ++j)
        EXPECT_TRUE(positive[j] == 0 || positive[j] == count[j]) << j;
    EXPECT_NE(positive[0] > 0, positive[1] > 0);
}

TEST(AvatarDrawing, themeChangesOnlyTheCrystalsColours)
{
    const std::vector<CrystalFace> blue = crystalFaces(0, 3.5);
    const std::vector<CrystalFace> red = crystalFaces(4, 3.5);
    ASSERT_EQ(blue.size(), red.size());
    for (size_t f = 0; f < blue.size(); ++f) {
        EXPECT_EQ(blue[f].points, red[f].points);
        EXPECT_GT(blue[f].apexColor.blue(), blue[f].apexColor.red() - 40);
        EXPECT_GT(red[f].apexColor.red(), red[f].apexColor.blue());
        EXPECT_EQ(blue[f].apexColor.alpha(), 240);
        EXPECT_EQ(blue[f].edgeColor.alpha(), 230);
    }

    // On the canvas: opaque in the middle, clear at the corners; sparkles only when animated.
    QImage still = canvasOf(112, 112);
    QImage moving = canvasOf(112, 112);
    drawCrystal(still, 4, 1.0, false);
    drawCrystal(moving, 4, 1.0, true);
    EXPECT_GT(qAlpha(still.pixel(56, 56)), 200);
    EXPECT_EQ(qAlpha(still.pixel(2, 2)), 0);
    EXPECT_EQ(qAlpha(still.pixel(109, 109)), 0);
    EXPECT_NE(still, moving);
    for (int theme = 0; theme < 6; ++theme) {
        QImage picture = canvasOf(112, 112);
        drawCrystal(picture, theme, 1.0, true);
        savePicture(picture, u"avatar-crystal-%1.png"_s.arg(themeNames()[size_t(theme)]));
    }
}

TEST(AvatarDrawing, actionSequencePlaysOnceEveryFortySeconds)
{
    struct Row {
        double t;
        std::optional<FrameBlend> blend;
    };
    const Row rows[] = {
        {0, std::nullopt},
        {39.99, std::nullopt},
        {40, FrameBlend{0, 1, 0}},
        {41.0625, FrameBlend{25, 26, 0.5}},
        {41.98, FrameBlend{47, 0, 0.52}}, // the last frame fades into the first
        {42.0, std::nullopt}, // 48 frames at 24 per second take 2 s
        {45, std::nullopt},
        {80.5, FrameBlend{12, 13, 0}},
    };
    for (const Row &row : rows) {
        const std::optional<FrameBlend> got = actionFrames(row.t, 24, 48);
        ASSERT_EQ(got.has_value(), row.blend.has_value()) << row.t;
        if (!got)
            continue;
        EXPECT_EQ(got->first, row.blend->first) << row.t;
        EXPECT_EQ(got->second, row.blend->second) << row.t;
        EXPECT_NEAR(got->q, row.blend->q, 1e-6) << row.t;
    }
    EXPECT_EQ(actionFrames(41, 24, 0), std::nullopt);
}

TEST(AvatarDrawing, swayRestsAroundTheActionSequence)
{
    auto still = [](const Sway &s) {
        return s.lowerDx == 0 && s.lowerDy == 0 && s.upperDx == 0 && s.upperDy == 0;
    };
    EXPECT_TRUE(still(swayAt(0, 24, 48))); // fades in over the first 0.8 s
    EXPECT_TRUE(still(swayAt(40, 24, 48))); // faded out before the sequence
    EXPECT_TRUE(still(swayAt(41, 24, 48))); // during it
    EXPECT_FALSE(still(swayAt(43.5, 24, 48))); // back after it
    const Sway mid = swayAt(20.3, 24, 48);
    EXPECT_FALSE(still(mid));
    // Between 5.1 s and 6.7 s of each 6.7 s cycle the lower part rests.
    const Sway resting = swayAt(6.7 * 2 + 5.5, 24, 48);
    EXPECT_EQ(resting.lowerDx, 0);
    EXPECT_EQ(resting.lowerDy, 0);
    EXPECT_NE(resting.upperDx, 0);
}

TEST(AvatarDrawing, masksAndDetailBoxSitOnTheFigure)
{
    const WarpMasks mage = warpMasks(Figure::mage, 80, 60);
    ASSERT_EQ(mage.lower.size(), size_t(80 * 60));
    auto at = [](const WarpMasks &m, const std::vector<float> &v, int j, int i) {
        return v[size_t(i) * size_t(m.width) + size_t(j)];
    };
    EXPECT_GT(at(mage, mage.lower, 32, 39), 0.99f); // (0.406, 0.658): the lower centre
    EXPECT_GT(at(mage, mage.upper, 48, 17), 0.99f); // (0.606, 0.292): the upper centre
    EXPECT_EQ(at(mage, mage.lower, 0, 0), 0.f);
    EXPECT_EQ(at(mage, mage.upper, 79, 59), 0.f);
    EXPECT_EQ(at(mage, mage.lower, 32, 50), 0.f); // below the cut at y 0.73
    const WarpMasks tir = warpMasks(Figure::tir, 80, 60);
    EXPECT_GT(at(tir, tir.lower, 22, 39), 0.99f); // cx 0.278
    EXPECT_LT(at(tir, tir.lower, 32, 39), at(mage, mage.lower, 32, 39));

    struct Row {
        int j, i;
        bool inside;
    };
    // mage at 80 x 60: (j - 1) / 78 in [0.214, 0.3125) and (i - 1) / 58 in [0.41, 0.561).
    const Row rows[] = {{17, 30, false}, {18, 30, true}, {25, 30, true}, {26, 30, false},
                        {20, 24, false}, {20, 25, true}, {20, 33, true}, {20, 34, false}};
    for (const Row &row : rows)
        EXPECT_EQ(inDetailBox(Figure::mage, row.j, row.i, 80, 60), row.inside) << row.j << ',' << row.i;
}

TEST(AvatarDrawing, idlePoseWarpsFrameZeroAndPlaysTheDetailBox)
{
    const int w = 80;
    const int h = 60;
    const QImage frame0 = gradientFrame(w, h);
    QImage detail(w, h, QImage::Format_ARGB32_Premultiplied);
    detail.fill(qRgba(1, 2, 3, 255));
    const WarpMasks masks = warpMasks(Figure::mage, w, h);

    // No sway: frame 0 itself outside the box, the detail frame inside it.
    QImage canvas = canvasOf(w, h);
    drawIdle(canvas, Figure::mage, frame0, &detail, masks, Sway{});
    int inBox = 0;
    for (int i = 0; i < h; ++i) {
        for (int j = 0; j < w; ++j) {
            const bool box = inDetailBox(Figure::mage, j, i, w, h);
            inBox += box ? 1 : 0;
            ASSERT_EQ(canvas.pixel(j, i), box ? detail.pixel(j, i) : frame0.pixel(j, i)) << j << ',' << i;
        }
    }
    EXPECT_EQ(inBox, 8 * 9);

    // A sway moves the pixels under the masks and only those.
    const Sway sway{.lowerDx = 0.4, .lowerDy = 0.2, .upperDx = 0.2, .upperDy = 0.24};
    drawIdle(canvas, Figure::mage, frame0, nullptr, masks, sway);
    EXPECT_NE(canvas.pixel(32, 39), frame0.pixel(32, 39));
    EXPECT_EQ(canvas.pixel(0, 0), frame0.pixel(0, 0));
    EXPECT_NE(canvas.pixel(20, 30), detail.pixel(20, 30)); // no detail frame: the box is warped too
}

TEST(AvatarDrawing, framesBlendByteByByte)
{
    QImage a(4, 2, QImage::Format_ARGB32_Premultiplied);
    QImage b(4, 2, QImage::Format_ARGB32_Premultiplied);
    a.fill(qRgba(0, 0, 0, 0));
    b.fill(qRgba(255, 255, 255, 255));
    QImage canvas = canvasOf(4, 2);
    blendFrames(canvas, a, b, 0.5);
    EXPECT_EQ(canvas.pixel(3, 1), qRgba(128, 128, 128, 128)); // 127.5 rounds up
    blendFrames(canvas, a, b, 0.25);
    EXPECT_EQ(canvas.pixel(0, 0), qRgba(64, 64, 64, 64)); // 63.75
}
