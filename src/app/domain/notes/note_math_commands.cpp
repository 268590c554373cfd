/*
 * Replaces backslash commands in formula text with their Unicode symbols in a single pass from
 * left to right. Other characters are copied as they are, and an unknown command is kept together
 * with its backslash. Symbols already written are not scanned again.
 */
#include "domain/notes/note_math_commands.h"

#include <array>
#include <string_view>
#include <utility>

namespace tirven {

namespace {

// Names are case-sensitive and taken whole: "in" and "int" are different commands.
constexpr std::array<std::pair<std::u16string_view, std::u16string_view>, 36> kCommands{{
    {u"sum", u"∑"},      {u"Sigma", u"Σ"},    {u"mu", u"μ"},           {u"sigma", u"σ"},
    {u"alpha", u"α"},    {u"beta", u"β"},     {u"rho", u"ρ"},          {u"chi", u"χ"},
    {u"lambda", u"λ"},   {u"nu", u"ν"},       {u"theta", u"θ"},        {u"Delta", u"Δ"},
    {u"sqrt", u"√"},     {u"infty", u"∞"},    {u"pm", u"±"},           {u"neq", u"≠"},
    {u"leq", u"≤"},      {u"geq", u"≥"},      {u"approx", u"≈"},       {u"times", u"×"},
    {u"div", u"÷"},      {u"in", u"∈"},       {u"cap", u"∩"},          {u"cup", u"∪"},
    {u"emptyset", u"∅"}, {u"int", u"∫"},      {u"pi", u"π"},           {u"prod", u"∏"},
    {u"exists", u"∃"},   {u"vert", u"|"},     {u"supset", u"⊃"},       {u"subset", u"⊂"},
    {u"supseteq", u"⊇"}, {u"subseteq", u"⊆"}, {u"bar{x}", u"x\u0304"}, {u"hat{p}", u"p\u0302"},
}};

bool isAsciiLetter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
}

} // namespace

QString convertNoteMathCommands(QStringView text)
{
    QString out;
    // Enough for the whole result, since each symbol is shorter than its command with the
    // backslash.
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        if (text[i] != u'\\') {
            out.append(text[i++]);
            continue;
        }
        // The command after the backslash, in order of preference: a second backslash, the two
        // commands with braces, then every ASCII letter that follows.
        qsizetype length = 0;
        const QStringView rest = text.sliced(i + 1);
        if (rest.startsWith(u'\\')) {
            // No table name is a backslash, so both are copied and the second cannot start a
            // command: `\\sum` stays as typed.
            length = 1;
        } else if (rest.startsWith(u"bar{x}") || rest.startsWith(u"hat{p}")) {
            // Tested before the letter scan, which would stop at the brace and look up just "bar"
            // or "hat".
            length = 6;
        } else {
            // Takes the longest run of letters, so `\int` is not read as `\in` plus "t". `\mu2`
            // becomes "μ2", but `\mux` matches nothing and is kept.
            while (length < rest.size() && isAsciiLetter(rest[length]))
                ++length;
        }
        const QStringView command = rest.first(length);
        std::u16string_view symbol;
        for (const auto &[name, value] : kCommands) {
            if (command == QStringView(name)) {
                symbol = value;
                break;
            }
        }
        if (symbol.empty())
            out.append(text.sliced(i, length + 1));
        else
            out.append(QStringView(symbol));
        // The extra 1 is the backslash. It also moves the loop on when nothing usable follows, as
        // with a backslash at the end of the text, where `length` is 0.
        i += length + 1;
    }
    return out;
}

} // namespace tirven
