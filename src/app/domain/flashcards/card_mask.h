// One numbered rectangle that hides part of a mask card's image, in fractions of the image's
// width and height, and the rules that number, draw and move masks. A stored mask lies inside
// the image up to a tolerance of 0.0001 (the card file keeps four decimals).
#pragma once

#include "domain/notes/note_document.h"
#include "domain/notes/note_image.h"

#include <QList>
#include <QPointF>
#include <QSizeF>
#include <QString>

namespace tirven {

struct CardMask {
    int n = 1; ///< 1 to 99, the mask's number on its image
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;

    /**
     * Shifted by (dx, dy) fractions of the image and kept inside it. A side longer than the image
     * (the reader allows up to 1.0001) is pinned at 0 on that axis.
     */
    [[nodiscard]] CardMask moved(double dx, double dy) const;
    /** Mask `n` spanning the points `a` and `b` (fractions of the image), clamped to the image. */
    [[nodiscard]] static CardMask between(int n, QPointF a, QPointF b);

    /** Mask `n` with every rule of a stored mask checked: finite fractions, `n` from 1 to 99,
     *  inside the image up to the tolerance. FormatError "Máscara de imagem inválida." else. */
    [[nodiscard]] static CardMask make(qint64 n, double left, double top, double width, double height);

    // Numbers and fractions compared as doubles: a NaN equals nothing.
    friend bool operator==(const CardMask &, const CardMask &) = default;
};

[[nodiscard]] size_t qHash(const CardMask &mask, size_t seed = 0) noexcept;

/** One more than the larger of `after` and the highest number among `masks`. */
[[nodiscard]] int nextMaskNumber(const QList<CardMask> &masks, int after = 0);

/** The size a picture is shown at in `available` width: never enlarged, at most `maxHeight`
 *  high, its proportion kept; empty for a record without pixels. */
[[nodiscard]] QSizeF occlusionPictureSize(qreal available, const NoteImage &image, qreal maxHeight);

/** The front of a mask card: one image run of `imageId` in the default style. */
[[nodiscard]] NoteDocumentRef occlusionFront(const QString &imageId);

} // namespace tirven
