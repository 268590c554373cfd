/*
 * Shows the form that adds or edits a study block and carries out its save and delete. Opening it
 * runs a dialog route whose builder creates the editor and the action buttons, then joins them
 * through setActions. Typing, stepping and choosing a discipline end in refresh, which derives the
 * labels and the allowed steps from the fields. The editor keeps the data revision and disciplines
 * it started with; choosing compares that revision, while saving and deleting hand it to the
 * controller, and a refusal leaves the form open with a message. Success pops the route with true.
 */
#include "ui/pages/sessions/block_editor_dialog.h"

#include "application/study/study_controller.h"
#include "base/errors.h"
#include "ui/kit/dialogs/confirm_action.h"
#include "ui/kit/dialogs/tir_alert_dialog.h"
#include "ui/kit/duration_step_input.h"
#include "ui/kit/overlay_host.h"
#include "ui/kit/surfaces.h"
#include "ui/kit/tir_buttons.h"
#include "ui/kit/tir_colors.h"
#include "ui/kit/tir_dialog_route.h"
#include "ui/kit/tir_fonts.h"
#include "ui/kit/tir_form_button.h"
#include "ui/kit/tir_form_icon.h"
#include "ui/kit/tir_icon_button.h"
#include "ui/pages/sessions/block_subject_dialog.h"
#include "ui/pages/sessions/session_dialog_parts.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QScopeGuard>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

// Shown when the fields give no total and also when the total is 0, which totalOf accepts but save
// does not.
const QString kBlockDurationMessage =
    u"Use de 0 a 24 horas e de 0 a 59 minutos, com total entre 1 minuto e 24 horas."_s;

// Takes one or two ASCII digits, so "07" gives 7. An empty field is no number rather than zero,
// which leaves the editor without a total until it is filled.
std::optional<int> blockEditorNumber(const QString &text)
{
    if (text.isEmpty() || text.size() > 2)
        return std::nullopt;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
    }
    return text.toInt();
}

// True when some other open dialog lies over `context`'s content view above the dialog holding it.
bool blockEditorCovered(QWidget *context)
{
    const TirDialogRoute *own = TirDialogRoute::of(context);
    const QList<TirDialogRoute *> routes =
        overlayHostOf(context)->findChildren<TirDialogRoute *>(QString(), Qt::FindDirectChildrenOnly);
    // Qt keeps child widgets in stacking order, so the last route that is not closing is the top
    // one. When `own` is null, any open route counts as covering.
    const TirDialogRoute *top = nullptr;
    for (TirDialogRoute *route : routes) {
        if (!route->isClosing())
            top = route;
    }
    return top && top != own;
}

} // namespace

