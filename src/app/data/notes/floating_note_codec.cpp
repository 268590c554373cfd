/*
 * Turns a floating note's snapshot into a map of plain values and back, and reads the requests
 * that arrive as such maps. The document and the image records cross as JSON text inside text
 * members. Members are fetched through requiredInteger and requiredText, which turn a missing
 * member or a wrong kind into the one shared TypeError. What the JSON texts hold is judged by the
 * document and image readers, with errors of their own.
 */
#include "data/notes/floating_note_codec.h"

#include "base/errors.h"
#include "base/json.h"
#include "data/notes/note_document_codec.h"
#include "data/notes/note_page_codec.h"

#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;

namespace tirven {

const QString kFloatingNoteMessageText = u"Mensagem da janela flutuante inválida."_s;

namespace {

[[noreturn]] void refuseMessage()
{
    throw TypeError(kFloatingNoteMessageText);
}

// The reference points into `map`, so it may not outlive it. A `map` of another kind ends here
// too, because memberOf gives nullptr for it.
const Value &requiredMember(const Value &map, const QString &key)
{
    const Value *value = memberOf(map, key);
    if (!value)
        refuseMessage();
    return *value;
}

qint64 requiredInteger(const Value &map, const QString &key)
{
    const std::optional<qint64> value = integerValue(requiredMember(map, key));
    if (!value)
        refuseMessage();
    return *value;
}

const QString &requiredText(const Value &map, const QString &key)
{
    const QString *text = requiredMember(map, key).as<QString>();
    if (!text)
        refuseMessage();
    return *text;
}

} // namespace

QString floatingNoteKey(const QString &disciplineId, const QString &pageId)
{
    // JSON quoting keeps the two ids apart: "a" with "b,c" and "a,b" with "c" give different keys,
    // which a plain join with a comma would not.
    return toJsonText(Json::array({utf8(disciplineId), utf8(pageId)}));
}

QString noteDocumentText(const NoteDocument &document)
{
    return toJsonText(toJson(document));
}

NoteDocumentRef noteDocumentFromText(const QString &text)
{
    const Json runs = parseJson(QStringView(text));
    if (!runs.is_array())
        throw TypeError(kFloatingNoteMessageText);
    return noteDocumentFromJson(runs);
}

Value floatingNoteSnapshotMap(const FloatingNoteSnapshot &snapshot)
{
    // Starts as an array on purpose: a default Json is null, so a snapshot without images would
    // give "null", which the reader refuses, instead of "[]".
    Json images = Json::array();
    for (const NoteImageRef &image : snapshot.images)
        images.push_back(toJson(*image));
    return ValueMap{
        {u"revision"_s, snapshot.revision},     {u"document"_s, noteDocumentText(*snapshot.document)},
        {u"images"_s, toJsonText(images)},      {u"brand"_s, snapshot.brand},
        {u"appearance"_s, snapshot.appearance},
    };
}

FloatingNoteSnapshot floatingNoteSnapshotFromMap(const Value &map)
{
    if (!map.isMap())
        refuseMessage();
    FloatingNoteSnapshot snapshot;
    snapshot.revision = requiredInteger(map, u"revision"_s);
    snapshot.document = noteDocumentFromText(requiredText(map, u"document"_s));
    const Json images = parseJson(QStringView(requiredText(map, u"images"_s)));
    if (!images.is_array())
        refuseMessage();
    for (const Json &image : images) {
        // Checked before the image reader is called, so a list such as [1] fails with the shared
        // message.
        if (!image.is_object())
            refuseMessage();
        snapshot.images.append(makeRef<NoteImage>(noteImageFromJson(image)));
    }
    snapshot.brand = requiredText(map, u"brand"_s);
    snapshot.appearance = requiredText(map, u"appearance"_s);
    return snapshot;
}

Value floatingNoteGoneMarker()
{
    return ValueMap{{u"gone"_s, true}};
}

bool isFloatingNoteGoneMarker(const Value &value)
{
    // Never throws: a value that is no map, a map without the key and {"gone": false} all give
    // false.
    const Value *gone = memberOf(value, u"gone"_s);
    return gone && *gone == Value(true);
}

std::optional<qint64> integerValue(const Value &value)
{
    // The two widths are separate kinds of Value, so each is tried; the smaller widens without
    // loss.
    if (const qint32 *small = value.as<qint32>())
        return *small;
    if (const qint64 *large = value.as<qint64>())
        return *large;
    return std::nullopt;
}

const Value *memberOf(const Value &map, const QString &key)
{
    const ValueMap *entries = map.as<ValueMap>();
    return entries ? entries->find(key) : nullptr;
}

FloatingNoteSaveRequest floatingNoteSaveRequest(const Value &payload)
{
    return {.base = requiredInteger(payload, u"base"_s),
            .documentText = requiredText(payload, u"document"_s)};
}

FloatingNotePasteRequest floatingNotePasteRequest(const Value &payload)
{
    // Only the kinds are checked: a start of 9 with an end of 2, or a negative start, passes here.
    return {.base = requiredInteger(payload, u"base"_s),
            .start = requiredInteger(payload, u"start"_s),
            .end = requiredInteger(payload, u"end"_s)};
}

QString floatingNoteImageId(const Value &payload)
{
    return requiredText(payload, u"id"_s);
}

} // namespace tirven
