/*
 * Puts a question in an alert dialog with a cancel and a confirm button, waits for the dialog
 * route to finish and turns its result into a bool. Each button pops the route with its own
 * answer, and a route that ends without a value counts as no.
 */
#include "ui/kit/dialogs/confirm_action.h"

#include "ui/kit/dialogs/tir_alert_dialog.h"
#include "ui/kit/tir_button.h"
#include "ui/kit/tir_dialog_route.h"

#include <QLabel>

using namespace Qt::StringLiterals;

namespace tirven {

QCoro::Task<bool> confirmAction(QWidget *context, QString title, QString message, QString confirmLabel,
                                bool scrollable)
{
    // The captures by reference stay valid across the await because the by-value parameters live
    // in the coroutine frame.
    const TirDialogRoute::Builder build = [&](TirDialogRoute &route) -> QWidget * {
        auto *cancel = new TirButton(u"Cancelar"_s, TirButtonKind::text);
        cancel->setObjectName(u"confirm-cancel"_s);
        QObject::connect(cancel, &QAbstractButton::clicked, &route, [&route] { route.pop(false); });
        auto *confirm = new TirButton(confirmLabel, TirButtonKind::filled);
        confirm->setObjectName(u"confirm-ok"_s);
        QObject::connect(confirm, &QAbstractButton::clicked, &route, [&route] { route.pop(true); });
        QLabel *body = TirAlertDialog::bodyText(message);
        body->setObjectName(u"confirm-message"_s);
        return new TirAlertDialog(title, body, {cancel, confirm}, scrollable);
    };
    const QVariant result = co_await showTirDialog(build, context);
    co_return result.isValid() && result.toBool();
}

} // namespace tirven
