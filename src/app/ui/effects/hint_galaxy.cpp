/*
 * Cross-fades two pictures by moving one linear value between 0 and 1 on a shared beat. A change
 * of state, a value taken over or a show event leads to sync, which lands at once, restarts a
 * running fade or starts one; tick then moves the value and stops at the target. Painting passes
 * the value through an easing curve and draws the dim picture, then the bright one, with opacities
 * that add up to 1. Registration with the beat must end before the widget does, since the beat's
 * callback points into it.
 */
#include "ui/effects/hint_galaxy.h"

#include "core/asset_bundle.h"
#include "core/asset_cache.h"
#include "ui/effects/ambient_beat.h"
#include "ui/kit/motion.h"
#include "ui/kit/motion_watch.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPainter>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

// The picture is not spoken: assistive technology meets an invisible part without a name.
class SilentPicture final : public QAccessibleWidget {
public:
    explicit SilentPicture(QWidget *widget)
        : QAccessibleWidget(widget, QAccessible::NoRole)
    {
    }
    [[nodiscard]] QAccessible::State state() const override
    {
        QAccessible::State s;
        s.invisible = true;
        return s;
    }
    [[nodiscard]] QString text(QAccessible::Text) const override { return {}; }
    [[nodiscard]] int childCount() const override { return 0; }
    [[nodiscard]] QAccessibleInterface *child(int) const override { return nullptr; }
};

QAccessibleInterface *hintGalaxyAccessible(const QString &, QObject *object)
{
    // Null for other objects lets Qt go on to the other accessibility factories.
    if (auto *galaxy = dynamic_cast<HintGalaxy *>(object))
        return new SilentPicture(galaxy);
    return nullptr;
}

// The two pictures, read once for the asset folder in use.
struct GalaxyPictures {
    QImage off;
    QImage on;
};

const GalaxyPictures &galaxyPictures()
{
    static AssetCache<GalaxyPictures> pictures;
    return pictures.get([] {
        return GalaxyPictures{AssetBundle::png(QString::fromUtf16(HintGalaxy::kOffPicture))
                                  .convertToFormat(QImage::Format_ARGB32_Premultiplied),
                              AssetBundle::png(QString::fromUtf16(HintGalaxy::kOnPicture))
                                  .convertToFormat(QImage::Format_ARGB32_Premultiplied)};
    });
}

// `picture` fitted inside `box`, keeping its proportions, centred.
QRectF contained(const QImage &picture, const QRectF &box)
{
    if (picture.isNull() || picture.height() == 0 || box.isEmpty())
        return box;
    // The smaller ratio wins so that both sides fit: a 200 × 100 picture in a 19 × 14 box scales
    // by 0.095 to 19 × 9.5, leaving 2.25 above and below.
    const qreal scale = std::min(box.width() / picture.width(), box.height() / picture.height());
    QSizeF size(picture.width() * scale, picture.height() * scale);
    return QRectF(box.center() - QPointF(size.width() / 2, size.height() / 2), size);
}

} // namespace

HintGalaxy::HintGalaxy(bool on, qreal height, QWidget *parent, AmbientBeat *beat)
    : TirPaintedIcon(parent)
    , _on(on)
    , _value(on ? 1 : 0)
    , _fixedBeat(beat)
{
    // A local static installs the factory once, however many galaxies are made.
    static const bool factory = [] {
        QAccessible::installFactory(hintGalaxyAccessible);
        return true;
    }();
    Q_UNUSED(factory);
    setObjectName(u"hint-galaxy"_s);
    setIconSize(height);
}

HintGalaxy::~HintGalaxy()
{
    stop();
}

void HintGalaxy::setOn(bool on)
{
    if (on == _on)
        return;
    _on = on;
    sync();
}

void HintGalaxy::continueFrom(qreal value)
{
    _value = std::clamp(value, 0.0, 1.0);
    stop();
    sync();
    // Starting a fade paints nothing by itself, so the value taken over is shown here, before the
    // first tick.
    update();
}

qreal HintGalaxy::shown() const
{
    static const QEasingCurve curve = TirCurves::easeInOut();
    return ease(curve, _value);
}

QColor HintGalaxy::tint() const
{
    return givenColor().value_or(QColor::fromRgba(kDefaultTint));
}

void HintGalaxy::sync()
{
    const qreal target = _on ? 1 : 0;
    // Exact comparison works because tick clamps the value to exactly 0 or 1 at the end of a fade.
    if (_value == target) {
        stop();
        return;
    }
    if (reducedMotion()) {
        stop();
        _value = target;
        update();
        return;
    }
    if (_ticking) {
        // Turning back mid-fade: the run restarts from where the picture is now.
        _from = _value;
        _start.reset();
        return;
    }
    start();
}

