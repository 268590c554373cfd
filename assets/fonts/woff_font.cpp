/*
 * Rebuilds the plain font in two passes over the WOFF table directory. The first pass reads and
 * checks the entries without touching table contents, so order, ranges and total size are settled
 * before anything is inflated. The second takes the tables by their offset in the WOFF file,
 * inflates and verifies one at a time, and appends it while filling in its directory slot. The
 * head table is patched last, because its adjustment depends on all the other bytes. A failed
 * check throws WoffError, so no partial font is returned.
 */
#include "woff_font.h"

#include <QtEndian>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace tirven {

namespace {

constexpr std::uint32_t kWoffSignature = 0x774F4646; // "wOFF"
constexpr int kWoffHeaderSize = 44;
constexpr int kWoffEntrySize = 20;
constexpr int kSfntHeaderSize = 12;
constexpr int kSfntEntrySize = 16;
constexpr std::uint32_t kHeadTag = 0x68656164; // "head"

struct WoffTable {
    std::uint32_t tag = 0;
    std::uint32_t offset = 0;
    std::uint32_t compLength = 0;
    std::uint32_t origLength = 0;
    std::uint32_t checksum = 0;
};

// Does no bounds check: the caller must know that four bytes exist at `at`.
std::uint32_t woffRead32(const QByteArray &bytes, qsizetype at)
{
    return qFromBigEndian<std::uint32_t>(bytes.constData() + at);
}

std::uint16_t woffRead16(const QByteArray &bytes, qsizetype at)
{
    return qFromBigEndian<std::uint16_t>(bytes.constData() + at);
}

// Overwrites bytes in place and never grows the array, so the range must already exist.
void woffPut32(QByteArray &bytes, qsizetype at, std::uint32_t value)
{
    qToBigEndian(value, bytes.data() + at);
}

void woffPut16(QByteArray &bytes, qsizetype at, std::uint16_t value)
{
    qToBigEndian(value, bytes.data() + at);
}

// The tag's highest byte is its first letter: 0x68656164 gives 68, 65, 61, 64 in hex, which reads
// "head".
std::string woffTagName(std::uint32_t tag)
{
    std::string name(4, ' ');
    for (int i = 0; i < 4; ++i)
        name[std::size_t(i)] = char((tag >> (24 - 8 * i)) & 0xFF);
    return name;
}

// The sfnt checksum: the sum of the big-endian 32-bit words, the last one padded with zeros.
std::uint32_t woffTableChecksum(const QByteArray &data)
{
    // Unsigned, so the sum wraps modulo 2^32 as the checksum requires.
    std::uint32_t sum = 0;
    qsizetype i = 0;
    for (; i + 4 <= data.size(); i += 4)
        sum += woffRead32(data, i);
    // Six bytes make one full word, and the remaining two, say 01 02, count as 0x01020000.
    if (i < data.size()) {
        unsigned char last[4] = {0, 0, 0, 0};
        for (qsizetype k = 0; i + k < data.size(); ++k)
            last[k] = static_cast<unsigned char>(data[i + k]);
        sum += qFromBigEndian<std::uint32_t>(last);
    }
    return sum;
}

// One table's bytes, inflated when its WOFF entry is shorter than the table.
QByteArray woffTableData(const QByteArray &woff, const WoffTable &table)
{
    const QByteArray stored = woff.mid(table.offset, table.compLength);
    // Equal lengths mark a table stored uncompressed, so it must not go through qUncompress.
    if (table.compLength == table.origLength)
        return stored;
    // qUncompress takes a zlib stream after the expected length, big-endian.
    QByteArray framed(4, '\0');
    woffPut32(framed, 0, table.origLength);
    framed += stored;
    // A corrupt stream gives an empty array. The expected length is at least 1 here, so the length
    // check catches that case too.
    const QByteArray data = qUncompress(framed);
    if (qsizetype(data.size()) != qsizetype(table.origLength))
        throw WoffError("table " + woffTagName(table.tag) + " does not inflate to its length");
    return data;
}

} // namespace

