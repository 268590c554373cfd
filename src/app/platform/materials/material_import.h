// Files about to become study materials, and the full check of a material's bytes: the record's
// rules, the signature, and for pictures a decode at thumbnail size that proves they are readable.
#pragma once

#include "domain/materials/study_material.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

namespace tirven {

/** One file to add: its content, cleaned name (with extension) and lower-case extension. */
struct ImportedStudyMaterial {
    QByteArray bytes;
    QString name;
    QString extension;
};

/**
 * Completes when the bytes are acceptable for the record; else validateMaterialBytes' errors,
 * FormatError "Imagem muito grande. Use até 20 megapixels.", "WEBP animado ainda não é aceito.
 * Use uma imagem estática.", or an Error when the picture does not decode. Runs in a worker.
 */
[[nodiscard]] QCoro::Task<> verifyStudyMaterial(StudyMaterial material, QByteArray bytes);

} // namespace tirven
