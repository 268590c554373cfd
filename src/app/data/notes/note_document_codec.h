// The JSON of rich text as the state file and the card files keep it: a document is an array of
// runs {"text", "style", then "imageId" or "math"}. Reading refuses, with the note's messages, what
// no stored document may hold, and brings the runs into the document's normal form.
#pragma once

#include "base/json.h"
#include "domain/notes/note_document.h"

namespace tirven {

class JsonPullReader;
class NoteTextKeeper;

/** Every key but "cloze" (only when set) and "align" (only when not left); size as a real. */
[[nodiscard]] Json toJson(const NoteStyle &style);
/** Reads a style object; FormatError with the style's message, TypeError for a bad flag. */
[[nodiscard]] NoteStyle noteStyleFromJson(const Json &object);

/** {"kind", "top", "bottom"}. */
[[nodiscard]] Json toJson(const NoteMath &math);
/** FormatError "Expressão matemática inválida." unless exactly those three texts with a known
 *  kind; the parts go through NoteMath::checkPart. */
[[nodiscard]] NoteMath noteMathFromJson(const Json &object);

/** "text", the full "style", then "imageId" or "math" for object runs. */
[[nodiscard]] Json toJson(const NoteRun &run);
/** Reads one element of a document's array: FormatError "Objeto matemático inválido.",
 *  "Referência de imagem inválida." or the style's and formula's messages; TypeError for a
 *  text run without its text or style. */
[[nodiscard]] NoteRun noteRunFromJson(const Json &object);

/** The array of the runs. */
[[nodiscard]] Json toJson(const NoteDocument &document);
/** Reads an array of runs and normalises it; FormatError/TypeError as the runs refuse. */
[[nodiscard]] NoteDocumentRef noteDocumentFromJson(const Json &array);
/**
 * An array of runs laid out as toJson writes it (every key in its order, none missing, no other),
 * read straight from the text into the document noteDocumentFromJson makes of it. Throws
 * JsonPullReader::Unexpected for any other layout and the rules' errors for runs they refuse:
 * either way the caller reads the text through the document reader, which decides how it fails.
 * The texts of the runs go to `texts` when there is one.
 */
[[nodiscard]] NoteDocumentRef readNoteDocument(JsonPullReader &reader, NoteTextKeeper *texts = nullptr);

} // namespace tirven
