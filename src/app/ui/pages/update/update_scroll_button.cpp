/*
 * Draws the update's state as a picture that fades, grows and fills. A notification from the
 * controller runs refresh(), which turns the stage and progress into the live flag, the fill and
 * the label, and starts the appear animation when visibility flips. The two animations write
 * _appearance and _scale as they run, and paintEvent() works only from these stored values and
 * never asks the controller.
 */
#include "ui/pages/update/update_scroll_button.h"

#include "core/asset_bundle.h"
#include "ui/kit/motion.h"
#include "ui/kit/surfaces.h"

#include <QPainter>
#include <QVariantAnimation>

#include <cmath>
#include <utility>

using namespace Qt::StringLiterals;

namespace tirven {

UpdateScrollButton::UpdateScrollButton(UpdateController &controller, QWidget *parent)
    : QAbstractButton(parent)
    , _controller(&controller)
    , _appear(new QVariantAnimation(this))
    , _hover(new QVariantAnimation(this))
{
    setObjectName(u"update-scroll"_s);
    // Reached with Tab, but a mouse click does not move the keyboard focus here.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    _appear->setEasingCurve(QEasingCurve::OutCubic);
    connect(_appear, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        _appearance = value.toReal();
        update();
    });
    // Runs at the end of both directions; only a finished fade-out may hide the widget, which has
    // to stay visible until then to be painted.
    connect(_appear, &QVariantAnimation::finished, this, [this] {
        if (!_shown)
            hide();
    });
    _hover->setEasingCurve(QEasingCurve::OutCubic);
    connect(_hover, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        _scale = value.toReal();
        update();
    });
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (_controller && _live)
            (void)_controller->install();
    });
    connect(&controller, &ChangeNotifier::changed, this, &UpdateScrollButton::refresh);
    // An explicit hide keeps the parent's own show from revealing the button; refresh() then shows
    // it if the stage already calls for it.
    hide();
    refresh();
}

bool UpdateScrollButton::showsIn(UpdateStage stage)
{
    return stage == UpdateStage::available || stage == UpdateStage::downloading
        || stage == UpdateStage::starting;
}

// The download moves the fill from 0.328 to 0.68, so progress 0.5 gives 0.504, and starting holds
// the end value. NaN is taken as 0 first, because std::clamp would let it through.
qreal UpdateScrollButton::fillFraction(UpdateStage stage, double progress)
{
    switch (stage) {
    case UpdateStage::downloading:
        return 0.328 + 0.352 * std::clamp(std::isnan(progress) ? 0.0 : progress, 0.0, 1.0);
    case UpdateStage::starting:
        return 0.328 + 0.352;
    default:
        return 0;
    }
}

QString UpdateScrollButton::labelFor(const UpdateController &controller)
{
    switch (controller.stage()) {
    case UpdateStage::downloading:
        return u"Baixando a atualização, %1%"_s.arg(std::lround(controller.progress() * 100));
    case UpdateStage::starting:
        return u"Instalando a atualização"_s;
    default:
        return u"Atualizar para "_s
            + (controller.offer() ? controller.offer()->versionLabel() : u"a nova versão"_s);
    }
}

QSize UpdateScrollButton::sizeHint() const
{
    return {int(std::ceil(kWidth)), int(std::ceil(kHeight))};
}

void UpdateScrollButton::refresh()
{
    if (!_controller)
        return;
    const UpdateController &c = *_controller;
    const bool shown = showsIn(c.stage());
    _live = c.stage() == UpdateStage::available;
    _fill = fillFraction(c.stage(), c.progress());
    const QString label = labelFor(c);
    setToolTip(label);
    setAccessibleName(label);
    setCursor(_live ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // The pointer may still be over the button when the stage moves on, and no leave event comes
    // then, so the growth is taken back here.
    if (!_live)
        setHovered(false);
    // Only a flip of visibility touches the animation; otherwise each progress notification would
    // start it again.
    if (shown != _shown) {
        _shown = shown;
        if (shown)
            show();
        const int duration = gentleDuration(260);
        _appear->stop();
        if (duration <= 0) {
            _appearance = shown ? 1 : 0;
            if (!shown)
                hide();
        } else {
            // Starts from the current appearance, so a change of direction midway does not jump:
            // interrupted at 0.4, a fade-out runs from 0.4 to 0.
            _appear->setDuration(duration);
            _appear->setStartValue(_appearance);
            _appear->setEndValue(shown ? 1.0 : 0.0);
            _appear->start();
        }
    }
    update();
}

// Moves the scale towards 1.06 or back to 1 from wherever it stands. With no duration the target
// applies at once and needs its own repaint, as no animation step will ask for one.
void UpdateScrollButton::setHovered(bool hovered)
{
    if (hovered == _hovered)
        return;
    _hovered = hovered;
    const qreal target = hovered ? 1.06 : 1.0;
    const int duration = gentleDuration(160);
    _hover->stop();
    if (duration <= 0) {
        _scale = target;
        update();
        return;
    }
    _hover->setDuration(duration);
    _hover->setStartValue(_scale);
    _hover->setEndValue(target);
    _hover->start();
}

void UpdateScrollButton::enterEvent(QEnterEvent *event)
{
    QAbstractButton::enterEvent(event);
    if (_live)
        setHovered(true);
}

void UpdateScrollButton::leaveEvent(QEvent *event)
{
    QAbstractButton::leaveEvent(event);
    setHovered(false);
}

void UpdateScrollButton::paintEvent(QPaintEvent *)
{
    if (_appearance <= 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setOpacity(_appearance);
    // Grows from the lower left while appearing; the hover grows it about its centre.
    const QRectF box(0, 0, kWidth, kHeight);
    // Each scaling is wrapped in a move to its fixed point and back. At appearance 0.5 the 52-wide
    // box is drawn 26 wide, still touching the lower left corner.
    painter.translate(box.bottomLeft());
    painter.scale(_appearance, _appearance);
    painter.translate(-box.bottomLeft());
    painter.translate(box.center());
    painter.scale(_scale, _scale);
    painter.translate(-box.center());
    // Decoded when first drawn: most starts never show the scroll.
    if (!std::exchange(_picturesRead, true)) {
        // The flag is already set here, so a picture that comes back null is not read again on
        // each paint.
        _scroll = AssetBundle::png(u"assets/branding/update-scroll.png"_s);
        _arrow = AssetBundle::png(u"assets/branding/update-scroll-arrow.png"_s);
    }
    if (!_scroll.isNull())
        painter.drawImage(box, _scroll);
    if (_fill <= 0 || _arrow.isNull())
        return;
    // The arrow in the accent colour, shown from the bottom up to the fill.
    QImage tinted(_arrow.size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels until it is filled.
    tinted.fill(Qt::transparent);
    {
        QPainter tint(&tinted);
        tint.drawImage(0, 0, _arrow);
        // SourceIn keeps the arrow's alpha and replaces its colour. The inner block ends this
        // painter before the image is drawn below.
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(tinted.rect(), brandAccent(this));
    }
    // With a fill of 0.504 the top lies at about 22.7 of 45.7, leaving the lower 23 visible. The
    // clip goes through the same transform as the picture, so it follows both scalings.
    const qreal top = kHeight * (1 - _fill);
    painter.setClipRect(QRectF(0, top, kWidth, kHeight - top));
    painter.drawImage(box, tinted);
}

} // namespace tirven
