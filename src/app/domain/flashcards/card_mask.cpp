/*
 * Builds, shifts and numbers rectangles given as fractions of an image, and fits the picture
 * itself into the space available. Out-of-range input is treated in two ways: moved and between
 * clamp it, while make throws.
 */
#include "domain/flashcards/card_mask.h"

#include "base/errors.h"

#include <QHashFunctions>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

double clamped01(double value)
{
    return std::clamp(value, 0.0, 1.0);
}

// Two fractions rounded to four decimals may each gain 0.00005, so that their sum ends slightly
// above 1.
constexpr double kTolerance = 1.0001;

} // namespace

CardMask CardMask::moved(double dx, double dy) const
{
    CardMask mask = *this;
    // A side above 1 would turn the bounds around (1 - width < 0); the mask then sits at 0.
    mask.left = std::clamp(left + dx, 0.0, std::max(0.0, 1.0 - width));
    // The position gives way, never the size: top 0.7 with height 0.2, moved by 0.3, stops at 0.8.
    mask.top = std::clamp(top + dy, 0.0, std::max(0.0, 1.0 - height));
    return mask;
}

CardMask CardMask::between(int n, QPointF a, QPointF b)
{
    // The points may be any two opposite corners. Each edge is clamped before the size is taken,
    // so a span from 0.8 to 1.3 is cut to a width of 0.2.
    const double left = clamped01(std::min(a.x(), b.x()));
    const double right = clamped01(std::max(a.x(), b.x()));
    const double top = clamped01(std::min(a.y(), b.y()));
    const double bottom = clamped01(std::max(a.y(), b.y()));
    return CardMask{.n = n, .left = left, .top = top, .width = right - left, .height = bottom - top};
}

CardMask CardMask::make(qint64 n, double left, double top, double width, double height)
{
    const auto invalid = [] { return FormatError(u"Máscara de imagem inválida."_s); };
    // NaN must be caught here: every comparison below is false for it and would let it through.
    for (double fraction : {left, top, width, height}) {
        if (!std::isfinite(fraction))
            throw invalid();
    }
    // Tested as 64 bits, before the narrowing to int could change the number.
    if (n < 1 || n > 99)
        throw invalid();
    if (left < 0 || top < 0 || width <= 0 || height <= 0 || left + width > kTolerance
        || top + height > kTolerance)
        throw invalid();
    return CardMask{.n = int(n), .left = left, .top = top, .width = width, .height = height};
}

size_t qHash(const CardMask &mask, size_t seed) noexcept
{
    return qHashMulti(seed, mask.n, mask.left, mask.top, mask.width, mask.height);
}

int nextMaskNumber(const QList<CardMask> &masks, int after)
{
    // Gaps are not filled: masks 1 and 3 give 4.
    int highest = after;
    for (const CardMask &mask : masks)
        highest = std::max(highest, mask.n);
    return highest + 1;
}

QSizeF occlusionPictureSize(qreal available, const NoteImage &image, qreal maxHeight)
{
    if (image.width <= 0 || image.height <= 0)
        return {};
    const qreal aspect = qreal(image.width) / qreal(image.height);
    qreal width = std::min(available, qreal(image.width));
    // An 800 by 400 image in a width of 600 would be 300 high; with `maxHeight` 200 it becomes 400
    // by 200.
    if (width / aspect > maxHeight)
        width = maxHeight * aspect;
    // A negative `available` gives an empty size.
    width = std::max(0.0, width);
    return {width, width / aspect};
}

NoteDocumentRef occlusionFront(const QString &imageId)
{
    return NoteDocument::make({NoteRun::ofImage(imageId)});
}

} // namespace tirven
