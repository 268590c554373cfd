/*
 * Turns a Value tree into one byte buffer and back. The writer appends a tag and then the payload,
 * calling itself for list items and map entries, and the reader walks the same layout with a
 * position that only moves forward. Both count padding from the start of the buffer, so a change
 * to a size field, an alignment or the order of fields on one side must be made on the other too.
 * ValueCodec wraps the pair for a buffer that holds a single value.
 */
#include "base/value_codec.h"

#include "base/errors.h"
#include "base/text.h"

#include <QtEndian>

#include <cstring>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

// These numbers are the bytes in the message itself, so renumbering one breaks exchange with a
// peer that uses the old number. 5 is not assigned, and readAt rejects it like other unknown tags.
enum Tag : quint8 {
    TagNull = 0,
    TagTrue = 1,
    TagFalse = 2,
    TagInt32 = 3,
    TagInt64 = 4,
    TagFloat64 = 6,
    TagString = 7,
    TagBytes = 8,
    TagInt32List = 9,
    TagInt64List = 10,
    TagFloat64List = 11,
    TagList = 12,
    TagMap = 13,
};

// Deeper nesting than any real message; it keeps a hostile message from exhausting the stack.
constexpr int kMaxDepth = 256;

// Being noreturn lets callers use it as the end of a branch, such as the default case in readAt,
// without a dummy return value.
[[noreturn]] void malformed()
{
    throw FormatError(u"Mensagem de canal inválida."_s);
}

} // namespace

template<class T>
void ValueWriter::writeRaw(T value)
{
    char raw[sizeof(T)];
    qToLittleEndian(value, raw);
    _bytes.append(raw, sizeof(T));
}

// Sizes below 254 are their own byte; 254 and 255 are markers for a wider field that follows. A
// size of 300 becomes 254, 0x2C, 0x01.
void ValueWriter::writeSize(qsizetype size)
{
    if (size < 254) {
        _bytes.append(char(size));
    } else if (size <= 0xffff) {
        _bytes.append(char(254));
        writeRaw<quint16>(quint16(size));
    } else {
        _bytes.append(char(255));
        writeRaw<quint32>(quint32(size));
    }
}

// Adds zero bytes until the buffer length is a multiple of the alignment. A double written first
// has its tag at 0, seven zeros at 1 to 7 and its number at 8.
void ValueWriter::align(int alignment)
{
    while (_bytes.size() % alignment != 0)
        _bytes.append('\0');
}

void ValueWriter::write(const Value &value)
{
    switch (value.kind()) {
    case Value::Kind::Null:
        _bytes.append(char(TagNull));
        break;
    case Value::Kind::Bool:
        _bytes.append(char(value.toBool() ? TagTrue : TagFalse));
        break;
    case Value::Kind::Int32:
        _bytes.append(char(TagInt32));
        writeRaw<qint32>(value.toInt32());
        break;
    case Value::Kind::Int64:
        _bytes.append(char(TagInt64));
        writeRaw<qint64>(value.toInt64());
        break;
    case Value::Kind::Double:
        _bytes.append(char(TagFloat64));
        align(8);
        writeRaw<double>(value.toDouble());
        break;
    case Value::Kind::String: {
        // The size written is that of the UTF-8 bytes, not of the QString: "é" counts as 2.
        const QByteArray utf8 = value.toString().toUtf8();
        _bytes.append(char(TagString));
        writeSize(utf8.size());
        _bytes.append(utf8);
        break;
    }
    case Value::Kind::Bytes:
        _bytes.append(char(TagBytes));
        writeSize(value.toBytes().size());
        _bytes.append(value.toBytes());
        break;
    case Value::Kind::Int32List: {
        const auto &items = *value.as<QList<qint32>>();
        _bytes.append(char(TagInt32List));
        writeSize(items.size());
        align(4);
        for (qint32 item : items)
            writeRaw<qint32>(item);
        break;
    }
    case Value::Kind::Int64List: {
        const auto &items = *value.as<QList<qint64>>();
        _bytes.append(char(TagInt64List));
        writeSize(items.size());
        // Padding comes after the size, whose own width varies, and is written even for an empty
        // list. The reader skips it before it looks at the items, so both sides stay in step.
        align(8);
        for (qint64 item : items)
            writeRaw<qint64>(item);
        break;
    }
    case Value::Kind::Float64List: {
        const auto &items = *value.as<QList<double>>();
        _bytes.append(char(TagFloat64List));
        writeSize(items.size());
        align(8);
        for (double item : items)
            writeRaw<double>(item);
        break;
    }
    case Value::Kind::List:
        _bytes.append(char(TagList));
        writeSize(qsizetype(value.toList().size()));
        for (const auto &item : value.toList())
            write(item);
        break;
    case Value::Kind::Map:
        _bytes.append(char(TagMap));
        writeSize(value.toMap().size());
        for (const auto &[key, item] : value.toMap().entries()) {
            write(key);
            write(item);
        }
        break;
    }
}

