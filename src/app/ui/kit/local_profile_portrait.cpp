/*
 * Decodes the photo once, when it is set, and keeps the image for painting. Each paint fills a
 * centred circle, then draws either the image clipped to it or the fallback icon.
 */
#include "ui/kit/local_profile_portrait.h"

#include "ui/kit/surfaces.h"
#include "ui/kit/tir_line_icon.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace tirven {

LocalProfilePortrait::LocalProfilePortrait(std::optional<ProfilePhoto> photo, qreal radius, QWidget *parent)
    : QWidget(parent)
    , _radius(radius)
{
    setAccessibleName(QString());
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setPhoto(std::move(photo));
}

void LocalProfilePortrait::setPhoto(std::optional<ProfilePhoto> photo)
{
    // An unchanged photo is skipped only if it decoded; one that failed is tried again. Setting
    // none over none also ends here.
    if (photo == _photo && (!_image.isNull() || !photo))
        return;
    _photo = std::move(photo);
    if (!_photo) {
        _image = QImage();
    } else {
        QImage decoded;
        if (decoded.loadFromData(_photo->bytes(), "PNG"))
            _image = decoded;
        else
            _image = QImage();
    }
    update();
}

QSize LocalProfilePortrait::sizeHint() const
{
    // Rounded up so a fractional radius isn't cut off: 16 gives 32, 16.2 gives 33.
    const int side = int(std::ceil(2 * _radius));
    return QSize(side, side);
}

void LocalProfilePortrait::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF circle(QRectF(rect()).center() - QPointF(_radius, _radius),
                        QSizeF(2 * _radius, 2 * _radius));
    QPainterPath clip;
    clip.addEllipse(circle);
    painter.fillPath(clip, surfaces(this).highest());
    if (!_image.isNull()) {
        painter.setClipPath(clip);
        // Cover: the shorter side fills the circle, the longer one is cropped.
        const QSizeF covered = QSizeF(_image.size()).scaled(circle.size(), Qt::KeepAspectRatioByExpanding);
        // With radius 16, a 200×100 photo scales to 64×32 and starts 16 px left of the circle,
        // losing a quarter on either side.
        const QRectF target(circle.center() - QPointF(covered.width() / 2, covered.height() / 2), covered);
        painter.drawImage(target, _image);
        return;
    }
    const qreal icon = 1.25 * _radius;
    painter.translate(circle.center() - QPointF(icon / 2, icon / 2));
    TirLineIcon::paint(painter, icon, TirLineGlyph::personOutline, brandAccent(this));
}

} // namespace tirven
