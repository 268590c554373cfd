// The input field of the kit's dialogs: a rounded inset box with a thin border that turns into a
// thicker accent border while the field has the focus. Coloured through the field's palette and
// drawn by a style of its own, like the thin scrollbar, so no style sheet is involved (see
// widget_colors.h) and the look survives any move between containers.
#pragma once

#include <QColor>
#include <QMargins>

class QWidget;

namespace tirven {

struct KitFieldLook {
    QColor background;
    QColor text;
    QColor border;
    /** The focus border and the selection's background. */
    QColor accent;
    /** The selected text; invalid keeps the palette's. */
    QColor selectedText;
    /** The text of a disabled field; invalid keeps the palette's. */
    QColor disabledText;
    /** The list a combo box opens; invalid uses `background`. */
    QColor popup;
    qreal radius = 8;
    /** Between the 1 px border and the text. */
    QMargins padding{12, 10, 12, 10};
};

/** The dialogs' field tones in the theme of `context`. */
[[nodiscard]] KitFieldLook kitFieldLook(const QWidget *context);

/** Gives a QLineEdit, QAbstractSpinBox, QComboBox or QPlainTextEdit/QTextEdit the kit's field look;
 * the style it draws with belongs to the field. */
void makeKitField(QWidget *field, const KitFieldLook &look);

} // namespace tirven
