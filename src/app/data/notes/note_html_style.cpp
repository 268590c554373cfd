/*
 * Works out the style that text gets inside one HTML element, starting from a copy of the
 * inherited style. noteHtmlStyle applies what the tag implies first and the "style" attribute
 * second, so CSS overrides the tag. Repeated declarations are cut down to one per property before
 * applyDeclaration reads any value. noteHtmlAlign is a separate pass over the same declarations
 * and touches only the alignment. Both split the attribute with noteCssDeclarations, and a value
 * that cannot be read leaves the field as it was.
 */
#include "data/notes/note_html_style.h"

#include "base/errors.h"
#include "base/text.h"

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

bool isAsciiDigits(QStringView text)
{
    // all_of is true for an empty range, so the empty test is what makes isPlainDecimal refuse
    // "12." and ".5".
    return !text.isEmpty()
        && std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

/** "^\d+(\.\d+)?$", ASCII digits only. */
bool isPlainDecimal(QStringView text)
{
    const qsizetype dot = text.indexOf(u'.');
    if (dot < 0)
        return isAsciiDigits(text);
    // A second dot ends up in the right part and fails the digit test: "1.2.3" is tested as "1"
    // and "2.3".
    return isAsciiDigits(text.first(dot)) && isAsciiDigits(text.sliced(dot + 1));
}

/** A decimal number with sign, fraction and exponent, as CSS and script numbers read. */
std::optional<double> cssNumber(QStringView text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    auto digits = [&] {
        const qsizetype from = i;
        while (i < n && text[i] >= u'0' && text[i] <= u'9')
            ++i;
        return i - from;
    };
    if (i < n && (text[i] == u'+' || text[i] == u'-'))
        ++i;
    qsizetype mantissa = digits();
    if (i < n && text[i] == u'.') {
        ++i;
        mantissa += digits();
    }
    // Digits on both sides of the dot are counted together, so ".5" gets past this test while "+"
    // and "." do not.
    if (mantissa == 0)
        return std::nullopt;
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        ++i;
        if (i < n && (text[i] == u'+' || text[i] == u'-'))
            ++i;
        // An exponent mark needs digits after it: "1e" and "1e+" are refused.
        if (digits() == 0)
            return std::nullopt;
    }
    // The whole text has to be consumed, so a unit or space left over, as in "12px", refuses it.
    if (i != n)
        return std::nullopt;
    // The text is a well-formed number here, so a failed reading is one out of range: too large
    // gives no finite value and is refused; too small reads as 0, which it is as a double.
    bool ok = false;
    const double value = text.toString().toDouble(&ok);
    if (!std::isfinite(value) || (!ok && value != 0))
        return std::nullopt;
    return value;
}

/** The value without a trailing "!important" and the white space before it; whether it had one. */
std::pair<QString, bool> withoutImportant(const QString &value)
{
    static const QString kImportant = u"!important"_s;
    // The match is case-sensitive and at the very end; noteHtmlStyle trims and lower-cases the
    // value before calling.
    if (!value.endsWith(kImportant))
        return {value, false};
    return {text::trim(QStringView(value).chopped(kImportant.size())), true};
}

std::optional<int> hexDigit(QChar c)
{
    // Only lower-case letters are accepted, because noteHtmlColor lower-cases the text before it
    // gets here.
    if (c >= u'0' && c <= u'9')
        return c.unicode() - u'0';
    if (c >= u'a' && c <= u'f')
        return c.unicode() - u'a' + 10;
    return std::nullopt;
}

