/*
 * Builds the export file of a note page in memory. For HTML it first reads and verifies, one by
 * one, the images the document shows, stopping with an error when their base64 would pass the
 * limit; other formats skip this step. Small pages are then encoded directly, larger ones in a
 * worker.
 */
#include "application/notes/note_export.h"

#include "base/async.h"
#include "platform/notes/note_image_import.h"

#include <QSet>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

constexpr qsizetype kMaxExportImageBase64 = 67'108'864;

// Takes its arguments by value, so the worker owns what it reads and the page stays alive until
// the encoding ends.
NoteExportFile encodeExportInWorker(QString disciplineName, NotePageRef page, NoteExportFormat format,
                                    QHash<QString, QByteArray> images)
{
    return encodeNoteExport(disciplineName, format, images, *page);
}

} // namespace

StaleNoteExport::StaleNoteExport()
    : StateError(u"A página mudou. Exporte novamente a página desejada."_s)
{
}

QCoro::Task<NoteExportFile> prepareNoteExport(QString disciplineName, NoteExportFormat format,
                                              FileNoteImageStore store, NotePageRef page)
{
    QHash<QString, QByteArray> images;
    qsizetype imageBytes = 0;
    if (format == NoteExportFormat::html) {
        const QStringList shownList = page->document->imageIds();
        const QSet<QString> shown(shownList.begin(), shownList.end());
        qsizetype base64Total = 0;
        // The page is an immutable value held here: its records stay valid across the reads.
        for (const NoteImageRef &image : page->images) {
            // Records the document no longer shows are left out, and an id listed twice is read
            // and counted once.
            if (!shown.contains(image->id) || images.contains(image->id))
                continue;
            const QString id = image->id;
            const int width = image->width;
            const int height = image->height;
            QCoro::Task<QByteArray> reading = store.read(id);
            QByteArray bytes = co_await std::move(reading);
            QCoro::Task<> verifying = verifyNoteImage(bytes, width, height);
            co_await std::move(verifying);
            // Base64 turns each started group of 3 bytes into 4 characters: 10 bytes give 4 * (12
            // / 3) = 16.
            base64Total += 4 * ((bytes.size() + 2) / 3);
            if (base64Total > kMaxExportImageBase64)
                throw FormatError(u"A página excede o limite de 64 MiB. Nenhuma imagem foi omitida."_s);
            imageBytes += bytes.size();
            images.insert(id, std::move(bytes));
        }
    }
    // The raw image bytes count here, not their base64 size, so a short text with big images still
    // goes to the worker.
    if (page->document->length() + imageBytes < NoteExportLimits::workerUnits)
        co_return encodeNoteExport(disciplineName, format, images, *page);
    QCoro::Task<NoteExportFile> encoding =
        runInWorker(encodeExportInWorker, std::move(disciplineName), page, format, std::move(images));
    co_return co_await std::move(encoding);
}

} // namespace tirven
