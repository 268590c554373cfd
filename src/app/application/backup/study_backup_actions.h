// Export and restore of the whole library of a study controller: the backup text of the state
// and of every file it refers to, and the restore that replaces state, files and flashcards.
// A restore checks everything before its first write, runs one at a time, and while it runs
// the controller's edits are refused.
#pragma once

#include <QCoroTask>
#include <QString>

#include <functional>

namespace tirven {

class StudyController;

class StudyBackupActions {
public:
    /**
     * The backup text of the current library, the running block's time included. FormatError
     * "Backup muito grande. Nenhum conteúdo foi omitido.", the stores' and checks' errors, the
     * flashcards' load error, the encoder's errors.
     */
    [[nodiscard]] static QCoro::Task<QString> exportBackup(StudyController &controller);

    /**
     * Replaces state, note images, materials, card images and flashcards by the backup's.
     * `revision` is the data revision the caller read when it opened; `isCurrent` tells that the
     * caller still shows this controller. StateError "A biblioteca mudou. Abra a restauração
     * novamente." or "Já existe uma restauração em andamento."; the decoders', checks' and
     * stores' errors. A failure before the writes leaves everything as it was.
     */
    [[nodiscard]] static QCoro::Task<> restoreBackup(StudyController &controller, QString text,
                                                     qint64 revision, std::function<bool()> isCurrent);

private:
    static QCoro::Task<> restoreBody(StudyController &controller, QString text, qint64 revision,
                                     std::function<bool()> isCurrent);
};

} // namespace tirven