// Reads the digits after "#". CSS writes alpha last and the result holds it in the top byte: "f80"
// expands to "ff8800" and gives 0xFFFF8800, while "f808" expands to "ff880088" and gives
// 0x88FF8800.
std::optional<quint32> hashColor(QStringView digits)
{
    if (digits.size() < 3 || digits.size() > 8)
        return std::nullopt;
    QString expanded;
    for (const QChar c : digits) {
        if (!hexDigit(c))
            return std::nullopt;
    }
    if (digits.size() == 3 || digits.size() == 4) {
        for (const QChar c : digits)
            expanded += QString(2, c);
    } else if (digits.size() == 6 || digits.size() == 8) {
        expanded = digits.toString();
    } else {
        // Five and seven digits pass the length test above and are refused here.
        return std::nullopt;
    }
    const quint32 rgb = expanded.first(6).toUInt(nullptr, 16);
    const quint32 alpha = expanded.size() == 8 ? expanded.sliced(6).toUInt(nullptr, 16) : 0xFF;
    return (alpha << 24) | rgb;
}

// Reads the comma form only, with exactly three parts for rgb() and four for rgba(). For
// "rgba(255, 0, 0, 0.5)" the channels give 0xFF0000, the alpha is 127.5 rounded to 128, and the
// result is 0x80FF0000.
std::optional<quint32> functionColor(QStringView text)
{
    const bool hasAlpha = text.startsWith(u"rgba(");
    if (!hasAlpha && !text.startsWith(u"rgb("))
        return std::nullopt;
    const qsizetype open = hasAlpha ? 5 : 4;
    if (text.size() <= open || !text.endsWith(u')'))
        return std::nullopt;
    const QStringView inner = text.sliced(open, text.size() - open - 1);
    // A nested call inside the brackets is refused before the split, since its own commas would be
    // counted as separators.
    if (inner.contains(u'(') || inner.contains(u')'))
        return std::nullopt;
    const QList<QStringView> pieces = inner.split(u',');
    if (pieces.size() != (hasAlpha ? 4 : 3))
        return std::nullopt;
    quint32 argb = 0;
    for (int i = 0; i < 3; ++i) {
        QString piece = text::trim(pieces[i]);
        const bool percent = piece.endsWith(u'%');
        if (percent)
            piece.chop(1);
        const std::optional<double> number = cssNumber(piece);
        if (!number || *number < 0 || *number > (percent ? 100.0 : 255.0))
            return std::nullopt;
        // The range check above keeps the rounded channel within 0 to 255, so it cannot spill into
        // the neighbouring byte when shifted. 20% becomes 51, and 100% becomes 255.
        const auto channel = quint32(std::round(percent ? *number * 2.55 : *number));
        argb = (argb << 8) | channel;
    }
    quint32 alpha = 255;
    if (hasAlpha) {
        const std::optional<double> share = cssNumber(text::trim(pieces[3]));
        if (!share || *share < 0 || *share > 1)
            return std::nullopt;
        alpha = quint32(std::round(*share * 255));
    }
    return (alpha << 24) | argb;
}

// Names other than these four give none, which lets noteHtmlAlign keep the alignment it already
// has.
std::optional<NoteAlign> alignNamed(QStringView text)
{
    const QString name = text::trim(text).toLower();
    if (name == u"left")
        return NoteAlign::left;
    if (name == u"center")
        return NoteAlign::center;
    if (name == u"right")
        return NoteAlign::right;
    if (name == u"justify")
        return NoteAlign::justify;
    return std::nullopt;
}