QByteArray sfntFromWoff(const QByteArray &woff)
{
    // The size test comes first, so the header reads below stay inside the file.
    if (woff.size() < kWoffHeaderSize || woffRead32(woff, 0) != kWoffSignature)
        throw WoffError("not a WOFF 1.0 file");
    if (woffRead32(woff, 8) != std::uint32_t(woff.size()))
        throw WoffError("the file length differs from its header");
    const std::uint32_t flavor = woffRead32(woff, 4);
    const int tableCount = woffRead16(woff, 12);
    // Ten tables, for example, need 44 + 10 * 20 = 244 bytes.
    if (tableCount == 0 || kWoffHeaderSize + qsizetype(tableCount) * kWoffEntrySize > woff.size())
        throw WoffError("the table directory does not fit in the file");

    std::vector<WoffTable> tables;
    tables.reserve(std::size_t(tableCount));
    qsizetype sfntSize = kSfntHeaderSize + qsizetype(tableCount) * kSfntEntrySize;
    for (int i = 0; i < tableCount; ++i) {
        const qsizetype at = kWoffHeaderSize + qsizetype(i) * kWoffEntrySize;
        const WoffTable table{.tag = woffRead32(woff, at),
                              .offset = woffRead32(woff, at + 4),
                              .compLength = woffRead32(woff, at + 8),
                              .origLength = woffRead32(woff, at + 12),
                              .checksum = woffRead32(woff, at + 16)};
        // Strictly ascending order also rejects a repeated tag.
        if (!tables.empty() && table.tag <= tables.back().tag)
            throw WoffError("the table directory is not in tag order");
        // The lengths are widened before the addition, so with a 64-bit qsizetype two large 32-bit
        // values cannot wrap past the check.
        if (qsizetype(table.offset) + qsizetype(table.compLength) > woff.size() || table.compLength == 0
            || table.compLength > table.origLength)
            throw WoffError("table " + woffTagName(table.tag) + " lies outside the file");
        // Rounds up to a multiple of four, matching the padding appended later: 54 counts as 56.
        sfntSize += (qsizetype(table.origLength) + 3) & ~qsizetype(3);
        tables.push_back(table);
    }
    if (sfntSize != qsizetype(woffRead32(woff, 16)))
        throw WoffError("the tables do not add up to the font size of the header");

    // The offset table: binary search fields from the largest power of two not above the count.
    int power = 1;
    int log2 = 0;
    // With 10 tables this ends at power 8 and log2 3, so the fields below become 128, 3 and 160 -
    // 128 = 32.
    while (power * 2 <= tableCount) {
        power *= 2;
        ++log2;
    }
    // The whole directory is allocated as zeros first, so entries can be filled by index while
    // table data grows behind it.
    QByteArray sfnt(kSfntHeaderSize + tableCount * kSfntEntrySize, '\0');
    woffPut32(sfnt, 0, flavor);
    woffPut16(sfnt, 4, std::uint16_t(tableCount));
    woffPut16(sfnt, 6, std::uint16_t(power * 16));
    woffPut16(sfnt, 8, std::uint16_t(log2));
    woffPut16(sfnt, 10, std::uint16_t(tableCount * 16 - power * 16));
    sfnt.reserve(sfntSize);
    // The directory stays in tag order; the tables go in the order the WOFF file stores them,
    // which is that of the font it was made from.
    std::vector<int> stored(tables.size());
    // Indices are sorted instead of the tables, because each index also names the table's
    // directory slot.
    for (std::size_t i = 0; i < stored.size(); ++i)
        stored[i] = int(i);
    std::sort(stored.begin(), stored.end(),
              [&](int a, int b) { return tables[std::size_t(a)].offset < tables[std::size_t(b)].offset; });
    qsizetype headAt = -1;
    for (const int i : stored) {
        const WoffTable &table = tables[std::size_t(i)];
        QByteArray data = woffTableData(woff, table);
        // The head table's checksum is taken with its checkSumAdjustment field as zero.
        const bool head = table.tag == kHeadTag;
        if (head) {
            if (data.size() < 12)
                throw WoffError("the head table is too short");
            // The field stays zero in the output until the end, since the closing sum over the
            // whole file needs it zero as well.
            woffPut32(data, 8, 0);
            headAt = sfnt.size();
        }
        if (woffTableChecksum(data) != table.checksum)
            throw WoffError("table " + woffTagName(table.tag) + " fails its checksum");
        const qsizetype entry = kSfntHeaderSize + qsizetype(i) * kSfntEntrySize;
        woffPut32(sfnt, entry, table.tag);
        woffPut32(sfnt, entry + 4, table.checksum);
        // The current size is the table's offset. It is a multiple of four because the header, the
        // entries and each padded table are.
        woffPut32(sfnt, entry + 8, std::uint32_t(sfnt.size()));
        woffPut32(sfnt, entry + 12, table.origLength);
        sfnt += data;
        // The outer remainder turns a padding of 4 into 0 for a table that is already aligned; 54
        // bytes get 2.
        sfnt.append((4 - data.size() % 4) % 4, '\0');
    }
    if (headAt < 0)
        throw WoffError("the font has no head table");
    // The whole file then sums to the font format's constant.
    woffPut32(sfnt, headAt + 8, 0xB1B0AFBA - woffTableChecksum(sfnt));
    return sfnt;
}

} // namespace tirven
