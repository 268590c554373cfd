// Images that pasted HTML carries inline as data: URLs: which ones are taken (base64 PNG, JPEG
// or still WebP within the limits, bytes matching their type) and the width they are shown at.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <optional>

namespace tirven {

/** One image decoded from a data: URL, its bytes as they came. */
struct EmbeddedNoteHtmlImage {
    /** "html-image-" and its index among the selection's embedded images. */
    QString id;
    QByteArray bytes;
    /** 120 to 1000 logical pixels; 480 when the HTML gives none. */
    int displayWidth = 480;
};

struct NoteHtmlImageLimits {
    static constexpr qsizetype maxSourceUnits = 1'048'576;
    static constexpr qsizetype maxPayloadChars = 1'048'576;
    static constexpr qsizetype maxBytes = 786'432;
    static constexpr int defaultWidth = 480;
    static constexpr int maxImages = 10;
};

/**
 * The image of an img's "src": none when it is no data: URL; FormatError "Imagem embutida
 * inválida, grande demais ou em formato não suportado. …" for a refused one, or the WebP check's
 * messages.
 */
[[nodiscard]] std::optional<EmbeddedNoteHtmlImage>
decodeEmbeddedNoteHtmlImage(QStringView source, int displayWidth, const QString &id);

/** The display width from the "width" attribute (may be missing) and the "style" attribute's
 *  last "width" declaration; FormatError (the embedded-image message) for a width of 0. */
[[nodiscard]] int noteHtmlImageWidth(const std::optional<QString> &widthAttribute, QStringView style);

} // namespace tirven
