/*
 * Paints a crystal picture tinted with a colour, then a light picture over it. The pictures are
 * held once for all gems in a shared cache, filled through a replaceable source, while each gem
 * keeps its own colours. setColor fades from the colour now shown to the new one, and each
 * animation step updates _shown and repaints. Brightness is applied only while painting, so it can
 * change in the middle of a fade.
 */
#include "ui/kit/tir_gem.h"

#include "core/asset_bundle.h"
#include "core/asset_cache.h"
#include "ui/kit/motion.h"
#include "ui/kit/tir_colors.h"

#include <QPainter>
#include <QVariantAnimation>

#include <cmath>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

// The crystal's aspect: 27 wide for 43 high.
constexpr qreal kAspect = 27.0 / 43.0;

// The pictures come from the asset bundle that the program ships with.
QImage loadFromBundle(const QString &assetPath)
{
    return AssetBundle::png(assetPath);
}

struct GemImages {
    QImage crystal;
    QImage light;
};

// A function-local static is set up on first use, and the returned reference lets setImageSource
// replace it.
TirGem::ImageSource &imageSource()
{
    static TirGem::ImageSource source = loadFromBundle;
    return source;
}

// Read again for another source or another asset folder.
AssetCache<GemImages> &cachedImages()
{
    static AssetCache<GemImages> images;
    return images;
}

const GemImages &gemImages()
{
    // The loader looks up the source when it runs, so a source set before the cache is filled is
    // the one used.
    return cachedImages().get([] {
        const auto &source = imageSource();
        return GemImages{source(u"assets/branding/tirven-crystal.png"_s),
                         source(u"assets/branding/tirven-crystal-light.png"_s)};
    });
}

// The image scaled to fit `box` (aspect kept, centred) and multiplied by `color`.
void drawMultiplied(QPainter &painter, const QImage &image, const QRectF &box, const QColor &color)
{
    // A picture that couldn't be loaded is left out, and the gem still paints the other one.
    if (image.isNull())
        return;
    // For a box of 27 by 43, a picture of 100 by 200 becomes 21.5 by 43 and is centred, with 2.75
    // free on each side.
    const QSizeF fitted = QSizeF(image.size()).scaled(box.size(), Qt::KeepAspectRatio);
    const QRectF target(box.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted);
    const qreal dpr = painter.device()->devicePixelRatioF();
    // Scaled to device pixels before tinting, so the picture stays sharp on high-density screens.
    // Rounding up, with a minimum of 1 by 1, avoids an empty image for tiny gems. The aspect can
    // be ignored here because the fitted size already carries it.
    const QSize pixels = QSize(int(std::ceil(fitted.width() * dpr)), int(std::ceil(fitted.height() * dpr)))
                             .expandedTo(QSize(1, 1));
    const QImage tinted =
        TirColors::multiplied(image.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation), color);
    painter.drawImage(target, tinted);
}

} // namespace

TirGem::TirGem(const QColor &color, qreal height, bool bright, QWidget *parent)
    : QWidget(parent)
    , _height(height)
    , _bright(bright)
    , _target(color)
    , _shown(color)
    , _fade(new QVariantAnimation(this))
{
    setObjectName(u"tir-gem"_s);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    _fade->setStartValue(0.0);
    _fade->setEndValue(1.0);
    _fade->setEasingCurve(TirCurves::easeInOut());
    connect(_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        _shown = TirColors::blend(_from, _target, value.toReal());
        update();
    });
}

void TirGem::setColor(const QColor &color)
{
    if (color == _target)
        return;
    // Starting from the shown colour lets a change during a fade carry on without a jump. Both
    // ends are set before start, since the animation's handler reads them.
    _from = _shown;
    _target = color;
    _fade->stop();
    const int duration = gentleDuration(520);
    // With no duration the new colour appears at once; the stop above keeps an earlier fade from
    // overwriting it.
    if (duration == 0) {
        _shown = _target;
        update();
        return;
    }
    _fade->setDuration(duration);
    _fade->start();
}

void TirGem::setBright(bool bright)
{
    if (bright == _bright)
        return;
    _bright = bright;
    update();
}

QSize TirGem::sizeHint() const
{
    // A height of 20 gives a width of 12.56, rounded up to 13, so the crystal isn't clipped.
    return QSize(int(std::ceil(_height * kAspect)), int(std::ceil(_height)));
}

// An empty source brings back the bundle. The cache is dropped with it, as its pictures came from
// the former source; gems pick up the new ones at their next paint.
void TirGem::setImageSource(ImageSource source)
{
    imageSource() = source ? std::move(source) : ImageSource(loadFromBundle);
    cachedImages().reset();
}

void TirGem::paintEvent(QPaintEvent *)
{
    const GemImages &images = gemImages();
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box(QPointF(0, 0), QSizeF(_height * kAspect, _height));
    // Centres the exact, unrounded box in the widget, which sizeHint made up to a pixel larger.
    const QRectF placed(QRectF(rect()).center() - box.center(), box.size());
    const QColor crystal = _bright ? TirColors::blend(_shown, Qt::white, 0.45) : _shown;
    drawMultiplied(painter, images.crystal, placed, crystal);
    // Multiplying by white keeps the light picture's own hues, so it isn't tinted by the gem's
    // colour.
    drawMultiplied(painter, images.light, placed, TirColors::withAlpha(Qt::white, 0.8));
}

} // namespace tirven
