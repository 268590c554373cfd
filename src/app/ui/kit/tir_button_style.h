// What a flat kit button looks like in each interaction state: colours
// resolved from the state, border, padding, sizes and shape. The kit's buttons
// have no ripple, no shadow and no elevation; feedback is colour only.
#pragma once

#include <QColor>
#include <QFlags>
#include <QFont>
#include <QMarginsF>
#include <QSizeF>

#include <functional>
#include <optional>

namespace tirven {

enum class TirState : quint8 {
    hovered = 1 << 0,
    focused = 1 << 1,
    pressed = 1 << 2,
    disabled = 1 << 3,
    selected = 1 << 4,
};
Q_DECLARE_FLAGS(TirStates, TirState)
Q_DECLARE_OPERATORS_FOR_FLAGS(TirStates)

/** A colour that depends on the interaction state. */
using TirStateColor = std::function<QColor(TirStates)>;

struct TirBorderSide {
    QColor color;
    qreal width = 1;
};

struct TirButtonStyle {
    QFont font;
    TirStateColor foreground;
    TirStateColor background; // empty: transparent
    TirStateColor overlay; // empty: none
    std::function<std::optional<TirBorderSide>(TirStates)> side; // empty: no border
    QMarginsF padding;
    QSizeF minimumSize;
    std::optional<QSizeF> fixedSize;
    qreal iconSize = 18;
    qreal radius = 4;
    bool circle = false;

    [[nodiscard]] QColor foregroundAt(TirStates s) const { return foreground ? foreground(s) : QColor(); }
    [[nodiscard]] QColor backgroundAt(TirStates s) const
    {
        return background ? background(s) : QColor(Qt::transparent);
    }
    [[nodiscard]] QColor overlayAt(TirStates s) const
    {
        return overlay ? overlay(s) : QColor(Qt::transparent);
    }
    [[nodiscard]] std::optional<TirBorderSide> sideAt(TirStates s) const
    {
        return side ? side(s) : std::nullopt;
    }
};

} // namespace tirven
