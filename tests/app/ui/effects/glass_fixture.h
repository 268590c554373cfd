// What the glass tests share: the panels' shapes, the pictures painted behind the glass (a
// diagonal wallpaper, soft glows), a panel's glass painted on its own, and a themed 480 × 360
// window on the fake clock whose wallpaper layer lies behind its glass.
#pragma once

#include "ui/effects/frosted_backdrop.h"
#include "ui/effects/frosted_glass.h"
#include "ui/effects/live_backdrop.h"
#include "ui/kit/tir_theme.h"

#include "support/fakes/fake_clock.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QWidget>

#include <gtest/gtest.h>

#include <vector>

namespace tirven::test {

inline QPainterPath rectPanel(const QRectF &rect)
{
    QPainterPath path;
    path.addRect(rect);
    return path;
}

/** The panels' usual shape: corners of 16. */
inline QPainterPath roundedPanel(const QRectF &rect)
{
    QPainterPath path;
    path.addRoundedRect(rect, 16, 16);
    return path;
}

/** Dark magenta in the top left corner to cyan in the bottom right one. */
inline void paintDiagonalWallpaper(QPainter &p, const QSizeF &size)
{
    QLinearGradient g(0, 0, size.width(), size.height());
    g.setColorAt(0, Qt::darkMagenta);
    g.setColorAt(1, Qt::cyan);
    p.fillRect(QRectF(QPointF(0, 0), size), g);
}

/** Round glows of `radius` around `centres`, `colour` fading out to their rim; added to what lies
 *  below (`CompositionMode_Plus`, as the ember and butterfly layers draw for the glass) or over it. */
inline void paintGlows(QPainter &p, const std::vector<QPointF> &centres, qreal radius, const QColor &colour,
                       QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver)
{
    p.setRenderHint(QPainter::Antialiasing);
    p.setCompositionMode(mode);
    p.setPen(Qt::NoPen);
    QColor rim = colour;
    rim.setAlpha(0);
    for (const QPointF &at : centres) {
        QRadialGradient g(at, radius);
        g.setColorAt(0, colour);
        g.setColorAt(1, rim);
        p.setBrush(g);
        p.drawEllipse(at, radius, radius);
    }
}

/** The panel's glass as it paints itself (its kept picture), over transparency. */
inline QImage paintedGlass(FrostedBackdrop &panel)
{
    QImage image(panel.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    panel.glass().paint(p);
    return image;
}

class GlassWindowFixture : public ::testing::Test {
protected:
    GlassWindowFixture()
    {
        LiveBackdrop::provide(&window, &backdrop);
        setTirTheme(&window, tirThemeData(BrandTheme::tirven, AppTheme::navy));
        window.resize(480, 360);
        wallpaper.setGeometry(window.rect());
    }

    /** The wallpaper's layer, kept between captures. */
    void paintWallpaper(LiveBackdrop::Paint paint)
    {
        backdrop.addSource(&wallpaper, {.layer = 0, .paint = std::move(paint), .keep = true});
    }

    FakeClock clock;
    LiveBackdrop backdrop{clock};
    QWidget window;
    QWidget wallpaper{&window};
};

} // namespace tirven::test
