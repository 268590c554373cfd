// Card text files: reading one for the import (at most 32 MiB, UTF-8 with malformed sequences
// read as U+FFFD instead of failing) and writing the export through the one atomic write.
// Both run their disk work in a worker.
#pragma once

#include <QCoroTask>
#include <QString>

namespace tirven {

inline constexpr qint64 kMaxFlashcardFileBytes = 32LL * 1024 * 1024;
inline constexpr qint64 kMaxFlashcardExportBytes = 64LL * 1024 * 1024;

class FileSteps;

/** FormatError "Arquivo grande demais." beyond kMaxFlashcardFileBytes; "Não foi possível ler
 *  esse arquivo." when the file cannot be read, is no regular file (a link, a folder, a FIFO, a
 *  device) or changes while it is read. */
[[nodiscard]] QString readFlashcardTextFile(const QString &path);
[[nodiscard]] QCoro::Task<QString> readFlashcardTextFileInWorker(QString path);

/**
 * Writes `text` as UTF-8 over `path` atomically, checked by reading it back: the old file stays
 * whole on any failure. FormatError "Arquivo maior que 64 MiB."; FileSystemError "Escolha um
 * arquivo comum, não uma pasta ou link." when the target is a folder or a link.
 */
void writeFlashcardTextFile(const QString &path, const QString &text, FileSteps *steps = nullptr);
[[nodiscard]] QCoro::Task<> writeFlashcardTextFileInWorker(QString path, QString text);

} // namespace tirven
