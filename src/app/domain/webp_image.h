// Structural check of WebP files: only a well-formed file holding one still picture is taken,
// because the image decoder would also take animated or unusual files.
#pragma once

#include <QByteArray>

namespace tirven {

/** At least 12 bytes, "RIFF" at 0 and "WEBP" at 8. */
[[nodiscard]] bool hasWebPHeader(const QByteArray &bytes);

/**
 * Walks the RIFF chunks (at most 256). FormatError "WEBP animado ainda não é aceito. Use uma
 * imagem estática." for an animation; "Imagem WEBP inválida, incompleta ou complexa demais." for
 * any other broken rule.
 */
void validateStaticWebP(const QByteArray &bytes);

} // namespace tirven
