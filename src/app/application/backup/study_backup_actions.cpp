#include "application/backup/study_backup_actions.h"

#include "application/flashcards/flashcard_controller.h"
#include "application/study/study_controller.h"
#include "base/async.h"
#include "base/errors.h"
#include "base/json.h"
#include "data/backup/note_backup.h"
#include "data/flashcards/flashcard_codec.h"
#include "data/materials/material_store.h"
#include "data/notes/note_image_store.h"
#include "platform/materials/material_import.h"
#include "platform/notes/note_image_import.h"
#include "platform/settings/profile_photo_import.h"

#include <QPointer>
#include <QSet>

#include <nlohmann/json.hpp>

#include <optional>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

const QString kBackupTooLarge = u"Backup muito grande. Nenhum conteúdo foi omitido."_s;
const QString kBackupStale = u"A biblioteca mudou. Abra a restauração novamente."_s;

// Thrown when the controller went away while the backup waited.
StateError backupControllerGone()
{
    return StateError(u"O aplicativo foi encerrado durante o backup."_s);
}

struct BackupEncodeInput {
    StudyStateRef state;
    BackupFileMap noteImages;
    BackupFileMap cardImages;
    std::optional<Json> flashcards;
    BackupFileMap materials;
    DateTime savedAt;
};

QString backupEncode(BackupEncodeInput input)
{
    return encodeNoteBackup(*input.state, input.noteImages, input.cardImages,
                            input.flashcards ? &*input.flashcards : nullptr, input.materials, input.savedAt);
}

DecodedBackup backupDecode(QString text)
{
    return decodeNoteBackup(text);
}

BackupFileMap backupCardImages(QString text)
{
    return decodeCardAttachments(text);
}

// The running total of the base64 sizes of the files read for an export.
class BackupBudget {
public:
    void add(qsizetype bytes)
    {
        _total += base64Length(bytes);
        if (_total > kMaxBackupChars)
            throw FormatError(kBackupTooLarge);
    }

private:
    qint64 _total = 0;
};

// Refuses `bytes` for `id` when the store already holds other bytes under that id.
QCoro::Task<> backupSameImage(const FileNoteImageStore *store, QString id, QByteArray bytes)
{
    if (!store || !co_await store->exists(id))
        co_return;
    std::optional<QByteArray> existing;
    try {
        existing = co_await store->read(id);
    } catch (const Error &) {
        // An unreadable file is not the backup's image either.
    }
    if (!existing || *existing != bytes)
        throw FormatError(u"Imagem existente diverge do backup; nada foi substituído."_s);
}

QCoro::Task<> backupSameMaterial(const FileMaterialStore *store, StudyMaterial material, QByteArray bytes)
{
    if (!store || !co_await store->exists(material))
        co_return;
    std::optional<QByteArray> existing;
    try {
        existing = co_await store->read(material);
    } catch (const Error &) {
        // Only a readable file is compared; the store's write decides about the rest.
        co_return;
    }
    if (*existing != bytes)
        throw FormatError(u"Material existente diverge do backup; nada foi substituído."_s);
}

QList<NoteImageBytes> backupImageBytes(const QList<NoteImageRef> &refs, const BackupFileMap &files)
{
    QList<NoteImageBytes> images;
    images.reserve(refs.size());
    for (const NoteImageRef &image : refs)
        images.append(NoteImageBytes{image->id, files.value(image->id)});
    return images;
}

// The images `refs` name, each checked against its record and counted in `budget` (the caller's,
// alive while it awaits this).
QCoro::Task<BackupFileMap> backupReadImages(const FileNoteImageStore *images, QList<NoteImageRef> refs,
                                            BackupBudget &budget)
{
    if (!refs.isEmpty() && !images)
        throw StateError(u"As imagens das notas não estão disponíveis."_s);
    BackupFileMap read;
    for (const NoteImageRef &image : refs) {
        QByteArray bytes = co_await images->read(image->id);
        co_await verifyNoteImage(bytes, image->width, image->height);
        budget.add(bytes.size());
        read.insert(image->id, std::move(bytes));
    }
    co_return read;
}

} // namespace

