// The focus dialog: the disciplines whose share of the last 7 days lags well
// behind their planned share, as computed once when it opens.
#pragma once

#include <QCoroTask>
#include <QList>
#include <QString>

class QWidget;

namespace tirven {

/** One alert as the dialog shows it: the discipline's name and its two shares (0…1). */
struct FocusAlertRow {
    QString disciplineName;
    double studiedShare = 0;
    double plannedShare = 0;
};

/** "Estudado: 12,5% · Planejado: 30,0%": fixed point, one decimal, a decimal comma. */
[[nodiscard]] QString focusAlertDetail(double studiedShare, double plannedShare);

/** Builds the dialog's content (490 wide); rows keyed "focus-alert-<index>". */
[[nodiscard]] QWidget *focusDialogContent(const QList<FocusAlertRow> &alerts);

/**
 * Shows "Um pouco mais de foco" with `alerts` in their order; "Entendi" ("focus-dialog-ok")
 * closes it. The caller computes the alerts once, from the controller's state and the
 * present local time.
 */
[[nodiscard]] QCoro::Task<> focusDialog(QWidget *context, QList<FocusAlertRow> alerts);

} // namespace tirven
