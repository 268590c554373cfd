// Draws the branding pictures of the asset bundle: the wordmark of the title bar (white, so the
// host can tint it), the closed book of the start-up preview, the pixel book of the narrow app
// bar and the about panel, the update scroll, the brand crystal with its highlight, and the three
// built-in wallpapers with their glass copies (made by the same code that makes a custom
// wallpaper's). Our own drawings, made at build time: make_branding <output folder> [display font file]
#include "platform/settings/wallpaper_import.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRandomGenerator>

#include <png.h>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

QImage wordmark(const QString &family)
{
    // Four times the caption's 19 units, so it stays sharp when scaled.
    constexpr int height = 76;
    QFont font(family);
    font.setWeight(QFont::DemiBold);
    font.setPixelSize(88);
    font.setLetterSpacing(QFont::PercentageSpacing, 104);
    const QString text = u"Tirven"_s;

    QPainterPath path;
    path.addText(0, 0, font, text);
    const QRectF bounds = path.boundingRect();
    const qreal scale = (height - 4) / bounds.height();
    QImage image(int(bounds.width() * scale) + 4, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(2, 2);
    painter.scale(scale, scale);
    painter.translate(-bounds.topLeft());
    painter.fillPath(path, Qt::white);
    return image;
}

QImage closedBook()
{
    // Four times the preview's 84 units.
    constexpr int side = 336;
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    // Soft shadow under the book.
    QRadialGradient shadow(QPointF(172, 300), 120);
    shadow.setColorAt(0, QColor(0, 0, 0, 110));
    shadow.setColorAt(1, QColor(0, 0, 0, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(shadow);
    p.drawEllipse(QPointF(172, 300), 120, 22);

    const QRectF cover(74, 34, 196, 256);

    // Pages seen at the fore-edge and the bottom, behind the cover.
    QPainterPath pages;
    pages.addRoundedRect(QRectF(cover.left() + 18, cover.top() + 8, cover.width() - 8, cover.height() - 4),
                         10, 10);
    p.setBrush(QColor(0xEF, 0xE6, 0xD2));
    p.drawPath(pages);
    p.setPen(QPen(QColor(0xC9, 0xBC, 0xA2), 2));
    for (int i = 0; i < 4; ++i) {
        const qreal x = cover.right() + 1 + i * 3;
        p.drawLine(QPointF(x, cover.top() + 22), QPointF(x, cover.bottom() - 12));
    }
    p.setPen(Qt::NoPen);

    // The cover.
    QLinearGradient coverFill(cover.topLeft(), cover.bottomRight());
    coverFill.setColorAt(0, QColor(0x6A, 0x4C, 0xC2));
    coverFill.setColorAt(1, QColor(0x38, 0x24, 0x78));
    QPainterPath coverPath;
    coverPath.addRoundedRect(cover, 14, 14);
    p.setBrush(coverFill);
    p.drawPath(coverPath);

    // The spine, darker, with two gilt bands.
    const QRectF spine(cover.left(), cover.top(), 30, cover.height());
    QPainterPath spinePath;
    spinePath.addRoundedRect(spine, 14, 14);
    spinePath.addRect(spine.adjusted(14, 0, 0, 0));
    p.setBrush(QColor(0x2A, 0x1A, 0x5C));
    p.drawPath(spinePath.simplified());
    const QColor gilt(0xE8, 0xC8, 0x77);
    p.setBrush(gilt);
    p.drawRect(QRectF(spine.left() + 4, spine.top() + 36, spine.width() - 8, 5));
    p.drawRect(QRectF(spine.left() + 4, spine.bottom() - 41, spine.width() - 8, 5));

    // A gilt frame and a crystal on the cover.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0xE8, 0xC8, 0x77, 170), 3));
    p.drawRoundedRect(QRectF(cover.left() + 46, cover.top() + 22, cover.width() - 68, cover.height() - 44), 8,
                      8);
    const QPointF c(cover.left() + 46 + (cover.width() - 68) / 2, cover.center().y() - 6);
    QPainterPath gem;
    gem.moveTo(c + QPointF(0, -46));
    gem.lineTo(c + QPointF(30, -10));
    gem.lineTo(c + QPointF(0, 46));
    gem.lineTo(c + QPointF(-30, -10));
    gem.closeSubpath();
    QLinearGradient gemFill(c + QPointF(-30, -46), c + QPointF(30, 46));
    gemFill.setColorAt(0, QColor(0xF6, 0xE7, 0xB8));
    gemFill.setColorAt(1, QColor(0xC9, 0x9A, 0x3E));
    p.setPen(Qt::NoPen);
    p.setBrush(gemFill);
    p.drawPath(gem);
    p.setPen(QPen(QColor(0x38, 0x24, 0x78, 150), 2));
    p.drawLine(c + QPointF(-30, -10), c + QPointF(30, -10));
    p.drawLine(c + QPointF(0, -46), c + QPointF(0, 46));

    // A ribbon bookmark below the pages.
    QPainterPath ribbon;
    const qreal rx = cover.left() + 150;
    ribbon.moveTo(rx, cover.bottom() - 6);
    ribbon.lineTo(rx + 16, cover.bottom() - 6);
    ribbon.lineTo(rx + 16, cover.bottom() + 30);
    ribbon.lineTo(rx + 8, cover.bottom() + 22);
    ribbon.lineTo(rx, cover.bottom() + 30);
    ribbon.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xC2, 0x3B, 0x4E));
    p.drawPath(ribbon);
    return image;
}

// The sidebar's update scroll (twice its 52 x 45.7 size): a parchment sheet between two rolls.
QImage updateScroll()
{
    QImage image(104, 92, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF sheet(18, 14, 68, 64);
    QLinearGradient paper(sheet.topLeft(), sheet.topRight());
    paper.setColorAt(0, QColor(0xE9, 0xD9, 0xB4));
    paper.setColorAt(0.5, QColor(0xF7, 0xEC, 0xCF));
    paper.setColorAt(1, QColor(0xE2, 0xCF, 0xA6));
    p.setPen(QPen(QColor(0x8A, 0x6A, 0x3A), 2));
    p.setBrush(paper);
    p.drawRect(sheet);
    for (const qreal y : {10.0, 82.0}) {
        const QRectF roll(8, y - 8, 88, 16);
        QLinearGradient wood(roll.topLeft(), roll.bottomLeft());
        wood.setColorAt(0, QColor(0xC9, 0x9A, 0x5E));
        wood.setColorAt(0.5, QColor(0xF0, 0xD3, 0x9A));
        wood.setColorAt(1, QColor(0x9C, 0x6F, 0x3C));
        p.setBrush(wood);
        p.drawRoundedRect(roll, 8, 8);
    }
    return image;
}

// The fill of the scroll: a white arrow pointing down, tinted by the program.
QImage updateScrollArrow()
{
    QImage image(104, 92, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath arrow;
    arrow.moveTo(44, 22);
    arrow.lineTo(60, 22);
    arrow.lineTo(60, 46);
    arrow.lineTo(72, 46);
    arrow.lineTo(52, 70);
    arrow.lineTo(32, 46);
    arrow.lineTo(44, 46);
    arrow.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawPath(arrow);
    return image;
}

// The brand crystal, 27 wide for 43 high at four times its 21-unit use: facets in greys from
// white to a dim grey, so that multiplied by a colour it shows that colour lit from the upper left.
constexpr int kCrystalWidth = 108;
constexpr int kCrystalHeight = 172;

struct CrystalPoints {
    QPointF top{54, 2};
    QPointF bottom{54, 170};
    QPointF left{3, 62};
    QPointF right{105, 62};
    QPointF innerLeft{29, 70};
    QPointF front{54, 78};
    QPointF innerRight{79, 70};
};

QImage crystal()
{
    const CrystalPoints c;
    QImage image(kCrystalWidth, kCrystalHeight, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const struct {
        QPolygonF facet;
        int grey;
    } facets[] = {
        {{c.top, c.left, c.innerLeft}, 255},      {{c.top, c.innerLeft, c.front}, 232},
        {{c.top, c.front, c.innerRight}, 200},    {{c.top, c.innerRight, c.right}, 168},
        {{c.left, c.innerLeft, c.bottom}, 196},   {{c.innerLeft, c.front, c.bottom}, 172},
        {{c.front, c.innerRight, c.bottom}, 146}, {{c.innerRight, c.right, c.bottom}, 118},
    };
    for (const auto &f : facets) {
        p.setBrush(QColor(f.grey, f.grey, f.grey));
        p.drawPolygon(f.facet);
    }
    return image;
}

// The crystal's highlight, drawn over it in white: a glint on the upper left facet and the
// facet edges catching the light.
QImage crystalLight()
{
    const CrystalPoints c;
    QImage image(kCrystalWidth, kCrystalHeight, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 210));
    p.drawPolygon(QPolygonF{QPointF(50, 12), QPointF(20, 56), QPointF(27, 60), QPointF(52, 20)});
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(255, 255, 255, 90), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(QPolygonF{c.left, c.innerLeft, c.front, c.innerRight, c.right});
    p.drawLine(c.top, c.front);
    p.drawLine(c.front, c.bottom);
    return image;
}

// The built-in wallpapers: 1920 x 1080, dark enough for light text and glass over them.
constexpr int kWallpaperWidth = 1920;
constexpr int kWallpaperHeight = 1080;

QImage wallpaperCanvas()
{
    QImage image(kWallpaperWidth, kWallpaperHeight, QImage::Format_RGB32);
    image.fill(Qt::black);
    return image;
}

void glow(QPainter &p, QPointF centre, qreal radius, QColor colour)
{
    QRadialGradient g(centre, radius);
    g.setColorAt(0, colour);
    colour.setAlpha(0);
    g.setColorAt(1, colour);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawEllipse(centre, radius, radius);
}

// A reading room at night: shelves of books on both walls, a desk lamp's warm pool of light.
QImage libraryWallpaper()
{
    QImage image = wallpaperCanvas();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient wall(0, 0, 0, kWallpaperHeight);
    wall.setColorAt(0, QColor(0x1A, 0x14, 0x22));
    wall.setColorAt(0.7, QColor(0x24, 0x1A, 0x1C));
    wall.setColorAt(1, QColor(0x12, 0x0E, 0x10));
    p.fillRect(image.rect(), wall);
    QRandomGenerator random(20261);
    const QColor spines[] = {QColor(0x6A, 0x2E, 0x2E), QColor(0x2E, 0x4A, 0x6A), QColor(0x3C, 0x5A, 0x34),
                             QColor(0x7A, 0x5A, 0x2A), QColor(0x4A, 0x32, 0x6A), QColor(0x5C, 0x3A, 0x28)};
    for (const auto &[left, right] : {std::pair{60, 700}, std::pair{1220, 1860}}) {
        p.fillRect(QRect(left - 20, 60, right - left + 40, 960), QColor(0x2A, 0x1C, 0x14));
        for (int shelf = 0; shelf < 5; ++shelf) {
            const int floor = 240 + shelf * 190;
            p.fillRect(QRect(left - 20, floor, right - left + 40, 16), QColor(0x4A, 0x32, 0x20));
            int x = left;
            while (x < right - 14) {
                const int width = 14 + int(random.bounded(22));
                const int height = 110 + int(random.bounded(50));
                QColor colour = spines[random.bounded(int(std::size(spines)))];
                colour = colour.darker(100 + int(random.bounded(60)));
                p.fillRect(QRect(x, floor - height, width - 2, height), colour);
                p.fillRect(QRect(x + 2, floor - height + 16, width - 6, 4), QColor(0xC9, 0xA8, 0x5C, 120));
                x += width;
            }
        }
    }
    // The window between the shelves, with a few stars.
    const QRectF window(820, 140, 280, 420);
    QLinearGradient sky(window.topLeft(), window.bottomLeft());
    sky.setColorAt(0, QColor(0x10, 0x1C, 0x3A));
    sky.setColorAt(1, QColor(0x2A, 0x2A, 0x50));
    p.setPen(QPen(QColor(0x4A, 0x32, 0x20), 14));
    p.setBrush(sky);
    p.drawRoundedRect(window, 140, 140, Qt::AbsoluteSize);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 24; ++i) {
        const QPointF star(window.left() + 30 + random.bounded(220), window.top() + 60 + random.bounded(320));
        p.setBrush(QColor(0xF4, 0xEE, 0xD8, 120 + int(random.bounded(120))));
        p.drawEllipse(star, 1.6, 1.6);
    }
    // The desk and the lamp.
    glow(p, QPointF(960, 820), 520, QColor(0xFF, 0xB8, 0x5A, 90));
    p.fillRect(QRect(560, 860, 800, 40), QColor(0x3A, 0x24, 0x16));
    p.fillRect(QRect(600, 900, 30, 180), QColor(0x2A, 0x1A, 0x10));
    p.fillRect(QRect(1290, 900, 30, 180), QColor(0x2A, 0x1A, 0x10));
    p.setBrush(QColor(0x2A, 0x22, 0x1C));
    p.drawPolygon(QPolygonF{QPointF(1040, 700), QPointF(1120, 700), QPointF(1150, 770), QPointF(1010, 770)});
    p.fillRect(QRect(1075, 770, 10, 90), QColor(0x2A, 0x22, 0x1C));
    glow(p, QPointF(1080, 790), 160, QColor(0xFF, 0xD2, 0x8A, 160));
    return image;
}

// The mage's room: violet dusk, a full moon in an arched window and drifting motes of light.
QImage mageWallpaper()
{
    QImage image = wallpaperCanvas();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient wall(0, 0, 0, kWallpaperHeight);
    wall.setColorAt(0, QColor(0x1C, 0x12, 0x30));
    wall.setColorAt(1, QColor(0x0E, 0x0A, 0x1A));
    p.fillRect(image.rect(), wall);
    const QRectF window(1180, 120, 520, 700);
    QPainterPath arch;
    arch.moveTo(window.bottomLeft());
    arch.lineTo(window.left(), window.top() + 260);
    arch.arcTo(QRectF(window.left(), window.top(), window.width(), 520), 180, -180);
    arch.lineTo(window.bottomRight());
    arch.closeSubpath();
    QLinearGradient sky(window.topLeft(), window.bottomLeft());
    sky.setColorAt(0, QColor(0x2A, 0x2A, 0x6A));
    sky.setColorAt(1, QColor(0x5A, 0x3A, 0x7A));
    p.setPen(QPen(QColor(0x3A, 0x28, 0x52), 18));
    p.setBrush(sky);
    p.drawPath(arch);
    p.setPen(Qt::NoPen);
    glow(p, QPointF(1440, 380), 260, QColor(0xE8, 0xDC, 0xFF, 110));
    p.setBrush(QColor(0xF2, 0xEC, 0xFF));
    p.drawEllipse(QPointF(1440, 380), 110, 110);
    p.setBrush(QColor(0xD8, 0xCC, 0xF0));
    p.drawEllipse(QPointF(1400, 350), 22, 22);
    p.drawEllipse(QPointF(1480, 420), 14, 14);
    p.setPen(QPen(QColor(0x3A, 0x28, 0x52), 10));
    p.drawLine(QPointF(window.center().x(), window.top() + 20),
               QPointF(window.center().x(), window.bottom()));
    p.setPen(Qt::NoPen);
    // A sill with a candle and a stack of books.
    p.fillRect(QRect(1140, 820, 600, 30), QColor(0x3A, 0x28, 0x52));
    glow(p, QPointF(1260, 760), 140, QColor(0xFF, 0xC8, 0x7A, 120));
    p.fillRect(QRect(1250, 770, 20, 50), QColor(0xEE, 0xE2, 0xD0));
    p.setBrush(QColor(0xFF, 0xD8, 0x8A));
    p.drawEllipse(QPointF(1260, 760), 6, 11);
    const QColor books[] = {QColor(0x8A, 0x4A, 0x9A), QColor(0x4A, 0x5A, 0x9A), QColor(0x9A, 0x5A, 0x7A)};
    for (int i = 0; i < 3; ++i)
        p.fillRect(QRect(1520 + i * 6, 790 - i * 26, 150 - i * 14, 26), books[i]);
    QRandomGenerator random(20262);
    for (int i = 0; i < 90; ++i) {
        const QPointF mote(random.bounded(kWallpaperWidth), random.bounded(kWallpaperHeight));
        const qreal radius = 1.5 + random.bounded(3.0);
        glow(p, mote, radius * 5, QColor(0xC8, 0xA8, 0xFF, 70));
        p.setBrush(QColor(0xF0, 0xE4, 0xFF, 200));
        p.drawEllipse(mote, radius, radius);
    }
    return image;
}

// The campfire: a forest clearing at night lit from below by the fire, sparks rising.
QImage tirWallpaper()
{
    QImage image = wallpaperCanvas();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, kWallpaperHeight);
    sky.setColorAt(0, QColor(0x0A, 0x10, 0x1A));
    sky.setColorAt(0.6, QColor(0x1A, 0x14, 0x14));
    sky.setColorAt(1, QColor(0x2A, 0x16, 0x0C));
    p.fillRect(image.rect(), sky);
    QRandomGenerator random(20263);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 120; ++i) {
        p.setBrush(QColor(0xE8, 0xEE, 0xFF, 60 + int(random.bounded(140))));
        p.drawEllipse(QPointF(random.bounded(kWallpaperWidth), random.bounded(480)), 1.4, 1.4);
    }
    // Two rows of pines, the far one lighter.
    for (const auto &[base, colour, seed] :
         {std::tuple{760, QColor(0x14, 0x1C, 0x20), 7}, std::tuple{880, QColor(0x0A, 0x0E, 0x10), 11}}) {
        QRandomGenerator trees{quint32(seed)};
        for (int x = -60; x < kWallpaperWidth + 60; x += 70 + int(trees.bounded(60))) {
            const int height = 260 + int(trees.bounded(260));
            p.setBrush(colour);
            p.drawPolygon(
                QPolygonF{QPointF(x, base - height), QPointF(x + 70, base + 20), QPointF(x - 70, base + 20)});
        }
        p.fillRect(QRect(0, base + 10, kWallpaperWidth, kWallpaperHeight - base), colour);
    }
    // The fire.
    const QPointF fire(960, 900);
    glow(p, fire, 620, QColor(0xFF, 0x7A, 0x2A, 110));
    glow(p, fire, 220, QColor(0xFF, 0xA0, 0x3A, 200));
    p.setBrush(QColor(0x3A, 0x22, 0x14));
    p.drawRoundedRect(QRectF(860, 930, 200, 26), 12, 12);
    for (const auto &[height, width, colour] : {std::tuple{170.0, 90.0, QColor(0xE8, 0x4A, 0x1A)},
                                                std::tuple{120.0, 62.0, QColor(0xFF, 0x9A, 0x2A)},
                                                std::tuple{70.0, 34.0, QColor(0xFF, 0xE0, 0x8A)}}) {
        QPainterPath flame;
        flame.moveTo(fire + QPointF(-width / 2, 30));
        flame.cubicTo(fire + QPointF(-width / 2, -height * 0.4), fire + QPointF(-width * 0.1, -height * 0.6),
                      fire + QPointF(0, -height));
        flame.cubicTo(fire + QPointF(width * 0.1, -height * 0.6), fire + QPointF(width / 2, -height * 0.4),
                      fire + QPointF(width / 2, 30));
        flame.closeSubpath();
        p.setBrush(colour);
        p.drawPath(flame);
    }
    for (int i = 0; i < 70; ++i) {
        const QPointF spark(fire.x() - 300 + random.bounded(600.0), 180 + random.bounded(660.0));
        p.setBrush(QColor(0xFF, 0xB0, 0x4A, 90 + int(random.bounded(160))));
        p.drawEllipse(spark, 2.2, 2.2);
    }
    return image;
}

