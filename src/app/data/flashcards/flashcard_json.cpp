/*
 * Small readers that the flashcard codecs share for picking members out of a parsed JSON object.
 * They build on `member`, `present` and `integerOf`, and differ in what they make of an absent,
 * null or wrongly typed value: an empty result, a TypeError or a FormatError.
 */
#include "data/flashcards/flashcard_json.h"

#include "base/errors.h"

#include <nlohmann/json.hpp>

#include <limits>

using namespace Qt::StringLiterals;

namespace tirven::cardjson {

const Json *member(const Json &object, const char *key)
{
    if (!object.is_object())
        return nullptr;
    const auto it = object.find(key);
    // The pointer leads into `object` itself, so it holds only while that object lives unchanged.
    return it == object.end() ? nullptr : &*it;
}

const Json *present(const Json &object, const char *key)
{
    const Json *value = member(object, key);
    return value && !value->is_null() ? value : nullptr;
}

std::optional<qint64> integerOf(const Json &value)
{
    // The unsigned case must come first, because is_number_integer is also true for unsigned
    // numbers. 9223372036854775808, one above the largest qint64, gives none here instead of
    // wrapping to a negative number. A real such as 3.0 gives none too.
    if (value.is_number_unsigned()) {
        const auto n = value.get<std::uint64_t>();
        if (n > static_cast<std::uint64_t>(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return static_cast<qint64>(n);
    }
    if (value.is_number_integer())
        return value.get<std::int64_t>();
    return std::nullopt;
}

std::optional<qint64> integerAt(const Json &object, const char *key)
{
    const Json *value = member(object, key);
    if (!value)
        return std::nullopt;
    return integerOf(*value);
}

qint64 requiredInteger(const Json &object, const char *key)
{
    const Json *value = member(object, key);
    const auto n = value ? integerOf(*value) : std::nullopt;
    if (!n)
        throw TypeError();
    return *n;
}

std::optional<QString> optionalText(const Json &object, const char *key)
{
    const Json *value = present(object, key);
    if (!value)
        return std::nullopt;
    if (!value->is_string())
        throw TypeError();
    return qstr(value->get_ref<const std::string &>());
}

std::optional<qint64> optionalInteger(const Json &object, const char *key)
{
    const Json *value = present(object, key);
    if (!value)
        return std::nullopt;
    // Null has already been taken as absent, so what fails here is a value of the wrong kind, such
    // as "3".
    const auto n = integerOf(*value);
    if (!n)
        throw TypeError();
    return n;
}

DateTime timeOf(const Json &value)
{
    const auto ms = integerOf(value);
    if (!ms)
        throw FormatError(u"Data inválida nos cards."_s);
    return DateTime::fromMs(*ms, true);
}

DateTime timeAt(const Json &object, const char *key)
{
    const Json *value = member(object, key);
    // A missing member is passed on as null, which is no integer and so fails in `timeOf`.
    return timeOf(value ? *value : Json());
}

Json timeJson(const DateTime &time)
{
    return time.ms();
}

QString idAt(const Json &object, const char *key)
{
    // Checked as the text the card keeps, not as the bytes of the file.
    const Json *value = member(object, key);
    // A missing member, a number or null becomes the empty text and fails below just like "".
    QString id = value && value->is_string() ? qstr(value->get_ref<const std::string &>()) : QString();
    if (id.isEmpty())
        throw FormatError(u"Campo \""_s + QString::fromLatin1(key) + u"\" inválido nos flashcards."_s);
    return id;
}

} // namespace tirven::cardjson
