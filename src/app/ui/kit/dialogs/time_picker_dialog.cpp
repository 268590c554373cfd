/*
 * Asks for a time of day in an alert dialog and returns it, or none when the dialog closes without
 * one. The builder passed to showTirDialog makes the field and its two buttons; OK pops the route
 * with the field's time, and that value comes back through the awaited QVariant.
 */
#include "ui/kit/dialogs/time_picker_dialog.h"

#include "ui/kit/dialogs/tir_alert_dialog.h"
#include "ui/kit/kit_field.h"
#include "ui/kit/surfaces.h"
#include "ui/kit/tir_button.h"
#include "ui/kit/tir_colors.h"
#include "ui/kit/tir_dialog_route.h"
#include "ui/kit/tir_fonts.h"

#include <QTimeEdit>

using namespace Qt::StringLiterals;

namespace tirven {

QCoro::Task<std::optional<QTime>> pickTime(QWidget *context, QTime initial)
{
    const TirDialogRoute::Builder build = [&](TirDialogRoute &route) -> QWidget * {
        // Seconds are dropped: 14:30:45 opens as 14:30, in line with the HH:mm display.
        auto *field = new QTimeEdit(QTime(initial.hour(), initial.minute()));
        field->setObjectName(u"time-picker-field"_s);
        field->setAccessibleName(u"Horário"_s);
        field->setDisplayFormat(u"HH:mm"_s);
        field->setAlignment(Qt::AlignCenter);
        // Stepping the hour up from 23 goes on to 00 instead of stopping.
        field->setWrapping(true);
        QFont digits = TirFonts::text(28, 600);
        field->setFont(digits);
        KitFieldLook look = kitFieldLook(context);
        look.selectedText = QColor::fromRgba(TirColors::darkInk);
        look.radius = 10;
        look.padding = {12, 8, 12, 8};
        makeKitField(field, look);
        auto *cancel = new TirButton(u"Cancelar"_s, TirButtonKind::text);
        cancel->setObjectName(u"time-picker-cancel"_s);
        cancel->setAccessibleName(cancel->text());
        QObject::connect(cancel, &QAbstractButton::clicked, &route, [&route] { route.pop(); });
        auto *ok = new TirButton(u"OK"_s, TirButtonKind::text);
        ok->setObjectName(u"time-picker-ok"_s);
        ok->setAccessibleName(ok->text());
        QObject::connect(ok, &QAbstractButton::clicked, &route,
                         [&route, field] { route.pop(field->time()); });
        route.setInitialFocus(field);
        return new TirAlertDialog(u"Selecionar horário"_s, field, {cancel, ok}, false, 240);
    };
    const QVariant result = co_await showTirDialog(build, context);
    // Cancel pops without a value, which arrives as an invalid QVariant and becomes none.
    if (!result.isValid())
        co_return std::nullopt;
    co_return result.toTime();
}

} // namespace tirven
