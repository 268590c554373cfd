/*
 * Converts note pages and their image records to and from JSON. Writing nests the document and the
 * records in one object. Reading has two routes: notePageFromJson looks members up in a parsed
 * tree, while readNotePage pulls them from the text in one fixed order. Both hand the records to
 * noteImageFromJson and finish in NotePage::make, so the same page rules hold on either route.
 */
#include "data/notes/note_page_codec.h"

#include "base/errors.h"
#include "base/json_pull_reader.h"
#include "data/notes/note_document_codec.h"

#include <nlohmann/json.hpp>

namespace tirven {

Json toJson(const NoteImage &image)
{
    Json json = Json::object();
    json["id"] = utf8(image.id);
    json["name"] = utf8(image.name);
    json["width"] = image.width;
    json["height"] = image.height;
    json["caption"] = utf8(image.caption);
    json["displayWidth"] = image.displayWidth;
    return json;
}

NoteImage noteImageFromJson(const Json &object)
{
    if (!object.is_object())
        throw TypeError();
    NoteImageFields fields;
    fields.id = textAt(object, "id");
    fields.name = textAt(object, "name");
    fields.caption = textAt(object, "caption");
    fields.width = intAt(object, "width");
    fields.height = intAt(object, "height");
    fields.displayWidth = intAt(object, "displayWidth");
    return NoteImage::make(fields);
}

Json toJson(const NotePage &page)
{
    Json json = Json::object();
    json["id"] = utf8(page.id);
    json["title"] = utf8(page.title);
    // The document and each image are dereferenced unchecked, so a page holding a null reference
    // must not come here.
    json["document"] = toJson(*page.document);
    Json list = Json::array();
    for (const NoteImageRef &image : page.images)
        list.push_back(toJson(*image));
    json["images"] = std::move(list);
    return json;
}

NotePage notePageFromJson(const Json &object)
{
    if (!object.is_object())
        throw TypeError();
    QString id = textAt(object, "id");
    QString title = textAt(object, "title");
    const Json &document = arrayAt(object, "document");
    const Json &images = arrayAt(object, "images");
    // Kinds are checked before the document is read: a page with a bad document and the number 5
    // among its images fails with TypeError, not with the document's own error.
    for (const Json &image : images) {
        if (!image.is_object())
            throw TypeError();
    }

    NoteDocumentRef read = noteDocumentFromJson(document);
    QList<NoteImageRef> records;
    records.reserve(static_cast<qsizetype>(images.size()));
    for (const Json &image : images)
        records.append(std::make_shared<const NoteImage>(noteImageFromJson(image)));
    return NotePage::make(std::move(id), std::move(title), std::move(read), std::move(records));
}

NotePage readNotePage(JsonPullReader &reader)
{
    reader.beginObject();
    reader.member("id");
    QString id = reader.text();
    reader.member("title");
    QString title = reader.text();
    reader.member("document");
    NoteDocumentRef document = readNoteDocument(reader);
    reader.member("images");
    // Mostly none; the few records there are read as the document reader reads them.
    QList<NoteImageRef> records;
    // The value is taken as unparsed text, so the usual empty list costs one short comparison and
    // no tree.
    const QByteArrayView images = reader.raw();
    if (images != "[]") {
        Json list;
        try {
            list = Json::parse(images.begin(), images.end());
        } catch (const Json::exception &) {
            // The library's own exception becomes Unexpected, the signal for the caller to read
            // the text as a document instead.
            throw JsonPullReader::Unexpected{};
        }
        if (!list.is_array())
            throw JsonPullReader::Unexpected{};
        records.reserve(static_cast<qsizetype>(list.size()));
        for (const Json &image : list)
            records.append(std::make_shared<const NoteImage>(noteImageFromJson(image)));
    }
    // A fifth member means another layout, refused before the page is made.
    if (reader.next())
        throw JsonPullReader::Unexpected{};
    return NotePage::make(std::move(id), std::move(title), std::move(document), std::move(records));
}

} // namespace tirven
