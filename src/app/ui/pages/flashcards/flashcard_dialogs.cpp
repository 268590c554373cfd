/*
 * Shows the dialogs for a topic name and for the daily limit of new cards, and turns the answer
 * into a return value or a controller call. Each dialog pairs an editor widget with a coroutine
 * that gives showOwnedDialog a builder, waits for the route to close and reads the QVariant it
 * closed with. Enter and "Salvar" both lead to the editor's save(), which pops the route only with
 * valid input. "Cancelar" pops without a value, so the coroutines have to tell that apart from a
 * saved answer.
 */
#include "ui/pages/flashcards/flashcard_dialogs.h"

#include "application/flashcards/flashcard_controller.h"
#include "base/text.h"
#include "ui/kit/dialogs/tir_alert_dialog.h"
#include "ui/kit/kit_field.h"
#include "ui/kit/tir_button.h"
#include "ui/kit/tir_colors.h"
#include "ui/kit/tir_dialog_route.h"
#include "ui/kit/tir_fonts.h"
#include "ui/kit/tir_form_button.h"
#include "ui/kit/widget_colors.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

constexpr int kDialogWidth = 380;

// The plain text format keeps QLabel from reading markup in the string, so a character such as "<"
// appears as it is.
QLabel *dialogLabel(const QString &text, qreal size, int weight, QColor color, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(TirFonts::text(size, weight));
    setTextColor(label, color);
    return label;
}

QLabel *errorLabel(const QString &key, QWidget *parent)
{
    QLabel *label = dialogLabel(QString(), 12, 400, tirDangerColor(), parent);
    label->setObjectName(key);
    label->hide();
    return label;
}

// Visibility follows the text: an empty message hides the label, any other shows it. The same call
// therefore raises and clears an error, and the accessible name changes with it.
void setError(QLabel *label, const QString &message)
{
    label->setText(message);
    label->setAccessibleName(message);
    label->setVisible(!message.isEmpty());
}

TirButton *dialogButton(const QString &text, TirButtonKind kind, const QString &key)
{
    auto *button = new TirButton(text, kind);
    button->setObjectName(key);
    button->setAccessibleName(text);
    return button;
}

} // namespace

// --- topic name

FlashcardTopicNameEditor::FlashcardTopicNameEditor(const QString &initial, TirDialogRoute &route,
                                                   QWidget *parent)
    : QWidget(parent)
    , _route(route)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(dialogLabel(u"Nome do assunto"_s, 12, 500, QColor::fromRgba(TirColors::muted), this));
    _field = new QLineEdit(initial, this);
    _field->setObjectName(u"card-topic-name"_s);
    _field->setAccessibleName(u"Nome do assunto"_s);
    // QLineEdit cuts text that is already too long, so an initial name of more than 120 characters
    // is shortened here, before any signal is connected.
    _field->setMaxLength(kMaxName);
    _field->setFont(TirFonts::text(14));
    makeKitField(_field, kitFieldLook(parent ? parent : this));
    column->addWidget(_field);
    _error = errorLabel(u"card-topic-error"_s, this);
    column->addWidget(_error);
    // The first edit after a failed save takes the error away. isVisibleTo asks whether the label
    // itself is hidden, whatever the state of the window around it.
    connect(_field, &QLineEdit::textChanged, this, [this] {
        if (_error->isVisibleTo(this))
            setError(_error, QString());
    });
    connect(_field, &QLineEdit::returnPressed, this, [this] { save(); });
}

void FlashcardTopicNameEditor::save()
{
    // The check runs on the trimmed text, so a name made of spaces counts as blank; " Verbos "
    // closes the dialog with "Verbos".
    const QString name = text::trim(_field->text());
    if (name.isEmpty()) {
        setError(_error, u"Use um nome."_s);
        return;
    }
    _route.pop(name);
}

QCoro::Task<std::optional<QString>> askFlashcardTopicName(QWidget *context, QString title, QString initial)
{
    // Capturing by reference works because title and initial are taken by value: they live in the
    // coroutine frame, which stays alive while the dialog is awaited.
    const TirDialogRoute::Builder build = [&](TirDialogRoute &route) -> QWidget * {
        auto *editor = new FlashcardTopicNameEditor(initial, route, &route);
        TirButton *cancel = dialogButton(u"Cancelar"_s, TirButtonKind::text, u"card-topic-cancel"_s);
        QObject::connect(cancel, &QAbstractButton::clicked, &route, [&route] { route.pop(); });
        TirButton *save = dialogButton(u"Salvar"_s, TirButtonKind::filled, u"card-topic-save"_s);
        QObject::connect(save, &QAbstractButton::clicked, editor, [editor] { editor->save(); });
        route.setInitialFocus(editor->field());
        return new TirAlertDialog(title, editor, {cancel, save}, false, kDialogWidth);
    };
    QCoro::Task<QVariant> showing = showOwnedDialog(build, context, {});
    const QVariant result = co_await std::move(showing);
    // save() is what pops a string. Any other type, such as the empty value left by "Cancelar",
    // means that no name was given.
    if (result.typeId() != QMetaType::QString)
        co_return std::nullopt;
    co_return result.toString();
}

// --- daily limit

