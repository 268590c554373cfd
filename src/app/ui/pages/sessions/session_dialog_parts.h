// Small pieces the sessions dialogs share: labels in the dialogs' text colours, the themed text
// field look, and the close button in a dialog's top-right corner.
#pragma once

#include <QRgb>
#include <QString>

#include <functional>

class QLabel;
class QLineEdit;
class QWidget;

namespace tirven {

class TirIconButton;

/** A plain-text label; word-wrapped unless `singleLine`. */
[[nodiscard]] QLabel *sessionDialogLabel(const QString &text, qreal size, int weight, QRgb color,
                                         QWidget *parent, bool singleLine = false);

/** The themed look of a dialog's text field (inset fill, accent border while focused). */
void styleSessionDialogField(QLineEdit *field, const QWidget *context);

/** A close button pinned to the top-right corner of `dialog`. */
TirIconButton *addSessionDialogClose(QWidget *dialog, const QString &key, const QString &tooltip,
                                     std::function<void()> onClose);

} // namespace tirven
