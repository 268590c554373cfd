/*
 * Builds the form for inserting or editing a two-part formula and runs it as a dialog.
 * showNoteMathDialog() creates the two line edits, puts the form into a dialog route and awaits
 * the value the route is popped with. The handlers for typing, choosing a kind and converting set
 * their messages first and call refresh() last, because it derives labels, visibility and preview
 * from the current state. A formula leaves only through apply(), once checkPart() has accepted
 * both parts; cancelling gives an empty result.
 */
#include "ui/editor/note_math_dialog.h"

#include "base/errors.h"
#include "domain/notes/note_math_commands.h"
#include "ui/editor/note_dialog_pieces.h"
#include "ui/editor/note_math_view.h"
#include "ui/kit/dialogs/tir_alert_dialog.h"
#include "ui/kit/kit_field.h"
#include "ui/kit/tir_button.h"
#include "ui/kit/tir_buttons.h"
#include "ui/kit/tir_colors.h"
#include "ui/kit/tir_dialog_route.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

constexpr QRgb kMathErrorColor = 0xFFEE8383;

// At most `max` grapheme clusters, so an accent or an emoji is never cut in half.
QString capClusters(const QString &text, int max)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int clusters = 0;
    // The finder answers -1 past the last boundary, which ends the loop and returns a short text
    // whole. With a max of 2, an "e" with a combining accent followed by "xy" has boundaries at 2,
    // 3 and 4, so the cut falls at 3 and the accent stays with its letter.
    for (qsizetype at = finder.toNextBoundary(); at > 0; at = finder.toNextBoundary()) {
        if (++clusters == max)
            return at < text.size() ? text.left(at) : text;
    }
    return text;
}

} // namespace

// With `initial` given, its kind overrides `kind`. The two line edits come from the opener; the
// form reparents them but they are not its own to delete.
NoteMathDialog::NoteMathDialog(NoteMathKind kind, std::optional<NoteMath> initial, QLineEdit *top,
                               QLineEdit *bottom, QWidget *parent)
    : QWidget(parent)
    , _kind(initial ? initial->kind : kind)
    , _editing(initial.has_value())
    , _top(top)
    , _bottom(bottom)
{
    setObjectName(u"math-dialog"_s);
    const NoteMathKindTexts texts = textsOf(_kind);
    // setText() does not emit textEdited, so filling in the parts counts as no edit, here and
    // wherever the code replaces a field's text.
    _top->setText(initial ? initial->top : texts.topSample);
    _bottom->setText(initial ? initial->bottom : texts.bottomSample);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->setAlignment(Qt::AlignTop | Qt::AlignLeft);

    // The kind is fixed while editing: _kindButtons then stays empty and the loop over it in
    // refresh() does nothing.
    if (!_editing) {
        auto *kinds = new QHBoxLayout;
        kinds->setSpacing(4);
        for (NoteMathKind each : kNoteMathKinds) {
            auto *button = new TirButton(textsOf(each).label, TirButtonKind::text, this);
            button->setObjectName(u"math-kind-"_s + nameOf(each));
            button->setAccessibleName(textsOf(each).label);
            button->setButtonStyle(noteChoiceButtonStyle());
            connect(button, &QAbstractButton::clicked, this, [this, each] { chooseKind(each); });
            kinds->addWidget(button);
            // Kept in the order of kNoteMathKinds, since refresh() pairs the button at an index
            // with the kind at the same index.
            _kindButtons.append(button);
        }
        kinds->addStretch();
        column->addLayout(kinds);
        column->addSpacing(12);
    }

    const KitFieldLook look = kitFieldLook(parent ? parent : this);
    const auto addField = [&](QLineEdit *field, const QString &key, QLabel *&label) {
        // `label` is a reference to the member, so refresh() can fill in the text, which depends
        // on the kind.
        label = new QLabel(this);
        label->setBuddy(field);
        column->addWidget(label);
        column->addSpacing(4);
        field->setParent(this);
        field->setObjectName(key);
        makeKitField(field, look);
        // Lets eventFilter() see the input-method events that keep _composing up to date.
        field->installEventFilter(this);
        // Emitted for the user's typing only, so writing the capped text back does not call this
        // handler again.
        connect(field, &QLineEdit::textEdited, this, [this, field](const QString &text) {
            const QString capped = capClusters(text, kMaxClusters);
            if (capped != text)
                field->setText(capped);
            edited();
        });
        column->addWidget(field);
    };
    addField(_top, u"math-top"_s, _topLabel);
    column->addSpacing(8);
    addField(_bottom, u"math-bottom"_s, _bottomLabel);
    connect(_top, &QLineEdit::returnPressed, this, [this] { _bottom->setFocus(Qt::TabFocusReason); });
    connect(_bottom, &QLineEdit::returnPressed, this, [this] { apply(); });

    auto *convert = new TirButton(u"Converter comandos"_s, TirButtonKind::text, this);
    convert->setObjectName(u"math-convert-commands"_s);
    convert->setAccessibleName(u"Converter comandos"_s);
    convert->setLeadingIcon(new NoteWandIcon);
    connect(convert, &QAbstractButton::clicked, this, [this] { convertCommands(); });
    column->addWidget(convert, 0, Qt::AlignLeft);
    column->addWidget(noteDialogNote(
        u"Ex.: \\sum → ∑, \\alpha → α, \\bar{x} → x̄. Outros comandos permanecem como texto."_s, this));

    _status = noteDialogNote({}, this);
    _status->setObjectName(u"math-conversion-status"_s);
    _status->setContentsMargins(0, 8, 0, 0);
    column->addWidget(_status);
    column->addSpacing(12);

    // Starts with an empty formula as a placeholder; the refresh() at the end of the constructor
    // sets the real one or hides the view.
    _preview = new NoteMathView(NoteMath{}, NoteStyle{}, kContentWidth, this);
    _preview->setObjectName(u"math-preview"_s);
    column->addWidget(_preview, 0, Qt::AlignHCenter);
    column->addSpacing(12);
    column->addWidget(
        noteDialogNote(u"Letras, números e símbolos, sem calcular. Duplo clique na expressão ou "
                       u"selecione e pressione Enter para editar."_s,
                       this));

    _error = new QLabel(this);
    _error->setObjectName(u"math-error"_s);
    _error->setWordWrap(true);
    _error->setContentsMargins(0, 8, 0, 0);
    QPalette errorPalette = _error->palette();
    errorPalette.setColor(QPalette::WindowText, QColor::fromRgba(kMathErrorColor));
    _error->setPalette(errorPalette);
    column->addWidget(_error);
    // Comes last because it touches the labels, the status, the error and the preview. The title
    // label is not set yet and is skipped.
    refresh();
}

