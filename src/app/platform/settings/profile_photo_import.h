// Profile photos from pictures: the centred square of an imported picture scaled to at most
// 256 pixels, and the decode check of a stored photo that a backup runs before trusting it.
#pragma once

#include "domain/settings/profile_photo.h"

#include <QCoroTask>

#include <optional>

class QImage;

namespace tirven {

/**
 * The centred square of `image` (side: its smaller side), scaled to 1..256 pixels a side and
 * encoded as a non-interlaced 8-bit PNG with alpha. FormatError "Não foi possível preparar a
 * foto." when no PNG comes out, or the photo's own refusal.
 */
[[nodiscard]] ProfilePhoto profilePhotoFromImage(const QImage &image);

/**
 * Decodes the photo in a worker; FormatError "Dimensões da foto inválidas." unless the first
 * frame is a square of 1 to 256 pixels. Does nothing for none.
 */
QCoro::Task<> verifyProfilePhoto(std::optional<ProfilePhoto> photo);

} // namespace tirven
