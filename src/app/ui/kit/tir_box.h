// A plain rounded box painted from a decoration (fill, radius, border): the kit's container for a
// tinted group of controls, in place of a styled widget.
#pragma once

#include "ui/kit/tir_theme.h"

#include <QWidget>

namespace tirven {

class TirBox final : public QWidget {
public:
    explicit TirBox(TirBoxDecoration decoration, QWidget *parent = nullptr);

    [[nodiscard]] const TirBoxDecoration &decoration() const { return _decoration; }
    void setDecoration(TirBoxDecoration decoration);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TirBoxDecoration _decoration;
};

} // namespace tirven
