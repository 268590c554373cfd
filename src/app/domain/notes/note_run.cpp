#include "domain/notes/note_run.h"

#include "base/errors.h"

#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

const QString &objectText()
{
    static const QString text{QChar(kObjectChar)};
    return text;
}

bool isObjectText(const Json *text)
{
    return text && text->is_string() && qstr(text->get<std::string>()) == objectText();
}

const Json *member(const Json &object, const char *key)
{
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

} // namespace

NoteRun::NoteRun(QString text, NoteStyle style) : _text(std::move(text)), _style(style) {}

NoteRun NoteRun::ofImage(QString imageId, NoteAlign align)
{
    NoteRun run;
    run._text = objectText();
    run._style.align = align;
    run._imageId = std::move(imageId);
    return run;
}

NoteRun NoteRun::ofMath(NoteMath math, NoteStyle style)
{
    NoteRun run;
    run._math = std::move(math);
    run._text = objectText();
    run._style = style;
    return run;
}

NoteRun NoteRun::withStyle(const NoteStyle &style) const
{
    NoteRun copy = *this;
    if (isImage()) {
        copy._style = NoteStyle{};
        copy._style.align = style.align;
    } else {
        copy._style = style;
    }
    return copy;
}

NoteRun NoteRun::fromJson(const Json &object)
{
    if (!object.is_object())
        throw TypeError();
    const Json *text = member(object, "text");
    const Json *imageId = member(object, "imageId");
    const Json *style = member(object, "style");

    if (const Json *math = member(object, "math")) {
        if (!math->is_object() || (imageId && !imageId->is_null()) || !isObjectText(text))
            throw FormatError(u"Objeto matemático inválido."_s);
        NoteMath formula = NoteMath::fromJson(*math);
        if (!style || !style->is_object())
            throw TypeError();
        return ofMath(std::move(formula), NoteStyle::fromJson(*style));
    }

    if (!imageId || imageId->is_null()) {
        if (!text || !text->is_string() || !style || !style->is_object())
            throw TypeError();
        return NoteRun(qstr(text->get<std::string>()), NoteStyle::fromJson(*style));
    }

    if (!imageId->is_string() || !isObjectText(text))
        throw FormatError(u"Referência de imagem inválida."_s);
    NoteAlign align = NoteAlign::left;
    if (style && style->is_object()) {
        if (const Json *name = member(*style, "align"); name && !name->is_null()) {
            const auto parsed = name->is_string() ? noteAlignNamed(qstr(name->get<std::string>()))
                                                  : std::nullopt;
            if (!parsed)
                throw FormatError(u"Alinhamento inválido na anotação."_s);
            align = *parsed;
        }
    }
    return ofImage(qstr(imageId->get<std::string>()), align);
}

Json NoteRun::toJson() const
{
    Json json = Json::object();
    json["text"] = utf8(_text);
    json["style"] = _style.toJson();
    if (_imageId)
        json["imageId"] = utf8(*_imageId);
    if (_math)
        json["math"] = _math->toJson();
    return json;
}

} // namespace tirven
