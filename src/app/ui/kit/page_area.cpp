/*
 * Hangs a PageArea on a holder widget as a dynamic property, so that widgets below reach it by
 * walking up their parents.
 */
#include "ui/kit/page_area.h"

#include <QVariant>
#include <QWidget>

namespace tirven {

namespace {
constexpr char kPageAreaProperty[] = "tirvenPageArea";
}

PageArea::PageArea(QObject *parent)
    : QObject(parent)
{
}

void PageArea::set(qreal height, bool planningFits)
{
    const bool heightMoved = height != _height;
    const bool fitsMoved = planningFits != _planningFits;
    // Both values are stored before either signal goes out, so a listener to one reads the other
    // up to date.
    _height = height;
    _planningFits = planningFits;
    if (heightMoved)
        Q_EMIT heightChanged(height);
    if (fitsMoved)
        Q_EMIT planningFitsChanged(planningFits);
}

void PageArea::attach(QWidget *holder)
{
    // Stored as a plain QObject pointer, the type of() asks the variant for; the property does not
    // own the area, which must outlive such lookups.
    holder->setProperty(kPageAreaProperty, QVariant::fromValue(static_cast<QObject *>(this)));
}

PageArea *PageArea::of(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (auto *area = qobject_cast<PageArea *>(w->property(kPageAreaProperty).value<QObject *>()))
            return area;
    }
    return nullptr;
}

std::optional<qreal> PageArea::heightOf(const QWidget *widget)
{
    if (const PageArea *area = of(widget))
        return area->height();
    return std::nullopt;
}

bool PageArea::fitsPlanning(const QWidget *widget)
{
    const PageArea *area = of(widget);
    return area && area->planningFits();
}

} // namespace tirven
