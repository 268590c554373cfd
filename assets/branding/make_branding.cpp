// Draws the branding pictures of the asset bundle: the wordmark of the title bar (white, so the
// host can tint it), the closed book of the start-up preview, the pixel book of the narrow app
// bar and the about panel, the update scroll, the brand crystal with its highlight, the two hint
// galaxies of the flashcards, the three built-in wallpapers (the glass blurs them itself from
// the decoded picture) and the liquid glass's refraction map (a JPEG). Our own drawings, made at
// build time: make_branding <output folder> [display font file]

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRandomGenerator>

#include <png.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <numbers>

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

// The crystal on the closed book's cover (in the 336 px drawing), shared by the book and by the
// gem pictures that the accent picker tints and lays over it.
QPointF bookGemCentre()
{
    const QRectF cover(74, 34, 196, 256);
    return {cover.left() + 46 + (cover.width() - 68) / 2, cover.center().y() - 6};
}

QPainterPath bookGemPath()
{
    const QPointF c = bookGemCentre();
    QPainterPath gem;
    gem.moveTo(c + QPointF(0, -46));
    gem.lineTo(c + QPointF(30, -10));
    gem.lineTo(c + QPointF(0, 46));
    gem.lineTo(c + QPointF(-30, -10));
    gem.closeSubpath();
    return gem;
}

