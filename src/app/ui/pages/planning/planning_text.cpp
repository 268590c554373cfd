#include "ui/pages/planning/planning_text.h"

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QPalette>

using namespace Qt::StringLiterals;

namespace tirven {

QLabel *planningLabel(const QString &text, const QFont &font, const QColor &color, const QString &key)
{
    auto *label = new QLabel(text);
    label->setFont(font);
    label->setWordWrap(true);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, color);
    label->setPalette(p);
    if (!key.isEmpty()) {
        label->setObjectName(key);
        label->setAccessibleName(text);
    }
    return label;
}

QFont planningDisplayFont(qreal pixelSize)
{
    QFont font;
    font.setFamilies({u"Cormorant Garamond"_s, u"Manrope"_s});
    font.setPixelSize(qRound(pixelSize));
    font.setWeight(QFont::DemiBold);
    return font;
}

} // namespace tirven
