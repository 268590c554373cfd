/*
 * Turns the src of an img into checked image bytes and works out the width to show it at. A source
 * that is no data: URL gives none, which the HTML walk counts as a missing image, while a data:
 * URL that fails a check throws and ends the paste. The checks run from cheap to costly: length,
 * declared type, base64 shape, decoded size, then leading bytes against the type. The width is
 * found separately beforehand and only carried through into the result.
 */
#include "data/notes/note_html_image.h"

#include "base/base64.h"
#include "base/errors.h"
#include "base/text.h"
#include "data/notes/note_html_style.h"
#include "domain/webp_image.h"

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

using HtmlImageLimits = NoteHtmlImageLimits;

[[noreturn]] void refuseEmbeddedImage()
{
    throw FormatError(u"Imagem embutida inválida, grande demais ou em formato não suportado. Use PNG, "
                      u"JPEG ou WEBP estático. Nada foi inserido; tente Ctrl+Shift+V para somente texto."_s);
}

bool isBase64Char(QChar c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'+'
        || c == u'/';
}

/** "^[A-Za-z0-9+/]*={0,2}$". */
bool isBase64Text(QStringView text)
{
    // At most two '=' are taken off the end, so a third one stays in the tested range and fails
    // the alphabet check.
    qsizetype end = text.size();
    int padding = 0;
    while (end > 0 && text[end - 1] == u'=' && padding < 2) {
        --end;
        ++padding;
    }
    return std::all_of(text.begin(), text.begin() + end, isBase64Char);
}

bool startsWith(const QByteArray &bytes, QByteArrayView prefix)
{
    return bytes.size() >= prefix.size() && QByteArrayView(bytes).first(prefix.size()) == prefix;
}

} // namespace

std::optional<EmbeddedNoteHtmlImage> decodeEmbeddedNoteHtmlImage(QStringView source, int displayWidth,
                                                                 const QString &id)
{
    const QString trimmed = text::trim(source);
    if (!trimmed.startsWith(u"data:", Qt::CaseInsensitive))
        return std::nullopt;
    if (trimmed.size() > HtmlImageLimits::maxSourceUnits)
        refuseEmbeddedImage();

    static constexpr QStringView kTypes[] = {u"image/png", u"image/jpeg", u"image/webp"};
    QStringView type;
    for (const QStringView candidate : kTypes) {
        // The whole head must match, so a URL with a parameter between type and ";base64," fits no
        // candidate and is refused.
        const QString head = u"data:"_s + candidate + u";base64,"_s;
        if (trimmed.startsWith(head, Qt::CaseInsensitive)) {
            type = candidate;
            break;
        }
    }
    if (type.isEmpty())
        refuseEmbeddedImage();

    // 5 is the length of "data:" and 8 that of ";base64,", so for image/png the payload starts at
    // unit 22.
    QString payload = QStringView(trimmed).sliced(5 + type.size() + 8).toString();
    // Encoders may wrap base64 into lines, so whitespace goes before the length is tested as a
    // multiple of 4.
    payload.removeIf([](QChar c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; });
    if (payload.isEmpty() || payload.size() > HtmlImageLimits::maxPayloadChars || payload.size() % 4 != 0
        || !isBase64Text(payload))
        refuseEmbeddedImage();
    // The strict reader takes only canonical base64, so the bytes encode back to the payload.
    std::optional<QByteArray> bytes = fromBase64Strict(payload);
    if (!bytes || bytes->isEmpty() || bytes->size() > HtmlImageLimits::maxBytes)
        refuseEmbeddedImage();

    if (type == u"image/png") {
        if (!startsWith(*bytes, "\x89PNG\r\n\x1a\n"))
            refuseEmbeddedImage();
    } else if (type == u"image/jpeg") {
        if (!startsWith(*bytes, "\xff\xd8\xff"))
            refuseEmbeddedImage();
    } else {
        if (!hasWebPHeader(*bytes))
            refuseEmbeddedImage();
        validateStaticWebP(*bytes);
    }
    return EmbeddedNoteHtmlImage{.id = id, .bytes = std::move(*bytes), .displayWidth = displayWidth};
}

int noteHtmlImageWidth(const std::optional<QString> &widthAttribute, QStringView style)
{
    // The attribute is only the starting value: width="300" with the style "width:200px;
    // width:50%" leaves "50%", which is no pixel number and ends as the default 480.
    std::optional<QString> value = widthAttribute;
    for (const NoteCssDeclaration &declaration : noteCssDeclarations(style)) {
        if (declaration.property != u"width")
            continue;
        QString width = text::trim(declaration.value);
        // Cuts the 10 units of "!important", so "200px !important" still reads as 200.
        if (width.endsWith(u"!important", Qt::CaseInsensitive))
            width = text::trim(QStringView(width).chopped(10));
        value = std::move(width);
    }
    if (!value)
        return HtmlImageLimits::defaultWidth;
    QString number = text::trim(*value);
    if (number.endsWith(u"px", Qt::CaseInsensitive))
        number.chop(2);
    // "^\d+(\.\d+)?$" in ASCII digits.
    const qsizetype dot = number.indexOf(u'.');
    const auto digits = [](QStringView t) {
        return !t.isEmpty()
            && std::all_of(t.begin(), t.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    };
    const bool valid = dot < 0
        ? digits(number)
        : digits(QStringView(number).first(dot)) && digits(QStringView(number).sliced(dot + 1));
    if (!valid)
        return HtmlImageLimits::defaultWidth;
    // Zero by its digits: a number too small for a double reads as 0 but is not 0.
    if (std::all_of(number.begin(), number.end(), [](QChar c) { return c == u'0' || c == u'.'; }))
        refuseEmbeddedImage();
    const double width = number.toDouble();
    // Clamping before the cast keeps the value within int: 0.4 gives 120, 333.5 gives 334 and
    // 99999 gives 1000.
    return int(std::round(std::clamp(width, 120.0, 1000.0)));
}

} // namespace tirven
