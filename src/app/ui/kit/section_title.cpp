/*
 * Builds a section's title row in the constructor and recolours its icon at paint time. Adding the
 * icon and the trailing control to the row makes them children of this widget.
 */
#include "ui/kit/section_title.h"

#include "ui/kit/surfaces.h"
#include "ui/kit/tir_colors.h"
#include "ui/kit/tir_fonts.h"
#include "ui/kit/tir_painted_icon.h"

#include <QHBoxLayout>
#include <QLabel>

using namespace Qt::StringLiterals;

namespace tirven {

SectionTitle::SectionTitle(const QString &text, TirPaintedIcon *icon, QWidget *trailing, QWidget *parent)
    : QWidget(parent)
    , _icon(icon)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // Without an icon the 8 px gap goes too, and the text starts at the left edge.
    if (icon) {
        icon->setIconSize(19);
        row->addWidget(icon);
        row->addSpacing(8);
    }
    _label = new QLabel(text, this);
    _label->setObjectName(u"section-title-text"_s);
    _label->setFont(TirFonts::text(16, 700));
    QPalette p = _label->palette();
    p.setColor(QPalette::WindowText, QColor::fromRgba(TirColors::lightInk));
    _label->setPalette(p);
    // The label takes all the spare width, which pushes the trailing control to the far end.
    row->addWidget(_label, 1);
    if (trailing)
        row->addWidget(trailing);
}

void SectionTitle::paintEvent(QPaintEvent *event)
{
    // The icon follows the nearest theme's accent.
    if (_icon)
        _icon->setColor(brandAccent(this));
    QWidget::paintEvent(event);
}

} // namespace tirven
