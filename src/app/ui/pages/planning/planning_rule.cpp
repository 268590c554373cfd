/*
 * Paints a faint white hairline and returns it as a plain widget without a parent, for the caller
 * to place.
 */
#include "ui/pages/planning/planning_rule.h"

#include <QPainter>
#include <QWidget>

namespace tirven {

namespace {

class PlanningRuleLine final : public QWidget {
public:
    // The line sits at y 4, leaving four pixels clear on either side.
    PlanningRuleLine() { setFixedHeight(9); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(QRectF(0, 4, width(), 1), QColor::fromRgbF(1, 1, 1, 0.08));
    }
};

} // namespace

QWidget *planningRule(const QString &key)
{
    auto *rule = new PlanningRuleLine;
    rule->setObjectName(key);
    rule->setAccessibleName(QStringLiteral("Divisória"));
    return rule;
}

} // namespace tirven
