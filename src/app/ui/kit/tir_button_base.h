// Common ground of the kit's buttons: the interaction states a style resolves
// against, the styled box (fill, focus overlay and line, border; no ripple, no shadow),
// keyboard activation, and tooltips that follow the theme's hint setting.
#pragma once

#include "ui/kit/tir_button_style.h"

#include <QAbstractButton>

namespace tirven {

class TirButtonBase : public QAbstractButton {
    // Its own meta-object, so that findChild and qobject_cast tell the kit's buttons apart.
    Q_OBJECT

public:
    explicit TirButtonBase(QWidget *parent = nullptr);

    /** The keyboard focus line: its width, and its gap from the button's edge. */
    static constexpr qreal kFocusWidth = 2;
    static constexpr qreal kFocusInset = 2;

    [[nodiscard]] TirStates states() const;
    [[nodiscard]] bool isSelected() const { return _selected; }
    void setSelected(bool selected);

    /** The style in force: the explicit one, else the kind's style from the nearest theme. */
    [[nodiscard]] virtual TirButtonStyle buttonStyle() const = 0;

protected:
    /** Called whenever the states may have changed (the icon buttons recolour their icon). */
    virtual void statesChanged() { }
    /** Fill, overlay and border of the style for the current states, and the focus line while focused. */
    void paintBox(QPainter &painter, const TirButtonStyle &style) const;

    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    bool _selected = false;
};

} // namespace tirven
