/*
 * Builds a card's head as one row: the icon box, a column of title and subtitle that takes the
 * spare width, then the actions in list order. The layouts make each given widget a child of the
 * header or of its icon box, which is how ownership passes. The accent is looked up when the icon
 * box is shown and again at each paint, not at construction.
 */
#include "ui/kit/study_panel_header.h"

#include "ui/kit/measured_label.h"
#include "ui/kit/surfaces.h"
#include "ui/kit/tir_colors.h"
#include "ui/kit/tir_painted_icon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace tirven {

namespace {

class PanelHeaderIconBox final : public QWidget {
public:
    explicit PanelHeaderIconBox(QWidget *icon)
        : _icon(icon)
    {
        setFixedSize(40, 40);
        auto *layout = new QVBoxLayout(this);
        // Margins of 10 on each side of the 40 px box leave exactly the icon's 20 px.
        layout->setContentsMargins(10, 10, 10, 10);
        icon->setFixedSize(20, 20);
        layout->addWidget(icon);
    }

protected:
    void showEvent(QShowEvent *) override
    {
        // The theme is known once the header is placed: the icon takes the accent.
        if (auto *painted = dynamic_cast<TirPaintedIcon *>(_icon))
            painted->setColor(brandAccent(this));
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor accent = brandAccent(this);
        painter.setBrush(TirColors::withAlpha(accent, 0.14));
        painter.setPen(QPen(TirColors::withAlpha(accent, 0.22), 1));
        // The 1 px pen is centred on the outline, so the half-pixel inset keeps the whole stroke
        // inside the box and on full pixels.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    }

private:
    QWidget *_icon;
};

} // namespace

StudyPanelHeader::StudyPanelHeader(StudyPanelHeaderArgs args, QWidget *parent)
    : QWidget(parent)
    , _title(new MeasuredLabel(args.title))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    if (args.icon) {
        if (!args.iconKey.isEmpty())
            args.icon->setObjectName(args.iconKey);
        row->addWidget(new PanelHeaderIconBox(args.icon), 0, Qt::AlignVCenter);
        row->addSpacing(12);
    }
    auto *column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    QFont font = _title->font();
    font.setPixelSize(16);
    font.setBold(true);
    _title->setFont(font);
    _title->setAccessibleName(args.title);
    // The title takes the width left beside the icon and the actions, breaking when it needs to:
    // a header never makes its card wider than the column it stands in.
    _title->setWordWrap(true);
    QPalette palette = _title->palette();
    palette.setColor(QPalette::WindowText, QColor::fromRgba(TirColors::lightInk));
    _title->setPalette(palette);
    column->addWidget(_title);
    if (args.subtitle) {
        column->addSpacing(4);
        column->addWidget(args.subtitle);
    }
    // The column has no parent widget until this call, which makes the title and subtitle children
    // of the header.
    row->addLayout(column, 1);
    for (QWidget *action : args.actions)
        row->addWidget(action, 0, Qt::AlignVCenter);
}

} // namespace tirven
