/*
 * Turns rich text into JSON and back, with two readers for the one format. The toJson overloads
 * nest, document over run over style and formula, and set the layout. noteDocumentFromJson walks a
 * parsed tree, takes keys in any order and reports bad input with the note's own errors.
 * readNoteDocument pulls the same layout straight from the text and gives up with
 * JsonPullReader::Unexpected where it differs from what toJson writes. Both finish in
 * NoteDocument::make, so a change to a key, its order or its range has to be made in the writer
 * and in both readers.
 */
#include "data/notes/note_document_codec.h"

#include "base/errors.h"
#include "base/json_pull_reader.h"
#include "data/notes/note_text_keeper.h"

#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

// Null when the key is missing; a key that holds JSON null still gives a pointer, so callers join
// the two cases with is_null() where they mean the same. The pointer reaches into `object` and
// must not outlive it.
const Json *member(const Json &object, const char *key)
{
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// An integer member in [low, high] or none when absent or null; FormatError(message) otherwise.
std::optional<qint64> optionalInteger(const Json &object, const char *key, qint64 low, qint64 high,
                                      const QString &message)
{
    const Json *value = member(object, key);
    if (!value || value->is_null())
        return std::nullopt;
    // nlohmann counts an unsigned number as an integer too, so this kind is tested first.
    // Comparing with `high` before the cast keeps a value above the signed range from turning
    // negative: 2^63 is refused here, not read as a minimum.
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
    // Reals land here along with texts and booleans, so 3.0 is refused where 3 is accepted.
    throw FormatError(message);
}

// Unlike a colour or an alignment, a flag has no absent form: missing, null, 0 and 1 are all
// TypeError.
bool flag(const Json &object, const char *key)
{
    const Json *value = member(object, key);
    if (!value || !value->is_boolean())
        throw TypeError();
    return value->get<bool>();
}

// An alignment stored by name; absent or null is left, anything else refused.
std::optional<NoteAlign> storedAlign(const Json &style)
{
    const Json *align = member(style, "align");
    if (!align || align->is_null())
        return std::nullopt;
    const auto parsed = align->is_string() ? noteAlignNamed(qstr(align->get<std::string>())) : std::nullopt;
    if (!parsed)
        throw FormatError(u"Alinhamento inválido na anotação."_s);
    return parsed;
}

const QString &objectText()
{
    static const QString text{QChar(kObjectChar)};
    return text;
}

bool isObjectText(const Json *text)
{
    return text && text->is_string() && qstr(text->get<std::string>()) == objectText();
}

// A colour as the writer keeps it: null or an integer in 32 bits.
std::optional<quint32> pulledNoteColor(JsonPullReader &r)
{
    if (r.null())
        return std::nullopt;
    const qint64 value = r.integer();
    if (value < 0 || value > 0xFFFFFFFFLL)
        throw JsonPullReader::Unexpected{};
    return static_cast<quint32>(value);
}

// Takes the members strictly in the order toJson writes them. After fontSize, `more` says whether
// a key is waiting: in a style with align alone, keyIf("cloze") declines and the next test
// matches, while align ahead of cloze leaves cloze over and ends in Unexpected.
NoteStyle pulledNoteStyle(JsonPullReader &r)
{
    NoteStyle style;
    r.beginObject();
    r.member("bold");
    style.bold = r.boolean();
    r.member("italic");
    style.italic = r.boolean();
    r.member("underline");
    style.underline = r.boolean();
    r.member("color");
    style.color = pulledNoteColor(r);
    r.member("highlight");
    style.highlight = pulledNoteColor(r);
    r.member("fontSize");
    style.fontSize = r.real();
    if (!NoteStyle::isValidFontSize(style.fontSize))
        throw JsonPullReader::Unexpected{};
    bool more = r.next();
    if (more && r.keyIf("cloze")) {
        const qint64 cloze = r.integer();
        if (cloze < 1 || cloze > NoteStyle::kMaxCloze)
            throw JsonPullReader::Unexpected{};
        style.cloze = static_cast<int>(cloze);
        more = r.next();
    }
    if (more && r.keyIf("align")) {
        const auto align = noteAlignNamed(r.text());
        // The writer leaves a left alignment out.
        if (!align || *align == NoteAlign::left)
            throw JsonPullReader::Unexpected{};
        style.align = *align;
        more = r.next();
    }
    if (more)
        throw JsonPullReader::Unexpected{};
    return style;
}

// The end of the object is checked before checkPart runs, so a fourth key counts as a wrong layout
// and not as a refused formula.
NoteMath pulledNoteMath(JsonPullReader &r)
{
    r.beginObject();
    r.member("kind");
    const auto kind = noteMathKindNamed(r.text());
    if (!kind)
        throw JsonPullReader::Unexpected{};
    r.member("top");
    const QString top = r.text();
    r.member("bottom");
    const QString bottom = r.text();
    if (r.next())
        throw JsonPullReader::Unexpected{};
    return NoteMath{.kind = *kind, .top = NoteMath::checkPart(top), .bottom = NoteMath::checkPart(bottom)};
}

// The style comes before the key that tells what kind of run this is, so it is read in full each
// time and then used differently: whole for text and formulas, the alignment alone for images.
// `texts` receives the text of plain runs but not that of object runs, which is the fixed marker.
NoteRun pulledNoteRun(JsonPullReader &r, NoteTextKeeper *texts)
{
    r.beginObject();
    r.member("text");
    QString text = r.text();
    r.member("style");
    const NoteStyle style = pulledNoteStyle(r);
    if (!r.next())
        return NoteRun(texts ? texts->keep(text) : std::move(text), style);
    if (text != objectText())
        throw JsonPullReader::Unexpected{};
    std::optional<NoteRun> run;
    if (r.keyIf("imageId")) {
        // An image run keeps only the alignment of its stored style.
        run = NoteRun::ofImage(r.text(), style.align);
    } else {
        r.key("math");
        run = NoteRun::ofMath(pulledNoteMath(r), style);
    }
    if (r.next())
        throw JsonPullReader::Unexpected{};
    return std::move(*run);
}

} // namespace

