#include "domain/flashcards/card_mask.h"

#include "base/errors.h"
#include "domain/flashcards/flashcard_json.h"

#include <QHashFunctions>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

// Four decimals, half away from zero (std::round), as the file keeps them.
double rounded(double fraction)
{
    return std::round(fraction * 10'000) / 10'000;
}

double clamped01(double value)
{
    return std::clamp(value, 0.0, 1.0);
}

constexpr double kTolerance = 1.0001;

} // namespace

CardMask CardMask::moved(double dx, double dy) const
{
    CardMask mask = *this;
    // A side above 1 would turn the bounds around (1 - width < 0); the mask then sits at 0.
    mask.left = std::clamp(left + dx, 0.0, std::max(0.0, 1.0 - width));
    mask.top = std::clamp(top + dy, 0.0, std::max(0.0, 1.0 - height));
    return mask;
}

CardMask CardMask::between(int n, QPointF a, QPointF b)
{
    const double left = clamped01(std::min(a.x(), b.x()));
    const double right = clamped01(std::max(a.x(), b.x()));
    const double top = clamped01(std::min(a.y(), b.y()));
    const double bottom = clamped01(std::max(a.y(), b.y()));
    return CardMask{.n = n, .left = left, .top = top, .width = right - left, .height = bottom - top};
}

CardMask CardMask::fromJson(const Json &object)
{
    const auto invalid = [] { return FormatError(u"Máscara de imagem inválida."_s); };
    const auto fraction = [&](const char *key) {
        const Json *value = cardjson::member(object, key);
        if (!value || !value->is_number())
            throw invalid();
        const double number = value->get<double>();
        if (!std::isfinite(number))
            throw invalid();
        return number;
    };
    const double left = fraction("l");
    const double top = fraction("t");
    const double width = fraction("w");
    const double height = fraction("h");
    const qint64 n = cardjson::integerAt(object, "n").value_or(0);
    if (n < 1 || n > 99)
        throw invalid();
    if (left < 0 || top < 0 || width <= 0 || height <= 0 || left + width > kTolerance
        || top + height > kTolerance)
        throw invalid();
    return CardMask{.n = int(n), .left = left, .top = top, .width = width, .height = height};
}

Json CardMask::toJson() const
{
    Json json = Json::object();
    json["n"] = n;
    json["l"] = rounded(left);
    json["t"] = rounded(top);
    json["w"] = rounded(width);
    json["h"] = rounded(height);
    return json;
}

size_t qHash(const CardMask &mask, size_t seed) noexcept
{
    return qHashMulti(seed, mask.n, mask.left, mask.top, mask.width, mask.height);
}

int nextMaskNumber(const QList<CardMask> &masks, int after)
{
    int highest = after;
    for (const CardMask &mask : masks)
        highest = std::max(highest, mask.n);
    return highest + 1;
}

NoteDocumentRef occlusionFront(const QString &imageId)
{
    return NoteDocument::make({NoteRun::ofImage(imageId)});
}

} // namespace tirven