void HintGalaxy::start()
{
    // The scope's beat is known once the galaxy stands in its window; showing it starts the fade.
    if (!_fixedBeat && !isVisible())
        return;
    _from = _value;
    _start.reset();
    _ticking = true;
    _beat = _fixedBeat ? _fixedBeat : &AmbientBeat::of(this);
    _beat->add(this, [this](std::chrono::milliseconds elapsed) { tick(elapsed); });
    // A switch to reduced motion stops the beat: the picture then lands where it was going.
    _motionWatch = watchReducedMotion([this] {
        if (reducedMotion())
            sync();
    });
}

void HintGalaxy::stop()
{
    if (!_ticking)
        return;
    _ticking = false;
    _start.reset();
    _motionWatch.reset();
    // The beat is set whenever ticking is, so it is not null past the check above.
    _beat->remove(this);
}

void HintGalaxy::tick(std::chrono::milliseconds elapsed)
{
    // The first beat closes the first period of the run.
    if (!_start)
        _start = elapsed - AmbientBeat::kPeriod;
    // The speed is the same from any starting value: from 0.25, 160 ms towards lit adds 0.5 and
    // gives 0.75, while going back to 0 takes only 80 ms.
    const qreal step = qreal((elapsed - *_start).count()) / qreal(kFade.count());
    const qreal target = _on ? 1 : 0;
    _value = _on ? std::min(_from + step, target) : std::max(_from - step, target);
    update();
    if (_value == target)
        stop();
}

void HintGalaxy::showEvent(QShowEvent *event)
{
    TirPaintedIcon::showEvent(event);
    // Catches up on a fade that start refused while the widget was hidden. A running fade is left
    // alone, since sync would restart its timing.
    if (!_ticking)
        sync();
}

QSize HintGalaxy::sizeHint() const
{
    const qreal side = iconSize();
    // The small subtraction keeps floating-point noise just above a whole number from adding a
    // pixel.
    return QSize(int(std::ceil(widthFor(side) - 1e-9)), int(std::ceil(side - 1e-9)));
}

const QImage &HintGalaxy::tinted(const QImage &off, QRgb tint) const
{
    // The key is taken from the source picture, so a newly loaded picture makes the tinted copy
    // again even when the tint is the same.
    const qint64 serial = off.cacheKey();
    if (!_tinted.isNull() && _tintedBy == tint && _tintedFrom == serial)
        return _tinted;
    _tinted = off.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int tr = qRed(tint), tg = qGreen(tint), tb = qBlue(tint), ta = qAlpha(tint);
    // Multiplies two channels as fractions of 255, rounded to nearest; 255 leaves a channel as it
    // is: (200 × 255 + 127) / 255 = 200.
    const auto times = [](int channel, int by) { return (channel * by + 127) / 255; };
    for (int y = 0; y < _tinted.height(); ++y) {
        // scanLine detaches the copy, so the shared source picture keeps its own pixels.
        auto *row = reinterpret_cast<QRgb *>(_tinted.scanLine(y));
        for (int x = 0; x < _tinted.width(); ++x) {
            const QRgb p = row[x];
            // The pixels are premultiplied, so the tint's alpha scales the colours as well as the
            // alpha; otherwise a colour could exceed its alpha.
            row[x] = qRgba(times(times(qRed(p), tr), ta), times(times(qGreen(p), tg), ta),
                           times(times(qBlue(p), tb), ta), times(qAlpha(p), ta));
        }
    }
    _tintedBy = tint;
    _tintedFrom = serial;
    return _tinted;
}

void HintGalaxy::paintIcon(QPainter &painter, qreal side, const QColor &) const
{
    const GalaxyPictures &pictures = galaxyPictures();
    const QRectF box(0, 0, widthFor(side), side);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const qreal dim = hidden();
    const qreal lit = shown();
    // At either end of the fade one opacity is 0 and that picture is not drawn, so a fully lit
    // galaxy needs no tinted copy.
    if (dim > 0 && !pictures.off.isNull()) {
        painter.setOpacity(dim);
        painter.drawImage(contained(pictures.off, box), tinted(pictures.off, tint().rgba()));
    }
    if (lit > 0 && !pictures.on.isNull()) {
        painter.setOpacity(lit);
        painter.drawImage(contained(pictures.on, box), pictures.on);
    }
    painter.setOpacity(1);
}

void HintGalaxy::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const qreal side = iconSize();
    const QPointF centre = QRectF(rect()).center();
    // Centres the box when the widget is larger than its size hint.
    painter.translate(centre - QPointF(widthFor(side) / 2, side / 2));
    paintIcon(painter, side, tint());
}

} // namespace tirven