QString NoteMathDialog::title() const
{
    return (_editing ? u"Editar "_s : u"Inserir "_s) + textsOf(_kind).label.toLower();
}

bool NoteMathDialog::canAct() const
{
    if (_closing)
        return false;
    // Outside a route only _closing counts. Within one, a route that is closing or lies under
    // another dialog blocks applying, converting and closing, so a second click cannot pop it
    // twice.
    const TirDialogRoute *route = TirDialogRoute::of(this);
    return !route || (!route->isClosing() && route->isTopmost());
}

std::optional<NoteMath> NoteMathDialog::preview() const
{
    // checkPart() throws FormatError for a part it refuses. Here that only means there is nothing
    // to preview; the message is left to apply(), so half-typed input brings up no error.
    try {
        return NoteMath{_kind, NoteMath::checkPart(_top->text()), NoteMath::checkPart(_bottom->text())};
    } catch (const FormatError &) {
        return std::nullopt;
    }
}

void NoteMathDialog::chooseKind(NoteMathKind kind)
{
    if (_editing || _closing)
        return;
    // Each part is compared with the old kind's sample on its own: with an untouched top and a
    // typed bottom, only the top changes. Typed text equal to the sample counts as untouched.
    const NoteMathKindTexts was = textsOf(_kind);
    const NoteMathKindTexts next = textsOf(kind);
    // Only the proposed parts follow the kind; what the student typed stays.
    if (_top->text() == was.topSample)
        _top->setText(next.topSample);
    if (_bottom->text() == was.bottomSample)
        _bottom->setText(next.bottomSample);
    _kind = kind;
    _error->clear();
    _status->clear();
    refresh();
}

void NoteMathDialog::apply()
{
    if (!canAct())
        return;
    try {
        // Both parts are checked before close() is called, so a refused part keeps the dialog open
        // with everything typed still in place.
        NoteMath math{_kind, NoteMath::checkPart(_top->text()), NoteMath::checkPart(_bottom->text())};
        close(std::move(math));
    } catch (const FormatError &e) {
        _error->setText(e.message());
        refresh();
    }
}

void NoteMathDialog::convertCommands()
{
    if (!canAct())
        return;
    // Letters still being composed are not yet part of text(), so a conversion now would work on
    // an unfinished part.
    if (_composing[0] || _composing[1]) {
        _error->setText(u"Conclua a digitação antes de converter."_s);
        refresh();
        return;
    }
    bool changed = false;
    for (QLineEdit *field : {_top, _bottom}) {
        const QString converted = convertNoteMathCommands(field->text());
        if (converted != field->text()) {
            // Not an edit: the status line stays until the next keystroke.
            field->setText(converted);
            field->setCursorPosition(int(converted.size()));
            changed = true;
        }
    }
    _error->clear();
    _status->setText(changed ? u"Comandos convertidos. Confira a prévia antes de salvar."_s
                             : u"Nenhum comando reconhecido. O texto foi mantido."_s);
    refresh();
    // Tells assistive technology about the new status explicitly, and only after refresh() has
    // made the label visible.
    QAccessibleValueChangeEvent announce(_status, _status->text());
    QAccessible::updateAccessibility(&announce);
}

