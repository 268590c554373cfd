// Decodes the PNG pictures we ship ourselves straight into 32-bit pixels with libpng. Qt's image
// reader looks through every image-format plugin before it reads any picture, even one whose
// format it is told; the start-up reads its pictures before its first frame and skips that.
#pragma once

#include <QByteArrayView>
#include <QtGlobal>

#include <memory>

namespace tirven {

class PngReader {
public:
    /** Reads the header of the PNG `bytes`, which must outlive the reader. */
    explicit PngReader(QByteArrayView bytes);
    ~PngReader();
    PngReader(const PngReader &) = delete;
    PngReader &operator=(const PngReader &) = delete;

    /** The header was read: `width` and `height` are at least 1. */
    [[nodiscard]] bool isValid() const { return _width > 0; }
    [[nodiscard]] int width() const { return _width; }
    [[nodiscard]] int height() const { return _height; }
    /** The picture has an alpha channel (or a transparent colour). */
    [[nodiscard]] bool hasAlpha() const { return _hasAlpha; }

    /** Decodes every row into `pixels`, rows `stride` bytes apart, each pixel a native 32-bit
     *  word 0xAARRGGBB with straight (not premultiplied) alpha, 0xFF where the picture has none.
     *  Once only; false when the data is damaged or `stride` cannot hold a row (the pixels are
     *  then unspecified). */
    [[nodiscard]] bool read(uchar *pixels, qsizetype stride);

private:
    struct Decoder;
    std::unique_ptr<Decoder> _decoder;
    int _width = 0;
    int _height = 0;
    bool _hasAlpha = false;
};

} // namespace tirven
