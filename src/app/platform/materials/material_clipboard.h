// Materials from the clipboard and from drops: files copied in the file manager (checked strictly
// as drive paths, links resolved and kept on their drive) or a copied PNG image.
#pragma once

#include "platform/materials/material_import.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>

namespace tirven {

/**
 * Gives local paths their drive form: the longest mount point that holds a path names its drive
 * letter, and the rest of the path follows "X:\". The drive rules below work on that form.
 */
class MaterialDriveMap {
public:
    MaterialDriveMap() = default;
    explicit MaterialDriveMap(QList<std::pair<QString, QChar>> drives);

    /** The mounted volumes, "/" first as C and the others from D in path order (up to Z). */
    [[nodiscard]] static MaterialDriveMap system();

    /** "X:\a\b" for an absolute local path under a mapped mount point; none otherwise. */
    [[nodiscard]] std::optional<QString> driveForm(const QString &path) const;

private:
    QList<std::pair<QString, QChar>> _drives;
};

/** FormatError "Use arquivos locais copiados no Explorador, não links ou endereços." unless `path`
 *  is a plain drive path: a letter, ":", a separator and clean, non-reserved components. */
void validateMaterialClipboardPath(const QString &path);

/** The pasted PNG as a material "Imagem colada.png"; FormatError "Copie uma imagem PNG de até 8 MB
 *  ou use Adicionar material." outside 8 bytes to 8 MiB or without the PNG signature. */
[[nodiscard]] ImportedStudyMaterial materialFromClipboardPng(const QByteArray &bytes);

/** The files to read for copied paths, in order; every path is checked before any is resolved. */
[[nodiscard]] QList<MaterialFileChoice> resolveMaterialClipboardFiles(const QStringList &paths,
                                                                      const MaterialDriveMap &drives);

/** What the clipboard offers: "readFiles" and "readImage" of the host's clipboard channel. */
struct MaterialClipboardSource {
    std::function<QCoro::Task<std::optional<QStringList>>()> readFiles;
    std::function<QCoro::Task<std::optional<QByteArray>>()> readImage;
};

/** 1 to 10 copied or dropped paths read as materials (FormatError "Copie de 1 a 10 arquivos PDF,
 *  PNG, JPEG ou WEBP estático." otherwise). */
[[nodiscard]] QCoro::Task<QList<ImportedStudyMaterial>> readMaterialClipboardFiles(QStringList paths,
                                                                                   MaterialDriveMap drives);
/** A file list when there is one (an empty one included), else the image, else nothing. */
[[nodiscard]] QCoro::Task<QList<ImportedStudyMaterial>>
readMaterialClipboardBatch(MaterialClipboardSource source, MaterialDriveMap drives);

} // namespace tirven
