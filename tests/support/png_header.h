// A PNG of the given size that holds no pixels: enough for a size check, which decodes nothing,
// without making a picture of tens of millions of pixels.
#pragma once

#include <QByteArray>
#include <QtEndian>

namespace tirven::test {

inline quint32 pngCrc32(const QByteArray &data)
{
    quint32 crc = 0xffffffffu;
    for (char ch : data) {
        crc ^= quint8(ch);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

inline QByteArray pngHeaderOnly(quint32 width, quint32 height)
{
    char fields[13] = {};
    qToBigEndian(width, fields);
    qToBigEndian(height, fields + 4);
    fields[8] = 8;
    fields[9] = 6;
    QByteArray bytes("\x89PNG\r\n\x1a\n", 8);
    // The decoder reads the header chunks up to the first pixel data; an empty one ends them.
    const QByteArray header = QByteArray("IHDR") + QByteArray(fields, 13);
    for (const QByteArray &chunk : {header, QByteArray("IDAT"), QByteArray("IEND")}) {
        char word[4];
        qToBigEndian(quint32(chunk.size() - 4), word);
        bytes.append(word, 4).append(chunk);
        qToBigEndian(pngCrc32(chunk), word);
        bytes.append(word, 4);
    }
    return bytes;
}

} // namespace tirven::test
