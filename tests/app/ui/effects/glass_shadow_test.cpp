// The shadows of the glass panels: a layer behind each panel, made after the panel's first
// frame, blurred once per size and theme (a kept picture equal to a fresh one), following the
// panel, left out under the panel's inside (painting the glass again does not paint them), and
// spilling 24 px beyond the sides of a scroll view but not above or below it.
#include "ui/effects/frosted_backdrop.h"
#include "ui/effects/glass_shadow.h"
#include "ui/effects/live_backdrop.h"
#include "ui/kit/tir_theme.h"

#include "glass_fixture.h"

#include <QCoreApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

namespace tirven {
namespace {

// Records the paints a widget receives.
class PaintWatch final : public QObject {
public:
    explicit PaintWatch(QWidget *watched) { watched->installEventFilter(this); }
    int paints = 0;
    QRegion painted;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            ++paints;
            painted += static_cast<QPaintEvent *>(event)->region();
        }
        return false;
    }
};

class GlassShadowTest : public ::testing::Test {
protected:
    GlassShadowTest()
    {
        LiveBackdrop::provide(&window, &backdrop);
        setTirTheme(&window, tirThemeData(BrandTheme::tirven, AppTheme::navy));
        window.resize(640, 480);
        panel = new FrostedBackdrop(QImage(), test::roundedPanel, nullptr, &window);
        panel->setGeometry(120, 100, 300, 160);
    }
    // Shows the window and lets it paint: the panel's first frame, then its shadows' layer.
    GlassShadow *shownShadow(QWidget *of = nullptr)
    {
        window.show();
        for (int i = 0; i < 4; ++i)
            QCoreApplication::processEvents();
        return GlassShadow::of(of ? of : panel);
    }
    // A point of `panel` in the layer's coordinates.
    QPoint inLayer(GlassShadow *shadow, QWidget *of, QPoint point)
    {
        return shadow->mapFrom(&window, of->mapTo(&window, point));
    }

    test::FakeClock clock;
    LiveBackdrop backdrop{clock};
    QWidget window;
    FrostedBackdrop *panel = nullptr;
};

TEST_F(GlassShadowTest, theTwoShadowsFallBelowThePanel)
{
    const auto &shadows = FrostedBackdrop::shadows();
    EXPECT_EQ(shadows[0].color, QColor(0, 0, 0, 64)); // black at 0.25
    EXPECT_EQ(shadows[0].offset, QPointF(0, 12));
    EXPECT_EQ(shadows[0].blur, 40);
    EXPECT_EQ(shadows[1].color, QColor(0, 0, 0, 89)); // black at 0.35
    EXPECT_EQ(shadows[1].offset, QPointF(0, 1));
    EXPECT_EQ(shadows[1].blur, 4);

    GlassShadow *shadow = shownShadow();
    ASSERT_NE(shadow, nullptr);
    EXPECT_EQ(shadow->objectName(), QStringLiteral("glass-shadow"));
    EXPECT_TRUE(shadow->testAttribute(Qt::WA_TransparentForMouseEvents));
    const QMargins m = GlassShadow::reach();
    EXPECT_EQ(shadow->geometry(), panel->geometry().marginsAdded(m));
    const QImage picture = shadow->picture();
    ASSERT_FALSE(picture.isNull());
    const auto alphaAt = [&](int x, int y) { return qAlpha(picture.pixel(m.left() + x, m.top() + y)); };
    // Darker just below the panel than just above it, fading with distance, clear far away.
    EXPECT_GT(alphaAt(150, 172), alphaAt(150, -12));
    EXPECT_GT(alphaAt(150, 172), alphaAt(150, 200));
    EXPECT_GT(alphaAt(150, 172), 20);
    EXPECT_EQ(alphaAt(-m.left(), -m.top()), 0);
    // Under the panel both shadows add up to at most 1 - 0.75 × 0.65 of black.
    EXPECT_LE(alphaAt(150, 80), 132);
    EXPECT_GT(alphaAt(150, 80), 120);
    EXPECT_EQ(qRed(picture.pixel(m.left() + 150, m.top() + 80)), 0);
}