// The gem alone in light greys, so that multiplying it by an accent gives that accent's gem.
QImage closedBookGem()
{
    QImage image(336, 336, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c = bookGemCentre();
    p.setPen(Qt::NoPen);
    const QPointF top = c + QPointF(0, -46), right = c + QPointF(30, -10), bottom = c + QPointF(0, 46),
                  left = c + QPointF(-30, -10);
    const struct {
        QPolygonF facet;
        int grey;
    } facets[] = {{{top, left, c + QPointF(0, -10)}, 255},
                  {{top, c + QPointF(0, -10), right}, 215},
                  {{left, c + QPointF(0, -10), bottom}, 190},
                  {{c + QPointF(0, -10), right, bottom}, 150}};
    for (const auto &f : facets) {
        p.setBrush(QColor(f.grey, f.grey, f.grey));
        p.drawPolygon(f.facet);
    }
    return image;
}

// The gem's highlight in white: its upper edges and a glint.
QImage closedBookGemLight()
{
    QImage image(336, 336, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c = bookGemCentre();
    p.setPen(QPen(QColor(255, 255, 255, 220), 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(c + QPointF(-30, -10), c + QPointF(0, -46));
    p.drawLine(c + QPointF(0, -46), c + QPointF(30, -10));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 200));
    p.drawEllipse(c + QPointF(-10, -22), 5, 8);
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
    const QPointF c = bookGemCentre();
    const QPainterPath gem = bookGemPath();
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
    // The desk and the lamp. Its light stays low: the planning page's grey caption under the
    // donut lies right over it, unblurred, at the usual window sizes.
    glow(p, QPointF(960, 820), 520, QColor(0xFF, 0xB8, 0x5A, 26));
    p.fillRect(QRect(560, 860, 800, 40), QColor(0x3A, 0x24, 0x16));
    p.fillRect(QRect(600, 900, 30, 180), QColor(0x2A, 0x1A, 0x10));
    p.fillRect(QRect(1290, 900, 30, 180), QColor(0x2A, 0x1A, 0x10));
    p.setBrush(QColor(0x2A, 0x22, 0x1C));
    p.drawPolygon(QPolygonF{QPointF(1040, 700), QPointF(1120, 700), QPointF(1150, 770), QPointF(1010, 770)});
    p.fillRect(QRect(1075, 770, 10, 90), QColor(0x2A, 0x22, 0x1C));
    glow(p, QPointF(1080, 790), 120, QColor(0xFF, 0xD2, 0x8A, 40));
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
    // A soft moon (and below, a soft candle): the sessions page's right glass panel and the
    // flashcards' card lie over them with no tint in the dark themes, and their light and grey
    // text must still read over them blurred.
    glow(p, QPointF(1440, 380), 260, QColor(0x8A, 0x7C, 0xC8, 60));
    p.setBrush(QColor(0x5E, 0x54, 0x90));
    p.drawEllipse(QPointF(1440, 380), 110, 110);
    p.setBrush(QColor(0x4E, 0x46, 0x80));
    p.drawEllipse(QPointF(1400, 350), 22, 22);
    p.drawEllipse(QPointF(1480, 420), 14, 14);
    p.setPen(QPen(QColor(0x3A, 0x28, 0x52), 10));
    p.drawLine(QPointF(window.center().x(), window.top() + 20),
               QPointF(window.center().x(), window.bottom()));
    p.setPen(Qt::NoPen);
    // A sill with a candle and a stack of books.
    p.fillRect(QRect(1140, 820, 600, 30), QColor(0x3A, 0x28, 0x52));
    glow(p, QPointF(1260, 760), 140, QColor(0xFF, 0xC8, 0x7A, 28));
    p.fillRect(QRect(1250, 770, 20, 50), QColor(0x5E, 0x54, 0x50));
    p.setBrush(QColor(0xE8, 0xB8, 0x70));
    p.drawEllipse(QPointF(1260, 762), 4, 8);
    const QColor books[] = {QColor(0x5E, 0x3A, 0x6A), QColor(0x3A, 0x46, 0x6E), QColor(0x6A, 0x3E, 0x58)};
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
// Characters ------------------------------------------------------------------------------------
// The sidebar's scene: the character from the chest up, under a row of six weapons, one per accent
// theme (in the scene's order moss, kronos, silver, crimson, tirven, violet), each in its accent.

struct ThemeWeapon {
    const char16_t *theme;
    QColor accent;
};

constexpr int kWeaponHeight = 320;

const ThemeWeapon kThemeWeapons[] = {
    {u"moss", QColor(0x8D, 0xCC, 0x59)},   {u"kronos", QColor(0xF4, 0xBE, 0x43)},
    {u"silver", QColor(0xD0, 0xDC, 0xE9)}, {u"crimson", QColor(0xFF, 0x6B, 0x75)},
    {u"tirven", QColor(0x79, 0xBA, 0xFF)}, {u"violet", QColor(0xC5, 0x8A, 0xFF)},
};

// Weapon `kind` (its place in the row) drawn upright, `aspect` wide for one high.
QImage weapon(int kind, double aspect, QColor accent)
{
    const int h = kWeaponHeight;
    const int w = std::max(8, int(std::lround(h * aspect)));
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const qreal cx = w / 2.0;
    const QColor wood(0x6A, 0x46, 0x2C);
    const QColor steel(0xC8, 0xD0, 0xDC);
    const QColor dark(0x2A, 0x22, 0x30);
    auto shaft = [&](qreal top, qreal bottom, qreal width, QColor colour) {
        p.setBrush(colour);
        p.drawRoundedRect(QRectF(cx - width / 2, top, width, bottom - top), width / 2, width / 2);
    };
    auto orb = [&](QPointF centre, qreal radius) {
        QRadialGradient fill(centre - QPointF(radius / 3, radius / 3), radius * 1.4);
        fill.setColorAt(0, accent.lighter(160));
        fill.setColorAt(1, accent.darker(130));
        p.setBrush(fill);
        p.drawEllipse(centre, radius, radius);
    };
    switch (kind) {
    case 0: { // a staff with a leafy crown and an orb
        shaft(h * 0.18, h * 0.98, w * 0.16, wood);
        p.setBrush(accent.darker(150));
        for (int side : {-1, 1})
            p.drawEllipse(QPointF(cx + side * w * 0.22, h * 0.16), w * 0.2, h * 0.05);
        orb(QPointF(cx, h * 0.1), w * 0.3);
        break;
    }
    case 1: { // a sword with a gilt guard
        QPainterPath blade;
        blade.moveTo(cx, h * 0.02);
        blade.lineTo(cx + w * 0.16, h * 0.1);
        blade.lineTo(cx + w * 0.16, h * 0.68);
        blade.lineTo(cx - w * 0.16, h * 0.68);
        blade.lineTo(cx - w * 0.16, h * 0.1);
        blade.closeSubpath();
        p.setBrush(steel);
        p.drawPath(blade);
        p.setBrush(accent);
        p.drawRoundedRect(QRectF(w * 0.06, h * 0.68, w * 0.88, h * 0.05), 4, 4);
        shaft(h * 0.73, h * 0.92, w * 0.16, dark);
        orb(QPointF(cx, h * 0.95), w * 0.14);
        break;
    }
    case 2: { // a spear
        shaft(h * 0.2, h * 0.98, w * 0.12, wood);
        QPainterPath head;
        head.moveTo(cx, h * 0.01);
        head.lineTo(cx + w * 0.3, h * 0.17);
        head.lineTo(cx, h * 0.24);
        head.lineTo(cx - w * 0.3, h * 0.17);
        head.closeSubpath();
        p.setBrush(accent);
        p.drawPath(head);
        p.setBrush(steel);
        p.drawRect(QRectF(cx - w * 0.1, h * 0.24, w * 0.2, h * 0.03));
        break;
    }
    case 3: { // an axe
        shaft(h * 0.05, h * 0.98, w * 0.14, wood);
        QPainterPath bit;
        bit.moveTo(cx, h * 0.1);
        bit.cubicTo(cx + w * 0.5, h * 0.06, cx + w * 0.5, h * 0.34, cx, h * 0.3);
        bit.closeSubpath();
        bit.moveTo(cx, h * 0.12);
        bit.cubicTo(cx - w * 0.5, h * 0.08, cx - w * 0.5, h * 0.3, cx, h * 0.27);
        bit.closeSubpath();
        p.setBrush(accent);
        p.drawPath(bit);
        break;
    }
    case 4: { // a sceptre with a crystal
        shaft(h * 0.3, h * 0.98, w * 0.14, QColor(0xB8, 0x94, 0x4C));
        QPainterPath crystal;
        crystal.moveTo(cx, h * 0.02);
        crystal.lineTo(cx + w * 0.34, h * 0.16);
        crystal.lineTo(cx, h * 0.32);
        crystal.lineTo(cx - w * 0.34, h * 0.16);
        crystal.closeSubpath();
        p.setBrush(accent);
        p.drawPath(crystal);
        p.setBrush(accent.lighter(150));
        p.drawPolygon(
            QPolygonF{QPointF(cx, h * 0.02), QPointF(cx - w * 0.34, h * 0.16), QPointF(cx, h * 0.16)});
        break;
    }
    default: { // a curved dagger-wand
        shaft(h * 0.5, h * 0.98, w * 0.14, dark);
        QPainterPath blade;
        blade.moveTo(cx - w * 0.12, h * 0.5);
        blade.cubicTo(cx - w * 0.3, h * 0.3, cx + w * 0.2, h * 0.15, cx + w * 0.05, h * 0.02);
        blade.cubicTo(cx + w * 0.4, h * 0.2, cx + w * 0.2, h * 0.4, cx + w * 0.12, h * 0.5);
        blade.closeSubpath();
        p.setBrush(accent);
        p.drawPath(blade);
        orb(QPointF(cx, h * 0.5), w * 0.18);
        break;
    }
    }
    return image;
}

// The character from the chest up, on a wide picture of the given aspect.
QImage character(bool mage, double aspect)
{
    constexpr int h = 400;
    const int w = int(std::lround(h * aspect));
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const qreal cx = w / 2.0;
    const QColor robe = mage ? QColor(0x4A, 0x36, 0x9A) : QColor(0x7A, 0x3A, 0x24);
    const QColor trim = mage ? QColor(0xE8, 0xC8, 0x77) : QColor(0xC8, 0xB0, 0x8A);
    const QColor skin(0xE8, 0xC0, 0x9A);
    // Shoulders and chest.
    QPainterPath body;
    body.moveTo(cx - w * 0.3, h);
    body.cubicTo(cx - w * 0.3, h * 0.7, cx - w * 0.2, h * 0.6, cx, h * 0.6);
    body.cubicTo(cx + w * 0.2, h * 0.6, cx + w * 0.3, h * 0.7, cx + w * 0.3, h);
    body.closeSubpath();
    QLinearGradient fill(0, h * 0.6, 0, h);
    fill.setColorAt(0, robe.lighter(125));
    fill.setColorAt(1, robe.darker(140));
    p.setBrush(fill);
    p.drawPath(body);
    p.setBrush(trim);
    p.drawRect(QRectF(cx - 6, h * 0.64, 12, h * 0.36));
    // Head.
    p.setBrush(skin);
    p.drawEllipse(QPointF(cx, h * 0.46), h * 0.12, h * 0.14);
    p.setBrush(QColor(0x2A, 0x1E, 0x2A));
    p.drawEllipse(QPointF(cx - h * 0.045, h * 0.46), 7, 8);
    p.drawEllipse(QPointF(cx + h * 0.045, h * 0.46), 7, 8);
    if (mage) {
        // A beard and a tall pointed hat with a star.
        QPainterPath beard;
        beard.moveTo(cx - h * 0.1, h * 0.5);
        beard.quadTo(cx, h * 0.78, cx + h * 0.1, h * 0.5);
        beard.closeSubpath();
        p.setBrush(QColor(0xE6, 0xE2, 0xEE));
        p.drawPath(beard);
        QPainterPath hat;
        hat.moveTo(cx - h * 0.2, h * 0.36);
        hat.quadTo(cx - h * 0.02, h * 0.2, cx + h * 0.08, h * 0.0);
        hat.quadTo(cx + h * 0.06, h * 0.2, cx + h * 0.2, h * 0.36);
        hat.closeSubpath();
        p.setBrush(robe.darker(115));
        p.drawPath(hat);
        p.setBrush(trim);
        p.drawRoundedRect(QRectF(cx - h * 0.22, h * 0.33, h * 0.44, h * 0.05), 8, 8);
        p.drawEllipse(QPointF(cx + h * 0.02, h * 0.22), 9, 9);
    } else {
        // A horned helmet and a braided beard.
        p.setBrush(QColor(0xB0, 0x7A, 0x3A));
        QPainterPath beard;
        beard.moveTo(cx - h * 0.1, h * 0.52);
        beard.lineTo(cx, h * 0.74);
        beard.lineTo(cx + h * 0.1, h * 0.52);
        beard.closeSubpath();
        p.drawPath(beard);
        QPainterPath helmet;
        helmet.moveTo(cx - h * 0.14, h * 0.42);
        helmet.cubicTo(cx - h * 0.14, h * 0.24, cx + h * 0.14, h * 0.24, cx + h * 0.14, h * 0.42);
        helmet.closeSubpath();
        p.setBrush(QColor(0x9A, 0xA4, 0xB4));
        p.drawPath(helmet);
        p.setBrush(QColor(0xEE, 0xE6, 0xD2));
        for (int side : {-1, 1}) {
            QPainterPath horn;
            horn.moveTo(cx + side * h * 0.12, h * 0.34);
            horn.quadTo(cx + side * h * 0.3, h * 0.3, cx + side * h * 0.28, h * 0.12);
            horn.quadTo(cx + side * h * 0.2, h * 0.3, cx + side * h * 0.1, h * 0.3);
            horn.closeSubpath();
            p.drawPath(horn);
        }
    }
    return image;
}

// The hint picture of the flashcards: a small spiral galaxy seen at a slant, 19 wide for every
// 14 high. The unlit one is white and greys (the program multiplies it by the icon colour); the
// lit one glows violet and blue around a warm core.
constexpr int kGalaxyWidth = 114;
constexpr int kGalaxyHeight = 84;

QImage hintGalaxy(bool lit)
{
    QImage image(kGalaxyWidth, kGalaxyHeight, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const QPointF centre(kGalaxyWidth / 2.0, kGalaxyHeight / 2.0);
    // The disc is tilted: a circle squeezed to 0.55 and turned by -18 degrees.
    QTransform disc;
    disc.translate(centre.x(), centre.y());
    disc.rotate(-18);
    disc.scale(1, 0.55);
    const auto tone = [lit](double t, int alpha) {
        if (!lit) {
            const int grey = int(255 - 70 * t);
            return QColor(grey, grey, grey, alpha);
        }
        // From the warm core through violet to blue at the rims.
        const QColor core(255, 226, 180), middle(176, 132, 255), rim(110, 170, 255);
        const auto mix = [](const QColor &a, const QColor &b, double k) {
            return QColor(int(a.red() + (b.red() - a.red()) * k),
                          int(a.green() + (b.green() - a.green()) * k),
                          int(a.blue() + (b.blue() - a.blue()) * k));
        };
        QColor c = t < 0.4 ? mix(core, middle, t / 0.4) : mix(middle, rim, (t - 0.4) / 0.6);
        c.setAlpha(alpha);
        return c;
    };
    // The haze of the disc.
    p.setTransform(disc);
    glow(p, QPointF(), 52, tone(0.5, lit ? 70 : 46));
    glow(p, QPointF(), 30, tone(0.3, lit ? 110 : 70));
    // Two arms of stars along logarithmic spirals.
    QRandomGenerator random(19014);
    for (int arm = 0; arm < 2; ++arm) {
        for (int i = 0; i < 150; ++i) {
            const double t = i / 150.0;
            const double angle = arm * std::numbers::pi + t * 3.4 * std::numbers::pi;
            const double radius = 6 + 48 * t;
            const double spread = 2 + 5 * t;
            const QPointF at(std::cos(angle) * radius + (random.generateDouble() - 0.5) * spread,
                             std::sin(angle) * radius + (random.generateDouble() - 0.5) * spread);
            const double size = 0.6 + random.generateDouble() * (1.6 - t);
            p.setBrush(tone(t, int(255 * (1 - 0.55 * t))));
            p.drawEllipse(at, size, size);
        }
    }
    // The bright core, then a few stars that stand out in front of the disc.
    p.resetTransform();
    glow(p, centre, 16, tone(0, 255));
    p.setBrush(lit ? QColor(255, 250, 236) : QColor(255, 255, 255));
    p.drawEllipse(centre, 4.5, 3.2);
    const QPointF sparks[] = {{18, 16}, {96, 66}, {100, 18}, {14, 70}};
    for (const QPointF &spark : sparks) {
        p.setBrush(lit ? QColor(236, 240, 255) : QColor(235, 235, 235));
        QPainterPath star;
        const double r = 4;
        star.moveTo(spark.x(), spark.y() - r);
        star.quadTo(spark, QPointF(spark.x() + r, spark.y()));
        star.quadTo(spark, QPointF(spark.x(), spark.y() + r));
        star.quadTo(spark, QPointF(spark.x() - r, spark.y()));
        star.quadTo(spark, QPointF(spark.x(), spark.y() - r));
        p.drawPath(star);
    }
    return image;
}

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

// The liquid glass's refraction map: the edge of a rounded panel (radius 16) drawn in 128 by 128,
// one pixel per logical pixel at the corners; the panels stretch its middle. Red and green are
// the bend across and down (128 none): along the outward normal, strongest at the rim, fading
// to none 24 pixels inside. The glass turns the bend inward, so the rim shows what lies further in.
QImage liquidGlassMap()
{
    constexpr int size = 128;
    constexpr double radius = 16;
    constexpr double band = 24;
    constexpr double rim = 0.4; // of the full range, at the rim
    QImage image(size, size, QImage::Format_RGB32);
    const double half = size / 2.0;
    for (int y = 0; y < size; ++y) {
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < size; ++x) {
            const double px = x + 0.5 - half;
            const double py = y + 0.5 - half;
            const double qx = std::abs(px) - (half - radius);
            const double qy = std::abs(py) - (half - radius);
            double nx = 0;
            double ny = 0;
            double outside = 0; // signed distance to the outline, negative inside
            if (qx > 0 && qy > 0) {
                const double length = std::hypot(qx, qy);
                nx = qx / length;
                ny = qy / length;
                outside = length - radius;
            } else if (qx > qy) {
                nx = 1;
                outside = qx - radius;
            } else {
                ny = 1;
                outside = qy - radius;
            }
            const double depth = std::max(0.0, -outside);
            const double fade = depth >= band ? 0 : (1 - depth / band) * (1 - depth / band);
            const double bendX = std::copysign(nx, px) * fade * rim;
            const double bendY = std::copysign(ny, py) * fade * rim;
            row[x] = qRgb(int(std::lround(128 + bendX * 127)), int(std::lround(128 + bendY * 127)), 128);
        }
    }
    return image;
}

bool saveLiquidGlassMap(const QString &output)
{
    QImageWriter writer(output + u"/liquid-glass-standard-map.jpg"_s, "jpg");
    writer.setQuality(98);
    if (writer.write(liquidGlassMap()))
        return true;
    std::fprintf(stderr, "make_branding: %s\n", qPrintable(writer.errorString()));
    return false;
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
        && savePng(pixelBook(), output + u"/tirven-book-pixel.png"_s)
        && savePng(hintGalaxy(false), output + u"/card-hint-galaxy-off.png"_s)
        && savePng(hintGalaxy(true), output + u"/card-hint-galaxy.png"_s);
    if (!ok)
        return 1;
    // The accent picker's gem, the desktop avatar's book and the characters sit beside the branding.
    const QString assets = output + u"/.."_s;
    QDir().mkpath(assets + u"/avatar/book"_s);
    if (!savePng(closedBookGem(), output + u"/tirven-closed-book-gem.png"_s)
        || !savePng(closedBookGemLight(), output + u"/tirven-closed-book-gem-light.png"_s)
        || !savePng(pixelBook(), assets + u"/avatar/book/book.png"_s))
        return 1;
    const struct {
        const char16_t *folder;
        bool mage;
        double aspect;
        std::array<double, 6> weapons;
    } characters[] = {
        {u"tir", false, 1.7624, {0.2495, 0.2708, 0.2267, 0.279, 0.2732, 0.2486}},
        {u"mage", true, 1.8202, {0.2074, 0.2295, 0.2329, 0.1961, 0.1869, 0.2398}},
    };
    for (const auto &c : characters) {
        const QString folder = assets + u"/characters/"_s + QString::fromUtf16(c.folder);
        QDir().mkpath(folder);
        if (!savePng(character(c.mage, c.aspect), folder + u"/character.png"_s))
            return 1;
        for (int i = 0; i < 6; ++i) {
            const ThemeWeapon &w = kThemeWeapons[i];
            if (!savePng(weapon(i, c.weapons[size_t(i)], w.accent),
                         folder + u"/weapon-"_s + QString::fromUtf16(w.theme) + u".png"_s))
                return 1;
        }
    }
    const std::pair<const char16_t *, QImage (*)()> wallpapers[] = {
        {u"library", libraryWallpaper}, {u"mage", mageWallpaper}, {u"tir", tirWallpaper}};
    for (const auto &[name, draw] : wallpapers) {
        if (!savePng(draw(), output + u"/tirven-background-"_s + QString::fromUtf16(name) + u".png"_s))
            return 1;
    }
    if (!saveLiquidGlassMap(output))
        return 1;
    return 0;
}