// The pixel book of the narrow app bar and the about panel: a 16 x 16 drawing, each dot 8 pixels.
QImage pixelBook()
{
    static constexpr const char *kRows[16] = {
        "................", "...gggggggggg...", "..gPPPPPPPPPPw..", "..gPPPPPPPPPPw..",
        "..gPPyyyyyyPPw..", "..gPPy....yPPw..", "..gPPy.cc.yPPw..", "..gPPy.cc.yPPw..",
        "..gPPy....yPPw..", "..gPPyyyyyyPPw..", "..gPPPPPPPPPPw..", "..gPPPPPPPPPPw..",
        "..gdddddddddddw.", "...wwwwwwwwwwww.", "........r.......", "................",
    };
    constexpr int dot = 8;
    QImage image(16 * dot, 16 * dot, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            QColor colour;
            switch (kRows[y][x]) {
            case 'g':
                colour = QColor(0x2A, 0x1A, 0x5C);
                break;
            case 'P':
                colour = QColor(0x5A, 0x3E, 0xAE);
                break;
            case 'y':
                colour = QColor(0xE8, 0xC8, 0x77);
                break;
            case 'c':
                colour = QColor(0x9F, 0xE6, 0xFF);
                break;
            case 'w':
                colour = QColor(0xEF, 0xE6, 0xD2);
                break;
            case 'd':
                colour = QColor(0x38, 0x24, 0x78);
                break;
            case 'r':
                colour = QColor(0xC2, 0x3B, 0x4E);
                break;
            default:
                continue;
            }
            p.fillRect(QRect(x * dot, y * dot, dot, dot), colour);
        }
    }
    return image;
}

