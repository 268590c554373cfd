#include "ui/kit/dialogs/date_picker_dialog.h"

#include "ui/kit/dialogs/tir_alert_dialog.h"
#include "ui/kit/surfaces.h"
#include "ui/kit/tir_button.h"
#include "ui/kit/tir_colors.h"
#include "ui/kit/tir_dialog_route.h"
#include "ui/kit/tir_theme.h"

#include <QCalendarWidget>
#include <QTextCharFormat>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

QCalendarWidget *themedCalendar(QWidget *context)
{
    auto *calendar = new QCalendarWidget;
    calendar->setObjectName(u"date-picker-calendar"_s);
    calendar->setLocale(QLocale(QLocale::Portuguese, QLocale::Brazil));
    calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    calendar->setHorizontalHeaderFormat(QCalendarWidget::SingleLetterDayNames);
    calendar->setGridVisible(false);
    const AppSurfaces tones = surfaces(context);
    const QColor accent = brandAccent(context);
    const QString ink = QColor::fromRgba(TirColors::lightInk).name();
    calendar->setStyleSheet(
        u"QCalendarWidget QWidget#qt_calendar_navigationbar { background: %1; }"
        "QCalendarWidget QToolButton { color: %2; background: transparent; border: none; padding: 4px 8px;"
        " font-weight: 600; }"
        "QCalendarWidget QToolButton:hover { background: rgba(255,255,255,0.08); border-radius: 6px; }"
        "QCalendarWidget QMenu { background: %1; color: %2; }"
        "QCalendarWidget QSpinBox { background: %3; color: %2; selection-background-color: %4; }"
        "QCalendarWidget QAbstractItemView:enabled { background: %1; color: %2;"
        " selection-background-color: %4; selection-color: %5; outline: 0; }"
        "QCalendarWidget QAbstractItemView:disabled { color: rgba(255,255,255,0.3); }"_s.arg(
            tones.raised().name(), ink, tones.inset().name(), accent.name(),
            QColor::fromRgba(TirColors::darkInk).name()));
    QTextCharFormat header;
    header.setForeground(QColor::fromRgba(TirColors::muted));
    header.setBackground(tones.raised());
    calendar->setHeaderTextFormat(header);
    QTextCharFormat weekend;
    weekend.setForeground(QColor::fromRgba(TirColors::lightInk));
    calendar->setWeekdayTextFormat(Qt::Saturday, weekend);
    calendar->setWeekdayTextFormat(Qt::Sunday, weekend);
    return calendar;
}

} // namespace

QCoro::Task<std::optional<QDate>> pickDate(QWidget *context, QDate initial, QDate first, QDate last)
{
    const TirDialogRoute::Builder build = [&](TirDialogRoute &route) -> QWidget * {
        QCalendarWidget *calendar = themedCalendar(context);
        calendar->setDateRange(first, last);
        calendar->setSelectedDate(std::clamp(initial, first, last));
        auto *cancel = new TirButton(u"Cancelar"_s, TirButtonKind::text);
        cancel->setObjectName(u"date-picker-cancel"_s);
        QObject::connect(cancel, &QAbstractButton::clicked, &route, [&route] { route.pop(); });
        auto *ok = new TirButton(u"OK"_s, TirButtonKind::text);
        ok->setObjectName(u"date-picker-ok"_s);
        QObject::connect(ok, &QAbstractButton::clicked, &route,
                         [&route, calendar] { route.pop(calendar->selectedDate()); });
        QObject::connect(calendar, &QCalendarWidget::activated, &route,
                         [&route](QDate date) { route.pop(date); });
        route.setInitialFocus(calendar);
        return new TirAlertDialog(u"Selecionar data"_s, calendar, {cancel, ok}, false, 320);
    };
    const QVariant result = co_await showTirDialog(build, context);
    if (!result.isValid())
        co_return std::nullopt;
    co_return result.toDate();
}

} // namespace tirven
