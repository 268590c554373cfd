/*
 * Shows one discipline as a form for its name, its colour and the minutes of its sessions, and can
 * lead to its removal. Edits stay in the fields until save(), which checks them, compares the
 * controller's data with the copy taken at opening and only then writes. The total and the session
 * fields follow each other: typing in a session rewrites the total by sum(), typing in the total
 * rewrites the sessions by splitTotal(). Removal asks for confirmation first and locks the form
 * through _busy while it runs. The free functions at the end build the confirmation and the dialog
 * around the editor.
 */
#include "ui/pages/study/discipline_editor_dialog.h"

#include "application/flashcards/flashcard_controller.h"
#include "application/study/study_controller.h"
#include "base/errors.h"
#include "base/text.h"
#include "domain/disciplines/discipline_order.h"
#include "domain/disciplines/master_disciplines.h"
#include "ui/kit/dialogs/tir_alert_dialog.h"
#include "ui/kit/discipline_color_picker.h"
#include "ui/kit/duration_step_input.h"
#include "ui/kit/formatters.h"
#include "ui/kit/section_title.h"
#include "ui/kit/surfaces.h"
#include "ui/kit/tir_button.h"
#include "ui/kit/tir_buttons.h"
#include "ui/kit/tir_colors.h"
#include "ui/kit/tir_dialog_route.h"
#include "ui/kit/tir_fonts.h"
#include "ui/kit/tir_form_button.h"
#include "ui/kit/tir_form_icon.h"
#include "ui/kit/tir_icon_button.h"
#include "ui/pages/sessions/session_dialog_parts.h"
#include "ui/pages/study/discipline_removal_steps.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QResizeEvent>
#include <QTextBoundaryFinder>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

const QString kEditorStale =
    u"As sessões mudaram enquanto esta janela estava aberta. Feche e abra novamente."_s;
// Key of the total's row in _rowParts. It shares that map with the session ids, and makeRow()
// tells the total from a session by this text alone, so no session may carry it.
const QString kEditorTotalId = u"total"_s;
constexpr qint64 kEditorMinMinutes = 1;
constexpr qint64 kEditorMaxMinutes = 1'440;
constexpr qint64 kEditorStep = 5;
// Used for a new session when there is no last row with valid minutes to copy.
constexpr qint64 kEditorNewMinutes = 60;

// The text cut to `limit` user-perceived characters.
QString editorCutToCharacters(const QString &text, qsizetype limit)
{
    // Counts grapheme boundaries, not QChars: an "e" followed by a combining accent is two QChars
    // but one character, and the cut never falls between them. The limit must be at least 1,
    // because the count is raised before it is compared.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() != -1) {
        if (++count == limit)
            return text.left(finder.position());
    }
    return text;
}

bool editorInRange(std::optional<qint64> minutes)
{
    // No value counts as out of range. Both ends are allowed: 1 and 1440 pass, 0 and 1441 do not.
    return minutes && *minutes >= kEditorMinMinutes && *minutes <= kEditorMaxMinutes;
}

QString editorCount(qint64 n, const QString &one, const QString &many)
{
    // Only exactly 1 takes the singular, so 0 reads as "0 sessões da fila".
    return QString::number(n) + u' ' + (n == 1 ? one : many);
}

} // namespace

