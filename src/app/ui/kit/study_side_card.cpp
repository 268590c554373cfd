/*
 * Wraps a child in a padded card whose background is drawn in one of two ways: by the card's own
 * `paintEvent`, or by a `FrostedBackdrop` placed between card and content. Both take the outline
 * from `_args` at the time of drawing, so a new text scale needs a repaint but no new layout.
 */
#include "ui/kit/study_side_card.h"

#include "ui/effects/frosted_backdrop.h"
#include "ui/kit/surfaces.h"
#include "ui/kit/tir_colors.h"
#include "ui/kit/tir_theme.h"

#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace tirven {

namespace {

QColor sideCardHairline()
{
    return TirColors::hairline();
}

} // namespace

StudySideCard::StudySideCard(QWidget *child, StudySideCardArgs args, QWidget *parent)
    : QWidget(parent)
    , _args(args)
{
    setAttribute(Qt::WA_TranslucentBackground);
    auto *inner = new QWidget;
    auto *innerLayout = new QVBoxLayout(inner);
    innerLayout->setContentsMargins(padding(_args.folder));
    if (child)
        innerLayout->addWidget(child);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (_args.glass) {
        // The glass shows the blurred wallpaper in the card's own shape.
        auto *glass = new FrostedBackdrop(
            QImage(), [this](const QRectF &rect) { return shapeIn(rect); }, inner);
        glass->setObjectName(QStringLiteral("side-card-glass"));
        layout->addWidget(glass);
    } else {
        layout->addWidget(inner);
    }
}

void StudySideCard::setTextScale(qreal scale)
{
    // An unchanged scale costs no repaint.
    if (qFuzzyCompare(_args.textScale, scale))
        return;
    _args.textScale = scale;
    // The glass draws the wallpaper in the card's shape, which changes with the tab.
    if (auto *glass = findChild<QWidget *>(QStringLiteral("side-card-glass")))
        glass->update();
    update();
}

QMargins StudySideCard::padding(bool folder)
{
    return folder ? QMargins(24, 16, 24, 24) : QMargins(24, 24, 24, 24);
}

TirFolderBorder StudySideCard::folderBorder() const
{
    TirFolderBorder border;
    if (!_args.glass)
        border.side = TirBorderSide{sideCardHairline(), 1};
    // Glass gets rounder corners and no hairline. The scale is held to the tab's range: 0.8 counts
    // as 1, and 4 as 3.
    border.cornerRadius = _args.glass ? 32 : 16;
    border.tabScale = std::clamp<qreal>(_args.textScale, 1, 3);
    return border;
}

QPainterPath StudySideCard::shapeIn(const QRectF &rect) const
{
    // A folder ignores `_args.radius`; its corners come from `folderBorder`.
    if (_args.folder)
        return folderBorder().outerPath(rect);
    QPainterPath path;
    const qreal radius = _args.radius.value_or(16);
    path.addRoundedRect(rect, radius, radius);
    return path;
}

void StudySideCard::paintEvent(QPaintEvent *)
{
    // The backdrop draws the background of a glass card.
    if (_args.glass)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect());
    const TirBoxDecoration panel = tirPanelDecoration(surfaces(this));
    if (_args.folder) {
        const TirFolderBorder border = folderBorder();
        painter.setPen(Qt::NoPen);
        painter.setBrush(panel.fill);
        // The fill goes first, so that it does not cover the hairline.
        painter.drawPath(border.outerPath(box));
        border.paint(painter, box);
        return;
    }
    TirBoxDecoration decoration = panel;
    decoration.radius = _args.radius.value_or(panel.radius);
    decoration.paint(painter, box);
}

StudyCardWell::StudyCardWell(QWidget *child, QMargins padding, QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(padding);
    if (child)
        layout->addWidget(child);
}

} // namespace tirven
