#include "domain/notes/note_image.h"

#include "base/errors.h"

#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;

namespace tirven {

bool isValidNoteImageId(QStringView id)
{
    if (id.isEmpty() || id.size() > 80)
        return false;
    for (QChar c : id) {
        const char16_t u = c.unicode();
        if (!((u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u'-'))
            return false;
    }
    return true;
}

NoteImage NoteImage::fromJson(const Json &object)
{
    if (!object.is_object())
        throw TypeError();
    const QString id = textAt(object, "id");
    const QString name = textAt(object, "name");
    const QString caption = textAt(object, "caption");
    const qint64 width = intAt(object, "width");
    const qint64 height = intAt(object, "height");
    const qint64 displayWidth = intAt(object, "displayWidth");
    const bool valid = isValidNoteImageId(id) && !name.isEmpty() && name.size() <= 160
        && caption.size() <= 500 && width >= 1 && width <= 1600 && height >= 1 && height <= 1600
        && displayWidth >= kMinDisplayWidth && displayWidth <= kMaxDisplayWidth;
    if (!valid)
        throw FormatError(u"Imagem de anotação inválida."_s);
    return NoteImage{.id = id,
                     .name = name,
                     .width = static_cast<int>(width),
                     .height = static_cast<int>(height),
                     .caption = caption,
                     .displayWidth = static_cast<int>(displayWidth)};
}

NoteImage NoteImage::placed(const QString &id, const QString &name, int width, int height)
{
    const NoteImage record{.id = id, .name = name, .width = width, .height = height, .caption = QString(),
                           .displayWidth = kNewDisplayWidth};
    return fromJson(record.toJson());
}

Json NoteImage::toJson() const
{
    Json json = Json::object();
    json["id"] = utf8(id);
    json["name"] = utf8(name);
    json["width"] = width;
    json["height"] = height;
    json["caption"] = utf8(caption);
    json["displayWidth"] = displayWidth;
    return json;
}

NoteImage NoteImage::copyWith(int displayWidth) const
{
    NoteImage copy = *this;
    copy.displayWidth = displayWidth;
    return copy;
}

} // namespace tirven
