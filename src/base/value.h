// A value that crosses a channel between the host and the app: null, bool, 32- and 64-bit
// integers, double, UTF-16 text (UTF-8 on the wire), bytes, typed number lists, lists and
// ordered maps. The kind is part of the value: an int32 is never equal to an int64.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <utility>
#include <variant>
#include <vector>

namespace tirven {

class Value;

/** Ordered key/value pairs; keys may be values of any kind, lookups compare exactly. */
class ValueMap {
public:
    ValueMap() = default;
    ValueMap(std::initializer_list<std::pair<Value, Value>> entries);

    [[nodiscard]] const std::vector<std::pair<Value, Value>> &entries() const { return _entries; }
    [[nodiscard]] qsizetype size() const;
    [[nodiscard]] bool isEmpty() const;
    /** The value under `key`, or nullptr. */
    [[nodiscard]] const Value *find(const Value &key) const;
    /** Replaces the value under `key`, or appends the pair. */
    void insert(Value key, Value value);

    friend bool operator==(const ValueMap &a, const ValueMap &b);

private:
    std::vector<std::pair<Value, Value>> _entries;
};

using ValueList = std::vector<Value>;

class Value {
public:
    enum class Kind {
        Null,
        Bool,
        Int32,
        Int64,
        Double,
        String,
        Bytes,
        Int32List,
        Int64List,
        Float64List,
        List,
        Map
    };

    Value() = default;
    Value(std::nullptr_t) { }
    Value(bool value)
        : _data(value)
    {
    }
    Value(qint32 value)
        : _data(value)
    {
    }
    Value(qint64 value)
        : _data(value)
    {
    }
    Value(double value)
        : _data(value)
    {
    }
    Value(QString value)
        : _data(std::move(value))
    {
    }
    Value(const char16_t *value)
        : _data(QString::fromUtf16(value))
    {
    }
    Value(QByteArray value)
        : _data(std::move(value))
    {
    }
    Value(QList<qint32> value)
        : _data(std::move(value))
    {
    }
    Value(QList<qint64> value)
        : _data(std::move(value))
    {
    }
    Value(QList<double> value)
        : _data(std::move(value))
    {
    }
    Value(ValueList value)
        : _data(std::move(value))
    {
    }
    Value(ValueMap value)
        : _data(std::move(value))
    {
    }
    // A plain `char *` would silently become a bool; text must say its encoding.
    Value(const char *) = delete;

    [[nodiscard]] Kind kind() const { return Kind(_data.index()); }
    [[nodiscard]] bool isNull() const { return kind() == Kind::Null; }

    template<class T>
    [[nodiscard]] bool is() const
    {
        return std::holds_alternative<T>(_data);
    }
    /** The value as T, or nullptr when it is of another kind. */
    template<class T>
    [[nodiscard]] const T *as() const
    {
        return std::get_if<T>(&_data);
    }

    [[nodiscard]] bool isString() const { return is<QString>(); }
    [[nodiscard]] bool isBytes() const { return is<QByteArray>(); }
    [[nodiscard]] bool isList() const { return is<ValueList>(); }
    [[nodiscard]] bool isMap() const { return is<ValueMap>(); }

    // Accessors that throw TypeError when the kind differs.
    [[nodiscard]] bool toBool() const;
    [[nodiscard]] qint32 toInt32() const;
    [[nodiscard]] qint64 toInt64() const;
    [[nodiscard]] double toDouble() const;
    [[nodiscard]] const QString &toString() const;
    [[nodiscard]] const QByteArray &toBytes() const;
    [[nodiscard]] const ValueList &toList() const;
    [[nodiscard]] const ValueMap &toMap() const;

    friend bool operator==(const Value &a, const Value &b) { return a._data == b._data; }

private:
    std::variant<std::monostate, bool, qint32, qint64, double, QString, QByteArray, QList<qint32>,
                 QList<qint64>, QList<double>, ValueList, ValueMap>
        _data;
};

// Defined here, where Value is complete: a vector's size of an incomplete element type is
// refused by some standard libraries.
inline qsizetype ValueMap::size() const
{
    return qsizetype(_entries.size());
}

inline bool ValueMap::isEmpty() const
{
    return _entries.empty();
}

/** Readable form for test failures and debugging, e.g. `{"a": int32 1}`. */
[[nodiscard]] QString describe(const Value &value);

} // namespace tirven
