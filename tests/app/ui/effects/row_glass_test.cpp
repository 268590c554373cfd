// The glass strip behind a session row: its kept picture must match a fresh paint and the direct
// paint, follow the row's size, place, the published capture, the theme and the transparency
// preference, and be painted again when the list scrolls or the backdrop publishes over it.
#include "ui/effects/frosted_glass.h"
#include "ui/effects/glass_scroll.h"
#include "ui/effects/live_backdrop.h"
#include "ui/effects/row_glass.h"
#include "ui/kit/surfaces.h"
#include "ui/kit/tir_theme.h"

#include "glass_fixture.h"
#include "support/render.h"

#include <QCoreApplication>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QWidget>

#include <gtest/gtest.h>

namespace tirven {
namespace {

// A row painting its glass strip, as the session tiles do.
class GlassRow final : public QWidget {
public:
    using QWidget::QWidget;
    RowGlass glass{this};

    QImage painted()
    {
        QImage image(size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        glass.paint(p);
        return image;
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        glass.paint(p);
    }
    void showEvent(QShowEvent *) override { glass.attach(); }
    void hideEvent(QHideEvent *) override { glass.detach(); }
};

class RowGlassTest : public test::GlassWindowFixture {
protected:
    RowGlassTest()
    {
        paintWallpaper(test::paintDiagonalWallpaper);
        row = new GlassRow(&window);
        row->setGeometry(40, 60, 300, 64);
        window.show();
        clock.advance(0); // the first capture
    }

    GlassRow *row = nullptr;
};

TEST_F(RowGlassTest, theKeptStripMatchesAFreshPaintAndFollowsEveryChange)
{
    ASSERT_FALSE(backdrop.published().isNull());
    const QImage first = row->painted();
    const int renders = row->glass.renders();
    EXPECT_EQ(row->painted(), first);
    EXPECT_EQ(row->glass.renders(), renders); // nothing changed: the kept picture
    EXPECT_EQ(first, row->glass.paintFresh());
    EXPECT_LE(test::largestDifference(first, row->glass.paintDirect()), 2);
    // The strip shows the capture behind it, and its corners are rounded away.
    EXPECT_EQ(qAlpha(first.pixel(150, 32)), 255);
    EXPECT_NE(first.pixel(10, 32), first.pixel(290, 32));
    EXPECT_EQ(qAlpha(first.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(first.pixel(299, 63)), 0);

    struct Change {
        const char *what;
        std::function<void()> apply;
        bool shows = true; // another picture results
    };
    const std::vector<Change> changes{
        {"move (a scroll)", [&] { row->move(120, 200); }},
        {"resize", [&] { row->resize(260, 48); }},
        {"theme", [&] { setTirTheme(&window, tirThemeData(BrandTheme::tirven, AppTheme::green)); }},
        {"transparency", [&] { GlassClarity::provide(&window, 0.3); }},
        {"new capture",
         [&] {
             backdrop.setSigma(2);
             clock.advance(0);
         }},
        {"window resize",
         [&] {
             window.resize(520, 400);
             wallpaper.setGeometry(window.rect());
             clock.advance(0);
         },
         false},
    };
    for (const Change &c : changes) {
        const QImage before = row->painted();
        const int was = row->glass.renders();
        c.apply();
        const QImage now = row->painted();
        EXPECT_EQ(row->glass.renders(), was + 1) << c.what;
        if (c.shows) {
            EXPECT_NE(now, before) << c.what;
        }
        EXPECT_EQ(now, row->glass.paintFresh()) << c.what;
        EXPECT_LE(test::largestDifference(now, row->glass.paintDirect()), 2) << c.what;
    }
}

TEST_F(RowGlassTest, theTransparencyPreferenceVeilsTheStripInThePanelTone)
{
    // Navy has no glass tint: fully clear, the strip is the picture itself.
    const QColor clear = row->painted().pixelColor(150, 32);
    const QColor panel = surfaces(&window).panel();
    struct Case {
        double transparency;
        double veil; // alpha of the panel tone over the picture
    };
    for (const Case c : {Case{1.0, 0.0}, Case{0.5, 0.45}, Case{0.0, 0.9}}) {
        GlassClarity::provide(&window, c.transparency);
        const QColor seen = row->painted().pixelColor(150, 32);
        const auto expect = [&](int picture, int tone) { return c.veil * tone + (1 - c.veil) * picture; };
        EXPECT_NEAR(seen.red(), expect(clear.red(), panel.red()), 2) << c.transparency;
        EXPECT_NEAR(seen.green(), expect(clear.green(), panel.green()), 2) << c.transparency;
        EXPECT_NEAR(seen.blue(), expect(clear.blue(), panel.blue()), 2) << c.transparency;
        EXPECT_EQ(seen.alpha(), 255) << c.transparency;
    }
}

TEST_F(RowGlassTest, withoutAnyPictureOnlyTheVeilShows)
{
    QWidget alone; // no backdrop above
    setTirTheme(&alone, tirThemeData(BrandTheme::tirven, AppTheme::navy));
    GlassRow bare(&alone);
    bare.resize(200, 40);
    EXPECT_EQ(qAlpha(bare.glass.paintFresh().pixel(100, 20)), 0); // clear and untinted: nothing
    GlassClarity::provide(&alone, 0.0);
    const QColor veil = bare.glass.paintFresh().pixelColor(100, 20);
    EXPECT_NEAR(veil.alphaF(), 0.9, 0.01);
    EXPECT_EQ(bare.painted(), bare.glass.paintFresh());
}

TEST_F(RowGlassTest, scrollingAndPublishingRepaintTheStripWithWhatIsBehindItsNewPlace)
{
    row->hide();
    QScrollArea scroll(&window);
    scroll.setGeometry(0, 0, 480, 360);
    scroll.setFrameShape(QFrame::NoFrame);
    scroll.viewport()->setAutoFillBackground(false);
    auto *holder = new QWidget;
    holder->resize(460, 900);
    auto *inside = new GlassRow(holder);
    inside->setGeometry(24, 100, 400, 64);
    scroll.setWidget(holder);
    GlassScroll::follow(&scroll);
    scroll.show();
    QCoreApplication::processEvents();
    const int painted = inside->glass.renders();
    ASSERT_GT(painted, 0);
    const QImage before = inside->painted();

    scroll.verticalScrollBar()->setValue(40);
    QCoreApplication::processEvents();
    EXPECT_GT(inside->glass.renders(), painted);
    const QImage after = inside->painted();
    EXPECT_NE(after, before); // another part of the backdrop lies behind it now
    EXPECT_EQ(after, inside->glass.paintFresh());

    // A change published over the row paints it again; one elsewhere does not.
    const int now = inside->glass.renders();
    backdrop.sourceChanged(&wallpaper, std::vector<QRectF>{QRectF(300, 340, 10, 10)});
    clock.advance(0);
    QCoreApplication::processEvents();
    EXPECT_EQ(inside->glass.renders(), now);
    const QPoint at = inside->mapTo(&window, QPoint(10, 10));
    backdrop.sourceChanged(&wallpaper, std::vector<QRectF>{QRectF(at, QSizeF(10, 10))});
    clock.advance(0);
    QCoreApplication::processEvents();
    EXPECT_EQ(inside->glass.renders(), now + 1);
}

} // namespace
} // namespace tirven