// An unset colour is written as null instead of being left out, because pulledNoteStyle demands
// both colour keys. Only cloze and align may be missing, and cloze has to stay ahead of align.
Json toJson(const NoteStyle &style)
{
    Json json = Json::object();
    json["bold"] = style.bold;
    json["italic"] = style.italic;
    json["underline"] = style.underline;
    json["color"] = style.color ? Json(*style.color) : Json(nullptr);
    json["highlight"] = style.highlight ? Json(*style.highlight) : Json(nullptr);
    json["fontSize"] = style.fontSize;
    if (style.cloze)
        json["cloze"] = *style.cloze;
    if (style.align != NoteAlign::left)
        json["align"] = utf8(nameOf(style.align));
    return json;
}

// The order of the checks decides which error wins when several members are bad: size, colours,
// cloze, alignment, then the flags. Unknown keys are ignored, and a whole number is accepted as a
// size, so 16 reads as 16.0.
NoteStyle noteStyleFromJson(const Json &object)
{
    if (!object.is_object())
        throw TypeError();
    NoteStyle style;

    const Json *size = member(object, "fontSize");
    if (!size || !size->is_number() || !NoteStyle::isValidFontSize(size->get<double>()))
        throw FormatError(u"Tamanho de texto inválido."_s);
    style.fontSize = size->get<double>();

    // A colour is 32 bits; a wider number would be cut down to another colour.
    const QString colorMessage = u"Cor inválida na anotação."_s;
    if (const auto color = optionalInteger(object, "color", 0, 0xFFFFFFFFLL, colorMessage))
        style.color = static_cast<quint32>(*color);
    if (const auto highlight = optionalInteger(object, "highlight", 0, 0xFFFFFFFFLL, colorMessage))
        style.highlight = static_cast<quint32>(*highlight);
    if (const auto cloze =
            optionalInteger(object, "cloze", 1, NoteStyle::kMaxCloze, u"Lacuna inválida no card."_s))
        style.cloze = static_cast<int>(*cloze);

    if (const auto align = storedAlign(object))
        style.align = *align;

    style.bold = flag(object, "bold");
    style.italic = flag(object, "italic");
    style.underline = flag(object, "underline");
    return style;
}

