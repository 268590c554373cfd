#include "base/png_reader.h"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <limits>

namespace tirven {

namespace {

struct PngReadCursor {
    const png_byte *data = nullptr;
    size_t size = 0;
    size_t offset = 0;
};

void pngReadBytes(png_structp png, png_bytep out, size_t count)
{
    auto *cursor = static_cast<PngReadCursor *>(png_get_io_ptr(png));
    if (count > cursor->size - cursor->offset)
        png_error(png, "truncated");
    std::memcpy(out, cursor->data + cursor->offset, count);
    cursor->offset += count;
}

// libpng reports an error by jumping back to the setjmp of the call that started the work; these
// say nothing, as a damaged picture is answered by a refusal.
[[noreturn]] void pngReaderFail(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void pngReaderWarn(png_structp, png_const_charp)
{
}

} // namespace

struct PngReader::Decoder {
    png_structp png = nullptr;
    png_infop info = nullptr;
    PngReadCursor cursor;

    ~Decoder() { png_destroy_read_struct(png ? &png : nullptr, info ? &info : nullptr, nullptr); }

    // The functions that call into libpng hold nothing with a destructor, since an error jumps
    // out of libpng straight back into them.
    bool readHeader()
    {
        if (setjmp(png_jmpbuf(png)) != 0)
            return false;
        png_read_info(png, info);
        return true;
    }

    bool readRows(uchar *pixels, size_t stride, png_uint_32 height, png_uint_32 width)
    {
        if (setjmp(png_jmpbuf(png)) != 0)
            return false;
        const png_byte type = png_get_color_type(png, info);
        // Everything becomes 8-bit RGBA: palettes, low-bit greys and the transparent colour are
        // expanded, 16-bit channels scaled, greys spread to RGB, and an opaque alpha added.
        png_set_expand(png);
        png_set_scale_16(png);
        if ((type & PNG_COLOR_MASK_COLOR) == 0)
            png_set_gray_to_rgb(png);
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
        png_set_bgr(png);
#else
        png_set_filler(png, 0xFF, PNG_FILLER_BEFORE);
        png_set_swap_alpha(png);
#endif
        const int passes = png_set_interlace_handling(png);
        png_read_update_info(png, info);
        if (png_get_rowbytes(png, info) != size_t(width) * 4)
            return false;
        for (int pass = 0; pass < passes; ++pass) {
            for (png_uint_32 y = 0; y < height; ++y)
                png_read_row(png, pixels + y * stride, nullptr);
        }
        png_read_end(png, nullptr);
        return true;
    }
};

PngReader::PngReader(QByteArrayView bytes)
{
    if (bytes.size() < 8 || png_sig_cmp(reinterpret_cast<png_const_bytep>(bytes.data()), 0, 8) != 0)
        return;
    auto decoder = std::make_unique<Decoder>();
    decoder->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngReaderFail, pngReaderWarn);
    if (!decoder->png)
        return;
    decoder->info = png_create_info_struct(decoder->png);
    if (!decoder->info)
        return;
    decoder->cursor = {reinterpret_cast<const png_byte *>(bytes.data()), size_t(bytes.size()), 0};
    png_set_read_fn(decoder->png, &decoder->cursor, pngReadBytes);
#ifdef PNG_IGNORE_ADLER32
    // Every byte of the compressed data is already covered by its chunk's CRC, which libpng
    // checks; the stream's own checksum would only run over the whole picture a second time.
    png_set_option(decoder->png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
#endif
    if (!decoder->readHeader())
        return;
    const png_uint_32 width = png_get_image_width(decoder->png, decoder->info);
    const png_uint_32 height = png_get_image_height(decoder->png, decoder->info);
    if (width == 0 || height == 0 || width > png_uint_32(std::numeric_limits<int>::max() / 4)
        || height > png_uint_32(std::numeric_limits<int>::max()))
        return;
    _width = int(width);
    _height = int(height);
    _hasAlpha = (png_get_color_type(decoder->png, decoder->info) & PNG_COLOR_MASK_ALPHA) != 0
        || png_get_valid(decoder->png, decoder->info, PNG_INFO_tRNS) != 0;
    _decoder = std::move(decoder);
}

PngReader::~PngReader() = default;

bool PngReader::read(uchar *pixels, qsizetype stride)
{
    if (!_decoder || !pixels)
        return false;
    const auto decoder = std::move(_decoder);
    if (stride < qsizetype(_width) * 4)
        return false;
    return decoder->readRows(pixels, size_t(stride), png_uint_32(_height), png_uint_32(_width));
}

} // namespace tirven
