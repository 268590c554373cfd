/*
 * Checks font sizes, hashes styles and gives access to style fields by name. attribute wraps a
 * field in a variant and withAttribute takes such a variant back, so a value read under a known
 * name can be written under the same name. A new field needs a branch in both, and belongs in the
 * hash as well.
 */
#include "domain/notes/note_style.h"

#include "base/errors.h"

#include <QHashFunctions>

#include <cmath>

namespace tirven {

bool NoteStyle::isValidFontSize(double size)
{
    // Both limits are included: 8 and 48 pass, 7.9 and an infinite size do not.
    return std::isfinite(size) && size >= kMinFontSize && size <= kMaxFontSize;
}

size_t qHash(const NoteStyle &style, size_t seed) noexcept
{
    // Hashing has_value beside the value keeps a missing colour apart from a present colour 0,
    // which equality also treats as different.
    return qHashMulti(seed, style.bold, style.italic, style.underline, style.color.has_value(),
                      style.color.value_or(0), style.highlight.has_value(), style.highlight.value_or(0),
                      // +0.0 folds -0.0, which compares equal to it.
                      style.fontSize + 0.0, style.cloze.value_or(0), static_cast<int>(style.align));
}

NoteStyleValue NoteStyle::attribute(QStringView name) const
{
    // Widens a present value to qint64, the variant's only integer kind. A present 0 stays an
    // integer and is not turned into none.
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
    // Callers cannot tell an unknown name from a colour or cloze that is not set, since both give
    // the empty alternative.
    return {};
}

NoteStyle NoteStyle::withAttribute(QStringView name, const NoteStyleValue &value) const
{
    NoteStyle copy = *this;
    // get_if matches the exact kind held, so the integer 1 is refused as a flag.
    const auto flagValue = [&] {
        if (const bool *b = std::get_if<bool>(&value))
            return *b;
        throw TypeError();
    };
    // Here none is a valid value that clears the field; a double is refused even when it is whole.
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
        // Both colours have the same type, so one reference lets a single assignment serve either.
        auto &field = name == u"color" ? copy.color : copy.highlight;
        // The cast keeps the low 32 bits: -1 is stored as 0xFFFFFFFF.
        field = n ? std::optional<quint32>(static_cast<quint32>(*n)) : std::nullopt;
    } else if (name == u"cloze") {
        const auto n = integerOrNone();
        copy.cloze = n ? std::optional<int>(static_cast<int>(*n)) : std::nullopt;
    } else if (name == u"fontSize") {
        // An integer 12 is stored as 12.0, and attribute then returns it as a double.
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
    // An unknown name matches no branch, so its value is not examined and cannot raise TypeError.
    return copy;
}

} // namespace tirven