// Written without row filters: the app decodes these pictures before its first frame, and
// undoing the filters would cost more than the whole rest of their decoding. Same pixels, a few
// kilobytes more.
bool savePng(const QImage &picture, const QString &fileName)
{
    const QImage pixels = picture.convertToFormat(QImage::Format_ARGB32);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(pixels.width());
    image.height = png_uint_32(pixels.height());
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    image.format = PNG_FORMAT_BGRA;
#else
    image.format = PNG_FORMAT_ARGB;
#endif
    image.flags = PNG_IMAGE_FLAG_FAST;
    const QByteArray path = QFile::encodeName(fileName);
    const bool ok = png_image_write_to_file(&image, path.constData(), 0, pixels.constBits(),
                                            png_int_32(pixels.bytesPerLine()), nullptr)
        != 0;
    png_image_free(&image);
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication application(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_branding <output folder> [font file]\n");
        return 2;
    }
    const QString output = QString::fromLocal8Bit(argv[1]);
    QString family = u"serif"_s;
    if (argc > 2) {
        const int id = QFontDatabase::addApplicationFont(QString::fromLocal8Bit(argv[2]));
        if (id >= 0 && !QFontDatabase::applicationFontFamilies(id).isEmpty())
            family = QFontDatabase::applicationFontFamilies(id).front();
    }
    QDir().mkpath(output);
    const bool ok = savePng(wordmark(family), output + u"/tirven-wordmark.png"_s)
        && savePng(closedBook(), output + u"/tirven-closed-book.png"_s)
        && savePng(updateScroll(), output + u"/update-scroll.png"_s)
        && savePng(updateScrollArrow(), output + u"/update-scroll-arrow.png"_s)
        && savePng(crystal(), output + u"/tirven-crystal.png"_s)
        && savePng(crystalLight(), output + u"/tirven-crystal-light.png"_s)
        && savePng(pixelBook(), output + u"/tirven-book-pixel.png"_s);
    if (!ok)
        return 1;
    const std::pair<const char16_t *, QImage (*)()> wallpapers[] = {
        {u"library", libraryWallpaper}, {u"mage", mageWallpaper}, {u"tir", tirWallpaper}};
    for (const auto &[name, draw] : wallpapers) {
        const QImage picture = draw();
        const QString stem = output + u"/tirven-background-"_s + QString::fromUtf16(name);
        if (!savePng(picture, stem + u".png"_s)
            || !savePng(tirven::glassCopy(picture), stem + u"-blur.png"_s))
            return 1;
    }
    return 0;
}
