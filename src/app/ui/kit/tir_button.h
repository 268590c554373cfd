// A flat text button of the kit. Its kind picks the nearest theme's style
// (text: the accent text style, outlined: the neutral style, filled: the
// accent fill) unless an explicit style is given.
#pragma once

#include "ui/kit/tir_button_base.h"

#include <optional>

namespace tirven {

enum class TirButtonKind { text, outlined, filled };

class TirButton final : public TirButtonBase {
    Q_OBJECT

public:
    TirButton(const QString &text, TirButtonKind kind, QWidget *parent = nullptr);

    [[nodiscard]] TirButtonKind kind() const { return _kind; }
    /** An explicit style instead of the theme's (none returns to the theme's). */
    void setButtonStyle(std::optional<TirButtonStyle> style);
    [[nodiscard]] TirButtonStyle buttonStyle() const override;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TirButtonKind _kind;
    std::optional<TirButtonStyle> _style;
};

} // namespace tirven
