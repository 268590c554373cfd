/*
 * Hands out paths of temporary PDF copies whose content has just been compared with the caller's
 * bytes. prepare validates the material, then queues a step on the SerialChain held in the shared
 * State. The step tries the remembered copy for that material id and otherwise writes a new one in
 * a fresh folder, comparing either in a worker. The queue matters because the step edits the cache
 * list on both sides of its waits.
 */
#include "platform/materials/pdf_preview_copies.h"

#include "base/async.h"
#include "base/errors.h"
#include "base/files.h"
#include "platform/materials/material_copy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

constexpr qint64 kPdfComparePiece = 65'536;

struct PdfCacheEntry {
    QString id;
    QString file;
    QString root;
};

bool pdfInside(const QString &path, const QString &root)
{
    // The added slash makes the test respect whole folder names: with root "/tmp", "/tmp/a.pdf"
    // passes, while "/tmpx/a.pdf" and "/tmp" itself do not.
    return path.startsWith(root + u'/');
}

void pdfCheckDirectory(const QString &folder)
{
    if (materialEntryType(folder) != MaterialEntryType::folder)
        throw FileSystemError(u"Use uma pasta temporária comum, sem link."_s, folder);
    // Climbs to the filesystem root, where a path is its own parent, so a link in any ancestor is
    // refused and not just one at the folder itself.
    for (QString path = QDir::cleanPath(folder);; path = QFileInfo(path).path()) {
        if (materialEntryType(path) == MaterialEntryType::link)
            throw FileSystemError(u"Link não permitido na prévia do PDF."_s, path);
        if (QFileInfo(path).path() == path)
            break;
    }
}

// Checks place and type, then content, then place, type and status again, so a file swapped or
// altered during the read does not count as a match.
bool pdfMatchesNow(const QString &file, const QString &root, const QByteArray &bytes)
{
    try {
        if (!pdfInside(file, root) || materialEntryType(file) != MaterialEntryType::file)
            return false;
        pdfCheckDirectory(QFileInfo(file).path());
        if (!pdfInside(QFileInfo(file).canonicalFilePath(), root))
            return false;
        const MaterialFileStatus before = materialFileStatus(file);
        if (before.size != bytes.size())
            return false;
        QFile stream(file);
        if (!stream.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
            return false;
        qint64 compared = 0;
        while (compared < bytes.size()) {
            // For 100,000 bytes this asks for 65,536 and then 34,464. An empty piece means the
            // file ended early or the read failed; without that test the loop would stop
            // advancing.
            const QByteArray piece = stream.read(std::min(kPdfComparePiece, bytes.size() - compared));
            if (piece.isEmpty()
                || QByteArrayView(piece) != QByteArrayView(bytes).sliced(compared, piece.size()))
                return false;
            compared += piece.size();
        }
        if (stream.size() != bytes.size())
            return false;
        stream.close();
        return materialEntryType(file) == MaterialEntryType::file && materialFileStatus(file) == before
            && pdfInside(QFileInfo(file).canonicalFilePath(), root);
    } catch (const FileSystemError &) {
        // A file that vanished or can't be examined is a plain mismatch, so prepare replaces a
        // remembered copy instead of failing.
        return false;
    }
}

} // namespace

struct TemporaryPdfPreviewCopies::State {
    TemporaryFolder temporaryFolder;
    QList<PdfCacheEntry> cache;
    SerialChain queue;
};

TemporaryPdfPreviewCopies::TemporaryPdfPreviewCopies(TemporaryFolder temporaryFolder)
    : _state(std::make_shared<State>())
{
    _state->temporaryFolder = std::move(temporaryFolder);
}

bool TemporaryPdfPreviewCopies::matches(const QString &file, const QString &root, const QByteArray &bytes)
{
    return pdfMatchesNow(file, root, bytes);
}

QCoro::Task<QString> TemporaryPdfPreviewCopies::prepare(StudyMaterial material, QByteArray bytes) const
{
    validateMaterialBytes(material, bytes);
    if (material.extension != u"pdf"_s)
        throw FormatError(u"A prévia externa aceita somente PDF."_s);
    const std::shared_ptr<State> state = _state;
    // The step holds the State through its own shared_ptr, so the cache outlives the object that
    // queued it. This QByteArray constructor duplicates the data, so the step doesn't depend on a
    // buffer owned by the caller.
    auto step = [state, material,
                 bytes = QByteArray(bytes.constData(), bytes.size())]() -> QCoro::Task<QString> {
        const QString temporary = QFileInfo(state->temporaryFolder()).absoluteFilePath();
        pdfCheckDirectory(temporary);
        // pdfMatchesNow compares canonical file paths with this root, so the root must be
        // canonical too.
        const QString root = QFileInfo(temporary).canonicalFilePath();
        const auto found = std::find_if(state->cache.begin(), state->cache.end(),
                                        [&](const PdfCacheEntry &e) { return e.id == material.id; });
        std::optional<PdfCacheEntry> cached;
        if (found != state->cache.end()) {
            // Taken out before the comparison: a match returns at the end of the list, and a
            // mismatch is forgotten.
            cached = *found;
            state->cache.erase(found);
        }
        if (cached && cached->root == root) {
            auto comparing = runInWorker(pdfMatchesNow, cached->file, root, bytes);
            const bool same = co_await std::move(comparing);
            if (same) {
                state->cache.push_back(*cached);
                co_return cached->file;
            }
        }
        const QString folder = makeTempFolder(root + u"/Tirven-pdf-"_s);
        pdfCheckDirectory(folder);
        if (!pdfInside(folder, root))
            throw FileSystemError(u"Pasta temporária de PDF inválida."_s, folder);
        const QString copy = folder + u'/' + material.storageName();
        const StillValid always = [] { return true; };
        auto writing = writeMaterialCopy(copy, material, bytes, always);
        co_await std::move(writing);
        auto checking = runInWorker(pdfMatchesNow, copy, root, bytes);
        const bool written = co_await std::move(checking);
        if (!written)
            throw FileSystemError(u"A cópia do PDF mudou durante a preparação."_s, copy);
        state->cache.push_back({material.id, copy, root});
        // The front entry is the one least recently used, so a 33rd material pushes it out. Only
        // the record goes; the file itself is not touched here.
        while (state->cache.size() > kMostCached)
            state->cache.removeFirst();
        co_return copy;
    };
    auto queued = state->queue.run(std::move(step));
    co_return co_await std::move(queued);
}

} // namespace tirven
