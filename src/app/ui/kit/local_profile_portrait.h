// The local profile's round portrait: the photo covering a circle on the
// highest tone, or a person outline in the accent when there is none or it
// cannot be decoded.
#pragma once

#include "domain/settings/profile_photo.h"

#include <QImage>
#include <QWidget>

#include <optional>

namespace tirven {

class LocalProfilePortrait final : public QWidget {
public:
    explicit LocalProfilePortrait(std::optional<ProfilePhoto> photo = std::nullopt, qreal radius = 16,
                                  QWidget *parent = nullptr);

    /** The previous picture stays until the new one is decoded. */
    void setPhoto(std::optional<ProfilePhoto> photo);
    [[nodiscard]] qreal radius() const { return _radius; }
    /** True when a decoded photo is shown (false: the person icon). */
    [[nodiscard]] bool showsPhoto() const { return !_image.isNull(); }

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::optional<ProfilePhoto> _photo;
    QImage _image;
    qreal _radius;
};

} // namespace tirven
