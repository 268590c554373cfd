// Draws the frames of the review's four rating buttons: answer-again.png, answer-hard.png,
// answer-good.png and answer-easy.png, each a lit plate in the rating's colour with a bevelled
// rim. The button stretches its frame over its whole box and writes its label over it, so the
// plate carries no text and keeps the button's proportion, 77 by 36.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// Three times the button's width at the usual text scale, so that larger text stays sharp.
constexpr int kWidth = 462;
constexpr int kHeight = 216;

struct Rating {
    const char16_t *name;
    QRgb colour;
};

QImage frame(QColor base)
{
    QImage picture(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF outer(3, 3, kWidth - 6, kHeight - 6);
    const qreal radius = 36;

    // A soft shadow under the plate.
    QPainterPath shadow;
    shadow.addRoundedRect(outer.translated(0, 3), radius, radius);
    p.fillPath(shadow, QColor(0, 0, 0, 70));

    // The plate: lighter at the top, deeper at the bottom.
    QPainterPath plate;
    plate.addRoundedRect(outer, radius, radius);
    QLinearGradient body(outer.topLeft(), outer.bottomLeft());
    body.setColorAt(0, base.lighter(135));
    body.setColorAt(0.55, base);
    body.setColorAt(1, base.darker(150));
    p.fillPath(plate, body);

    // A glow from the upper middle, as if lit from above.
    p.save();
    p.setClipPath(plate);
    QRadialGradient glow(QPointF(kWidth / 2.0, outer.top()), kWidth * 0.55);
    QColor light = base.lighter(190);
    light.setAlpha(110);
    glow.setColorAt(0, light);
    light.setAlpha(0);
    glow.setColorAt(1, light);
    p.fillRect(outer, glow);
    p.restore();

    // The rim: a bright edge above fading into a dark one below, then a thin inner line.
    QLinearGradient rim(outer.topLeft(), outer.bottomLeft());
    rim.setColorAt(0, QColor(255, 255, 255, 150));
    rim.setColorAt(0.5, QColor(255, 255, 255, 40));
    rim.setColorAt(1, QColor(0, 0, 0, 120));
    p.setPen(QPen(QBrush(rim), 4));
    p.drawPath(plate);
    QPainterPath inner;
    inner.addRoundedRect(outer.adjusted(9, 9, -9, -9), radius - 9, radius - 9);
    QColor line = base.lighter(170);
    line.setAlpha(90);
    p.setPen(QPen(line, 2));
    p.drawPath(inner);
    return picture;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication application(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_answer_frames <output folder>\n");
        return 2;
    }
    const QString output = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(output);
    const Rating ratings[] = {
        {u"again", 0xFF8E3B46}, {u"hard", 0xFF8A6A2E}, {u"good", 0xFF2F7A55}, {u"easy", 0xFF2F5F93}};
    for (const Rating &rating : ratings) {
        const QString file = output + u"/answer-"_s + QString::fromUtf16(rating.name) + u".png"_s;
        if (!frame(QColor::fromRgba(rating.colour)).save(file, "PNG"))
            return 1;
    }
    return 0;
}
