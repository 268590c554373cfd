/*
 * Shows a read-only list of study alerts in an alert dialog and waits until it closes. The builder
 * in focusDialog wraps the widget from focusDialogContent, whose rows take their figures from
 * focusAlertDetail and their fonts and colours from textLabel. Nothing is selected or sorted here:
 * rows keep the given order, and the 40% limit is just a sentence, with no check behind it in this
 * code.
 */
#include "ui/kit/dialogs/focus_dialog.h"

#include "ui/kit/dialogs/tir_alert_dialog.h"
#include "ui/kit/tir_button.h"
#include "ui/kit/tir_colors.h"
#include "ui/kit/tir_dialog_route.h"
#include "ui/kit/tir_fonts.h"
#include "ui/kit/tir_line_icon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

// A lineHeight of 0 keeps the text plain; a positive one switches to rich text. The label has no
// parent until a layout adopts it.
QLabel *textLabel(const QString &text, qreal size, int weight, QRgb color, qreal lineHeight = 0)
{
    auto *label = new QLabel;
    label->setWordWrap(true);
    label->setFont(TirFonts::text(size, weight));
    if (lineHeight > 0) {
        // Line height as a factor of the font size, through a rich-text block.
        label->setTextFormat(Qt::RichText);
        // A factor of 1.6 becomes 160, and the percent sign after %1 stays as the CSS unit. The
        // text is escaped because it now passes through the rich-text parser, and inserted last so
        // that its own percent signs are not taken for placeholders.
        label->setText(u"<div style=\"line-height:%1%;\">%2</div>"_s.arg(int(lineHeight * 100))
                           .arg(text.toHtmlEscaped()));
    } else {
        // Without this QLabel would guess the format, and a name holding tags could be shown as
        // markup.
        label->setTextFormat(Qt::PlainText);
        label->setText(text);
    }
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, QColor::fromRgba(color));
    label->setPalette(p);
    return label;
}

} // namespace

QString focusAlertDetail(double studiedShare, double plannedShare)
{
    // One decimal with the Brazilian decimal comma, whatever the machine's locale.
    const auto share = [](double value) -> QString {
        // For 0.4567 this gives 45.67, then "45.7", then "45,7%". Nothing is clamped, so 1.2 reads
        // "120,0%".
        return QString::number(value * 100, 'f', 1).replace(u'.', u',') + u'%';
    };
    return u"Estudado: "_s + share(studiedShare) + u" · Planejado: "_s + share(plannedShare);
}

QWidget *focusDialogContent(const QList<FocusAlertRow> &alerts)
{
    auto *content = new QWidget;
    content->setObjectName(u"focus-dialog-content"_s);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    QLabel *explanation = textLabel(
        u"Disciplinas cuja participação nos últimos 7 dias está abaixo de 40% da participação planejada."_s,
        14, 400, TirColors::muted, 1.6);
    explanation->setObjectName(u"focus-dialog-explanation"_s);
    column->addWidget(explanation);
    column->addSpacing(16);
    if (alerts.isEmpty()) {
        QLabel *none =
            textLabel(u"Nenhuma disciplina em alerta neste momento."_s, 14, 400, TirColors::lightInk);
        none->setObjectName(u"focus-dialog-empty"_s);
        column->addWidget(none);
    }
    for (qsizetype i = 0; i < alerts.size(); ++i) {
        const FocusAlertRow &alert = alerts[i];
        if (i > 0)
            column->addSpacing(16);
        auto *row = new QWidget;
        row->setObjectName(u"focus-alert-%1"_s.arg(i));
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(12);
        auto *arrow = new TirLineIcon(TirLineGlyph::arrowUpward);
        arrow->setIconSize(19);
        arrow->setColor(QColor::fromRgba(0xFFF2CA66));
        line->addWidget(arrow, 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(textLabel(alert.disciplineName, 14, 600, TirColors::lightInk));
        QLabel *detail =
            textLabel(focusAlertDetail(alert.studiedShare, alert.plannedShare), 12, 400, TirColors::muted);
        detail->setObjectName(u"focus-alert-detail-%1"_s.arg(i));
        texts->addWidget(detail);
        line->addLayout(texts, 1);
        column->addWidget(row);
    }
    column->addStretch();
    return content;
}

QCoro::Task<> focusDialog(QWidget *context, QList<FocusAlertRow> alerts)
{
    // The builder captures by reference; alerts is a by-value parameter, so it lives in the
    // coroutine frame, which stays alive across the wait below.
    const TirDialogRoute::Builder build = [&](TirDialogRoute &route) -> QWidget * {
        auto *ok = new TirButton(u"Entendi"_s, TirButtonKind::text);
        ok->setObjectName(u"focus-dialog-ok"_s);
        QObject::connect(ok, &QAbstractButton::clicked, &route, [&route] { route.pop(); });
        return new TirAlertDialog(u"Um pouco mais de foco"_s, focusDialogContent(alerts), {ok}, true, 490);
    };
    co_await showTirDialog(build, context);
}

} // namespace tirven
