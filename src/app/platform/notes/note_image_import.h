// The check every stored note or card image passes first: a PNG whose pixels really have the
// size its record claims. Decoding runs in a worker.
#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>

namespace tirven {

/** An image ready to store: PNG bytes of at most 1600 pixels a side, its size and a clean name. */
struct ImportedNoteImage {
    QByteArray bytes;
    int width = 0;
    int height = 0;
    QString name;
};

/**
 * Completes when `bytes` are a PNG of 33 B to 8 MiB, 1 to 1600 pixels a side, that decodes to
 * exactly `width` × `height`. FormatError "Imagem PNG inválida ou grande demais.", "Dimensões de
 * imagem inválidas." or "Dimensões da imagem não correspondem ao backup.".
 */
[[nodiscard]] QCoro::Task<> verifyNoteImage(QByteArray bytes, int width, int height);

} // namespace tirven
