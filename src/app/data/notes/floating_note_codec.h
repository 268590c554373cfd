// What crosses between the main window's engine and a floating note window's engine: the key
// that names a window, the snapshot in its map form and the window's requests. Everything read
// here comes from another engine, so every member's kind is checked before it is used.
#pragma once

#include "base/value.h"
#include "domain/notes/floating_note.h"

#include <optional>

namespace tirven {

/** The message of a request or snapshot whose members have the wrong kind. */
extern const QString kFloatingNoteMessageText;

/** The compact JSON text of the list [disciplineId, pageId]: compared whole, never parsed. */
[[nodiscard]] QString floatingNoteKey(const QString &disciplineId, const QString &pageId);

/** The compact JSON text of a document's run list. */
[[nodiscard]] QString noteDocumentText(const NoteDocument &document);
/** Reads a run list's JSON text; FormatError/TypeError as the document reader refuses. */
[[nodiscard]] NoteDocumentRef noteDocumentFromText(const QString &text);

/** {"revision", "document", "images", "brand", "appearance"}. */
[[nodiscard]] Value floatingNoteSnapshotMap(const FloatingNoteSnapshot &snapshot);
/** Reads those five keys and ignores others; TypeError for a member of the wrong kind, the
 *  document's and images' own errors for what they refuse. */
[[nodiscard]] FloatingNoteSnapshot floatingNoteSnapshotFromMap(const Value &map);

/** {"gone": true}: the window's page is no longer there. */
[[nodiscard]] Value floatingNoteGoneMarker();
[[nodiscard]] bool isFloatingNoteGoneMarker(const Value &value);

/** A 32- or 64-bit integer; none for any other kind. */
[[nodiscard]] std::optional<qint64> integerValue(const Value &value);
/** The member `key` of a map, or nullptr (also when `map` is no map). */
[[nodiscard]] const Value *memberOf(const Value &map, const QString &key);

struct FloatingNoteSaveRequest {
    qint64 base = 0;
    /** The JSON text of the run list, decoded only once the base matched. */
    QString documentText;
};
struct FloatingNotePasteRequest {
    qint64 base = 0;
    qint64 start = 0;
    qint64 end = 0;
};

// The payloads of a window's requests. Each throws TypeError with kFloatingNoteMessageText
// unless the payload is a map whose members have exactly the expected kinds.

/** {"base": integer, "document": text}. */
[[nodiscard]] FloatingNoteSaveRequest floatingNoteSaveRequest(const Value &payload);
/** {"base", "start", "end"}: integers (the range is clamped to the document by its user). */
[[nodiscard]] FloatingNotePasteRequest floatingNotePasteRequest(const Value &payload);
/** {"id": text}. */
[[nodiscard]] QString floatingNoteImageId(const Value &payload);

} // namespace tirven
