/*
 * Gives formula kinds their names and dialog texts, checks the parts of a formula and renders it
 * as linear or spoken text. The names from `nameOf` are also what `noteMathKindNamed` compares
 * against, so the two directions cannot drift apart. A formula does not check itself: the
 * renderers join whatever `top` and `bottom` hold.
 */
#include "domain/notes/note_math.h"

#include "base/errors.h"
#include "base/text.h"

using namespace Qt::StringLiterals;

namespace tirven {

QString nameOf(NoteMathKind kind)
{
    switch (kind) {
    case NoteMathKind::fraction:
        return u"fraction"_s;
    case NoteMathKind::binomial:
        return u"binomial"_s;
    case NoteMathKind::superscript:
        return u"superscript"_s;
    case NoteMathKind::subscript:
        return u"subscript"_s;
    }
    return {};
}

NoteMathKindTexts textsOf(NoteMathKind kind)
{
    switch (kind) {
    case NoteMathKind::fraction:
        return {u"Fração"_s, u"Numerador"_s, u"Denominador"_s, u"1"_s, u"2"_s};
    case NoteMathKind::binomial:
        return {u"Binomial"_s, u"Parte superior (n)"_s, u"Parte inferior (k)"_s, u"n"_s, u"k"_s};
    case NoteMathKind::superscript:
        return {u"Expoente"_s, u"Base"_s, u"Expoente"_s, u"x"_s, u"α + 1"_s};
    case NoteMathKind::subscript:
        return {u"Índice"_s, u"Base"_s, u"Índice"_s, u"P"_s, u"total"_s};
    }
    return {};
}

std::optional<NoteMathKind> noteMathKindNamed(QStringView name)
{
    // A kind missing from `kNoteMathKinds` would have a name but could not be found by it. The
    // comparison is exact and case-sensitive.
    for (NoteMathKind kind : kNoteMathKinds) {
        if (name == nameOf(kind))
            return kind;
    }
    return std::nullopt;
}

QString NoteMath::checkPart(QStringView text)
{
    const QString part = text::trim(text);
    constexpr qsizetype kMaxPart = 240;
    // Length is measured after trimming, so outer blanks do not count towards the 240.
    bool forbidden = part.isEmpty() || part.size() > kMaxPart;
    for (qsizetype i = 0; !forbidden && i < part.size(); ++i) {
        const char16_t c = part.at(i).unicode();
        forbidden = c <= 0x1F || c == 0x7F || c == 0xFFFC || c == 0x2028 || c == 0x2029;
    }
    if (forbidden)
        throw FormatError(u"Preencha as duas partes com até 240 caracteres, sem quebras de linha."_s);
    // A character outside the basic plane is stored as a high surrogate followed by a low one, and
    // uses two of the 240 units.
    for (qsizetype i = 0; i < part.size(); ++i) {
        const QChar c = part.at(i);
        if (c.isHighSurrogate()) {
            if (i + 1 >= part.size() || !part.at(i + 1).isLowSurrogate())
                throw FormatError(u"Texto matemático inválido."_s);
            // Steps over the low half just accepted; otherwise the next round would reject it as
            // unpaired.
            ++i;
        } else if (c.isLowSurrogate()) {
            throw FormatError(u"Texto matemático inválido."_s);
        }
    }
    return part;
}

// The brackets keep a compound part together: "a+1" over "2" gives "(a+1)/(2)", which cannot be
// misread as a+1/2.
QString NoteMath::plainText() const
{
    switch (kind) {
    case NoteMathKind::fraction:
        return u"("_s + top + u")/("_s + bottom + u")"_s;
    case NoteMathKind::binomial:
        return u"C("_s + top + u","_s + bottom + u")"_s;
    case NoteMathKind::superscript:
        return u"("_s + top + u")^("_s + bottom + u")"_s;
    case NoteMathKind::subscript:
        return u"("_s + top + u")_("_s + bottom + u")"_s;
    }
    return {};
}

QString NoteMath::description() const
{
    switch (kind) {
    case NoteMathKind::fraction:
        return top + u" sobre "_s + bottom;
    case NoteMathKind::binomial:
        return u"Binomial de "_s + top + u", escolha "_s + bottom;
    case NoteMathKind::superscript:
        return top + u" elevado a "_s + bottom;
    case NoteMathKind::subscript:
        return top + u" com índice "_s + bottom;
    }
    return {};
}

// Covers the same three fields as the equality operator, so equal formulas hash alike. A field
// added to the type has to be added here too.
size_t qHash(const NoteMath &math, size_t seed) noexcept
{
    return qHashMulti(seed, static_cast<int>(math.kind), math.top, math.bottom);
}

} // namespace tirven
