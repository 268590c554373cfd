/*
 * Shows a short muted summary beside a button, and opens the full help text in a dialog on a
 * click. The constructor lays out the row and keeps title and text for later; the click starts a
 * coroutine that reads them back through the getters and awaits the dialog. Summary and dialog
 * body share one label builder, which takes plain text.
 */
#include "ui/kit/context_help.h"

#include "ui/kit/dialogs/tir_alert_dialog.h"
#include "ui/kit/tir_button.h"
#include "ui/kit/tir_buttons.h"
#include "ui/kit/tir_colors.h"
#include "ui/kit/tir_dialog_route.h"
#include "ui/kit/tir_fonts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

// `lineHeight` is a factor, written as a whole percentage: 1.5 becomes `line-height:150%`.
QLabel *spacedText(const QString &text, qreal size, QRgb color, qreal lineHeight)
{
    auto *label = new QLabel;
    label->setWordWrap(true);
    label->setFont(TirFonts::text(size));
    label->setTextFormat(Qt::RichText);
    // Escaping has to come before the line breaks are replaced, or the `<br>` tags would be
    // escaped too and show as text.
    QString html = text.toHtmlEscaped();
    html.replace(u"\n"_s, u"<br>"_s);
    // The text goes in with the last `arg`, so a `%1` inside it stays as written.
    label->setText(u"<div style=\"line-height:%1%;\">%2</div>"_s.arg(int(lineHeight * 100)).arg(html));
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, QColor::fromRgba(color));
    label->setPalette(p);
    return label;
}

// The `QPointer` parameter lives in the coroutine's frame and turns null if the widget is
// destroyed, where a raw pointer would dangle.
QCoro::Task<> openHelp(QPointer<ContextHelp> self)
{
    if (!self)
        co_return;
    // Local copies, which `build` captures by reference; the suspended frame keeps them alive
    // while the dialog is awaited.
    const QString title = self->helpTitle();
    const QString text = self->helpText();
    const TirDialogRoute::Builder build = [&](TirDialogRoute &route) -> QWidget * {
        auto *ok = new TirButton(u"Entendi"_s, TirButtonKind::text);
        ok->setObjectName(u"context-help-ok"_s);
        QObject::connect(ok, &QAbstractButton::clicked, &route, [&route] { route.pop(); });
        QLabel *body = spacedText(text, 14, TirColors::lightInk, 1.6);
        body->setObjectName(u"context-help-text"_s);
        return new TirAlertDialog(title, body, {ok}, true, 440);
    };
    co_await showTirDialog(build, self);
}

} // namespace

ContextHelp::ContextHelp(const QString &summary, const QString &title, const QString &text, QWidget *parent)
    : QWidget(parent)
    , _title(title)
    , _text(text)
{
    setObjectName(u"context-help"_s);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    QLabel *line = spacedText(summary, 12, TirColors::muted, 1.5);
    line->setObjectName(u"context-help-summary"_s);
    // Stretch 1 gives the spare width to the summary, which wraps, while the button keeps its own.
    row->addWidget(line, 1);
    _button = new TirButton(u"Ajuda"_s, TirButtonKind::text, this);
    _button->setObjectName(u"context-help-button"_s);
    TirButtonStyle style = tirTextButtonStyle(QColor::fromRgba(TirColors::muted));
    style.minimumSize = QSizeF(48, 48);
    style.overlay = tirQuietOverlay();
    style.foreground =
        tirHoverForeground(QColor::fromRgba(TirColors::muted), QColor::fromRgba(TirColors::lightInk));
    _button->setButtonStyle(style);
    row->addWidget(_button, 0, Qt::AlignVCenter);
    connect(_button, &QAbstractButton::clicked, this, [this] { openHelp(this); });
}

ContextHelp *ContextHelp::backup(QWidget *parent)
{
    // Each `\n\n` becomes two `<br>`, leaving a blank line between paragraphs in the dialog.
    return new ContextHelp(
        u"Inclui perfil, notas, imagens, materiais e planejamento. Não é criptografado: guarde em lugar particular."_s,
        u"Cópia de segurança"_s,
        u"O arquivo inclui perfil local, notas, imagens, materiais e documentos de planejamento. Guarde-o em "
        u"lugar "
        "particular: o backup não é criptografado.\n\nLimite de 64 Mi caracteres JSON; os anexos aumentam de "
        "tamanho "
        "na codificação. Copiar e colar JSON continua disponível como alternativa.\n\nO backup é exclusivo "
        "desta versão "
        "e não importa nem altera os dados do Tirven antigo."_s,
        parent);
}

} // namespace tirven
