// A kit button with a line icon before (and optionally after) its label: the actions, chips and
// the wide picker button of the form dialogs. Its kind picks the nearest theme's style; a chip
// shows its selected state with an accent tint and border.
#pragma once

#include "ui/kit/tir_button_base.h"
#include "ui/kit/tir_form_icon.h"

#include <optional>

namespace tirven {

enum class TirFormButtonKind { text, outlined, filled, danger, chip, wide };

class TirFormButton final : public TirButtonBase {
    Q_OBJECT

public:
    TirFormButton(const QString &text, TirFormButtonKind kind,
                  std::optional<TirFormGlyph> leading = std::nullopt, QWidget *parent = nullptr);

    /** An icon at the far end (the search icon of the subject button). */
    void setTrailing(std::optional<TirFormGlyph> glyph);
    [[nodiscard]] TirFormButtonKind kind() const { return _kind; }

    [[nodiscard]] TirButtonStyle buttonStyle() const override;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TirFormButtonKind _kind;
    std::optional<TirFormGlyph> _leading;
    std::optional<TirFormGlyph> _trailing;
};

/** The red of destructive actions and error texts on the dialogs' surfaces. */
[[nodiscard]] QColor tirDangerColor();
/** The amber of refusals shown in the record dialogs. */
[[nodiscard]] QColor tirWarningColor();

} // namespace tirven
