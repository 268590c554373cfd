#include "domain/notes/note_style.h"

#include "base/errors.h"

#include <QHashFunctions>

#include <nlohmann/json.hpp>

#include <cmath>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

const Json *member(const Json &object, const char *key)
{
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// An integer member in [low, high] or none when absent or null; FormatError(message) otherwise.
std::optional<qint64> optionalInteger(const Json &object, const char *key, qint64 low,
                                      qint64 high, const QString &message)
{
    const Json *value = member(object, key);
    if (!value || value->is_null())
        return std::nullopt;
    if (value->is_number_unsigned()) {
        const auto n = value->get<std::uint64_t>();
        if (n > static_cast<std::uint64_t>(high) || static_cast<qint64>(n) < low)
            throw FormatError(message);
        return static_cast<qint64>(n);
    }
    if (value->is_number_integer()) {
        const auto n = value->get<std::int64_t>();
        if (n < low || n > high)
            throw FormatError(message);
        return n;
    }
    throw FormatError(message);
}

bool flag(const Json &object, const char *key)
{
    const Json *value = member(object, key);
    if (!value || !value->is_boolean())
        throw TypeError();
    return value->get<bool>();
}

} // namespace

NoteStyle NoteStyle::fromJson(const Json &object)
{
    if (!object.is_object())
        throw TypeError();
    NoteStyle style;

    const Json *size = member(object, "fontSize");
    if (!size || !size->is_number())
        throw FormatError(u"Tamanho de texto inválido."_s);
    const double fontSize = size->get<double>();
    if (!std::isfinite(fontSize) || fontSize < 8 || fontSize > 48)
        throw FormatError(u"Tamanho de texto inválido."_s);
    style.fontSize = fontSize;

    const QString colorMessage = u"Cor inválida na anotação."_s;
    if (const auto color = optionalInteger(object, "color", 0, 0xFFFFFFFFLL, colorMessage))
        style.color = static_cast<quint32>(*color);
    if (const auto highlight = optionalInteger(object, "highlight", 0, 0xFFFFFFFFLL, colorMessage))
        style.highlight = static_cast<quint32>(*highlight);
    if (const auto cloze = optionalInteger(object, "cloze", 1, 99, u"Lacuna inválida no card."_s))
        style.cloze = static_cast<int>(*cloze);

    if (const Json *align = member(object, "align"); align && !align->is_null()) {
        const auto parsed = align->is_string()
            ? noteAlignNamed(qstr(align->get<std::string>()))
            : std::nullopt;
        if (!parsed)
            throw FormatError(u"Alinhamento inválido na anotação."_s);
        style.align = *parsed;
    }

    style.bold = flag(object, "bold");
    style.italic = flag(object, "italic");
    style.underline = flag(object, "underline");
    return style;
}

Json NoteStyle::toJson() const
{
    Json json = Json::object();
    json["bold"] = bold;
    json["italic"] = italic;
    json["underline"] = underline;
    json["color"] = color ? Json(*color) : Json(nullptr);
    json["highlight"] = highlight ? Json(*highlight) : Json(nullptr);
    json["fontSize"] = fontSize;
    if (cloze)
        json["cloze"] = *cloze;
    if (align != NoteAlign::left)
        json["align"] = utf8(nameOf(align));
    return json;
}

size_t qHash(const NoteStyle &style, size_t seed) noexcept
{
    return qHashMulti(seed, style.bold, style.italic, style.underline,
                      style.color.has_value(), style.color.value_or(0),
                      style.highlight.has_value(), style.highlight.value_or(0),
                      // +0.0 folds -0.0, which compares equal to it.
                      style.fontSize + 0.0, style.cloze.value_or(0),
                      static_cast<int>(style.align));
}


NoteStyleValue NoteStyle::attribute(QStringView name) const
{
    const auto optional = [](const auto &value) -> NoteStyleValue {
        return value ? NoteStyleValue(qint64(*value)) : NoteStyleValue();
    };
    if (name == u"bold")
        return bold;
    if (name == u"italic")
        return italic;
    if (name == u"underline")
        return underline;
    if (name == u"color")
        return optional(color);
    if (name == u"highlight")
        return optional(highlight);
    if (name == u"fontSize")
        return fontSize;
    if (name == u"cloze")
        return optional(cloze);
    if (name == u"align")
        return align;
    return {};
}

NoteStyle NoteStyle::withAttribute(QStringView name, const NoteStyleValue &value) const
{
    NoteStyle copy = *this;
    const auto flagValue = [&] {
        if (const bool *b = std::get_if<bool>(&value))
            return *b;
        throw TypeError();
    };
    const auto integerOrNone = [&]() -> std::optional<qint64> {
        if (std::holds_alternative<std::monostate>(value))
            return std::nullopt;
        if (const qint64 *n = std::get_if<qint64>(&value))
            return *n;
        throw TypeError();
    };
    if (name == u"bold") {
        copy.bold = flagValue();
    } else if (name == u"italic") {
        copy.italic = flagValue();
    } else if (name == u"underline") {
        copy.underline = flagValue();
    } else if (name == u"color" || name == u"highlight") {
        const auto n = integerOrNone();
        auto &field = name == u"color" ? copy.color : copy.highlight;
        field = n ? std::optional<quint32>(static_cast<quint32>(*n)) : std::nullopt;
    } else if (name == u"cloze") {
        const auto n = integerOrNone();
        copy.cloze = n ? std::optional<int>(static_cast<int>(*n)) : std::nullopt;
    } else if (name == u"fontSize") {
        if (const double *d = std::get_if<double>(&value))
            copy.fontSize = *d;
        else if (const qint64 *n = std::get_if<qint64>(&value))
            copy.fontSize = static_cast<double>(*n);
        else
            throw TypeError();
    } else if (name == u"align") {
        const NoteAlign *a = std::get_if<NoteAlign>(&value);
        if (!a)
            throw TypeError();
        copy.align = *a;
    }
    return copy;
}

} // namespace tirven
