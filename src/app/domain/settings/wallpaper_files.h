// The custom wallpaper as it is stored: the picture and its darker, blurred glass copy, both PNG.
// A value always holds two arrays that pass `validate`.
#pragma once

#include <QByteArray>

namespace tirven {

class WallpaperFiles {
public:
    /** Bounds of one stored file in bytes (40 MiB at most). */
    static constexpr qsizetype kMinBytes = 33;
    static constexpr qsizetype kMaxBytes = 41'943'040;

    /** Checks both arrays first (the picture, then the glass copy). */
    [[nodiscard]] static WallpaperFiles make(QByteArray image, QByteArray blurred);

    /** FormatError "Papel de parede inválido." unless 33 B to 40 MiB starting with the PNG signature. */
    static void validate(const QByteArray &bytes);

    [[nodiscard]] const QByteArray &image() const { return _image; }
    [[nodiscard]] const QByteArray &blurred() const { return _blurred; }

private:
    WallpaperFiles(QByteArray image, QByteArray blurred);

    QByteArray _image;
    QByteArray _blurred;
};

} // namespace tirven
