// Reading a card text file for the import: at most 32 MiB, UTF-8 with malformed sequences
// read as U+FFFD instead of failing. Runs its disk work in a worker.
#pragma once

#include <QCoroTask>
#include <QString>

namespace tirven {

inline constexpr qint64 kMaxFlashcardFileBytes = 32LL * 1024 * 1024;

/** FormatError "Arquivo grande demais." beyond kMaxFlashcardFileBytes; FileSystemError when the
 *  file cannot be read. */
[[nodiscard]] QString readFlashcardTextFile(const QString &path);
[[nodiscard]] QCoro::Task<QString> readFlashcardTextFileInWorker(QString path);

} // namespace tirven