TEST_F(GlassShadowTest, theLayerIsMadeAfterTheFirstFrameAndBlurredOncePerSizeAndTheme)
{
    window.show();
    EXPECT_EQ(GlassShadow::of(panel), nullptr); // nothing before the panel's first frame
    GlassShadow *shadow = shownShadow();
    ASSERT_NE(shadow, nullptr);
    ASSERT_EQ(shadow->renders(), 1);
    EXPECT_EQ(shadow->picture(), shadow->paintFresh());

    struct Change {
        const char *what;
        std::function<void()> apply;
        bool blursAgain;
    };
    const std::vector<Change> changes{
        {"move", [&] { panel->move(60, 40); }, false},
        {"glass repaint", [&] { panel->update(); }, false},
        {"resize", [&] { panel->resize(360, 120); }, true},
        {"theme", [&] { setTirTheme(&window, tirThemeData(BrandTheme::tirven, AppTheme::white)); }, true},
        {"same theme again", [&] { setTirTheme(&window, tirThemeData(BrandTheme::tirven, AppTheme::white)); },
         false},
    };
    for (const Change &c : changes) {
        const int was = shadow->renders();
        c.apply();
        shadow->repaint(); // whatever the change repaints, the layer paints at least once
        EXPECT_EQ(shadow->renders(), was + (c.blursAgain ? 1 : 0)) << c.what;
        EXPECT_EQ(shadow->picture(), shadow->paintFresh()) << c.what;
        EXPECT_EQ(shadow->geometry(), panel->geometry().marginsAdded(GlassShadow::reach())) << c.what;
    }
}

TEST_F(GlassShadowTest, repaintingTheGlassLeavesTheShadowsUnderItsInsideAlone)
{
    GlassShadow *shadow = shownShadow();
    ASSERT_NE(shadow, nullptr);
    PaintWatch watch(shadow);
    panel->update();
    QCoreApplication::processEvents();
    const QPoint middle = inLayer(shadow, panel, QPoint(150, 80));
    EXPECT_FALSE(shadow->mask().contains(middle));
    EXPECT_FALSE(watch.painted.contains(middle));
    // Only the rim band around the panel's outline can be painted again, never its inside.
    EXPECT_FALSE(watch.painted.intersects(QRect(inLayer(shadow, panel, QPoint(20, 20)), QSize(260, 120))));
}

TEST_F(GlassShadowTest, inAScrollViewTheShadowsSpillOnlyTwentyFourBeyondItsSides)
{
    panel->hide();
    QWidget host(&window);
    host.setGeometry(window.rect());
    QScrollArea scroll(&host);
    scroll.setGeometry(100, 80, 400, 300);
    scroll.setFrameShape(QFrame::NoFrame);
    scroll.setWidgetResizable(true);
    scroll.viewport()->setAutoFillBackground(false);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 12, 0, 24); // the panel fills the view's width
    auto *inside = new FrostedBackdrop(QImage(), test::roundedPanel, nullptr);
    inside->setFixedHeight(500);
    column->addWidget(inside);
    scroll.setWidget(content);
    host.show();
    GlassShadow *shadow = shownShadow(inside);
    ASSERT_NE(shadow, nullptr);
    EXPECT_EQ(shadow->parentWidget(), &host);
    const auto seenInHost = [&] { return shadow->mask().translated(shadow->pos()).boundingRect(); };
    QRect seen = seenInHost();
    EXPECT_EQ(seen.left(), scroll.geometry().left() - 24);
    EXPECT_EQ(seen.right(), scroll.geometry().right() + 24);
    EXPECT_GE(seen.top(), scroll.geometry().top());
    EXPECT_LE(seen.bottom(), scroll.geometry().bottom());

    // Scrolling moves the shadows with the panel, still within the same bounds.
    const QPoint before = shadow->pos();
    scroll.verticalScrollBar()->setValue(100);
    QCoreApplication::processEvents();
    EXPECT_EQ(shadow->pos(), before - QPoint(0, 100));
    EXPECT_EQ(shadow->geometry(),
              QRect(inside->mapTo(&host, QPoint(0, 0)), inside->size()).marginsAdded(GlassShadow::reach()));
    seen = seenInHost();
    EXPECT_GE(seen.top(), scroll.geometry().top());
    EXPECT_LE(seen.bottom(), scroll.geometry().bottom());

    // The layer goes with its panel.
    delete inside;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(host.findChild<QWidget *>(QStringLiteral("glass-shadow")), nullptr);
}

