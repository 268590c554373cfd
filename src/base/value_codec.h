// The binary form of a Value on a channel: one type byte per value, little-endian numbers,
// lengths of 1, 3 or 5 bytes, and typed number lists aligned to their element size.
// Every kind comes back exactly as it went in (an int32 stays an int32).
#pragma once

#include "base/value.h"

#include <QByteArray>

namespace tirven {

/** Appends encoded values to one buffer; alignment is counted from the buffer's start. */
class ValueWriter {
public:
    void write(const Value &value);
    void writeByte(char byte) { _bytes.append(byte); }
    [[nodiscard]] const QByteArray &bytes() const { return _bytes; }
    [[nodiscard]] QByteArray take() { return std::move(_bytes); }

private:
    void writeSize(qsizetype size);
    void align(int alignment);
    template<class T>
    void writeRaw(T value);

    QByteArray _bytes;
};

/** Reads values one after another; throws FormatError on anything malformed. */
class ValueReader {
public:
    explicit ValueReader(const QByteArray &bytes)
        : _bytes(bytes)
    {
    }

    [[nodiscard]] Value read();
    [[nodiscard]] char readByte() { return *take(1); }
    [[nodiscard]] bool atEnd() const { return _pos == _bytes.size(); }
    [[nodiscard]] qsizetype remaining() const { return _bytes.size() - _pos; }
    /** Throws FormatError unless every byte was read. */
    void expectEnd() const;

private:
    Value readAt(int depth);
    qsizetype readSize();
    void align(int alignment);
    template<class T>
    T readRaw();
    const char *take(qsizetype count);

    const QByteArray &_bytes;
    qsizetype _pos = 0;
};

/** One value as a whole message. */
class ValueCodec {
public:
    [[nodiscard]] static QByteArray encode(const Value &value);
    /** Throws FormatError when the bytes are not exactly one well-formed value. */
    [[nodiscard]] static Value decode(const QByteArray &bytes);
};

} // namespace tirven
