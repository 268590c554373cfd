// The private, lossless form in which a selection of note text travels through the clipboard:
// version 1, text and formulas without images or cloze numbers. Writer and reader run the same
// content check, so what is read could have been written and what is written reads back.
#pragma once

#include "base/json.h"
#include "domain/notes/note_document.h"

#include <QCoroTask>
#include <QString>

namespace tirven {

/** The tag of both fragment versions. */
inline constexpr char kNoteFragmentFormat[] = "tirven-note-fragment";

/** Counts of the version-1 format (UTF-16 units for text, UTF-8 bytes for JSON). */
struct NoteFragmentLimits {
    static constexpr qsizetype maxRuns = 4096;
    static constexpr qsizetype maxTextUnits = 262'144;
    static constexpr qsizetype maxJsonBytes = 4'194'304;
    static constexpr qsizetype workerTextUnits = 32'768;
    static constexpr qsizetype workerRuns = 256;
};

/**
 * The check both sides run: 1 to 4,096 runs, at most 262,144 units, no image (FormatError
 * "Selecione texto e expressões sem imagens, em um trecho menor."), styles that read back,
 * formulas on U+FFFC only, no U+FFFC or U+0000 inside text, whole surrogate pairs.
 */
void validateNoteFragmentDocument(const NoteDocument &document);

/** The compact JSON text of the document without cloze numbers; the same document always gives
 *  the same text. FormatError with the check's message or "Seleção grande demais para copiar
 *  com formatação." above 4 MiB. */
[[nodiscard]] QString encodeNoteFragment(const NoteDocumentRef &document);
/** encodeNoteFragment, in a worker for 32,768 units of text or 256 runs and more. */
[[nodiscard]] QCoro::Task<QString> prepareNoteFragment(NoteDocumentRef document);

/** The document of a version-1 fragment text; FormatError with the format's messages. */
[[nodiscard]] NoteDocumentRef decodeNoteFragment(const QString &text);
/** decodeNoteFragment, in a worker for 32,768 units of text and more. */
[[nodiscard]] QCoro::Task<NoteDocumentRef> parseNoteFragment(QString text);

/** True when the object has exactly the keys of a fragment style ("align" only when not left). */
[[nodiscard]] bool isNoteFragmentStyle(const Json &style);

/** The length of the UTF-8 form of `text`, without building it. */
[[nodiscard]] qsizetype utf8Length(QStringView text);

} // namespace tirven
