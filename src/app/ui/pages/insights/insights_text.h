// The plain label that the progress panels build their texts with.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QLabel;

namespace tirven {

/** A plain-text label under `key` in `font` and `color`, its accessible name its text. */
[[nodiscard]] QLabel *insightsText(const QString &key, const QString &text, const QFont &font,
                                   const QColor &color);

} // namespace tirven
