// What the flashcard store uses of the discipline folders: the disciplines folder, each
// discipline's folder, the ones found gone, and the queue on which every file operation of the
// disciplines folder runs. `flashcardFoldersOf` adapts the real DisciplineFolders; tests fake it.
#pragma once

#include <QCoroTask>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>

namespace tirven {

class DisciplineFolders;

class FlashcardFolders {
public:
    FlashcardFolders() = default;
    FlashcardFolders(const FlashcardFolders &) = delete;
    FlashcardFolders &operator=(const FlashcardFolders &) = delete;
    virtual ~FlashcardFolders();

    /** The disciplines folder, absolute. */
    [[nodiscard]] virtual QString root() const = 0;
    /** The folder of a discipline (it may not exist yet). */
    [[nodiscard]] virtual QString folder(const QString &disciplineId) = 0;
    /** The disciplines whose folder vanished. */
    [[nodiscard]] virtual QSet<QString> gone() const = 0;
    /** Runs `operation` after every earlier file operation of the disciplines folder. */
    [[nodiscard]] virtual QCoro::Task<> guard(std::function<QCoro::Task<>()> operation) = 0;
};

[[nodiscard]] std::shared_ptr<FlashcardFolders>
flashcardFoldersOf(std::shared_ptr<DisciplineFolders> folders);

} // namespace tirven
