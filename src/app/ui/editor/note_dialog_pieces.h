// Small pieces the editor's dialogs share: the choice buttons (formula kinds, formula areas), the
// grey notes under their fields and their two icons.
#pragma once

#include "ui/kit/tir_button_style.h"
#include "ui/kit/tir_painted_icon.h"

class QLabel;
class QLineEdit;

namespace tirven {

/** Light text; a veil of white at 10 % while selected. */
[[nodiscard]] TirButtonStyle noteChoiceButtonStyle();

/** A word-wrapped grey note of 12 px. */
[[nodiscard]] QLabel *noteDialogNote(const QString &text, QWidget *parent);

/** Puts the 18 px magnifying glass at the start of a search field. */
void addNoteSearchIcon(QLineEdit *field);

/** The magic wand of the command conversion. */
class NoteWandIcon final : public TirPaintedIcon {
public:
    using TirPaintedIcon::TirPaintedIcon;
    void paintIcon(QPainter &painter, qreal side, const QColor &color) const override;

protected:
    [[nodiscard]] qreal defaultIconSize() const override { return 18; }
};

/** The magnifying glass of a search field. */
class NoteSearchIcon final : public TirPaintedIcon {
public:
    using TirPaintedIcon::TirPaintedIcon;
    void paintIcon(QPainter &painter, qreal side, const QColor &color) const override;

protected:
    [[nodiscard]] qreal defaultIconSize() const override { return 18; }
};

} // namespace tirven
