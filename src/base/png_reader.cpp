#include "base/png_reader.h"

#include <png.h>

#include <cstring>
#include <limits>

namespace tirven {

struct PngReader::Decoder {
    png_image image{};
};

PngReader::PngReader(QByteArrayView bytes)
    : _decoder(std::make_unique<Decoder>())
{
    png_image &image = _decoder->image;
    image.version = PNG_IMAGE_VERSION;
    // libpng's simplified reader keeps its error handling inside itself: a damaged file makes
    // these calls return 0, with nothing thrown or jumped across our frames.
    if (bytes.isEmpty()
        || !png_image_begin_read_from_memory(&image, bytes.data(), png_size_t(bytes.size()))) {
        png_image_free(&image);
        _decoder.reset();
        return;
    }
    if (image.width == 0 || image.height == 0 || image.width > png_uint_32(std::numeric_limits<int>::max())
        || image.height > png_uint_32(std::numeric_limits<int>::max())) {
        png_image_free(&image);
        _decoder.reset();
        return;
    }
    _width = int(image.width);
    _height = int(image.height);
    _hasAlpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
}

PngReader::~PngReader()
{
    if (_decoder)
        png_image_free(&_decoder->image);
}

bool PngReader::read(uchar *pixels, qsizetype stride)
{
    if (!_decoder || !pixels)
        return false;
    const auto decoder = std::move(_decoder);
    png_image &image = decoder->image;
    if (stride < qsizetype(_width) * 4 || stride > std::numeric_limits<png_int_32>::max()) {
        png_image_free(&image);
        return false;
    }
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    image.format = PNG_FORMAT_BGRA;
#else
    image.format = PNG_FORMAT_ARGB;
#endif
    // The row stride libpng takes counts components (bytes here) and is signed.
    const bool ok = png_image_finish_read(&image, nullptr, pixels, png_int_32(stride), nullptr) != 0;
    png_image_free(&image);
    return ok;
}

} // namespace tirven
