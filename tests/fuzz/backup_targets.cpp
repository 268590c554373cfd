// The backup text a student picks to restore, and the file drops the host reports on the
// material drop channel.

#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_targets.h"

#include "application/flashcards/flashcard_controller.h"
#include "base/date_time.h"
#include "base/method_codec.h"
#include "data/backup/note_backup.h"
#include "data/flashcards/flashcard_codec.h"
#include "data/study/state_file_codec.h"
#include "platform/materials/material_clipboard.h"
#include "support/sync_wait.h"
#include "ui/kit/material_drop_region.h"

#include <QPoint>

#include <cmath>

using namespace Qt::StringLiterals;
using tirven::test::syncWait;

namespace tirven::fuzz {

void fuzzBackupText(const QByteArray &input)
{
    const QString text = textOf(input);
    DecodedBackup decoded;
    if (accepts([&] { decoded = decodeNoteBackup(text); })) {
        // What the reader took, every file checked, the writer must take too and give back.
        const DateTime savedAt = DateTime::utc(2024, 5, 6, 7, 8);
        const QString encoded =
            encodeNoteBackup(*decoded.state, decoded.noteImages, {}, nullptr, decoded.materials, savedAt);
        const DecodedBackup again = decodeNoteBackup(encoded);
        require(StateCodec::encodeAt(*again.state, savedAt) == StateCodec::encodeAt(*decoded.state, savedAt),
                "a restored backup's state writes back as another state");
        require(again.noteImages == decoded.noteImages && again.materials == decoded.materials,
                "a restored backup's files write back as other files");
    }
    BackupFileMap cardImages;
    (void)accepts([&] { cardImages = decodeCardAttachments(text); });
    FlashcardLibraryRef library;
    if (accepts([&] { library = syncWait(FlashcardController::readBackupSection(text)); }) && library) {
        const QString cards = flashcardsText(*library);
        require(flashcardsText(decodeFlashcards(cards)) == cards,
                "a backup's flashcards read back as another library");
    }
}

void fuzzMaterialDrop(const QByteArray &input)
{
    MethodCall call;
    if (!accepts([&] { call = StandardMethodCodec::instance().decodeMethodCall(input); }))
        return;
    const std::optional<MaterialDropPayload> payload = materialDropPayload(call.arguments);
    if (!payload)
        return;
    require(payload->paths.size() <= 10, "a drop of more than ten files was delivered");
    require(std::abs(payload->physical.x()) <= 1e6 && std::abs(payload->physical.y()) <= 1e6,
            "a drop point beyond any screen was delivered");
    // The region looks the point up in the window, as a high-density screen gives it.
    for (const qreal ratio : {1.0, 1.25, 2.0}) {
        const QPoint point = logicalDropPoint(payload->physical, ratio).toPoint();
        (void)point;
    }
    // Each path is read only in its drive form and after the drive rules.
    const MaterialDriveMap drives({{u"/"_s, u'C'}, {u"/media/pen"_s, u'D'}});
    for (const QString &path : payload->paths) {
        const std::optional<QString> form = drives.driveForm(path);
        if (form) {
            require(form->size() >= 3 && form->at(1) == u':', "a path's drive form has no drive");
            (void)accepts([&] { validateMaterialClipboardPath(*form); });
        }
    }
}

} // namespace tirven::fuzz