void NoteMathDialog::close(std::optional<NoteMath> result)
{
    if (!canAct())
        return;
    // Set before pop(), so anything the closing sets off on this form finds canAct() false.
    _closing = true;
    // An invalid QVariant stands for a cancelled dialog; showNoteMathDialog() recognises it by its
    // type.
    if (TirDialogRoute *route = TirDialogRoute::of(this))
        route->pop(result ? QVariant::fromValue(*result) : QVariant());
}

void NoteMathDialog::edited()
{
    // Both messages speak of the text as it was before this keystroke.
    _error->clear();
    _status->clear();
    refresh();
}

void NoteMathDialog::refresh()
{
    const NoteMathKindTexts texts = textsOf(_kind);
    _topLabel->setText(texts.topLabel);
    _bottomLabel->setText(texts.bottomLabel);
    _top->setAccessibleName(texts.topLabel);
    _bottom->setAccessibleName(texts.bottomLabel);
    for (int i = 0; i < _kindButtons.size(); ++i)
        _kindButtons[i]->setSelected(kNoteMathKinds[size_t(i)] == _kind);
    // Hidden while empty, since a hidden label takes no room in the column while a visible one
    // would still add its top margin.
    _status->setVisible(!_status->text().isEmpty());
    _error->setVisible(!_error->text().isEmpty());
    const std::optional<NoteMath> math = preview();
    if (math)
        _preview->setMath(*math);
    // While a part is refused the view keeps its last formula but is hidden, so an outdated
    // preview does not stand beside the new text.
    _preview->setVisible(math.has_value());
    // Set only after construction, through setTitleLabel(); from then on the dialog's title
    // follows the chosen kind.
    if (_title)
        _title->setText(title());
}

bool NoteMathDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::InputMethod && (watched == _top || watched == _bottom)) {
        const auto *input = static_cast<QInputMethodEvent *>(event);
        // Index 0 is the top field, 1 the bottom one. A composition is open as long as its preedit
        // text is not empty; committing or cancelling it sends an empty one. The event itself
        // still goes on to the field.
        _composing[watched == _top ? 0 : 1] = !input->preeditString().isEmpty();
    }
    return QWidget::eventFilter(watched, event);
}

QCoro::Task<std::optional<NoteMath>> showNoteMathDialog(QWidget *context, NoteMathKind kind,
                                                        std::optional<NoteMath> initial)
{
    // The opener owns the two text controllers and deletes them once the dialog has gone.
    auto *top = new QLineEdit;
    auto *bottom = new QLineEdit;
    // Captures by reference: the locals and parameters live in this coroutine's frame, which lasts
    // through the co_await below.
    const TirDialogRoute::Builder build = [&](TirDialogRoute &route) -> QWidget * {
        auto *form = new NoteMathDialog(kind, initial, top, bottom, &route);
        auto *cancel = new TirButton(u"Cancelar"_s, TirButtonKind::text);
        cancel->setObjectName(u"math-cancel"_s);
        cancel->setAccessibleName(u"Cancelar"_s);
        // The form is the connection's context, so the click is disconnected once the form is
        // destroyed.
        QObject::connect(cancel, &QAbstractButton::clicked, form, [form] { form->close(); });
        auto *apply = new TirButton(form->applyText(), TirButtonKind::filled);
        apply->setObjectName(u"math-apply"_s);
        apply->setAccessibleName(form->applyText());
        QObject::connect(apply, &QAbstractButton::clicked, form, [form] { form->apply(); });
        route.setInitialFocus(top);
        auto *dialog =
            new TirAlertDialog(form->title(), form, {cancel, apply}, true, NoteMathDialog::kContentWidth);
        // Possible only now, because the label belongs to the dialog that has just been built
        // around the form.
        form->setTitleLabel(dialog->titleLabel());
        return dialog;
    };
    QList<QObject *> owned{top, bottom};
    const QVariant result = co_await showOwnedDialog(build, context, std::move(owned), true, true);
    // Tested by type, because value() on anything else would return a default formula that looks
    // like an answer.
    if (result.metaType() != QMetaType::fromType<NoteMath>())
        co_return std::nullopt;
    co_return result.value<NoteMath>();
}

} // namespace tirven