// The revision and the discipline list are taken together, so the list shown belongs to the
// revision later checked. Both stay fixed for the life of the editor.
BlockEditor::BlockEditor(StudyController &controller, std::optional<StudyBlock> block, TirDialogRoute &route,
                         QWidget *parent)
    : QWidget(parent)
    , _controller(&controller)
    , _block(std::move(block))
    , _route(route)
    , _revision(controller.dataRevision())
    , _subjects(controller.state()->disciplines())
{
    setObjectName(u"block-editor"_s);
    if (_block)
        _subject = _block->disciplineId;
    const qint64 planned = _block ? _block->plannedMs : kDefaultMs;

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Header.
    auto *captionRow = new QHBoxLayout;
    captionRow->setSpacing(8);
    auto *timer = new TirFormIcon(TirFormGlyph::timer, this);
    timer->setIconSize(18);
    timer->setColor(brandAccent(parent ? parent : this));
    captionRow->addWidget(timer);
    QLabel *caption = sessionDialogLabel(u"SESSÃO DE FOCO"_s, 11, 700, TirColors::muted, this, true);
    captionRow->addWidget(caption);
    captionRow->addStretch();
    column->addLayout(captionRow);
    column->addSpacing(6);
    QLabel *title =
        sessionDialogLabel(isCreating() ? u"Adicionar Bloco de Estudo"_s : u"Editar Bloco de Estudo"_s, 22,
                           600, TirColors::lightInk, this);
    title->setObjectName(u"block-editor-title"_s);
    title->setContentsMargins(0, 0, 40, 0);
    column->addWidget(title);
    column->addSpacing(4);
    column->addWidget(sessionDialogLabel(u"Ajuste a disciplina e a duração desta sessão."_s, 13, 400,
                                         TirColors::muted, this));
    column->addSpacing(20);

    // Discipline.
    column->addWidget(sessionDialogLabel(u"DISCIPLINA"_s, 11, 700, TirColors::muted, this, true));
    column->addSpacing(8);
    _subjectButton = new TirFormButton(QString(), TirFormButtonKind::wide, TirFormGlyph::school, this);
    _subjectButton->setObjectName(u"block-subject"_s);
    _subjectButton->setTrailing(TirFormGlyph::search);
    // The click does not wait for the picker: chooseSubject runs on after this handler returns,
    // and `_choosing` keeps a second picker from opening.
    connect(_subjectButton, &QAbstractButton::clicked, this, [this] {
        if (!_choosing)
            chooseSubject();
    });
    column->addWidget(_subjectButton);
    // The label of the button, readable on its own by tests and screen readers.
    _subjectName = new QLabel(_subjectButton);
    _subjectName->setObjectName(u"block-subject-name"_s);
    _subjectName->hide();
    column->addSpacing(6);
    _subjectHint = sessionDialogLabel(QString(), 12, 400, TirColors::muted, this);
    _subjectHint->setObjectName(u"block-subject-hint"_s);
    column->addWidget(_subjectHint);
    column->addSpacing(20);

    // Duration.
    column->addWidget(sessionDialogLabel(u"Duração da sessão"_s, 15, 600, TirColors::lightInk, this));
    column->addSpacing(4);
    column->addWidget(
        sessionDialogLabel(u"Digite, use + / \u2212, setas do teclado ou role sobre os números."_s, 12, 400,
                           TirColors::muted, this));
    column->addSpacing(12);
    // 5'400'000 ms gives 1 hour, and 90 % 60 = 30 minutes. Any part below a whole minute is
    // dropped, and the minutes are padded to two digits.
    _hours = new QLineEdit(QString::number(planned / 3'600'000));
    _minutes = new QLineEdit(u"%1"_s.arg((planned / 60'000) % 60, 2, 10, QChar(u'0')));
    QWidget *hoursPart =
        durationPart(u"block-hours"_s, u"HORAS"_s, u"h"_s, _hours, _hoursInput, _hoursMinus, _hoursPlus);
    QWidget *minutesPart = durationPart(u"block-minutes"_s, u"MINUTOS"_s, u"min"_s, _minutes, _minutesInput,
                                        _minutesMinus, _minutesPlus);
    // These connections have to come after durationPart, which fills in the button pointers.
    connect(_hoursMinus, &QAbstractButton::clicked, this, [this] { step(-60); });
    connect(_hoursPlus, &QAbstractButton::clicked, this, [this] { step(60); });
    connect(_minutesMinus, &QAbstractButton::clicked, this, [this] { step(-1); });
    connect(_minutesPlus, &QAbstractButton::clicked, this, [this] { step(1); });
    // Side by side while the row has 420 pixels for them, else stacked.
    auto *parts = new QBoxLayout(kContentWidth >= 420 ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    parts->setSpacing(12);
    parts->addWidget(hoursPart, 1);
    parts->addWidget(minutesPart, 1);
    column->addLayout(parts);
    column->addSpacing(16);

    column->addWidget(sessionDialogLabel(
        isCreating()
            ? u"O novo bloco começa sem tempo estudado e não interrompe a sessão atual. Usar uma "
              "disciplina existente não altera seu planejamento."_s
            : u"Ao salvar, este bloco será pausado. O histórico permanece nas disciplinas em que você "
              "estudou. O planejamento das disciplinas existentes não muda."_s,
        12, 400, TirColors::muted, this));
    _error = sessionDialogLabel(QString(), 13, 500, tirDangerColor().rgba(), this);
    _error->setObjectName(u"block-editor-error"_s);
    _error->hide();
    column->addSpacing(10);
    column->addWidget(_error);
    // Comes last because it touches the buttons, inputs and labels created above.
    refresh();
}

// Builds either the hours or the minutes part, told apart by the end of `key`. The input and both
// buttons go back through the reference parameters into the editor's members, where refresh later
// switches them on and off.
QWidget *BlockEditor::durationPart(const QString &key, const QString &caption, const QString &suffix,
                                   QLineEdit *field, DurationStepInput *&input, TirIconButton *&minus,
                                   TirIconButton *&plus)
{
    const bool hours = key.endsWith(u"hours");
    auto *part = new QWidget(this);
    auto *column = new QVBoxLayout(part);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(sessionDialogLabel(caption, 11, 700, TirColors::muted, part, true));
    auto *row = new QHBoxLayout;
    row->setSpacing(6);
    const auto stepButton = [&](TirFormGlyph glyph, const QString &suffixKey, const QString &tip) {
        auto *button = new TirIconButton(new TirFormIcon(glyph), part);
        button->setButtonStyle(tirBareIconStyle(QColor::fromRgba(TirColors::lightInk), brandAccent(this)));
        button->setObjectName(key + suffixKey);
        button->setToolTip(tip);
        button->setAccessibleName(tip);
        return button;
    };
    // Tab follows the order in which the controls join the part: minus, field, plus, as they stand.
    minus = stepButton(TirFormGlyph::minus, u"-minus"_s,
                       hours ? u"Diminuir uma hora"_s : u"Diminuir um minuto"_s);
    // Starts without steps; refresh supplies them once both fields and all buttons exist.
    input = new DurationStepInput(field, {}, {}, part);
    plus =
        stepButton(TirFormGlyph::plus, u"-plus"_s, hours ? u"Aumentar uma hora"_s : u"Aumentar um minuto"_s);

    field->setObjectName(key);
    field->setAccessibleName(hours ? u"Horas"_s : u"Minutos"_s);
    // Limits only the form of the text: 75 minutes can still be typed, and it is totalOf that
    // turns it down.
    field->setValidator(new QRegularExpressionValidator(QRegularExpression(u"\\d{0,2}"_s), field));
    field->setMaxLength(2);
    field->setAlignment(Qt::AlignCenter);
    field->setInputMethodHints(Qt::ImhDigitsOnly);
    styleSessionDialogField(field, this);
    QFont digits = TirFonts::text(18, 600);
    field->setFont(digits);
    field->setMinimumWidth(56);
    // textEdited reports the user's typing but not setText, so step() has to clear the error and
    // refresh by itself.
    connect(field, &QLineEdit::textEdited, this, [this] {
        clearError();
        refresh();
    });
    connect(field, &QLineEdit::returnPressed, this, [this] { save(); });
    row->addWidget(minus);
    row->addWidget(input, 1);
    QLabel *unit = sessionDialogLabel(suffix, 13, 500, TirColors::muted, part, true);
    row->addWidget(unit);
    row->addWidget(plus);
    column->addLayout(row);
    return part;
}

// Gives the minutes of both fields together, or nothing when either is unusable. "24" with "00"
// gives 1440 and passes, while "24" with "01" gives 1441 and fails. Zero passes, so that stepping
// can go through it.
std::optional<int> BlockEditor::totalOf(const QString &hours, const QString &minutes)
{
    const std::optional<int> h = blockEditorNumber(hours);
    const std::optional<int> m = blockEditorNumber(minutes);
    if (!h || !m || *h > 24 || *m > 59 || *h * 60 + *m > 1'440)
        return std::nullopt;
    return *h * 60 + *m;
}

std::optional<int> BlockEditor::total() const
{
    return totalOf(_hours->text(), _minutes->text());
}

QString BlockEditor::error() const
{
    // Asks for the label's own hidden flag, not its visibility, so the message can be read even
    // while the dialog is not on screen.
    return _error->isHidden() ? QString() : _error->text();
}

QString BlockEditor::staleMessage() const
{
    return isCreating() ? u"As disciplinas mudaram. Feche e abra a criação novamente."_s
                        : u"Este bloco mudou. Feche e abra a edição novamente."_s;
}

QString BlockEditor::subjectLabel() const
{
    // A drafted discipline wins over a chosen one, the same precedence save uses. An id that is
    // not in the kept list falls through to the prompt text.
    if (_draft)
        return _draft->name;
    if (_subject) {
        for (const DisciplineRef &discipline : _subjects) {
            if (discipline->id == *_subject)
                return discipline->name;
        }
    }
    return u"Escolher ou cadastrar disciplina"_s;
}

void BlockEditor::refresh()
{
    const QString label = subjectLabel();
    _subjectButton->setText(label);
    _subjectButton->setAccessibleName(u"Disciplina: "_s + label);
    _subjectButton->setEnabled(!_choosing);
    _subjectButton->updateGeometry();
    _subjectButton->update();
    _subjectName->setText(label);
    _subjectHint->setText(_draft ? u"Nova disciplina · será cadastrada ao confirmar o bloco."_s
                                 : u"Clique para buscar uma disciplina ou cadastrar uma nova."_s);

    const std::optional<int> t = total();
    // A step is open only if its result stays within 0 to 1440 minutes: at 1380 an hour more just
    // reaches 1440, and at 59 an hour less is closed. Without a valid total all four are closed.
    const bool hoursDown = t && *t >= 60;
    const bool hoursUp = t && *t <= 1'380;
    const bool minutesDown = t && *t >= 1;
    const bool minutesUp = t && *t <= 1'439;
    _hoursMinus->setEnabled(hoursDown);
    _hoursPlus->setEnabled(hoursUp);
    _minutesMinus->setEnabled(minutesDown);
    _minutesPlus->setEnabled(minutesUp);
    const auto stepBy = [this](int delta) { return [this, delta] { step(delta); }; };
    // The input gets the same limits as the buttons: a closed direction receives a null step. Both
    // ways of stepping end in step().
    _hoursInput->setSteps(hoursUp ? DurationStepInput::Step(stepBy(60)) : nullptr,
                          hoursDown ? DurationStepInput::Step(stepBy(-60)) : nullptr);
    _minutesInput->setSteps(minutesUp ? DurationStepInput::Step(stepBy(1)) : nullptr,
                            minutesDown ? DurationStepInput::Step(stepBy(-1)) : nullptr);
}

void BlockEditor::showError(const QString &message)
{
    _error->setText(message);
    _error->show();
}

void BlockEditor::clearError()
{
    _error->clear();
    _error->hide();
}

void BlockEditor::step(int delta)
{
    // Steps the total rather than one field, so minutes carry into hours: 1 h 59 is 119, plus 1 is
    // 120, shown as "2" and "00". One minute less than 1 h 00 gives "0" and "59". Unusable text or
    // a result out of range leaves the fields as they are.
    const std::optional<int> t = total();
    if (!t || *t + delta < 0 || *t + delta > 1'440)
        return;
    const int next = *t + delta;
    _hours->setText(QString::number(next / 60));
    _minutes->setText(u"%1"_s.arg(next % 60, 2, 10, QChar(u'0')));
    clearError();
    refresh();
}

void BlockEditor::setActions(TirFormButton *save, TirFormButton *remove)
{
    // The parameter `save` hides the method of that name, hence the explicit this->. `remove` is
    // null when a block is being created.
    connect(save, &QAbstractButton::clicked, this, [this] { this->save(); });
    if (remove) {
        connect(remove, &QAbstractButton::clicked, this, [this] {
            // Kept running past this click: the confirmation outlives it.
            deleteBlock();
        });
    }
}

void BlockEditor::save()
{
    // Enter in either field and the save button both lead here. The flag stays set after a
    // success, so a closing dialog cannot save the same block again.
    if (_saving)
        return;
    const std::optional<int> t = total();
    if (!t || *t < 1) {
        showError(kBlockDurationMessage);
        return;
    }
    if (!_draft && !_subject) {
        showError(u"Escolha ou cadastre uma disciplina."_s);
        return;
    }
    if (!_controller) {
        showError(staleMessage());
        return;
    }
    _saving = true;
    // With a draft no id is passed, even if a discipline was chosen earlier; the controller
    // receives one or the other.
    const std::optional<QString> disciplineId = _draft ? std::nullopt : _subject;
    bool saved = false;
    try {
        saved = isCreating() ? _controller->addStudyBlock(*t, disciplineId, _revision, _draft)
                             : _controller->updateBlock(*_block, *t, disciplineId, _revision, _draft);
    } catch (const Error &error) {
        // Cleared before the message is shown, so the user can correct the entry and save again.
        _saving = false;
        showError(error.message());
        return;
    }
    if (saved) {
        _route.pop(true);
        return;
    }
    _saving = false;
    // The controller returned false without throwing, which the form reports as data that changed
    // since it was opened.
    showError(staleMessage());
}

QCoro::Task<> BlockEditor::chooseSubject()
{
    if (_choosing)
        co_return;
    // The picker would offer the list kept from the start, so it does not open once the data has
    // moved on.
    if (!_controller || _controller->dataRevision() != _revision) {
        showError(staleMessage());
        co_return;
    }
    // The button is disabled while the picker is open, which sends its focus elsewhere; a
    // keyboard user gets it back on the button once the picker closes.
    const bool hadFocus = _subjectButton->hasFocus();
    _choosing = true;
    refresh();
    // The editor can be destroyed while the picker is open. After the wait, no member may be
    // touched until this pointer has been tested.
    QPointer<BlockEditor> self(this);
    QCoro::Task<std::optional<BlockSubjectSelection>> picking =
        blockSubjectDialog(this, _subjects, _draft ? std::nullopt : _subject, _draft);
    const std::optional<BlockSubjectSelection> selection = co_await std::move(picking);
    if (!self)
        co_return;
    // Reset before the refresh on each path below, since refresh enables the button only when no
    // choice is in progress.
    _choosing = false;
    // Runs when the coroutine leaves this scope, after refresh has enabled the button again; a
    // disabled button would not accept the focus.
    const auto refocus = qScopeGuard([this, hadFocus] {
        if (hadFocus && _subjectButton->isEnabled())
            _subjectButton->setFocus(Qt::OtherFocusReason);
    });
    if (!selection) {
        refresh();
        co_return;
    }
    // Checked a second time because the data may have changed while the picker was open. The
    // lookup of the id applies only to an existing discipline, as a selection without an id has
    // nothing to find.
    const bool moved = !_controller || _controller->dataRevision() != _revision;
    bool gone = false;
    if (!moved && selection->disciplineId) {
        const QList<DisciplineRef> &current = _controller->state()->disciplines();
        gone = std::none_of(current.cbegin(), current.cend(),
                            [&](const DisciplineRef &d) { return d->id == *selection->disciplineId; });
    }
    if (moved || gone) {
        refresh();
        showError(staleMessage());
        co_return;
    }
    // Assigned even when empty, so picking an existing discipline drops an earlier draft. Picking
    // a draft leaves the old `_subject` in place, which does no harm because the draft is looked
    // at first everywhere.
    _draft = selection->draft;
    if (selection->disciplineId)
        _subject = selection->disciplineId;
    clearError();
    refresh();
}

QCoro::Task<> BlockEditor::deleteBlock()
{
    if (!_block)
        co_return;
    QPointer<BlockEditor> self(this);
    QCoro::Task<bool> asking = confirmAction(this, u"Excluir esta sessão?"_s,
                                             u"Só esta sessão sai da fila. A disciplina continua, com o "
                                             u"tempo já estudado, as anotações, os materiais e os "
                                             "flashcards."_s,
                                             u"Excluir sessão"_s);
    const bool yes = co_await std::move(asking);
    // The order matters: `_route` is a member, so `self` has to be tested before it is read. A
    // route already closing is left alone, so it is not popped twice.
    if (!yes || !self || _route.isClosing())
        co_return;
    // A missing controller and a refused removal both end in the message below, with the dialog
    // still open.
    if (_controller && _controller->removeEditedBlock(*_block, _revision)) {
        _route.pop(true);
        co_return;
    }
    showError(staleMessage());
}

namespace {

QCoro::Task<> openBlockEditor(QWidget *context, StudyController &controller, std::optional<StudyBlock> block)
{
    // Read before the builder moves `block` into the editor. For the same reason the builder can
    // serve only one call.
    const bool creating = !block.has_value();
    const TirDialogRoute::Builder build = [&](TirDialogRoute &route) -> QWidget * {
        auto *editor = new BlockEditor(controller, std::move(block), route, &route);
        QList<QWidget *> actions;
        TirFormButton *remove = nullptr;
        if (!creating) {
            remove = new TirFormButton(u"Excluir sessão"_s, TirFormButtonKind::danger, TirFormGlyph::remove);
            remove->setObjectName(u"block-editor-delete"_s);
            actions.append(remove);
        }
        auto *cancel = new TirFormButton(u"Cancelar"_s, TirFormButtonKind::text);
        cancel->setObjectName(u"block-editor-cancel"_s);
        // Pops without a result, unlike a save or delete, which pops with true.
        QObject::connect(cancel, &QAbstractButton::clicked, &route, [&route] { route.pop(); });
        actions.append(cancel);
        auto *save = new TirFormButton(creating ? u"Adicionar bloco"_s : u"Salvar bloco"_s,
                                       TirFormButtonKind::filled, TirFormGlyph::check);
        save->setObjectName(u"block-editor-save"_s);
        actions.append(save);
        editor->setActions(save, remove);
        route.setInitialFocus(editor->hoursField());
        auto *dialog = new TirAlertDialog(QString(), editor, actions, true, BlockEditor::kContentWidth);
        // The editor draws its own heading, so the dialog's empty title is hidden.
        dialog->titleLabel()->hide();
        addSessionDialogClose(dialog, u"block-editor-close"_s,
                              creating ? u"Fechar criação"_s : u"Fechar edição"_s, [&route] { route.pop(); });
        return dialog;
    };
    // The builder holds references to this coroutine's locals, and waiting here keeps them alive
    // until the dialog is done.
    co_await showTirDialog(build, context, true);
}

} // namespace

QCoro::Task<> addBlockDialog(QWidget *context, StudyController &controller)
{
    // Passing no block is what puts the editor in creating mode.
    QCoro::Task<> opening = openBlockEditor(context, controller, std::nullopt);
    co_await std::move(opening);
}

QCoro::Task<> editBlockDialog(QWidget *context, StudyController &controller, StudyBlock block)
{
    // Opens only for a block still among the controller's blocks, matched by id, and only when no
    // other dialog lies on top, so a repeated request does not stack a second editor. Otherwise it
    // ends without a message.
    const QList<StudyBlockRef> &blocks = controller.state()->blocks();
    const bool held = std::any_of(blocks.cbegin(), blocks.cend(),
                                  [&](const StudyBlockRef &b) { return b->id == block.id; });
    if (!held || blockEditorCovered(context))
        co_return;
    QCoro::Task<> opening = openBlockEditor(context, controller, std::move(block));
    co_await std::move(opening);
}

} // namespace tirven
