/*
 * Creates the labels of the insights panels; insightsText styles a label made by newInsightsLabel
 * and returns it without a parent, so the caller must place it in a layout or widget.
 */
#include "ui/pages/insights/insights_text.h"

#include "ui/kit/measured_label.h"
#include "ui/kit/widget_colors.h"

#include <QLabel>

namespace tirven {

QLabel *newInsightsLabel(const QString &text, QWidget *parent)
{
    return new MeasuredLabel(text, parent);
}

QLabel *insightsText(const QString &key, const QString &text, const QFont &font, const QColor &color)
{
    auto *label = newInsightsLabel(text);
    label->setObjectName(key);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    setTextColor(label, color);
    label->setAccessibleName(text);
    return label;
}

} // namespace tirven
