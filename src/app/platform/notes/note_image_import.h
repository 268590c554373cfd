// The one gate of every image that enters a note or a card: picked in the file-open dialog, read
// from a file or given as bytes, recognised by their first bytes (PNG, JPEG, still WebP), decoded
// at a size of at most 1600 pixels a side and stored as PNG; and the check that a stored PNG
// really has the size its record claims. Reading and decoding run in workers.
#pragma once

#include "platform/file_open_picker.h"

#include <QByteArray>
#include <QCoroTask>
#include <QSize>
#include <QString>

#include <optional>

namespace tirven {

/** An image ready to store: PNG bytes of at most 1600 pixels a side, its size and a clean name. */
struct ImportedNoteImage {
    QByteArray bytes;
    int width = 0;
    int height = 0;
    QString name;
};

/**
 * The image of encoded bytes, named after `name` (the last path part, without control
 * characters, trimmed, "Imagem" when empty, at most 160 units). FormatError "Use uma imagem PNG,
 * JPEG ou WEBP estático com até 8 MB.", "Imagem com dimensões muito grandes. Use uma versão
 * menor.", "WEBP animado ainda não é aceito. Use uma imagem estática.", "Não foi possível
 * preparar a imagem.", or the WebP check's and the PNG gate's messages.
 */
[[nodiscard]] QCoro::Task<ImportedNoteImage> importNoteImage(QByteArray bytes, QString name);

/**
 * The image of a file chosen by the user or found on the clipboard. FormatError "Escolha uma
 * imagem com até 8 MB." for a file below 8 bytes or above 8 MiB, "A imagem mudou durante a
 * leitura. Copie novamente." when it changed while it was read; FileSystemError "Não foi possível
 * abrir a imagem." when it cannot be read or is no regular file (a link at the path itself, a
 * folder, a FIFO, a device); then importNoteImage's.
 */
[[nodiscard]] QCoro::Task<ImportedNoteImage> readNoteImageFile(QString path);

/** The group the image dialog offers: PNG, JPEG and WebP by media type and extension. */
[[nodiscard]] FileTypeGroup noteImageFileTypes();

/**
 * Asks `pick` (the file-open dialog) for one image of noteImageFileTypes and reads it with
 * readNoteImageFile; none when the dialog was cancelled.
 */
[[nodiscard]] QCoro::Task<std::optional<ImportedNoteImage>> pickNoteImage(FileOpenPicker pick);

/** The name an image keeps: see importNoteImage. */
[[nodiscard]] QString cleanNoteImageName(const QString &name);

/** The size an image of `width` × `height` is decoded at: the longer side at most 1600. */
[[nodiscard]] QSize noteImageTargetSize(int width, int height);

/**
 * Completes when `bytes` are a PNG of 33 B to 8 MiB, 1 to 1600 pixels a side, that decodes to
 * exactly `width` × `height`. FormatError "Imagem PNG inválida ou grande demais.", "Dimensões de
 * imagem inválidas." or "Dimensões da imagem não correspondem ao backup.".
 */
[[nodiscard]] QCoro::Task<> verifyNoteImage(QByteArray bytes, int width, int height);

} // namespace tirven
