/*
 * Converts text to superscript or subscript characters and back through two pairs of parallel
 * strings. A NoteScript holds only an index into these tables, and each method looks units up in
 * the pair it selects. convert and revert share one mapping routine with the two strings swapped;
 * isApplied and missingIn examine the text without changing it.
 */
#include "domain/notes/note_script.h"

#include "base/text.h"

#include <QChar>

#include <string_view>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

// Every key and every form is one UTF-16 unit; the tables pair them position by position.
struct ScriptTable {
    std::u16string_view plain;
    std::u16string_view forms;
};

constexpr std::array<ScriptTable, 2> kTables{{
    {u"0123456789+-=()abcdefghijklmnoprstuvwxyzABDEGHIJKLMNOPRTUVW",
     u"⁰¹²³⁴⁵⁶⁷⁸⁹⁺⁻⁼⁽⁾ᵃᵇᶜᵈᵉᶠᵍʰⁱʲᵏˡᵐⁿᵒᵖʳˢᵗᵘᵛʷˣʸᶻᴬᴮᴰᴱᴳᴴᴵᴶᴷᴸᴹᴺᴼᴾᴿᵀᵁⱽᵂ"},
    {u"0123456789+-=()aehijklmnoprstuvx", u"₀₁₂₃₄₅₆₇₈₉₊₋₌₍₎ₐₑₕᵢⱼₖₗₘₙₒₚᵣₛₜᵤᵥₓ"},
}};
// A position found in one string indexes the other directly, so unequal lengths would pair wrong
// characters or read past the end. A new character needs its form at the same position, and the
// count here raised.
static_assert(kTables[0].plain.size() == 59 && kTables[0].forms.size() == 59);
static_assert(kTables[1].plain.size() == 32 && kTables[1].forms.size() == 32);

QString mapped(QStringView text, std::u16string_view from, std::u16string_view to)
{
    // Left uninitialized because the loop writes every position; the output has exactly as many
    // units as the input.
    QString out(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        const auto at = from.find(unit);
        out[i] = QChar(at == std::u16string_view::npos ? unit : to[at]);
    }
    return out;
}

bool isBlank(char32_t c)
{
    return text::isWhiteSpace(c);
}

} // namespace

// The numbers are positions in kTables, and label also relies on 0 being the superscript.
constinit const NoteScript NoteScript::superscript{0};
constinit const NoteScript NoteScript::subscript{1};

QString NoteScript::label() const
{
    return _index == 0 ? u"Expoente"_s : u"Índice"_s;
}

QString NoteScript::convert(QStringView text) const
{
    return mapped(text, kTables[_index].plain, kTables[_index].forms);
}

QString NoteScript::revert(QStringView text) const
{
    return mapped(text, kTables[_index].forms, kTables[_index].plain);
}

bool NoteScript::isApplied(QStringView text) const
{
    const std::u16string_view forms = kTables[_index].forms;
    // Stays false for empty or blank text, which therefore does not count as applied. "² ³" gives
    // true, "² 3" false at the plain digit.
    bool any = false;
    for (QChar unit : text) {
        if (isBlank(unit.unicode()))
            continue;
        if (forms.find(unit.unicode()) == std::u16string_view::npos)
            return false;
        any = true;
    }
    return any;
}

std::optional<QString> NoteScript::missingIn(QStringView text) const
{
    const ScriptTable &table = kTables[_index];
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype start = i;
        const QChar unit = text[i++];
        char32_t c = unit.unicode();
        // A surrogate pair is read as one character, so the result never holds half of one; an
        // unpaired surrogate is looked up alone.
        if (unit.isHighSurrogate() && i < text.size() && text[i].isLowSurrogate())
            c = QChar::surrogateToUcs4(unit, text[i++]);
        if (isBlank(c))
            continue;
        // The range test must precede the casts: U+10032 cut to 16 bits would be U+0032, the digit
        // 2, and pass as known.
        const bool known = c <= 0xFFFF
            && (table.plain.find(char16_t(c)) != std::u16string_view::npos
                || table.forms.find(char16_t(c)) != std::u16string_view::npos);
        // For superscript, "2q" returns "q", which that table lacks.
        if (!known)
            return text.sliced(start, i - start).toString();
    }
    return std::nullopt;
}

} // namespace tirven
