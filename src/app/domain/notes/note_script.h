// The two scripts of the note editor's script button: superscript and subscript, each a fixed
// table from plain characters to their raised or lowered Unicode forms. Conversion goes unit by
// unit, so converting and reverting gives back every character the table knows.
#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace tirven {

class NoteScript {
public:
    static const NoteScript superscript;
    static const NoteScript subscript;

    /** "Expoente" or "Índice". */
    [[nodiscard]] QString label() const;

    /** Every unit the table knows replaced by its script form; the rest kept. */
    [[nodiscard]] QString convert(QStringView text) const;
    /** Every script form of the table replaced by its plain character; the rest kept. */
    [[nodiscard]] QString revert(QStringView text) const;
    /** True when the text holds a non-blank unit and every non-blank unit is a script form. */
    [[nodiscard]] bool isApplied(QStringView text) const;
    /** The first non-blank character (a whole code point) that the script cannot show, neither
     *  a plain character of the table nor a script form; none when every one can be shown. */
    [[nodiscard]] std::optional<QString> missingIn(QStringView text) const;

    friend bool operator==(const NoteScript &, const NoteScript &) = default;

private:
    constexpr explicit NoteScript(int index)
        : _index(index)
    {
    }

    int _index;
};

inline constexpr std::array<const NoteScript *, 2> kNoteScripts{&NoteScript::superscript,
                                                                &NoteScript::subscript};

} // namespace tirven
