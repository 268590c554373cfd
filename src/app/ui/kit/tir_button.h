// A flat text button of the kit. Its kind picks the nearest theme's style
// (text: the accent text style, outlined: the neutral style, filled: the
// accent fill) unless an explicit style is given. An optional icon stands before the label, in
// the label's colour.
#pragma once

#include "ui/kit/tir_button_base.h"

#include <optional>

namespace tirven {

class TirPaintedIcon;

enum class TirButtonKind { text, outlined, filled };

class TirButton final : public TirButtonBase {
    Q_OBJECT

public:
    TirButton(const QString &text, TirButtonKind kind, QWidget *parent = nullptr);

    [[nodiscard]] TirButtonKind kind() const { return _kind; }
    /** An explicit style instead of the theme's (none returns to the theme's). */
    void setButtonStyle(std::optional<TirButtonStyle> style);
    [[nodiscard]] TirButtonStyle buttonStyle() const override;

    /** Takes ownership of `icon` (none removes it); the icon before replaces and deletes. */
    void setLeadingIcon(TirPaintedIcon *icon);
    [[nodiscard]] TirPaintedIcon *leadingIcon() const { return _leading; }
    /** The icon's side and its gap to the label. */
    static constexpr qreal kLeadingIconSize = 18;
    static constexpr qreal kLeadingIconGap = 8;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void statesChanged() override;

private:
    /** Puts the icon before the label, both centred together, in the label's colour. */
    void placeLeading();
    [[nodiscard]] qreal leadingWidth() const;

    TirButtonKind _kind;
    std::optional<TirButtonStyle> _style;
    TirPaintedIcon *_leading = nullptr;
};

} // namespace tirven