QCoro::Task<QString> StudyBackupActions::exportBackup(StudyController &controller)
{
    const QPointer<StudyController> self(&controller);
    if (controller._disposed)
        throw backupControllerGone();
    // The checkpoint of a run is a commit, and commits wait for the end of a restore.
    if (controller._restoring)
        throw StateError(StudyController::kRestoringText);
    if (controller._activeBlockId)
        controller.commit(controller.checkpointed(), {}, {.saving = StudyController::Saving::ifChanged});
    co_await controller.flush();
    if (!self || controller._disposed)
        throw backupControllerGone();
    // A restore that starts while the files are read would mix two libraries in one backup.
    const qint64 restores = controller._restoresBegun;
    const auto sameLibrary = [&self, &controller, restores] {
        if (!self || controller._disposed)
            throw backupControllerGone();
        if (controller._restoring || controller._restoresBegun != restores)
            throw StateError(StudyController::kRestoringText);
    };
    sameLibrary();
    const StudyStateRef state = controller._state;
    const FileNoteImageStore *images = controller._stores.images;
    const FileMaterialStore *materials = controller._stores.materials;
    const QPointer<FlashcardController> cards(controller._flashcards);

    co_await verifyProfilePhoto(state->profile().photo);

    BackupBudget budget;
    BackupEncodeInput input{.state = state, .savedAt = controller._clock.nowUtc()};
    input.noteImages = co_await backupReadImages(images, referencedNoteImages(*state), budget);
    if (!state->materials().isEmpty() && !materials)
        throw StateError(u"Os materiais não estão disponíveis."_s);
    for (const StudyMaterialRef &material : state->materials()) {
        const StudyMaterial record = *material;
        QByteArray bytes = co_await materials->read(record);
        co_await verifyStudyMaterial(record, bytes);
        budget.add(bytes.size());
        input.materials.insert(record.id, std::move(bytes));
    }

    sameLibrary();
    if (cards) {
        Json section = co_await cards->exportBackupSection();
        sameLibrary();
        const FlashcardLibrary library = flashcardLibraryFromJson(section);
        input.cardImages = co_await backupReadImages(images, referencedCardImages(library), budget);
        input.flashcards = std::move(section);
    }
    co_return co_await runInWorker(&backupEncode, std::move(input));
}

