// The documents the program reads whole from a text: the state file, the flashcard library and
// both versions of the note fragment, and clipboard HTML pasted from other programs.

#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_targets.h"

#include "base/date_time.h"
#include "data/flashcards/flashcard_codec.h"
#include "data/notes/note_fragment.h"
#include "data/notes/note_html_import.h"
#include "data/notes/note_image_fragment_codec.h"
#include "data/study/state_file_codec.h"

namespace tirven::fuzz {

void fuzzStateFile(const QByteArray &input)
{
    // The bytes as the load path and the save-time read-back both take them.
    StudyStateRef state;
    if (!accepts([&] { state = StateCodec::decodeUtf8(input); }))
        return;
    const DateTime savedAt = DateTime::utc(2024, 5, 6, 7, 8);
    const QByteArray encoded = StateCodec::encodeUtf8At(*state, savedAt);
    const StudyStateRef again = StateCodec::decodeUtf8(encoded);
    require(StateCodec::encodeUtf8At(*again, savedAt) == encoded,
            "a saved state reads back as another state");
    // The text reader must agree with the byte reader.
    const StudyStateRef fromText = StateCodec::decode(textOf(encoded));
    require(StateCodec::encodeUtf8At(*fromText, savedAt) == encoded,
            "the text reader and the byte reader disagree");
}

void fuzzFlashcardText(const QByteArray &input)
{
    FlashcardLibrary library;
    if (!accepts([&] { library = decodeFlashcards(textOf(input)); }))
        return;
    const QString encoded = flashcardsText(library);
    require(flashcardsText(decodeFlashcards(encoded)) == encoded,
            "a flashcard library reads back as another library");
}

void fuzzNoteFragment(const QByteArray &input)
{
    NoteDocumentRef document;
    if (!accepts([&] { document = decodeNoteFragment(textOf(input)); }))
        return;
    const QString encoded = encodeNoteFragment(document);
    require(encodeNoteFragment(decodeNoteFragment(encoded)) == encoded,
            "a note fragment reads back as another fragment");
}

void fuzzNoteImageFragment(const QByteArray &input)
{
    NoteImageFragment fragment;
    if (!accepts([&] { fragment = decodeNoteImageFragment(textOf(input)); }))
        return;
    const QString encoded = encodeNoteImageFragment(fragment);
    require(encodeNoteImageFragment(decodeNoteImageFragment(encoded)) == encoded,
            "a note fragment with images reads back as another fragment");
}

void fuzzNoteClipboardHtml(const QByteArray &input)
{
    ImportedNoteHtml imported;
    if (!accepts([&] { imported = decodeNoteClipboardHtml(input); }))
        return;
    require(imported.images.size() <= 10, "pasted HTML gave more than ten images");
    if (imported.needsClipboardImage) {
        require(imported.document->isEmpty() && imported.images.isEmpty(),
                "a paste of the clipboard's own image also carries content");
        return;
    }
    // Every embedded image is shown by exactly its own run, and what is accepted is a selection
    // the note fragment takes as it is.
    QStringList ids;
    for (const EmbeddedNoteHtmlImage &image : imported.images)
        ids.append(image.id);
    require(imported.document->imageIds() == ids, "the image runs and the embedded images differ");
    if (imported.images.isEmpty())
        require(decodeNoteFragment(encodeNoteFragment(imported.document))->text()
                    == imported.document->text(),
                "an accepted paste does not read back as a fragment");
}

} // namespace tirven::fuzz
