// Files about to become study materials, and the full check of a material's bytes: the record's
// rules, the signature, and for pictures a decode at thumbnail size that proves they are readable.
#pragma once

#include "domain/materials/study_material.h"
#include "platform/file_open_picker.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>

namespace tirven {

/** One file to add: its content, cleaned name (with extension) and lower-case extension. */
struct ImportedStudyMaterial {
    QByteArray bytes;
    QString name;
    QString extension;
};

/** A chosen file: the name the student saw and where it lies. */
struct MaterialFileChoice {
    QString name;
    QString path;
};

/** The largest name of an added file, in UTF-16 units. */
inline constexpr qsizetype kMaxMaterialNameLength = 160;

/**
 * The cleaned name of a file: its last path part, control codes removed, trimmed, and a stem cut
 * so that stem and extension fit 160 units without splitting a character. FormatError "Nome de
 * arquivo inválido." when the name must be cut and its extension is longer than 8 units.
 */
[[nodiscard]] QString materialImportName(QStringView name);

/**
 * Reads chosen files whole, in order, all or nothing. Every name, type, size and the total are
 * checked before any content is read; each file is then read up to the length it announced and
 * refused when it changed meanwhile. FormatError with the message naming the file; a file that
 * cannot be opened fails with FileSystemError. The content is not checked here. Runs in a worker.
 */
[[nodiscard]] QCoro::Task<QList<ImportedStudyMaterial>>
readMaterialSelection(QList<MaterialFileChoice> files);
/** The same on the calling thread. */
[[nodiscard]] QList<ImportedStudyMaterial> readMaterialSelectionNow(const QList<MaterialFileChoice> &files);

/** The one type group of the dialog: "PDF e imagens", its media types and extensions. */
[[nodiscard]] FileTypeGroup materialFileTypes();

/**
 * Opens the dialog for several files of materialFileTypes() through `pick` and reads the chosen
 * files with readMaterialSelection (its failures pass on). A cancelled dialog gives an empty list.
 */
[[nodiscard]] QCoro::Task<QList<ImportedStudyMaterial>> pickStudyMaterials(FilesOpenPicker pick);

/**
 * Completes when the bytes are acceptable for the record; else validateMaterialBytes' errors,
 * FormatError "Imagem muito grande. Use até 20 megapixels.", "WEBP animado ainda não é aceito.
 * Use uma imagem estática.", or an Error when the picture does not decode. Runs in a worker.
 */
[[nodiscard]] QCoro::Task<> verifyStudyMaterial(StudyMaterial material, QByteArray bytes);

} // namespace tirven
