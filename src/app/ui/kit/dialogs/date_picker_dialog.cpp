/*
 * Shows a month calendar under a headline of the chosen date and gives back the day the dialog
 * ends with. Each selection change in the calendar rewrites the headline, while OK, or a double
 * click or Enter on the days, pops the route with a date. Cancelling pops it without a value,
 * which becomes an empty optional.
 */
#include "ui/kit/dialogs/date_picker_dialog.h"

#include "ui/kit/dialogs/date_picker_calendar.h"
#include "ui/kit/dialogs/tir_alert_dialog.h"
#include "ui/kit/surfaces.h"
#include "ui/kit/tir_button.h"
#include "ui/kit/tir_colors.h"
#include "ui/kit/tir_dialog_route.h"
#include "ui/kit/tir_fonts.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

// The line under the chosen date, across the whole calendar.
class HeadlineRule final : public QWidget {
public:
    HeadlineRule() { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), surfaces(this).border()); }
};

void setInk(QWidget *w, QRgb color)
{
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, QColor::fromRgba(color));
    w->setPalette(p);
}

} // namespace

QCoro::Task<std::optional<QDate>> pickDate(QWidget *context, QDate initial, QDate first, QDate last,
                                           QDate today)
{
    // The references point into the coroutine frame, which keeps the parameters alive while the
    // dialog is awaited.
    const TirDialogRoute::Builder build = [&](TirDialogRoute &route) -> QWidget * {
        auto *body = new QWidget;
        auto *column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        auto *calendar = new DatePickerCalendar(initial, first, last, today);
        // Taken from the calendar rather than from `initial`, which the calendar may have replaced
        // by today or clamped; it sends no signal for that first choice.
        auto *headline = new QLabel(DatePickerCalendar::headline(calendar->selectedDate()));
        headline->setObjectName(u"date-picker-headline"_s);
        headline->setFont(TirFonts::text(32, 400));
        setInk(headline, TirColors::lightInk);
        QObject::connect(calendar, &DatePickerCalendar::selectedDateChanged, headline,
                         [headline](QDate date) { headline->setText(DatePickerCalendar::headline(date)); });
        column->addWidget(headline);
        column->addSpacing(12);
        column->addWidget(new HeadlineRule);
        column->addSpacing(4);
        column->addWidget(calendar);

        auto *cancel = new TirButton(u"Cancelar"_s, TirButtonKind::text);
        cancel->setObjectName(u"date-picker-cancel"_s);
        QObject::connect(cancel, &QAbstractButton::clicked, &route, [&route] { route.pop(); });
        auto *ok = new TirButton(u"OK"_s, TirButtonKind::text);
        ok->setObjectName(u"date-picker-ok"_s);
        // The date is read at the click, so it is the latest selection and not the one from when
        // the dialog was built.
        QObject::connect(ok, &QAbstractButton::clicked, &route,
                         [&route, calendar] { route.pop(calendar->selectedDate()); });
        QObject::connect(calendar, &DatePickerCalendar::activated, &route,
                         [&route](QDate date) { route.pop(date); });
        route.setInitialFocus(calendar);
        // The content is given the calendar's own fixed width, 7 cells of 48 or 336.
        auto *dialog =
            new TirAlertDialog(u"Selecionar data"_s, body, {cancel, ok}, false, DatePickerCalendar::kWidth);
        dialog->setObjectName(u"date-picker"_s);
        dialog->setAccessibleName(u"Selecionar data"_s);
        // A small caption over the chosen date, as date pickers head their dialog.
        dialog->titleLabel()->setFont(TirFonts::text(14, 500));
        setInk(dialog->titleLabel(), TirColors::muted);
        return dialog;
    };
    const QVariant result = co_await showTirDialog(build, context);
    // Without this check a cancelled dialog would give an engaged optional holding an invalid
    // date.
    if (!result.isValid())
        co_return std::nullopt;
    co_return result.toDate();
}

} // namespace tirven
