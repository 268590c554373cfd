/*
 * Implements an insertion-ordered map searched from front to back, the checked accessors of a
 * value, and its readable form. Map lookups and the accessors both respect the exact kind and
 * never convert between number types. The readable form picks its branch by kind and calls itself
 * for the contents of lists and maps.
 */
#include "base/value.h"

#include "base/errors.h"

using namespace Qt::StringLiterals;

namespace tirven {

// Going through insert() keeps keys unique: for a repeated key the last value wins, at the
// position of the first.
ValueMap::ValueMap(std::initializer_list<std::pair<Value, Value>> entries)
{
    for (const auto &[key, value] : entries)
        insert(key, value);
}

// The pointer leads into the entry vector, so an insert that appends can invalidate it.
const Value *ValueMap::find(const Value &key) const
{
    for (const auto &entry : _entries) {
        if (entry.first == key)
            return &entry.second;
    }
    return nullptr;
}

void ValueMap::insert(Value key, Value value)
{
    for (auto &entry : _entries) {
        // A replaced entry keeps its place and its first key. A NaN key equals nothing, not even
        // itself, so it is appended each time.
        if (entry.first == key) {
            entry.second = std::move(value);
            return;
        }
    }
    _entries.emplace_back(std::move(key), std::move(value));
}

bool operator==(const ValueMap &a, const ValueMap &b)
{
    // Order counts: the same pairs inserted in another order make an unequal map.
    return a._entries == b._entries;
}

namespace {

// Returns a reference into the variant, so it is valid only while the Value lives and keeps its
// content.
template<class T>
const T &valueAs(const auto &data)
{
    if (const T *value = std::get_if<T>(&data))
        return *value;
    throw TypeError();
}

QString describeList(const auto &items, QStringView kind)
{
    QStringList parts;
    // Doubles get QString::number's default six significant digits here, fewer than a single
    // double gets in describe().
    for (const auto &item : items)
        parts << QString::number(item);
    return kind + u" [" + parts.join(u", "_s) + u"]";
}

} // namespace

bool Value::toBool() const
{
    return valueAs<bool>(_data);
}
qint32 Value::toInt32() const
{
    return valueAs<qint32>(_data);
}
qint64 Value::toInt64() const
{
    return valueAs<qint64>(_data);
}
double Value::toDouble() const
{
    return valueAs<double>(_data);
}
const QString &Value::toString() const
{
    return valueAs<QString>(_data);
}
const QByteArray &Value::toBytes() const
{
    return valueAs<QByteArray>(_data);
}
const ValueList &Value::toList() const
{
    return valueAs<ValueList>(_data);
}
const ValueMap &Value::toMap() const
{
    return valueAs<ValueMap>(_data);
}

QString describe(const Value &value)
{
    // kind() is the variant's index cast to the enum, so these cases hold only while the enum and
    // the variant list their types in the same order.
    switch (value.kind()) {
    case Value::Kind::Null:
        return u"null"_s;
    case Value::Kind::Bool:
        return value.toBool() ? u"true"_s : u"false"_s;
    case Value::Kind::Int32:
        return u"int32 "_s + QString::number(value.toInt32());
    case Value::Kind::Int64:
        return u"int64 "_s + QString::number(value.toInt64());
    case Value::Kind::Double:
        // 17 significant digits tell any two different finite doubles apart; 0.1 shows as
        // 0.10000000000000001.
        return u"double "_s + QString::number(value.toDouble(), 'g', 17);
    case Value::Kind::String:
        return u'"' + value.toString() + u'"';
    case Value::Kind::Bytes:
        return u"bytes "_s + QString::fromLatin1(value.toBytes().toHex());
    case Value::Kind::Int32List:
        // as() gives nullptr for another kind; the case label is what makes the dereference valid.
        return describeList(*value.as<QList<qint32>>(), u"int32s");
    case Value::Kind::Int64List:
        return describeList(*value.as<QList<qint64>>(), u"int64s");
    case Value::Kind::Float64List:
        return describeList(*value.as<QList<double>>(), u"float64s");
    case Value::Kind::List: {
        QStringList parts;
        for (const auto &item : value.toList())
            parts << describe(item);
        return u'[' + parts.join(u", "_s) + u']';
    }
    case Value::Kind::Map: {
        QStringList parts;
        for (const auto &[key, item] : value.toMap().entries())
            parts << describe(key) + u": " + describe(item);
        return u'{' + parts.join(u", "_s) + u'}';
    }
    }
    return {};
}

} // namespace tirven
