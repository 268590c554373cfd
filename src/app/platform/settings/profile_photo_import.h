// Profile photos from pictures: the centred square of an imported picture scaled to at most
// 256 pixels, and the decode check of a stored photo that a backup runs before trusting it. A
// picked file enters through the notes' image gate (size caps, formats, decoded at most 1600
// pixels a side), so a photo never reads a file by rules of its own.
#pragma once

#include "domain/settings/profile_photo.h"
#include "platform/file_open_picker.h"

#include <QCoroTask>

#include <optional>

class QImage;

namespace tirven {

struct ImportedNoteImage;

/**
 * The centred square of `image` (side: its smaller side), scaled to 1..256 pixels a side and
 * encoded as a non-interlaced 8-bit PNG with alpha. FormatError "Não foi possível preparar a
 * foto." when no PNG comes out, or the photo's own refusal.
 */
[[nodiscard]] ProfilePhoto profilePhotoFromImage(const QImage &image);

/**
 * The photo of an image the image gate imported: its PNG is checked against the size it claims,
 * then decoded, cropped and encoded in a worker. The check's messages, or profilePhotoFromImage's.
 */
[[nodiscard]] QCoro::Task<ProfilePhoto> prepareProfilePhoto(ImportedNoteImage image);

/**
 * Asks `pick` for one image (PNG, JPEG or still WebP), reads it through the image gate and
 * prepares its photo; none when the dialog was cancelled. The gate's and the preparation's
 * errors pass through.
 */
[[nodiscard]] QCoro::Task<std::optional<ProfilePhoto>> pickProfilePhoto(FileOpenPicker pick);

/**
 * Decodes the photo in a worker; FormatError "Dimensões da foto inválidas." unless the first
 * frame is a square of 1 to 256 pixels. Does nothing for none.
 */
QCoro::Task<> verifyProfilePhoto(std::optional<ProfilePhoto> photo);

} // namespace tirven
