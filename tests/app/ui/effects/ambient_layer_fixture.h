// A shown 800 × 600 window with its pages, on the fake clock, under an ambient layer pair (the
// embers or the moon butterflies), and the checks every such layer must pass: it runs exactly
// while the clock has it, pauses with the window and the application, and hands the glass its
// changes until it is switched off.
#pragma once

#include "ui/effects/frosted_backdrop.h"
#include "ui/effects/live_backdrop.h"
#include "ui/kit/motion.h"

#include "beat_fixture.h"
#include "glass_fixture.h"

#include <QImage>
#include <QPainterPath>
#include <QRect>
#include <QRegion>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tirven::test {

/** The union of the areas a layer reports. */
inline QRegion regionOf(const std::vector<QRect> &areas)
{
    QRegion region;
    for (const QRect &r : areas)
        region += r;
    return region;
}

/** The glass areas a layer reports without their `margin`: what the glass sees lies inside. */
inline QRegion withoutMargin(const std::vector<QRectF> &areas, double margin)
{
    QRegion region;
    for (const QRectF &r : areas)
        region += r.adjusted(margin, margin, -margin, -margin).toAlignedRect();
    return region;
}

/** Whether every pixel `image` paints (alpha above 0) lies in `region`; names the first that does not. */
inline ::testing::AssertionResult paintsOnlyInside(const QImage &image, const QRegion &region)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) != 0 && !region.contains(QPoint(x, y)))
                return ::testing::AssertionFailure() << "painted at " << x << "," << y;
        }
    }
    return ::testing::AssertionSuccess();
}

class AmbientLayerFixture : public BeatFixture {
protected:
    AmbientLayerFixture()
    {
        window.resize(800, 600);
        pages->setGeometry(window.rect());
        window.show();
    }

    /** A shown glass panel in the pages (or in `parent`). */
    QWidget *panel(QRect geometry, QWidget *parent = nullptr)
    {
        auto *glass = new FrostedBackdrop(QImage(), rectPanel, nullptr, parent ? parent : pages);
        glass->setGeometry(geometry);
        glass->show();
        return glass;
    }

    // The layer runs exactly when the effect clock has it and a timer is pending.
    template<class Layer>
    void expectRunning(const Layer &layer, bool running, const std::string &when)
    {
        EXPECT_EQ(layer.running(), running) << when;
        expectOnTheBeat(&layer, running, when);
    }

    /** A running layer stops while the window is hidden or minimised or the app does not draw. */
    template<class Layer>
    void expectPausesWithTheWindowAndTheApp(Layer &layer)
    {
        expectRunning(layer, true, "on");
        window.hide();
        expectRunning(layer, false, "hidden window");
        clock.advance(1'000);
        window.show();
        expectRunning(layer, true, "shown again");

        window.setWindowState(Qt::WindowMinimized);
        expectRunning(layer, false, "minimised");
        window.setWindowState(Qt::WindowNoState);
        expectRunning(layer, true, "restored");

        for (const Qt::ApplicationState state : {Qt::ApplicationSuspended, Qt::ApplicationHidden}) {
            layer.setAppState(state);
            expectRunning(layer, false, "app state " + std::to_string(int(state)));
            layer.setAppState(Qt::ApplicationInactive);
            expectRunning(layer, true, "an inactive app keeps its layer");
        }
        layer.setAppState(Qt::ApplicationActive);
    }

    /**
     * With a glass panel over the whole window, the backdrop captures the layer's steps while
     * `on`, and nothing of it once `off` has run.
     */
    void expectTheGlassCapturesTheLayerUntilItIsOff(const std::function<void()> &on,
                                                    const std::function<void()> &off)
    {
        LiveBackdrop backdrop(clock);
        LiveBackdrop::provide(&window, &backdrop);
        panel(window.rect());
        const auto lit = [](const QImage &image) {
            int count = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    count += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
            return count;
        };
        on();
        clock.advance(33 * 4);
        const int captures = backdrop.captureCount();
        EXPECT_GT(captures, 0);
        // The layer is the backdrop's only source: what it captured is the layer's glow alone.
        ASSERT_FALSE(backdrop.published().isNull());
        EXPECT_GT(lit(backdrop.published()), 0);
        clock.advance(33 * 6);
        EXPECT_GT(backdrop.captureCount(), captures) << "the steps are captured again";
        off();
        clock.advance(33 * 3);
        const int afterOff = backdrop.captureCount();
        clock.advance(33 * 3);
        EXPECT_EQ(backdrop.captureCount(), afterOff) << "off, the layer is no source any more";
        EXPECT_EQ(lit(backdrop.published()), 0) << "and the glass no longer shows the layer's glow";
    }

    QWidget *pages = new QWidget(&window);
    std::optional<QPointF> pointer;
};

} // namespace tirven::test
