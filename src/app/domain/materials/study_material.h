// A study material: a PDF, PNG, JPEG or still WebP file of a discipline, or a planning document.
// The state holds the record; the bytes live in the material store. No equality of its own:
// hold it as StudyMaterialRef.
#pragma once

#include "base/date_time.h"
#include "base/ref.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace tirven {

enum class MaterialCategory { lesson, summary, mock, general };
enum class MaterialScope { discipline, planning };

inline constexpr std::array kMaterialCategories{MaterialCategory::lesson, MaterialCategory::summary,
                                                MaterialCategory::mock, MaterialCategory::general};
inline constexpr std::array kMaterialScopes{MaterialScope::discipline, MaterialScope::planning};

[[nodiscard]] QString nameOf(MaterialCategory category);
/** "Aulas", "Resumos", "Simulados", "Arquivos gerais". */
[[nodiscard]] QString labelOf(MaterialCategory category);
[[nodiscard]] QString nameOf(MaterialScope scope);

/** The largest material, 20 MiB. */
inline constexpr qint64 kMaxMaterialSize = 20 * 1024 * 1024;

struct StudyMaterial {
    /** 32 lower-case hexadecimal digits; unique in the library. */
    QString id;
    /** The name shown, with its extension. */
    QString name;
    /** "pdf", "png", "jpg", "jpeg" or "webp". */
    QString extension;
    /** The owning discipline; none for a planning document. */
    std::optional<QString> disciplineId;
    MaterialScope scope = MaterialScope::discipline;
    qint64 size = 0;
    MaterialCategory category = MaterialCategory::general;
    DateTime addedAt;

    /** The stored file's name: id, a dot and the extension. */
    [[nodiscard]] QString storageName() const { return id + u'.' + extension; }
    [[nodiscard]] bool isPdf() const;

    /** A copy with another category and/or name; does not check. */
    [[nodiscard]] StudyMaterial copyWith(std::optional<MaterialCategory> category = std::nullopt,
                                         std::optional<QString> name = std::nullopt) const;
};

using StudyMaterialRef = Ref<StudyMaterial>;

/** FormatError "Nome, tamanho ou identificador de material inválido." unless the record is sound. */
void validateMaterial(const StudyMaterial &material);

/** validateMaterial, then the byte count and the signature that the extension calls for. */
void validateMaterialBytes(const StudyMaterial &material, const QByteArray &bytes);

} // namespace tirven