Json toJson(const NoteMath &math)
{
    Json json = Json::object();
    json["kind"] = utf8(nameOf(math.kind));
    json["top"] = utf8(math.top);
    json["bottom"] = utf8(math.bottom);
    return json;
}

NoteMath noteMathFromJson(const Json &object)
{
    const auto refuse = [] { return FormatError(u"Expressão matemática inválida."_s); };
    if (!object.is_object())
        throw refuse();
    const auto kind = object.find("kind");
    const auto top = object.find("top");
    const auto bottom = object.find("bottom");
    if (kind == object.end() || top == object.end() || bottom == object.end() || object.size() != 3)
        throw refuse();
    if (!kind->is_string() || !top->is_string() || !bottom->is_string())
        throw refuse();
    const auto parsedKind = noteMathKindNamed(qstr(kind->get<std::string>()));
    if (!parsedKind)
        throw refuse();
    return NoteMath{.kind = *parsedKind,
                    .top = NoteMath::checkPart(qstr(top->get<std::string>())),
                    .bottom = NoteMath::checkPart(qstr(bottom->get<std::string>()))};
}

Json toJson(const NoteRun &run)
{
    Json json = Json::object();
    json["text"] = utf8(run.text());
    json["style"] = toJson(run.style());
    if (run.imageId())
        json["imageId"] = utf8(*run.imageId());
    if (run.math())
        json["math"] = toJson(*run.math());
    return json;
}

// The math key decides first, and even a null there is refused, whereas a null imageId counts as
// absent and leads to a text run.
NoteRun noteRunFromJson(const Json &object)
{
    if (!object.is_object())
        throw TypeError();
    const Json *text = member(object, "text");
    const Json *imageId = member(object, "imageId");
    const Json *style = member(object, "style");

    if (const Json *math = member(object, "math")) {
        if (!math->is_object() || (imageId && !imageId->is_null()) || !isObjectText(text))
            throw FormatError(u"Objeto matemático inválido."_s);
        NoteMath formula = noteMathFromJson(*math);
        if (!style || !style->is_object())
            throw TypeError();
        return NoteRun::ofMath(std::move(formula), noteStyleFromJson(*style));
    }

    if (!imageId || imageId->is_null()) {
        if (!text || !text->is_string() || !style || !style->is_object())
            throw TypeError();
        return NoteRun(qstr(text->get<std::string>()), noteStyleFromJson(*style));
    }

    if (!imageId->is_string() || !isObjectText(text))
        throw FormatError(u"Referência de imagem inválida."_s);
    // An image run keeps only the alignment of its stored style.
    NoteAlign align = NoteAlign::left;
    // Nothing but the alignment is looked at, so an image with no style, or with a bad size or
    // flag in it, still loads; an unknown alignment name is refused.
    if (style && style->is_object()) {
        if (const auto stored = storedAlign(*style))
            align = *stored;
    }
    return NoteRun::ofImage(qstr(imageId->get<std::string>()), align);
}

Json toJson(const NoteDocument &document)
{
    Json json = Json::array();
    for (const NoteRun &run : document.runs())
        json.push_back(toJson(run));
    return json;
}

NoteDocumentRef noteDocumentFromJson(const Json &array)
{
    if (!array.is_array())
        throw TypeError();
    QList<NoteRun> runs;
    runs.reserve(static_cast<qsizetype>(array.size()));
    for (const Json &element : array)
        runs.append(noteRunFromJson(element));
    return NoteDocument::make(std::move(runs));
}

// An exception midway leaves the reader inside the array, so a caller that falls back has to start
// again from the text instead of going on with this reader.
NoteDocumentRef readNoteDocument(JsonPullReader &reader, NoteTextKeeper *texts)
{
    QList<NoteRun> runs;
    reader.beginArray();
    while (reader.next())
        runs.append(pulledNoteRun(reader, texts));
    // The document keeps its list for good: a block of its size, not of the last growth's (a
    // styled side of three runs took room for six).
    runs.squeeze();
    return NoteDocument::make(std::move(runs));
}

} // namespace tirven
