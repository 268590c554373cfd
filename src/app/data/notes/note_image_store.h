// The write-once store of the PNG bytes of note and card images, one file per image id in one
// folder. An id, once written, stands for the same bytes for ever: the store never overwrites,
// renames or deletes an image; its writes run one at a time, all disk work in workers. Also the
// PNG gate that every image path of the notes runs.
#pragma once

#include "base/async.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>

namespace tirven {

/** The largest PNG accepted anywhere, 8 MiB. */
inline constexpr qint64 kMaxPngBytes = 8 * 1024 * 1024;
/** The largest width and height of a note image. */
inline constexpr quint32 kMaxNoteImageSide = 1600;

/**
 * FormatError "Imagem PNG inválida ou grande demais." unless the bytes are 33 B to 8 MiB with the
 * PNG signature and an IHDR chunk first; "Dimensões de imagem inválidas." unless width and height
 * are 1 to 1600. Only the header is looked at.
 */
void validatePngBytes(const QByteArray &bytes);

/** FormatError "Identificador de imagem inválido." unless the id is 1 to 80 of [a-z0-9-]. */
void validateImageKey(const QString &id);

/** One image of a batch write: its id and its PNG bytes. */
struct NoteImageBytes {
    QString id;
    QByteArray bytes;
};

class FileNoteImageStore {
public:
    explicit FileNoteImageStore(QString directory);

    [[nodiscard]] const QString &directory() const { return _directory; }

    /**
     * Stores the PNG under the id. An existing image with the same bytes is success without a
     * write; with other bytes, FormatError "Imagem existente não pode ser substituída.".
     */
    [[nodiscard]] QCoro::Task<> write(QString id, QByteArray bytes) const;
    /**
     * `write` for many images as one unit: every one is checked (an existing file with other bytes
     * fails the batch before anything is written), the new ones are written and synced, then put
     * in place, and the folder is synced once. A failure before the renames writes none of them.
     */
    [[nodiscard]] QCoro::Task<> writeAll(QList<NoteImageBytes> images) const;
    /** The checked PNG bytes of the id. */
    [[nodiscard]] QCoro::Task<QByteArray> read(QString id) const;
    /** Whether the id's image file exists (a leftover temporary file does not count). */
    [[nodiscard]] QCoro::Task<bool> exists(QString id) const;

private:
    QString _directory;
    // Serialises writes only; the store's state is its folder. Copies of the store share it.
    mutable SerialChain _writes;
};

} // namespace tirven
