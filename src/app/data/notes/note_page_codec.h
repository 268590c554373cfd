// The JSON of a note page and of the image records that pages and flashcards list, as the state
// file and the card files keep them. Reading checks the kinds, then the records' own rules.
#pragma once

#include "base/json.h"
#include "domain/notes/note_image.h"
#include "domain/notes/note_page.h"

namespace tirven {

class JsonPullReader;

/** {"id", "name", "width", "height", "caption", "displayWidth"}. */
[[nodiscard]] Json toJson(const NoteImage &image);
/** TypeError for a member of the wrong kind, then NoteImage::make's FormatError "Imagem de
 *  anotação inválida." for a value outside the limits. */
[[nodiscard]] NoteImage noteImageFromJson(const Json &object);

/** {"id", "title", "document", "images"}. */
[[nodiscard]] Json toJson(const NotePage &page);
/**
 * TypeError for a member of the wrong kind; the document's and images' errors; NotePage::make's
 * FormatError "Imagem sem referência válida na página." when the document shows an image twice
 * or shows one the page does not list.
 */
[[nodiscard]] NotePage notePageFromJson(const Json &object);
/**
 * A page laid out as toJson writes it (its four members in that order, no other), read straight
 * from the text into the page notePageFromJson makes of it; the image records go through
 * noteImageFromJson. Throws JsonPullReader::Unexpected for any other layout and the records'
 * errors for a page they refuse: either way the caller reads the text as a document, which
 * decides how it fails.
 */
[[nodiscard]] NotePage readNotePage(JsonPullReader &reader);

} // namespace tirven
