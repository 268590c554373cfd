// One swatch of the discipline colour picker: filled with its colour, a check mark and a white
// ring when selected, faded with a "blocked" sign and disabled when another discipline uses it.
#pragma once

#include "ui/kit/tir_button_base.h"

namespace tirven {

class DisciplineColorSwatch final : public TirButtonBase {
    Q_OBJECT

public:
    DisciplineColorSwatch(quint32 color, const QString &name, bool selected, bool used,
                          QWidget *parent = nullptr);

    [[nodiscard]] quint32 color() const { return _color; }
    [[nodiscard]] bool isUsed() const { return _used; }
    /** Black at 87 % on colours whose relative luminance is above 0.35, else white. */
    [[nodiscard]] static QColor iconColorFor(quint32 color);

    [[nodiscard]] TirButtonStyle buttonStyle() const override;
    [[nodiscard]] QSize sizeHint() const override { return {44, 44}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    quint32 _color;
    bool _used;
};

} // namespace tirven