// Expects a value already trimmed, lower-cased and without "!important". Properties not listed
// here change nothing.
void applyDeclaration(NoteStyle &style, const QString &property, const QString &value, double inheritedSize)
{
    if (property == u"font-weight") {
        if (value == u"normal") {
            style.bold = false;
        } else if (value == u"bold" || value == u"bolder") {
            style.bold = true;
        } else if (QStringView digits = value; isAsciiDigits(digits)) {
            // Leading zeros do not change the number, however many there are.
            while (digits.size() > 1 && digits.front() == u'0')
                digits = digits.sliced(1);
            // Nine digits always fit an int; a longer number becomes 0 and fails the range test.
            // "0700" is read as 700 and gives bold, 500 turns bold off, and 1001 leaves the
            // inherited weight.
            const int weight = digits.size() <= 9 ? digits.toInt() : 0;
            if (weight >= 1 && weight <= 1000)
                style.bold = weight >= 600;
        }
    } else if (property == u"font-style") {
        if (value == u"normal")
            style.italic = false;
        else if (value == u"italic" || value == u"oblique")
            style.italic = true;
    } else if (property == u"text-decoration" || property == u"text-decoration-line") {
        // Only a lone "none" removes the underline. "underline dotted" sets it, and "line-through"
        // leaves the inherited one.
        if (value == u"none")
            style.underline = false;
        else if (value.split(u' ').contains(u"underline"_s))
            style.underline = true;
    } else if (property == u"color") {
        if (const std::optional<quint32> color = noteHtmlColor(value))
            style.color = color;
    } else if (property == u"background-color") {
        if (const std::optional<quint32> color = noteHtmlColor(value))
            style.highlight = color;
    } else if (property == u"font-size") {
        // The first matching suffix wins, so "rem" has to stand before "em": otherwise "2rem"
        // would be cut to "2r" and refused. The factors turn the amount into pixels, 12pt giving
        // 16; the zeros for "em" and "%" are replaced below by a share of the inherited size.
        static constexpr std::pair<QStringView, double> kUnits[] = {
            {u"rem", 16.0}, {u"px", 1.0}, {u"pt", 4.0 / 3.0}, {u"em", 0.0}, {u"%", 0.0}};
        for (const auto &[unit, factor] : kUnits) {
            if (!value.endsWith(unit))
                continue;
            const QStringView number = QStringView(value).chopped(unit.size());
            // Signs, exponents and a space before the unit are refused here, and a number with no
            // unit never matches the table.
            if (!isPlainDecimal(number))
                return;
            // Zero by its digits: a number too small for a double reads as 0 but is not 0.
            if (std::all_of(number.begin(), number.end(), [](QChar c) { return c == u'0' || c == u'.'; }))
                return;
            const double amount = number.toDouble();
            double size = amount * factor;
            if (unit == u"em")
                size = amount * inheritedSize;
            else if (unit == u"%")
                size = amount * (inheritedSize / 100.0);
            // With an inherited size of 16, both "1.5em" and "150%" come to 24 before the clamp to
            // the sizes a note allows.
            style.fontSize = std::clamp(size, NoteStyle::kMinFontSize, NoteStyle::kMaxFontSize);
            return;
        }
    }
}

} // namespace

std::optional<QString> NoteHtmlElement::attribute(QStringView name) const
{
    for (const auto &[key, value] : attributes) {
        if (key == name)
            return value;
    }
    return std::nullopt;
}

QList<NoteCssDeclaration> noteCssDeclarations(QStringView style)
{
    QList<NoteCssDeclaration> declarations;
    for (const QStringView piece : style.split(u';')) {
        const qsizetype colon = piece.indexOf(u':');
        // Exactly one colon is required. The empty piece after a final ";" has none and is
        // skipped, and a value with a colon of its own, such as a web address, drops its whole
        // declaration.
        if (colon < 0 || piece.indexOf(u':', colon + 1) >= 0)
            continue;
        declarations.append({text::trim(piece.first(colon)).toLower(), piece.sliced(colon + 1).toString()});
    }
    return declarations;
}

