#include "platform/flashcards/flashcard_text_file.h"

#include "base/async.h"
#include "base/errors.h"

#include <QFile>

using namespace Qt::StringLiterals;

namespace tirven {

QString readFlashcardTextFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileSystemError(u"Não foi possível ler esse arquivo."_s, path);
    // The size is checked on the bytes read too: a file may grow after it was opened.
    if (file.size() > kMaxFlashcardFileBytes)
        throw FormatError(u"Arquivo grande demais."_s);
    const QByteArray bytes = file.read(kMaxFlashcardFileBytes + 1);
    if (bytes.size() > kMaxFlashcardFileBytes)
        throw FormatError(u"Arquivo grande demais."_s);
    if (file.error() != QFileDevice::NoError)
        throw FileSystemError(u"Não foi possível ler esse arquivo."_s, path);
    return QString::fromUtf8(bytes);
}

QCoro::Task<QString> readFlashcardTextFileInWorker(QString path)
{
    const auto read = [](const QString &p) { return readFlashcardTextFile(p); };
    co_return co_await runInWorker(read, std::move(path));
}

} // namespace tirven
