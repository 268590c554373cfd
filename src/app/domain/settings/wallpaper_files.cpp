/*
 * Admits a picture and its glass copy as a pair only after each array passes the size and
 * signature test; what follows the signature is not decoded.
 */
#include "domain/settings/wallpaper_files.h"

#include "base/errors.h"

#include <utility>

using namespace Qt::StringLiterals;

namespace tirven {

WallpaperFiles::WallpaperFiles(QByteArray image, QByteArray blurred)
    : _image(std::move(image))
    , _blurred(std::move(blurred))
{
}

WallpaperFiles WallpaperFiles::make(QByteArray image, QByteArray blurred)
{
    validate(image);
    validate(blurred);
    // Moved only after both checks, which still need the bytes.
    return WallpaperFiles(std::move(image), std::move(blurred));
}

void WallpaperFiles::validate(const QByteArray &bytes)
{
    static const QByteArray signature("\x89PNG\r\n\x1a\n", 8);
    if (bytes.size() < kMinBytes || bytes.size() > kMaxBytes || !bytes.startsWith(signature))
        throw FormatError(u"Papel de parede inválido."_s);
}

} // namespace tirven