// The discipline is moved into its member, so the later initialisers read the name and colour from
// _discipline and not from the emptied parameter. The revision is taken here because current() and
// the writes compare against the moment of opening.
DisciplineEditor::DisciplineEditor(StudyController &controller, Discipline discipline, TirDialogRoute &route,
                                   QWidget *parent)
    : QWidget(parent)
    , _controller(&controller)
    , _discipline(std::move(discipline))
    , _route(route)
    , _revision(controller.dataRevision())
    , _master(isMasterDiscipline(_discipline.name))
    , _color(_discipline.color)
{
    setObjectName(u"discipline-editor"_s);
    // Copies the blocks by value. current() later compares these copies with the live state, so
    // they must keep the planned times seen at opening and must not be updated by edits.
    for (const StudyBlockRef &block : controller.state()->blocks()) {
        if (block->disciplineId == _discipline.id)
            _sessions.append(*block);
    }
    // Without a parent the width falls back to the threshold itself, which counts as wide because
    // the comparison is strict. resizeEvent() corrects the choice once the real window width is
    // known.
    _stacked = stackedRows(parent && parent->window() ? parent->window()->width() : kStackedBelow, 1);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    column->addWidget(sessionDialogLabel(u"Nome"_s, 12, 500, TirColors::muted, this, true));
    column->addSpacing(6);
    _name = new QLineEdit(_discipline.name, this);
    _name->setObjectName(u"discipline-editor-name"_s);
    _name->setAccessibleName(u"Nome"_s);
    _name->setReadOnly(_master);
    styleSessionDialogField(_name, parent ? parent : this);
    // textEdited fires only for the user's typing, so the setText() below does not call this
    // handler again. The text is written back only when it was really cut, since setText() moves
    // the cursor to the end.
    connect(_name, &QLineEdit::textEdited, this, [this](const QString &text) {
        const QString cut = editorCutToCharacters(text, Discipline::kMaxName);
        if (cut.size() != text.size())
            _name->setText(cut);
        clearError();
    });
    connect(_name, &QLineEdit::returnPressed, this, [this] { save(); });
    column->addWidget(_name);
    if (_master) {
        column->addSpacing(6);
        QLabel *note = sessionDialogLabel(u"Disciplina do app: o nome não muda e ela não é excluída."_s, 12,
                                          400, TirColors::muted, this);
        note->setObjectName(u"discipline-editor-master-note"_s);
        column->addWidget(note);
    }
    column->addSpacing(18);

    // Colours of the other disciplines only. The discipline's own colour is left out so that the
    // picker is not told it is taken.
    QSet<quint32> used;
    for (const DisciplineRef &other : controller.state()->disciplines()) {
        if (other->id != _discipline.id)
            used.insert(other->color);
    }
    _picker = new DisciplineColorPicker(
        u"edit-subject-color"_s, _color, std::move(used),
        [this](quint32 color) {
            // The choice is kept in _color and reaches the controller only in save().
            _color = color;
            _picker->setSelected(color);
        },
        this);
    column->addWidget(_picker);
    column->addSpacing(22);

    column->addWidget(new SectionTitle(u"Tempo das sessões"_s, nullptr, nullptr, this));
    column->addSpacing(6);
    _info = sessionDialogLabel(QString(), 12, 400, TirColors::muted, this);
    _info->setObjectName(u"discipline-editor-info"_s);
    column->addWidget(_info);
    column->addSpacing(12);

    _rowsLayout = new QVBoxLayout;
    _rowsLayout->setContentsMargins(0, 0, 0, 0);
    _rowsLayout->setSpacing(10);
    column->addLayout(_rowsLayout);

    _total = new QLineEdit;
    // The total gets 5 digits where a session gets 4, because several sessions together pass 9999:
    // eight sessions of 1440 minutes make 11520.
    const Row totalRow = makeRow(kEditorTotalId, _total, 5, false);
    totalRow.label->setText(u"Tempo total"_s);
    // The total's row is in _rowParts, so placeRows() turns it with the others, but its field is
    // not in _minutes and its key not in rows(), so sum() never counts the total itself.
    _rowParts.insert(kEditorTotalId, totalRow);
    _rowsLayout->addWidget(totalRow.widget);
    // Whole minutes only: the division drops the rest, so a block of 1,530,000 ms shows 25.
    for (const StudyBlock &block : std::as_const(_sessions))
        addRow(block.id, block.plannedMs / 60'000, false);
    // Added up from the fields just filled, not from the milliseconds, so the total agrees with
    // the rounded minutes on screen.
    const std::optional<qint64> initial = sum();
    _total->setText(initial ? QString::number(*initial) : u"0"_s);

    column->addSpacing(12);
    _add = new TirFormButton(u"Adicionar sessão"_s, TirFormButtonKind::outlined, TirFormGlyph::plus, this);
    _add->setObjectName(u"discipline-editor-add-session"_s);
    _add->setAccessibleName(_add->text());
    connect(_add, &QAbstractButton::clicked, this, [this] { addSession(); });
    auto *addRowLayout = new QHBoxLayout;
    addRowLayout->addWidget(_add);
    addRowLayout->addStretch();
    column->addLayout(addRowLayout);

    _error = sessionDialogLabel(QString(), 13, 500, tirDangerColor().rgba(), this);
    _error->setObjectName(u"discipline-editor-error"_s);
    _error->setAccessibleName(u"Erro"_s);
    _error->hide();
    column->addSpacing(10);
    column->addWidget(_error);
    // Needs _add, _info and all rows to exist, hence last.
    refreshRows();
}

bool DisciplineEditor::stackedRows(qreal windowWidth, qreal textScale)
{
    // Either condition is enough. A width equal to kStackedBelow stays side by side, and so does a
    // text scale of exactly 1.3.
    return windowWidth < kStackedBelow || textScale > 1.3;
}

// Accepts plain digits with spaces around them. Empty text, a sign, a decimal mark or more than 9
// digits gives no value; the length limit keeps the conversion far from overflowing. "007" gives 7
// and "0" gives 0, so the range has to be checked apart, by editorInRange().
std::optional<qint64> DisciplineEditor::parseMinutes(const QString &text)
{
    const QString trimmed = text::trim(text);
    if (trimmed.isEmpty() || trimmed.size() > 9)
        return std::nullopt;
    for (const QChar c : trimmed) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
    }
    return trimmed.toLongLong();
}

