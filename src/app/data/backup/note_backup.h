// The backup text: the state file's top level with the bytes of every file the library refers to
// (note images, materials, card images) as base64, and the flashcard library nested as an object.
// A backup is complete or refused; no codec drops a file to make one fit. Pure and free of I/O.
#pragma once

#include "base/date_time.h"
#include "base/json.h"
#include "data/backup/backup_files_map.h"
#include "domain/flashcards/flashcard_library.h"
#include "domain/notes/note_image.h"
#include "domain/study/study_state.h"

#include <QList>
#include <QString>
#include <QStringView>

namespace tirven {

/** The largest backup text, and the largest sum of the base64 lengths of its files. */
inline constexpr qsizetype kMaxBackupChars = 64 * 1024 * 1024;
/** The largest base64 value of one note or card image: ceil(8 MiB × 4 / 3) + 8. */
inline constexpr qsizetype kMaxBackupImageChars = 11'184'819;
/** The largest base64 value of one material: the base64 length of 20 MiB. */
inline constexpr qsizetype kMaxBackupMaterialChars = 27'962'028;
/** Backup texts this long or longer are decoded in a worker. */
inline constexpr qsizetype kBackupWorkerChars = 32'768;

/** The base64 length of `bytes` bytes: 4 × ceil(n / 3). */
[[nodiscard]] constexpr qint64 base64Length(qint64 bytes)
{
    return 4 * ((bytes + 2) / 3);
}

/**
 * The image records of every page of every notebook, one per id, in the order of first
 * occurrence. FormatError "Referências de imagem inconsistentes." when one id has two sizes.
 */
[[nodiscard]] QList<NoteImageRef> referencedNoteImages(const StudyState &state);
/** The same walk over the cards of the library, with the same check. */
[[nodiscard]] QList<NoteImageRef> referencedCardImages(const FlashcardLibrary &library);

/**
 * The backup text of the state (its "savedAt" is `savedAt`), the files it refers to and the
 * flashcard section (null: no "flashcards" key). FormatError with the writer's messages when a
 * file is missing or extra, a material does not match its record, or the limits are passed.
 */
[[nodiscard]] QString encodeNoteBackup(const StudyState &state, const BackupFileMap &noteImages,
                                       const BackupFileMap &cardImages, const Json *flashcards,
                                       const BackupFileMap &materials, const DateTime &savedAt);

struct DecodedBackup {
    StudyStateRef state;
    /** In the order of the page references. */
    BackupFileMap noteImages;
    /** In the order of the state's materials. */
    BackupFileMap materials;
};

/** The state and its files, every file checked; the state codec's errors pass through. */
[[nodiscard]] DecodedBackup decodeNoteBackup(QStringView text);

/** The checked PNG bytes of "flashcardAttachments" (empty when absent), in text order; not
 *  compared with the cards' references. */
[[nodiscard]] BackupFileMap decodeCardAttachments(QStringView text);

} // namespace tirven