NewCardLimitEditor::NewCardLimitEditor(std::optional<qint64> limit, TirDialogRoute &route, QWidget *parent)
    : QWidget(parent)
    , _route(route)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    _switch = new QCheckBox(u"Limitar cards novos"_s, this);
    _switch->setObjectName(u"cards-limit-switch"_s);
    _switch->setAccessibleName(u"Limitar cards novos"_s);
    _switch->setFont(TirFonts::text(14, 500));
    setTextColor(_switch, QColor::fromRgba(TirColors::lightInk));
    // Set before toggled is connected: the handler uses _error, _subtitle and _input, which do not
    // all exist yet. The setLimited call at the end of the constructor does the handler's work for
    // the first state.
    _switch->setChecked(limit.has_value());
    column->addWidget(_switch);
    _subtitle = dialogLabel(QString(), 12, 400, QColor::fromRgba(TirColors::muted), this);
    _subtitle->setObjectName(u"cards-limit-subtitle"_s);
    column->addSpacing(2);
    column->addWidget(_subtitle);
    column->addSpacing(8);
    // With no limit set the field is filled with 20, which is what the user sees on turning the
    // switch on.
    _input = new QLineEdit(QString::number(limit.value_or(20)), this);
    _input->setObjectName(u"cards-limit-input"_s);
    _input->setAccessibleName(u"Novos por dia"_s);
    _input->setPlaceholderText(u"Novos por dia"_s);
    // QLineEdit emits returnPressed only for text its validator accepts. Allowing zero digits lets
    // Enter on an empty field reach save(), which then shows the error. Nine digits at most, up to
    // 999999999, fit easily in a qint64; the real range is checked in save().
    _input->setValidator(new QRegularExpressionValidator(QRegularExpression(u"\\d{0,9}"_s), _input));
    _input->setInputMethodHints(Qt::ImhDigitsOnly);
    _input->setFont(TirFonts::text(14));
    makeKitField(_input, kitFieldLook(parent ? parent : this));
    column->addWidget(_input);
    _error = errorLabel(u"cards-limit-error"_s, this);
    column->addSpacing(4);
    column->addWidget(_error);
    connect(_switch, &QCheckBox::toggled, this, [this](bool on) {
        setError(_error, QString());
        setLimited(on);
    });
    connect(_input, &QLineEdit::textChanged, this, [this] {
        if (_error->isVisibleTo(this))
            setError(_error, QString());
    });
    connect(_input, &QLineEdit::returnPressed, this, [this] { save(); });
    setLimited(limit.has_value());
}

// Turning the limit off hides the number without clearing it, so switching back on brings back
// what was typed.
void NewCardLimitEditor::setLimited(bool limited)
{
    _subtitle->setText(limited ? u"Revisões continuam sem limite."_s
                               : u"Sem limite: todos os novos aparecem."_s);
    _input->setVisible(limited);
    if (limited)
        _input->setFocus();
}

void NewCardLimitEditor::save()
{
    // "No limit" is saved as a map whose "limit" key holds a null value. The key has to be there,
    // since its absence is how showNewCardLimitDialog recognises a cancelled dialog.
    if (!_switch->isChecked()) {
        _route.pop(QVariantMap{{u"limit"_s, QVariant()}});
        return;
    }
    bool ok = false;
    // An empty field fails the conversion, while 0 and 10000 convert but fall outside 1 to 9999;
    // all three show the same error. "007" is accepted as 7.
    const qint64 n = text::trim(_input->text()).toLongLong(&ok);
    if (!ok || n < 1 || n > kMax) {
        setError(_error, u"Use de 1 a 9999 cards."_s);
        return;
    }
    _route.pop(QVariantMap{{u"limit"_s, n}});
}

QCoro::Task<> showNewCardLimitDialog(QWidget *context, FlashcardController *controller)
{
    // The controller can be destroyed while the dialog is open, so it is held weakly and tested
    // again after the wait.
    const QPointer<FlashcardController> cards(controller);
    if (!cards)
        co_return;
    const std::optional<qint64> limit = cards->library()->newPerDay;
    const TirDialogRoute::Builder build = [&](TirDialogRoute &route) -> QWidget * {
        auto *editor = new NewCardLimitEditor(limit, route, &route);
        TirButton *cancel = dialogButton(u"Cancelar"_s, TirButtonKind::text, u"cards-limit-cancel"_s);
        QObject::connect(cancel, &QAbstractButton::clicked, &route, [&route] { route.pop(); });
        TirButton *save = dialogButton(u"Salvar"_s, TirButtonKind::filled, u"cards-limit-save"_s);
        QObject::connect(save, &QAbstractButton::clicked, editor, [editor] { editor->save(); });
        // Without a limit the number field is hidden and cannot usefully take the focus, so the
        // switch gets it.
        route.setInitialFocus(limit ? static_cast<QWidget *>(editor->input()) : editor->limitSwitch());
        return new TirAlertDialog(u"Cards novos por dia"_s, editor, {cancel, save}, false, kDialogWidth);
    };
    QCoro::Task<QVariant> showing = showOwnedDialog(build, context, {});
    const QVariant result = co_await std::move(showing);
    const QVariantMap map = result.toMap();
    // Testing for the key keeps the present limit on cancel. Looking only at the value would
    // confuse a cancelled dialog with a saved "no limit", as both read as null. Saving 30 gives a
    // map with 30 under the key, and that number goes to the controller.
    if (!cards || !map.contains(u"limit"_s))
        co_return;
    const QVariant value = map.value(u"limit"_s);
    (void)cards->setNewPerDay(value.isNull() ? std::nullopt : std::optional<qint64>(value.toLongLong()));
}

} // namespace tirven