// Ids in display order: the sessions found at opening, then the added ones in the order they were
// added. The numbering of the labels, the split of the total and the checks in save() all follow
// this order.
QStringList DisciplineEditor::rows() const
{
    QStringList ids;
    for (const StudyBlock &block : _sessions)
        ids.append(block.id);
    return ids + _added;
}

QString DisciplineEditor::error() const
{
    // Asks isHidden() and not isVisible(): a message set while the dialog is not yet on screen is
    // not visible, but it is not hidden either and must still be reported.
    return _error->isHidden() ? QString() : _error->text();
}

// One unreadable field makes the whole sum empty, so a half-typed row is never counted as 0. With
// no rows the sum is 0. Every id in rows() must have its field in _minutes, as the pointer is used
// unchecked.
std::optional<qint64> DisciplineEditor::sum() const
{
    qint64 total = 0;
    for (const QString &id : rows()) {
        const std::optional<qint64> minutes = parseMinutes(_minutes.value(id)->text());
        if (!minutes)
            return std::nullopt;
        total += *minutes;
    }
    return total;
}

// Builds one row, for a session or for the total, around a field the caller created. The row's
// widget becomes the field's parent, so deleting the row deletes the field too. `added` gives the
// row a button that takes it away again, which sessions from the controller do not get. The caller
// has to store the returned Row in _rowParts.
DisciplineEditor::Row DisciplineEditor::makeRow(const QString &id, QLineEdit *field, int maxDigits,
                                                bool added)
{
    const bool total = id == kEditorTotalId;
    Row row;
    row.widget = new QWidget(this);
    row.widget->setObjectName(u"discipline-row-"_s + id);
    row.box = new QBoxLayout(_stacked ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight, row.widget);
    row.box->setContentsMargins(0, 0, 0, 0);
    row.box->setSpacing(8);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *header = new QHBoxLayout;
    header->setSpacing(4);
    row.label = sessionDialogLabel(QString(), 14, total ? 700 : 500, TirColors::lightInk, row.widget, true);
    header->addWidget(row.label);
    if (added) {
        auto *remove = new TirIconButton(new TirFormIcon(TirFormGlyph::close), row.widget);
        remove->setButtonStyle(tirBareIconStyle());
        remove->setObjectName(u"discipline-minutes-"_s + id + u"-remove"_s);
        remove->setToolTip(u"Tirar esta sessão nova"_s);
        remove->setAccessibleName(u"Tirar esta sessão nova"_s);
        remove->setFixedSize(22, 22);
        connect(remove, &QAbstractButton::clicked, this, [this, id] { removeAdded(id); });
        header->addWidget(remove);
    }
    header->addStretch();
    texts->addLayout(header);
    row.status = sessionDialogLabel(QString(), 12, 400, TirColors::muted, row.widget, true);
    texts->addWidget(row.status);
    QLabel *study = sessionDialogLabel(QString(), 12, 500, TirColors::muted, row.widget, true);
    study->setObjectName(u"discipline-minutes-"_s + id + u"-study"_s);
    texts->addWidget(study);
    row.box->addLayout(texts, 1);

    field->setParent(row.widget);
    field->setObjectName(u"discipline-minutes-"_s + id);
    field->setAccessibleName(total ? u"Tempo total em minutos"_s : u"Minutos da sessão"_s);
    field->setValidator(
        new QRegularExpressionValidator(QRegularExpression(u"\\d{0,%1}"_s.arg(maxDigits)), field));
    field->setMaxLength(maxDigits);
    field->setAlignment(Qt::AlignCenter);
    field->setInputMethodHints(Qt::ImhDigitsOnly);
    field->setFont(TirFonts::text(16, 600));
    field->setFixedWidth(80);
    styleSessionDialogField(field, this);
    // Shows the time in words from one hour on: 45 leaves the label hidden, while 90 hands
    // 5,400,000 ms to formatStudy().
    const auto showStudy = [study](const QString &text) {
        const std::optional<qint64> minutes = parseMinutes(text);
        study->setText(minutes && *minutes >= 60 ? formatStudy(*minutes * 60'000) : QString());
        study->setVisible(!study->text().isEmpty());
    };
    // Called once by hand, because a field filled before this point sends no change signal.
    showStudy(field->text());
    // textChanged also covers values written by code, such as a split total, so the label stays
    // right. The handlers below that couple total and sessions use textEdited instead; with
    // textChanged each would set off the other.
    connect(field, &QLineEdit::textChanged, study, showStudy);
    connect(field, &QLineEdit::returnPressed, this, [this] { save(); });
    if (total)
        connect(field, &QLineEdit::textEdited, this, [this] { totalChanged(); });
    else
        connect(field, &QLineEdit::textEdited, this, [this] { sessionChanged(); });

    const auto stepButton = [&](TirFormGlyph glyph, const QString &suffix, const QString &tip) {
        auto *button = new TirIconButton(new TirFormIcon(glyph), row.widget);
        button->setButtonStyle(tirBareIconStyle(QColor::fromRgba(TirColors::lightInk), brandAccent(this)));
        button->setObjectName(u"discipline-minutes-"_s + id + suffix);
        button->setToolTip(tip);
        button->setAccessibleName(tip);
        return button;
    };
    TirIconButton *minus = stepButton(TirFormGlyph::minus, u"-minus"_s, u"Menos 5 minutos"_s);
    TirIconButton *plus = stepButton(TirFormGlyph::plus, u"-plus"_s, u"Mais 5 minutos"_s);
    // These outlive this call inside the connections and the step input, so they copy the id and
    // the flag. stepButton above may capture by reference because it is only called here.
    const auto down = [this, id, total] {
        if (total)
            stepTotal(-int(kEditorStep));
        else
            stepSession(id, -int(kEditorStep));
    };
    const auto up = [this, id, total] {
        if (total)
            stepTotal(int(kEditorStep));
        else
            stepSession(id, int(kEditorStep));
    };
    connect(minus, &QAbstractButton::clicked, this, down);
    connect(plus, &QAbstractButton::clicked, this, up);
    auto *input = new DurationStepInput(field, up, down, row.widget);
    input->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    auto *controls = new QHBoxLayout;
    controls->setSpacing(6);
    controls->addWidget(minus);
    controls->addWidget(input);
    controls->addWidget(sessionDialogLabel(u"min"_s, 13, 500, TirColors::muted, row.widget, true));
    controls->addWidget(plus);
    if (_stacked)
        controls->addStretch();
    row.box->addLayout(controls);
    return row;
}

void DisciplineEditor::addRow(const QString &id, qint64 minutes, bool added)
{
    auto *field = new QLineEdit(QString::number(minutes));
    // The id enters _minutes here but not _added: that is left to addSession(), after the field
    // exists.
    _minutes.insert(id, field);
    const Row row = makeRow(id, field, 4, added);
    _rowParts.insert(id, row);
    _rowsLayout->addWidget(row.widget);
}

// Renumbers the rows and renews texts and states that depend on how many there are. It has to run
// after every added or removed row, otherwise labels keep gaps such as "Sessão 1, Sessão 3".
void DisciplineEditor::refreshRows()
{
    const QStringList ids = rows();
    const qsizetype n = ids.size();
    _info->setText(
        n == 0       ? u"Esta disciplina não tem sessões. Adicione uma para ela entrar no planejamento."_s
            : n == 1 ? u"O planejamento é o tempo desta sessão."_s
                     : u"Mude o total para dividir igualmente entre as sessões, ou mude cada sessão."_s);
    const Row totalRow = _rowParts.value(kEditorTotalId);
    // With one session the total would only repeat it, and with none there is nothing to divide.
    totalRow.widget->setVisible(n >= 2);
    totalRow.status->setText(u"dividido entre "_s + QString::number(n) + u" sessões"_s);
    for (qsizetype i = 0; i < n; ++i) {
        const QString &id = ids.at(i);
        const Row row = _rowParts.value(id);
        row.label->setText(u"Sessão "_s + QString::number(i + 1));
        QString status;
        if (_added.contains(id)) {
            status = u"nova"_s;
        } else {
            for (const StudyBlock &block : _sessions) {
                // Judged by the planned time stored at opening, not by the minutes being typed, so
                // the mark does not change during editing.
                if (block.id == id && block.spentMs >= block.plannedMs)
                    status = u"concluída"_s;
            }
        }
        row.status->setText(status);
        row.status->setVisible(!status.isEmpty());
    }
    refreshActions();
}

void DisciplineEditor::refreshActions()
{
    _add->setEnabled(!_busy && _added.size() < kMaxAdded);
    // The buttons are empty until setActions() has run, and the remove button stays empty for a
    // built-in discipline, hence the check of each one.
    for (TirFormButton *action : {_removeAction.data(), _cancelAction.data(), _saveAction.data()}) {
        if (action)
            action->setEnabled(!_busy);
    }
}

void DisciplineEditor::placeRows()
{
    for (const Row &row : std::as_const(_rowParts))
        row.box->setDirection(_stacked ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
}

void DisciplineEditor::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Goes by the width of the window, not of this widget, as the constructor does. The rows are
    // turned only when the width crosses the threshold, not on each resize.
    const bool stacked = stackedRows(window()->width(), 1);
    if (stacked != _stacked) {
        _stacked = stacked;
        placeRows();
    }
}

void DisciplineEditor::setError(const QString &message)
{
    _error->setText(message);
    _error->show();
}

void DisciplineEditor::clearError()
{
    _error->clear();
    _error->hide();
}

void DisciplineEditor::sessionChanged()
{
    // While a field is empty or unreadable the total keeps its last value. Otherwise it follows:
    // 30, 45 and 60 give 135. Being set by code, it does not trigger totalChanged() and so leaves
    // the sessions as typed.
    if (const std::optional<qint64> total = sum())
        _total->setText(QString::number(*total));
    clearError();
}

// Passes a typed total on to the sessions. An empty total leaves them alone, so clearing the field
// to type a new number does not wipe the rows. The range is not checked here; save() refuses any
// session that ends up outside it.
void DisciplineEditor::totalChanged()
{
    const std::optional<qint64> total = parseMinutes(_total->text());
    if (total && !rows().isEmpty())
        splitTotal(*total);
    clearError();
}

// Needs at least one row, which totalChanged() makes sure of. The parts are matched to the rows by
// position.
void DisciplineEditor::splitTotal(qint64 total)
{
    const QStringList ids = rows();
    const QList<qint64> parts = splitEvenly(total, ids.size());
    // Plain writes: the rows' own change handlers would write the total back.
    for (qsizetype i = 0; i < ids.size(); ++i)
        _minutes.value(ids.at(i))->setText(QString::number(parts.at(i)));
}

void DisciplineEditor::stepSession(const QString &id, int step)
{
    QLineEdit *field = _minutes.value(id);
    if (!field)
        return;
    // An empty field counts as 0, so plus gives 5 and minus does nothing. A step that would leave
    // the range is ignored, not shortened: 1438 stays 1438 on plus, and 3 stays 3 on minus.
    const qint64 value = parseMinutes(field->text()).value_or(0) + step;
    if (value < kEditorMinMinutes || value > kEditorMaxMinutes)
        return;
    field->setText(QString::number(value));
    // setText() does not send textEdited, so the total has to be brought up to date by hand.
    sessionChanged();
}

void DisciplineEditor::stepTotal(int step)
{
    const qint64 n = rows().size();
    // The total moves by one step for each session: with three sessions, 90 becomes 105. The new
    // total must leave room for 1 to 1440 minutes in each, here 3 to 4320, otherwise the step is
    // dropped.
    const qint64 total = parseMinutes(_total->text()).value_or(0) + step * n;
    if (n < 1 || total < n || total > n * kEditorMaxMinutes)
        return;
    _total->setText(QString::number(total));
    totalChanged();
}

// Adds a row that exists only in this editor until save().
void DisciplineEditor::addSession()
{
    if (_added.size() >= kMaxAdded || _busy)
        return;
    const QStringList ids = rows();
    qint64 minutes = kEditorNewMinutes;
    if (!ids.isEmpty()) {
        // A new session starts with the minutes of the last row, as long as they are valid.
        const std::optional<qint64> last = parseMinutes(_minutes.value(ids.last())->text());
        if (editorInRange(last))
            minutes = *last;
    }
    // The number only goes up and is not given back on removal, so after "new-1" is removed the
    // next row is "new-2" and two rows never share an id.
    ++_nextNewNumber;
    const QString id = u"new-"_s + QString::number(_nextNewNumber);
    // The field must be in _minutes before the id joins _added, because sum() looks up the field
    // of every id in rows() and uses it at once.
    addRow(id, minutes, true);
    _added.append(id);
    sessionChanged();
    refreshRows();
    QPointer<DisciplineEditor> self(this);
    // Runs from the event loop after the current click has been handled. The row may have been
    // removed by then, so its id is checked again before the field is used.
    QTimer::singleShot(0, this, [self, id] {
        if (self && self->_added.contains(id))
            self->_minutes.value(id)->setFocus();
    });
}

// Only rows added in this editor can go; the id of a stored session is ignored.
void DisciplineEditor::removeAdded(const QString &id)
{
    if (!_added.contains(id))
        return;
    // The id leaves the list and the maps before sessionChanged(), so that the sum and the
    // numbering already skip the row while its widgets still exist.
    _added.removeAll(id);
    _minutes.remove(id);
    const Row row = _rowParts.take(id);
    // The row may still be inside the click of its own button: it goes later, hidden and nameless.
    row.widget->hide();
    row.widget->setObjectName(QString());
    for (QWidget *child : row.widget->findChildren<QWidget *>())
        child->setObjectName(QString());
    row.widget->deleteLater();
    sessionChanged();
    refreshRows();
}

// Tells whether the controller still holds what the editor opened with: the same data revision and
// the same sessions with the same planned times. Equal counts plus a match for every stored
// session mean that none was added, removed or changed. A true result also means that _controller
// is not null, which save() relies on.
bool DisciplineEditor::current() const
{
    if (!_controller || _controller->dataRevision() != _revision)
        return false;
    QHash<QString, qint64> planned;
    for (const StudyBlockRef &block : _controller->state()->blocks()) {
        if (block->disciplineId == _discipline.id)
            planned.insert(block->id, block->plannedMs);
    }
    if (planned.size() != _sessions.size())
        return false;
    return std::all_of(_sessions.cbegin(), _sessions.cend(), [&](const StudyBlock &block) {
        const auto it = planned.constFind(block.id);
        return it != planned.cend() && *it == block.plannedMs;
    });
}

void DisciplineEditor::stale()
{
    setError(kEditorStale);
}

// Checks everything that can be checked here before the first write, so a wrong field leaves the
// controller untouched. Each failure keeps the dialog open with its message; only success closes
// it, with true as the answer.
void DisciplineEditor::save()
{
    if (_busy)
        return;
    const QString name = text::trim(_name->text());
    if (name.isEmpty()) {
        setError(u"Digite um nome."_s);
        return;
    }
    // Stored sessions are passed by id, new ones as bare minutes, since ids like "new-1" mean
    // nothing outside this editor. Two stored rows and one new one give two entries here and one
    // in addedMinutes.
    QHash<QString, qint64> minutesById;
    QList<qint64> addedMinutes;
    for (const QString &id : rows()) {
        const std::optional<qint64> minutes = parseMinutes(_minutes.value(id)->text());
        if (!editorInRange(minutes)) {
            setError(u"Cada sessão precisa ter de 1 a 1440 minutos."_s);
            return;
        }
        if (_added.contains(id))
            addedMinutes.append(*minutes);
        else
            minutesById.insert(id, *minutes);
    }
    if (!current()) {
        stale();
        return;
    }
    const DisciplineRef found = _controller->state()->discipline(_discipline.id);
    if (!found) {
        stale();
        return;
    }
    try {
        // plannedMinutes goes back as the state holds it, because this form edits time only
        // through the sessions.
        _controller->editDiscipline(_discipline.id, name, found->plannedMinutes, _color);
    } catch (const Error &error) {
        setError(error.message());
        return;
    }
    // A discipline without sessions has no minutes to write, so saving ends with the name and
    // colour.
    if (minutesById.isEmpty() && addedMinutes.isEmpty()) {
        _route.pop(true);
        return;
    }
    bool saved = false;
    try {
        // The revision from opening goes along, and a false result is shown as outdated data, not
        // as an error of the user's input.
        saved = _controller->setSessionMinutes(_discipline.id, minutesById, addedMinutes, _revision);
    } catch (const Error &error) {
        setError(error.message());
        return;
    }
    if (saved)
        _route.pop(true);
    else
        stale();
}

// Starts the removal; the confirmation and the deletion itself run in
// confirmThenRemoveDiscipline(), which reports back through the steps. _busy is set by the started
// step and not here, so the form is not locked before that step is called.
QCoro::Task<> DisciplineEditor::remove()
{
    if (_busy)
        co_return;
    if (!_controller || !_controller->state()->discipline(_discipline.id)) {
        stale();
        co_return;
    }
    const QString id = _discipline.id;
    // Name and revision are those from opening, so unsaved typing in the name field does not show
    // up in the question. The footprint and the card count are taken now.
    DisciplineRemoval removal{
        .id = id,
        .name = _discipline.name,
        .revision = _revision,
        .footprint = disciplineFootprint(*_controller->state(), id),
        .flashcards = disciplineFlashcardCount(*_controller, id),
    };
    // The steps run only while this editor lives (the flow checks it first).
    DisciplineRemovalSteps steps{
        .closing = [this] { return _route.isClosing(); },
        .started =
            [this] {
                _busy = true;
                refreshActions();
            },
        .failed =
            [this](const QString &message) {
                // A failure unlocks the form, so the user can try again or cancel.
                _busy = false;
                refreshActions();
                setError(message);
            },
        .ended =
            [this](bool removed) {
                // On success the route closes and the form stays locked. A removal that ended
                // without removing is treated as outdated data.
                if (removed) {
                    _route.pop(true);
                    return;
                }
                _busy = false;
                refreshActions();
                stale();
            },
    };
    QCoro::Task<> flow = confirmThenRemoveDiscipline(this, _controller, std::move(removal), std::move(steps));
    // Nothing of the editor is used after this wait, because it may be gone once the ended step
    // has closed the route.
    co_await std::move(flow);
}

// Connects the buttons that the dialog places outside the editor. `remove` may be null, the other
// two may not. Call it once, as each call adds its connections again. The parameters hide the
// methods of the same name, hence this->remove() and this->save().
void DisciplineEditor::setActions(TirFormButton *remove, TirFormButton *cancel, TirFormButton *save)
{
    _removeAction = remove;
    _cancelAction = cancel;
    _saveAction = save;
    if (remove) {
        connect(remove, &QAbstractButton::clicked, this, [this] {
            // Kept running past this click: the confirmation outlives it.
            this->remove();
        });
    }
    connect(cancel, &QAbstractButton::clicked, this, [this] {
        // Cancel also checks _busy itself, so a running removal is not left behind by closing the
        // dialog.
        if (!_busy)
            _route.pop();
    });
    connect(save, &QAbstractButton::clicked, this, [this] { this->save(); });
    refreshActions();
}

qint64 disciplineFlashcardCount(const StudyController &controller, const QString &disciplineId)
{
    const FlashcardController *cards = controller.flashcards();
    // Without a card controller or a library the count is 0, and the confirmation then leaves out
    // the flashcard line.
    if (!cards || !cards->library())
        return 0;
    const QList<FlashcardRef> &all = cards->library()->cards;
    return std::count_if(all.cbegin(), all.cend(),
                         [&](const FlashcardRef &card) { return card->disciplineId == disciplineId; });
}

// The sessions and the folder are always listed, even with 0 sessions; the other lines appear only
// when there is something to lose. Three sessions, one material and nothing else give three lines:
// "3 sessões da fila", "1 material" and the folder.
QStringList disciplineRemovalLines(const DisciplineFootprint &footprint, qint64 flashcards)
{
    const QString bullet = u"•  "_s;
    QStringList lines;
    lines.append(bullet + editorCount(footprint.sessions, u"sessão da fila"_s, u"sessões da fila"_s));
    if (footprint.historyMs >= 1)
        lines.append(bullet + formatStudy(footprint.historyMs) + u" de histórico de estudo"_s);
    if (footprint.notePages >= 1)
        lines.append(bullet
                     + editorCount(footprint.notePages, u"página de anotações"_s, u"páginas de anotações"_s));
    if (footprint.materials >= 1)
        lines.append(bullet + editorCount(footprint.materials, u"material"_s, u"materiais"_s));
    if (flashcards >= 1)
        lines.append(bullet + editorCount(flashcards, u"flashcard"_s, u"flashcards"_s));
    lines.append(bullet + u"a pasta da disciplina, com tudo o que estiver nela"_s);
    return lines;
}

// Name and footprint are taken by value because the coroutine outlives the call that started it,
// and the builder refers to these copies while the dialog is made.
QCoro::Task<bool> disciplineRemovalConfirm(QWidget *context, QString name, DisciplineFootprint footprint,
                                           qint64 flashcards)
{
    const TirDialogRoute::Builder build = [&](TirDialogRoute &route) -> QWidget * {
        auto *content = new QWidget;
        content->setObjectName(u"discipline-removal-confirm"_s);
        auto *column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(8);
        column->addWidget(
            sessionDialogLabel(u"Isto não é excluir uma sessão: a disciplina inteira sai do Tirven, "
                               "e não dá para desfazer. Vai junto:"_s,
                               14, 400, TirColors::lightInk, content));
        QLabel *list = sessionDialogLabel(disciplineRemovalLines(footprint, flashcards).join(u'\n'), 14, 500,
                                          TirColors::lightInk, content);
        list->setObjectName(u"discipline-removal-list"_s);
        list->setContentsMargins(4, 0, 0, 0);
        column->addWidget(list);
        column->addWidget(
            sessionDialogLabel(u"As outras disciplinas, o objetivo e os marcos continuam. Para tirar "
                               "só uma sessão da fila, use \"Excluir sessão\" no menu dela."_s,
                               12, 400, TirColors::muted, content));
        auto *sure = new QCheckBox(u"Entendo que isso apaga a disciplina para sempre."_s, content);
        sure->setObjectName(u"discipline-removal-sure"_s);
        sure->setAccessibleName(sure->text());
        sure->setFont(TirFonts::text(14));
        QPalette palette = sure->palette();
        palette.setColor(QPalette::WindowText, QColor::fromRgba(TirColors::lightInk));
        sure->setPalette(palette);
        column->addSpacing(4);
        column->addWidget(sure);

        auto *cancel = new TirButton(u"Cancelar"_s, TirButtonKind::text);
        cancel->setObjectName(u"discipline-removal-cancel"_s);
        cancel->setAccessibleName(cancel->text());
        QObject::connect(cancel, &QAbstractButton::clicked, &route, [&route] { route.pop(false); });
        auto *accept =
            new TirFormButton(u"Excluir disciplina"_s, TirFormButtonKind::danger, TirFormGlyph::remove);
        accept->setObjectName(u"discipline-removal-accept"_s);
        accept->setAccessibleName(accept->text());
        // Starts disabled and then follows the check box both ways, so clearing the box locks the
        // button again.
        accept->setEnabled(false);
        QObject::connect(sure, &QCheckBox::toggled, accept, &QWidget::setEnabled);
        QObject::connect(accept, &QAbstractButton::clicked, &route, [&route] { route.pop(true); });
        // The first focus is on the check box, not on the button that deletes.
        route.setInitialFocus(sure);
        auto *dialog = new TirAlertDialog(u"Excluir a disciplina \""_s + name + u"\"?"_s, content,
                                          {cancel, accept}, true, 420);
        return dialog;
    };
    const QVariant answer = co_await showTirDialog(build, context);
    // Only a true boolean counts as consent. A route that closes without a boolean answer gives
    // false.
    co_return answer.typeId() == QMetaType::Bool &&answer.toBool();
}

QCoro::Task<> editDisciplineDialog(QWidget *context, StudyController &controller, Discipline discipline)
{
    // Worked out before the builder runs, because the builder moves the discipline away and its
    // name can no longer be read afterwards.
    const bool master = isMasterDiscipline(discipline.name);
    const TirDialogRoute::Builder build = [&](TirDialogRoute &route) -> QWidget * {
        // Moving from the captured discipline means this builder may run only once. The route is
        // passed as parent so that the editor can read a window width while it is being built.
        auto *editor = new DisciplineEditor(controller, std::move(discipline), route, &route);
        QList<QWidget *> actions;
        TirFormButton *remove = nullptr;
        if (!master) {
            remove =
                new TirFormButton(u"Excluir disciplina"_s, TirFormButtonKind::danger, TirFormGlyph::remove);
            remove->setObjectName(u"discipline-editor-delete"_s);
            remove->setAccessibleName(remove->text());
            actions.append(remove);
        }
        auto *cancel = new TirFormButton(u"Cancelar"_s, TirFormButtonKind::text);
        cancel->setObjectName(u"discipline-editor-cancel"_s);
        cancel->setAccessibleName(cancel->text());
        actions.append(cancel);
        auto *save = new TirFormButton(u"Salvar"_s, TirFormButtonKind::filled, TirFormGlyph::check);
        save->setObjectName(u"discipline-editor-save"_s);
        save->setAccessibleName(save->text());
        actions.append(save);
        editor->setActions(remove, cancel, save);
        // The name of a built-in discipline is read-only, so the focus is not sent there.
        if (!master)
            route.setInitialFocus(editor->nameField());
        return new TirAlertDialog(u"Editar disciplina"_s, editor, actions, true,
                                  DisciplineEditor::kContentWidth);
    };
    co_await showTirDialog(build, context);
}

} // namespace tirven
