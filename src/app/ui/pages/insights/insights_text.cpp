#include "ui/pages/insights/insights_text.h"

#include "ui/kit/widget_colors.h"

#include <QLabel>

namespace tirven {

QLabel *insightsText(const QString &key, const QString &text, const QFont &font, const QColor &color)
{
    auto *label = new QLabel(text);
    label->setObjectName(key);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    setTextColor(label, color);
    label->setAccessibleName(text);
    return label;
}

} // namespace tirven
