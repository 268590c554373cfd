// The plain label that the progress panels build their texts with.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QLabel;
class QWidget;

namespace tirven {

/** A label whose heights for a width are kept until its text, text format, margin, indent,
 *  contents margins, style or font changes. */
[[nodiscard]] QLabel *newInsightsLabel(const QString &text, QWidget *parent = nullptr);

/** A plain-text label under `key` in `font` and `color`, its accessible name its text. */
[[nodiscard]] QLabel *insightsText(const QString &key, const QString &text, const QFont &font,
                                   const QColor &color);

} // namespace tirven
