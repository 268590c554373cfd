#include "domain/notes/note_page.h"

#include "base/errors.h"

#include <QSet>

#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;

namespace tirven {

NotePage NotePage::fromJson(const Json &object)
{
    if (!object.is_object())
        throw TypeError();
    NotePage page;
    page.id = textAt(object, "id");
    page.title = textAt(object, "title");
    const Json &document = arrayAt(object, "document");
    const Json &images = arrayAt(object, "images");
    for (const Json &image : images) {
        if (!image.is_object())
            throw TypeError();
    }

    page.document = NoteDocument::fromJson(document);
    QSet<QString> listed;
    page.images.reserve(static_cast<qsizetype>(images.size()));
    for (const Json &image : images) {
        auto record = std::make_shared<const NoteImage>(NoteImage::fromJson(image));
        listed.insert(record->id);
        page.images.append(std::move(record));
    }

    QSet<QString> shown;
    for (const NoteRun &run : page.document->runs()) {
        if (!run.isImage())
            continue;
        const QString &id = *run.imageId();
        if (shown.contains(id) || !listed.contains(id))
            throw FormatError(u"Imagem sem referência válida na página."_s);
        shown.insert(id);
    }
    return page;
}

Json NotePage::toJson() const
{
    Json json = Json::object();
    json["id"] = utf8(id);
    json["title"] = utf8(title);
    json["document"] = document->toJson();
    Json list = Json::array();
    for (const NoteImageRef &image : images)
        list.push_back(image->toJson());
    json["images"] = std::move(list);
    return json;
}

NotePage NotePage::copyWith(NotePageChanges changes) const
{
    return NotePage{.id = id,
                    .title = changes.title ? std::move(*changes.title) : title,
                    .document = changes.document ? std::move(*changes.document) : document,
                    .images = changes.images ? std::move(*changes.images) : images};
}

} // namespace tirven