QCoro::Task<> StudyBackupActions::restoreBackup(StudyController &controller, QString text, qint64 revision,
                                                std::function<bool()> isCurrent)
{
    if (controller._disposed || revision != controller._dataRevision || (isCurrent && !isCurrent()))
        throw StateError(kBackupStale);
    if (controller._restoring)
        throw StateError(u"Já existe uma restauração em andamento."_s);
    const QPointer<StudyController> self(&controller);
    // The cards are held as well: an edit made on the library the restore replaces would be lost,
    // and one saved behind the restore would land over the restored cards.
    const QPointer<FlashcardController> cards(controller._flashcards);
    controller._restoring = true;
    ++controller._restoresBegun;
    if (cards)
        cards->setRestoring(true);
    std::exception_ptr failure;
    try {
        co_await restoreBody(controller, std::move(text), revision, std::move(isCurrent));
    } catch (...) {
        failure = std::current_exception();
    }
    if (cards)
        cards->setRestoring(false);
    if (self) {
        controller._restoring = false;
        // The former library stays: if its last save failed, it is tried again.
        if (failure && controller._saveError)
            controller.save(false);
    }
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<> StudyBackupActions::restoreBody(StudyController &controller, QString text, qint64 revision,
                                              std::function<bool()> isCurrent)
{
    const QPointer<StudyController> self(&controller);
    const FileNoteImageStore *images = controller._stores.images;
    const FileMaterialStore *materials = controller._stores.materials;
    const QPointer<FlashcardController> cards(controller._flashcards);
    const bool withCards = cards != nullptr;
    auto alive = [&] {
        if (!self || controller._disposed)
            throw backupControllerGone();
    };
    auto current = [&] {
        alive();
        if (revision != controller._dataRevision || (isCurrent && !isCurrent()))
            throw StateError(kBackupStale);
    };

    // Everything is checked before the first write.
    DecodedBackup decoded;
    if (text.size() < kBackupWorkerChars)
        decoded = decodeNoteBackup(text);
    else
        decoded = co_await runInWorker(&backupDecode, text);
    alive();
    const StudyStateRef restored = StudyController::finishedLastState(decoded.state);

    co_await verifyProfilePhoto(restored->profile().photo);
    alive();

    const QList<NoteImageRef> noteImages = referencedNoteImages(*restored);
    if (!noteImages.isEmpty() && !images)
        throw StateError(u"As imagens das notas não estão disponíveis."_s);
    for (const NoteImageRef &image : noteImages) {
        const QByteArray bytes = decoded.noteImages.value(image->id);
        co_await verifyNoteImage(bytes, image->width, image->height);
        co_await backupSameImage(images, image->id, bytes);
        alive();
    }
    if (!restored->materials().isEmpty() && !materials)
        throw StateError(u"Os materiais não estão disponíveis."_s);
    for (const StudyMaterialRef &material : restored->materials()) {
        const QByteArray bytes = decoded.materials.value(material->id);
        co_await verifyStudyMaterial(*material, bytes);
        co_await backupSameMaterial(materials, *material, bytes);
        alive();
    }

    FlashcardLibraryRef library;
    if (withCards) {
        library = co_await FlashcardController::readBackupSection(text);
        alive();
    }
    BackupFileMap cardImages;
    if (text.size() < kBackupWorkerChars)
        cardImages = decodeCardAttachments(text);
    else
        cardImages = co_await runInWorker(&backupCardImages, text);
    alive();
    const QList<NoteImageRef> cardRefs = library ? referencedCardImages(*library) : QList<NoteImageRef>();
    bool cardsMatch = cardImages.size() == cardRefs.size();
    for (const NoteImageRef &image : cardRefs)
        cardsMatch = cardsMatch && cardImages.contains(image->id);
    if (!cardsMatch)
        throw FormatError(u"As imagens dos cards estão incompletas ou não correspondem ao backup."_s);
    if (!cardRefs.isEmpty() && !images)
        throw StateError(u"As imagens das notas não estão disponíveis."_s);
    for (const NoteImageRef &image : cardRefs) {
        const QByteArray bytes = cardImages.value(image->id);
        co_await verifyNoteImage(bytes, image->width, image->height);
        co_await backupSameImage(images, image->id, bytes);
        alive();
    }

    // The running block's time goes into the library that is being replaced, which is saved
    // before anything of the backup is written.
    current();
    controller.stopRun(false);
    co_await controller.flush();
    current();

    ++controller._dataRevision;
    controller._completion.setValue(nullptr);
    // Edits are refused and the run is stopped: what the writer still holds (a failed save)
    // belongs to the former library and must not be retried over the files written from here.
    // A restore that fails from here on saves the former library afresh.
    controller._writer.discard();

    // Each kind goes in one batch: its files are synced one by one and their folder once.
    if (!noteImages.isEmpty()) {
        co_await images->writeAll(backupImageBytes(noteImages, decoded.noteImages));
        alive();
    }
    if (materials && !restored->materials().isEmpty()) {
        co_await materials->prepareFolders(restored->disciplines());
        alive();
        QList<MaterialBytes> files;
        files.reserve(restored->materials().size());
        for (const StudyMaterialRef &material : restored->materials())
            files.append(MaterialBytes{*material, decoded.materials.value(material->id)});
        co_await materials->writeAll(std::move(files));
        alive();
    }
    if (!cardRefs.isEmpty()) {
        co_await images->writeAll(backupImageBytes(cardRefs, cardImages));
        alive();
    }

    co_await controller._stores.repository.save(restored);
    alive();

    // The restored state is on disk from here on: memory follows it even when the cards could
    // not be written. They stay in place in their controller, whose next save writes them again,
    // and the failure still reaches the student.
    std::exception_ptr cardsFailure;
    if (library && cards) {
        try {
            co_await cards->applyBackup(library);
        } catch (...) {
            cardsFailure = std::current_exception();
        }
        alive();
    }

    StudyController &c = controller;
    c.commit(restored, {},
             {.saving = StudyController::Saving::none,
              .notice = StudyController::Notice::listeners,
              .afterReplace =
                  [&c] {
                      c._lastBlockId.reset();
                      c._selectedPageIds.clear();
                      c._saveError.reset();
                      c._saveStatus.setValue(StateSaveStatus::saved);
                      c._selectedDisciplineId.reset();
                      if (!c._state->disciplines().isEmpty())
                          c._selectedDisciplineId = c._state->disciplines().first()->id;
                  },
              .evenWhileRestoring = true});
    if (cardsFailure)
        std::rethrow_exception(cardsFailure);
}

} // namespace tirven