// A column rebuilt for another layout takes its panel out of the old scroll view (leaving it
// without a parent for a while), drops the old column and puts the panel into a new one: the
// shadows follow the panel into its new column.
TEST_F(GlassShadowTest, aPanelMovedIntoARebuiltColumnKeepsItsShadows)
{
    panel->hide();
    auto *card = new QWidget;
    auto *cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(0, 0, 0, 0);
    auto *inside = new FrostedBackdrop(QImage(), test::roundedPanel, nullptr);
    inside->setFixedHeight(160);
    cardLayout->addWidget(inside);
    // Builds a column holding the card in a scroll view, the way the page arranges it.
    const auto column = [&](QScrollArea *&scroll) {
        auto *host = new QWidget;
        auto *hostLayout = new QVBoxLayout(host);
        hostLayout->setContentsMargins(100, 80, 140, 100);
        scroll = new QScrollArea;
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        auto *content = new QWidget;
        auto *contentLayout = new QVBoxLayout(content);
        contentLayout->setContentsMargins(0, 12, 0, 24);
        contentLayout->addWidget(card);
        contentLayout->addStretch(1);
        scroll->setWidget(content);
        hostLayout->addWidget(scroll);
        host->setParent(&window);
        host->setGeometry(window.rect());
        host->show();
        return host;
    };
    QScrollArea *scroll = nullptr;
    QWidget *before = column(scroll);
    GlassShadow *shadow = shownShadow(inside);
    ASSERT_NE(shadow, nullptr);
    ASSERT_EQ(shadow->parentWidget(), before);

    card->setParent(nullptr);
    delete scroll->takeWidget();
    before->hide();
    before->deleteLater();
    QWidget *after = column(scroll);
    for (int i = 0; i < 4; ++i)
        QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    shadow = GlassShadow::of(inside);
    ASSERT_NE(shadow, nullptr) << "the shadows went with the old column";
    EXPECT_EQ(shadow->parentWidget(), after);
    EXPECT_TRUE(shadow->isVisible());
    EXPECT_EQ(shadow->geometry(),
              QRect(inside->mapTo(after, QPoint(0, 0)), inside->size()).marginsAdded(GlassShadow::reach()));
    EXPECT_EQ(shadow->mask().translated(shadow->pos()).boundingRect().left(), scroll->geometry().left() - 24);

    // The scroll view itself taken out, its old column dropped before it is put into another.
    scroll->setParent(nullptr);
    after->hide();
    after->deleteLater();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    auto *last = new QWidget(&window);
    last->setGeometry(window.rect());
    (new QVBoxLayout(last))->addWidget(scroll);
    last->show();
    for (int i = 0; i < 4; ++i)
        QCoreApplication::processEvents();
    shadow = GlassShadow::of(inside);
    ASSERT_NE(shadow, nullptr) << "the shadows went with the column the scroll view left";
    EXPECT_EQ(shadow->parentWidget(), last);
    EXPECT_TRUE(shadow->isVisible());
    EXPECT_EQ(shadow->geometry(),
              QRect(inside->mapTo(last, QPoint(0, 0)), inside->size()).marginsAdded(GlassShadow::reach()));
}

} // namespace
} // namespace tirven
