// How a text is drawn: family, weight, pixel size, line height, colour and OpenType features.
#pragma once

#include <QFont>
#include <QList>
#include <QRgb>
#include <QString>

#include <utility>

namespace tirven {

struct TextStyle {
    QString family;
    int weight = 400; // 100 to 900
    double size = 14; // logical pixels
    double height = 1.0; // line height as a multiple of the size
    QRgb color = 0xFFFFFFFF;
    QList<std::pair<QString, int>> fontFeatures;

    /** The font of the style (family, weight, pixel size). */
    [[nodiscard]] QFont font() const;

    friend bool operator==(const TextStyle &, const TextStyle &) = default;
};

} // namespace tirven