// Reads pass through here, so this one bounds check covers them. The position moves only after the
// check has passed.
const char *ValueReader::take(qsizetype count)
{
    if (count < 0 || count > remaining())
        malformed();
    const char *start = _bytes.constData() + _pos;
    _pos += count;
    return start;
}

template<class T>
T ValueReader::readRaw()
{
    return qFromLittleEndian<T>(take(sizeof(T)));
}

qsizetype ValueReader::readSize()
{
    const auto first = quint8(*take(1));
    if (first < 254)
        return first;
    if (first == 254)
        return readRaw<quint16>();
    return readRaw<quint32>();
}

// Gives the same padding as the writer: at position 1 with alignment 8 it skips 7 bytes, at
// position 8 none. The skipped bytes are not compared with zero.
void ValueReader::align(int alignment)
{
    const qsizetype pad = (alignment - _pos % alignment) % alignment;
    take(pad);
}

Value ValueReader::read()
{
    return readAt(0);
}

void ValueReader::expectEnd() const
{
    if (!atEnd())
        malformed();
}

Value ValueReader::readAt(int depth)
{
    // The outermost value has depth 0, and each list or map adds one for its contents.
    if (depth > kMaxDepth)
        malformed();
    const auto tag = quint8(*take(1));
    switch (tag) {
    case TagNull:
        return {};
    case TagTrue:
        return true;
    case TagFalse:
        return false;
    case TagInt32:
        return readRaw<qint32>();
    case TagInt64:
        return readRaw<qint64>();
    case TagFloat64:
        align(8);
        return readRaw<double>();
    case TagString: {
        const qsizetype size = readSize();
        const char *data = take(size);
        std::optional<QString> text = text::fromUtf8Strict(QByteArrayView(data, size));
        if (!text)
            malformed();
        return std::move(*text);
    }
    case TagBytes: {
        const qsizetype size = readSize();
        // This constructor copies the bytes, so the result does not depend on the message buffer.
        return QByteArray(take(size), size);
    }
    case TagInt32List:
    case TagInt64List:
    case TagFloat64List: {
        const qsizetype count = readSize();
        const int width = tag == TagInt32List ? 4 : 8;
        align(width);
        // Checked before the list is allocated, so a short message cannot claim a huge count.
        // Dividing the remaining bytes avoids an overflow that multiplying the count could cause.
        if (count > remaining() / width)
            malformed();
        if (tag == TagInt32List) {
            QList<qint32> items(count);
            for (auto &item : items)
                item = readRaw<qint32>();
            return items;
        }
        if (tag == TagInt64List) {
            QList<qint64> items(count);
            for (auto &item : items)
                item = readRaw<qint64>();
            return items;
        }
        QList<double> items(count);
        for (auto &item : items)
            item = readRaw<double>();
        return items;
    }
    case TagList: {
        const qsizetype count = readSize();
        // An item takes at least its tag byte, so a larger count cannot be true and is refused
        // before reserve. A map entry needs two such bytes, hence the halved limit there.
        if (count > remaining())
            malformed();
        ValueList items;
        items.reserve(count);
        for (qsizetype i = 0; i < count; ++i)
            items.push_back(readAt(depth + 1));
        return items;
    }
    case TagMap: {
        const qsizetype count = readSize();
        if (count > remaining() / 2)
            malformed();
        ValueMap map;
        for (qsizetype i = 0; i < count; ++i) {
            // Key and item are read in separate statements because C++ does not fix the order in
            // which function arguments are evaluated.
            Value key = readAt(depth + 1);
            Value item = readAt(depth + 1);
            map.insert(std::move(key), std::move(item));
        }
        return map;
    }
    default:
        malformed();
    }
}

QByteArray ValueCodec::encode(const Value &value)
{
    ValueWriter writer;
    writer.write(value);
    return writer.take();
}

Value ValueCodec::decode(const QByteArray &bytes)
{
    ValueReader reader(bytes);
    Value value = reader.read();
    reader.expectEnd();
    return value;
}

} // namespace tirven
