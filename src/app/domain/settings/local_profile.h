// The name, description and optional photo of the person who uses the app on this computer.
// Texts are short single lines; two profiles are equal when all three fields are.
#pragma once

#include "domain/settings/profile_photo.h"

#include <QString>

#include <optional>

namespace tirven {

struct LocalProfile {
    static constexpr qsizetype kMaxName = 80;
    static constexpr qsizetype kMaxDescription = 100;

    QString name;
    QString description;
    std::optional<ProfilePhoto> photo;

    /**
     * Checks both texts before trimming (length, no control, separator or bidirectional
     * characters, no unpaired surrogate), then trims them. FormatError "Use texto curto, sem
     * quebras de linha ou caracteres de controle." or "Texto do perfil inválido.".
     */
    [[nodiscard]] static LocalProfile edit(const QString &name, const QString &description,
                                           std::optional<ProfilePhoto> photo);

    friend bool operator==(const LocalProfile &, const LocalProfile &) = default;
};

} // namespace tirven
