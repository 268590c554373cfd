// The formatting of one run of a note: type, colours, size, cloze number and the alignment of
// its paragraph. A plain value with equality; the default-constructed style is the default style.
#pragma once

#include "domain/notes/note_align.h"

#include <QtGlobal>

#include <QStringView>

#include <optional>
#include <variant>

namespace tirven {

/**
 * The value of one style field by its stored name: a flag ("bold", "italic", "underline"), an
 * integer ("color", "highlight", "cloze"), a size ("fontSize"), an alignment ("align"), or none
 * (no colour, no cloze, an unknown name).
 */
using NoteStyleValue = std::variant<std::monostate, bool, qint64, double, NoteAlign>;

struct NoteStyle {
    static constexpr double kMinFontSize = 8;
    static constexpr double kMaxFontSize = 48;
    static constexpr int kMaxCloze = 99;

    bool bold = false;
    bool italic = false;
    bool underline = false;
    /** Text colour, 32-bit ARGB; none means the default text colour. */
    std::optional<quint32> color;
    /** Background highlight, 32-bit ARGB; none means no highlight. */
    std::optional<quint32> highlight;
    /** kMinFontSize to kMaxFontSize in every stored document. */
    double fontSize = 16.0;
    /** 1 to kMaxCloze: the flashcard deletion this run belongs to. */
    std::optional<int> cloze;
    NoteAlign align = NoteAlign::left;

    /** A finite size from kMinFontSize to kMaxFontSize. */
    [[nodiscard]] static bool isValidFontSize(double size);

    /** The field named `name`; none for an unknown name. */
    [[nodiscard]] NoteStyleValue attribute(QStringView name) const;
    /**
     * A copy with the field named `name` set to `value`, which must have the field's kind (a
     * flag; an integer or none for colours and cloze; any number for the size; an alignment),
     * else TypeError. An unknown name gives an equal copy. No range is checked.
     */
    [[nodiscard]] NoteStyle withAttribute(QStringView name, const NoteStyleValue &value) const;

    friend bool operator==(const NoteStyle &, const NoteStyle &) = default;
};

[[nodiscard]] size_t qHash(const NoteStyle &style, size_t seed = 0) noexcept;

} // namespace tirven
