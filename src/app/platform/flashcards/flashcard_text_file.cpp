/*
 * Moves card text between disk and QString under fixed size limits. The two synchronous functions
 * do the whole job, and the coroutine beside each runs that same function in a worker, so limits
 * and error texts match on both paths. The coroutines take their arguments by value and move them
 * into the worker call, so nothing refers back to the caller's strings.
 */
#include "platform/flashcards/flashcard_text_file.h"

#include "base/async.h"
#include "base/errors.h"
#include "base/files.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace tirven {

QString readFlashcardTextFile(const QString &path)
{
    const QString unreadable = u"Não foi possível ler esse arquivo."_s;
    // An empty file passes, since minBytes is 0, and gives an empty text.
    const QByteArray bytes = readRegularFile(path,
                                             {.minBytes = 0,
                                              .maxBytes = kMaxFlashcardFileBytes,
                                              .wrongSize = u"Arquivo grande demais."_s,
                                              .changed = unreadable,
                                              .failure = unreadable,
                                              .afterRead = {}});
    return QString::fromUtf8(bytes);
}

QCoro::Task<QString> readFlashcardTextFileInWorker(QString path)
{
    const auto read = [](const QString &p) { return readFlashcardTextFile(p); };
    co_return co_await runInWorker(read, std::move(path));
}

void writeFlashcardTextFile(const QString &path, const QString &text, FileSteps *steps)
{
    const QByteArray bytes = text.toUtf8();
    // The limit counts UTF-8 bytes, not QString units: 40 million "ã" are 40 million units but 80
    // million bytes, above the 67,108,864 allowed.
    if (bytes.size() > kMaxFlashcardExportBytes)
        throw FormatError(u"Arquivo maior que 64 MiB."_s);
    // A link would let the rename drop the link and leave its target as it was; a folder
    // cannot be replaced at all. Both are refused before anything is written.
    const QFileInfo target(path);
    if (target.isSymLink() || target.isDir())
        throw FileSystemError(u"Escolha um arquivo comum, não uma pasta ou link."_s, path);
    writeFileAtomically(
        path, bytes,
        {.readBack = true, .mismatch = u"Gravação incompleta. O destino foi preservado."_s, .steps = steps});
}

QCoro::Task<> writeFlashcardTextFileInWorker(QString path, QString text)
{
    const auto write = [](const QString &p, const QString &t) { writeFlashcardTextFile(p, t); };
    QCoro::Task<> writing = runInWorker(write, std::move(path), std::move(text));
    co_await std::move(writing);
}

} // namespace tirven