NoteStyle noteHtmlStyle(const NoteHtmlElement &element, const NoteStyle &style)
{
    NoteStyle next = style;
    const QString &name = element.name;
    if (name == u"b" || name == u"strong"
        || (name.size() == 2 && name[0] == u'h' && name[1] >= u'1' && name[1] <= u'6')) {
        next.bold = true;
    } else if (name == u"i" || name == u"em") {
        next.italic = true;
    } else if (name == u"u") {
        next.underline = true;
    } else if (name == u"mark") {
        next.highlight = 0xFFFFFF00u;
    } else if (name == u"font") {
        if (const std::optional<quint32> color = noteHtmlColor(element.attributeOrEmpty(u"color")))
            next.color = color;
    }

    const std::optional<QString> attribute = element.attribute(u"style");
    if (!attribute)
        return next;
    // The check comes before the split because each declaration is searched for among the earlier
    // ones, work that grows with the square of their number.
    if (attribute->size() > kMaxNoteHtmlStyleUnits)
        throw FormatError(u"Estilo HTML grande demais. Use Ctrl+Shift+V."_s);

    // The declaration that currently wins for one property.
    struct Given {
        QString property;
        QString value;
        bool important = false;
    };
    QList<Given> given; // in order of first appearance
    for (const NoteCssDeclaration &declaration : noteCssDeclarations(*attribute)) {
        auto [value, important] = withoutImportant(text::trim(declaration.value).toLower());
        auto same = std::find_if(given.begin(), given.end(),
                                 [&](const Given &g) { return g.property == declaration.property; });
        if (same == given.end()) {
            // A later declaration replaces an earlier one unless the earlier is important and the
            // later is not: "color:red !important;color:blue" keeps red. The winner stays in the
            // place where its property first appeared.
            given.append({declaration.property, std::move(value), important});
        } else if (important || !same->important) {
            same->value = std::move(value);
            same->important = important;
        }
    }
    // Order still matters here, as "text-decoration" and "text-decoration-line" are separate
    // entries that set the same flag. The size passed is the inherited one, so "em" and "%" relate
    // to the text around the element.
    for (const Given &declaration : given)
        applyDeclaration(next, declaration.property, declaration.value, style.fontSize);
    return next;
}

NoteStyle noteHtmlAlign(const NoteHtmlElement &element, const NoteStyle &style)
{
    // The "align" attribute is only the starting value; each readable "text-align" below replaces
    // it, and an unreadable one does not clear it.
    std::optional<NoteAlign> align = alignNamed(element.attributeOrEmpty(u"align"));
    if (const std::optional<QString> attribute = element.attribute(u"style")) {
        for (const NoteCssDeclaration &declaration : noteCssDeclarations(*attribute)) {
            if (declaration.property != u"text-align")
                continue;
            QString kept = text::trim(declaration.value);
            if (kept.endsWith(u"!important"))
                kept = text::trim(QStringView(kept).chopped(10));
            // The 10 cut above is the length of "!important", removed so that the rest can match a
            // name.
            if (const std::optional<NoteAlign> found = alignNamed(kept))
                align = found;
        }
    }
    if (!align)
        return style;
    NoteStyle next = style;
    next.align = *align;
    return next;
}

std::optional<quint32> noteHtmlColor(QStringView text)
{
    const QString value = text::trim(text).toLower();
    static constexpr std::pair<QStringView, quint32> kNamed[] = {
        {u"black", 0xFF000000u},  {u"silver", 0xFFC0C0C0u},     {u"gray", 0xFF808080u},
        {u"white", 0xFFFFFFFFu},  {u"maroon", 0xFF800000u},     {u"red", 0xFFFF0000u},
        {u"purple", 0xFF800080u}, {u"fuchsia", 0xFFFF00FFu},    {u"green", 0xFF008000u},
        {u"lime", 0xFF00FF00u},   {u"olive", 0xFF808000u},      {u"yellow", 0xFFFFFF00u},
        {u"navy", 0xFF000080u},   {u"blue", 0xFF0000FFu},       {u"teal", 0xFF008080u},
        {u"aqua", 0xFF00FFFFu},   {u"transparent", 0x00000000u}};
    for (const auto &[name, argb] : kNamed) {
        if (value == name)
            return argb;
    }
    if (value.startsWith(u'#'))
        return hashColor(QStringView(value).sliced(1));
    // Text that is neither a name nor "#" digits ends here, including the empty text of a missing
    // "color" attribute, which gives none.
    return functionColor(value);
}

} // namespace tirven
