/*
 * Creates the labels, field styling and close button that dialogs share. The close button sits
 * outside any layout: an event filter object owned by the button moves it whenever the dialog is
 * resized or shown.
 */
#include "ui/pages/sessions/session_dialog_parts.h"

#include "ui/kit/kit_field.h"
#include "ui/kit/surfaces.h"
#include "ui/kit/tir_buttons.h"
#include "ui/kit/tir_colors.h"
#include "ui/kit/tir_fonts.h"
#include "ui/kit/tir_form_icon.h"
#include "ui/kit/tir_icon_button.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

// Keeps a button in the top-right corner of the widget it watches.
class SessionCornerPin final : public QObject {
public:
    // The button owns the pin, so the filter disappears together with the button it moves.
    SessionCornerPin(QWidget *host, QWidget *button)
        : QObject(button)
        , _host(host)
        , _button(button)
    {
        host->installEventFilter(this);
        place();
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == _host && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
            place();
        // The event is only observed; the dialog still handles it.
        return false;
    }

private:
    void place()
    {
        // With a host 400 px wide and a button of 32, x is 400 - 32 - 14 = 354. Raising it keeps
        // it above content added later.
        _button->move(_host->width() - _button->width() - 14, 14);
        _button->raise();
    }

    QWidget *_host;
    QWidget *_button;
};

} // namespace

QLabel *sessionDialogLabel(const QString &text, qreal size, int weight, QRgb color, QWidget *parent,
                           bool singleLine)
{
    auto *label = new QLabel(text, parent);
    label->setFont(TirFonts::text(size, weight));
    label->setWordWrap(!singleLine);
    // Markup characters in the text are shown as they are, not interpreted.
    label->setTextFormat(Qt::PlainText);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, QColor::fromRgba(color));
    label->setPalette(p);
    return label;
}

void styleSessionDialogField(QLineEdit *field, const QWidget *context)
{
    field->setFont(TirFonts::text(15, 500));
    KitFieldLook look = kitFieldLook(context);
    look.padding = {10, 8, 10, 8};
    makeKitField(field, look);
}

TirIconButton *addSessionDialogClose(QWidget *dialog, const QString &key, const QString &tooltip,
                                     std::function<void()> onClose)
{
    auto *button = new TirIconButton(new TirFormIcon(TirFormGlyph::close), dialog);
    button->setObjectName(key);
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    // No layout sizes the button, and the pin reads its width as soon as it is built, so the size
    // must be set first.
    button->resize(button->sizeHint());
    QObject::connect(button, &QAbstractButton::clicked, dialog,
                     [onClose = std::move(onClose)] { onClose(); });
    new SessionCornerPin(dialog, button);
    return button;
}

} // namespace tirven
