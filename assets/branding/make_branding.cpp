// Draws the branding pictures of the asset bundle: the wordmark of the title bar (white, so the
// host can tint it), the closed book of the start-up preview, the update scroll and the brand
// crystal with its highlight. Our own drawings, made at
// build time: make_branding <output folder> [display font file]
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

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
        && savePng(crystalLight(), output + u"/tirven-crystal-light.png"_s);
    return ok ? 0 : 1;
}
