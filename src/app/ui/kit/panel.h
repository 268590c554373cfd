// The surface every page section sits on: the panel tone, radius 16, a faint
// hairline; tone changes fade. Its top edge is a ledge the ambient effects
// land on when the panel is wide enough.
#pragma once

#include "ui/kit/tir_theme.h"

#include <QColor>
#include <QList>
#include <QWidget>

class QVariantAnimation;

namespace tirven {

/** A landing strip in the panel's own coordinates. */
struct PanelLedge {
    qreal left = 0;
    qreal right = 0;
    qreal top = 0;
    friend bool operator==(const PanelLedge &, const PanelLedge &) = default;
};

/** The ledges of a box of `width` (none before it is laid out): 16 in from each side, when 60 or more remain.
 */
[[nodiscard]] QList<PanelLedge> panelLedges(std::optional<qreal> width);

class Panel final : public QWidget {
public:
    /** Takes ownership of `child` (may be null) and pads it by `padding` on every side. */
    explicit Panel(QWidget *child = nullptr, qreal padding = 16,
                   PanelVariant variant = PanelVariant::standard, QWidget *parent = nullptr);

    [[nodiscard]] PanelVariant variant() const { return _variant; }
    [[nodiscard]] QWidget *child() const { return _child; }
    /** The ledges for the ambient effects; empty until the panel has a size. */
    [[nodiscard]] QList<PanelLedge> ledges() const;
    /** The fill painted now (mid-fade while the tone changes). */
    [[nodiscard]] QColor shownFill() const { return _shown; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;

private:
    void followTone();

    QWidget *_child;
    PanelVariant _variant;
    bool _laidOut = false;
    QColor _shown;
    QColor _from;
    QColor _target;
    QVariantAnimation *_fade;
};

} // namespace tirven
