#include "ui/kit/dialogs/time_picker_dialog.h"

#include "ui/kit/dialogs/tir_alert_dialog.h"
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
        auto *field = new QTimeEdit(QTime(initial.hour(), initial.minute()));
        field->setObjectName(u"time-picker-field"_s);
        field->setAccessibleName(u"Horário"_s);
        field->setDisplayFormat(u"HH:mm"_s);
        field->setAlignment(Qt::AlignCenter);
        field->setWrapping(true);
        QFont digits = TirFonts::text(28, 600);
        field->setFont(digits);
        const AppSurfaces tones = surfaces(context);
        field->setStyleSheet(
            u"QTimeEdit { background: %1; color: %2; border: 1px solid %3; border-radius: 10px;"
            " padding: 8px 12px; selection-background-color: %4; selection-color: %5; }"
            "QTimeEdit:focus { border: 2px solid %4; }"_s.arg(
                tones.inset().name(), QColor::fromRgba(TirColors::lightInk).name(),
                tones.controlBorder().name(), brandAccent(context).name(),
                QColor::fromRgba(TirColors::darkInk).name()));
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
    if (!result.isValid())
        co_return std::nullopt;
    co_return result.toTime();
}

} // namespace tirven
