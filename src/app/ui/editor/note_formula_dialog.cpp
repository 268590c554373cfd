/*
 * Shows a catalogue of formulas in a dialog and gives the caller the one that was pressed. Typing
 * in the search field or choosing an area leads to the same rebuild, which drops the old list,
 * asks the catalogue for matching sections and queues them as headings and rows. The queue becomes
 * widgets in batches as the scroll bar nears the end, so a long result does not build every
 * preview at once. A pressed row closes the dialog route with its formula, and the coroutine that
 * opened the dialog turns the route's result into an optional.
 */
#include "ui/editor/note_formula_dialog.h"

#include "ui/editor/note_dialog_pieces.h"
#include "ui/editor/note_math_view.h"
#include "ui/kit/dialogs/tir_alert_dialog.h"
#include "ui/kit/kit_field.h"
#include "ui/kit/thin_scroll_bar.h"
#include "ui/kit/tir_button.h"
#include "ui/kit/tir_buttons.h"
#include "ui/kit/tir_colors.h"
#include "ui/kit/tir_dialog_route.h"
#include "ui/kit/tir_fonts.h"
#include "ui/kit/wrap_row.h"

#include <QAction>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

// The top byte is alpha: 0x0F is 15 of 255, so the hover veil is white at about 6 %.
constexpr QRgb kRowHover = 0x0FFFFFFF;
constexpr int kRowPadding = 8;
/** Rows added at a time while the end of the list comes into sight. */
constexpr int kRowsPerStep = 24;

QLabel *formulaHeading(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(TirFonts::text(12, 600));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor::fromRgba(TirColors::muted));
    label->setPalette(palette);
    label->setContentsMargins(0, 8, 0, 4);
    return label;
}

} // namespace

// The parameter is moved into `_formula`, so the body must read the member; `formula` is already
// moved from by then.
NoteFormulaRow::NoteFormulaRow(const QString &key, NoteFormula formula, QWidget *parent)
    : QAbstractButton(parent)
    , _formula(std::move(formula))
{
    setObjectName(key);
    setAccessibleName(u"Inserir "_s + _formula.name);
    setFocusPolicy(Qt::StrongFocus);
    // Makes Qt send the HoverEnter and HoverLeave events that `event` turns into repaints.
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(kRowPadding, kRowPadding, kRowPadding, kRowPadding);
    column->setSpacing(4);
    auto *name = new QLabel(_formula.name, this);
    name->setFont(TirFonts::text(12, 400));
    QPalette palette = name->palette();
    palette.setColor(QPalette::WindowText, QColor::fromRgba(TirColors::muted));
    name->setPalette(palette);
    // Labels lie over the button, so the name and the preview let the mouse through and a press
    // anywhere on the row reaches the button.
    name->setAttribute(Qt::WA_TransparentForMouseEvents);
    column->addWidget(name);
    auto *preview = new NoteFormulaPreview(_formula.document(), this);
    preview->setAttribute(Qt::WA_TransparentForMouseEvents);
    column->addWidget(preview);
}

QSize NoteFormulaRow::sizeHint() const
{
    return layout() ? layout()->sizeHint() : QSize();
}

bool NoteFormulaRow::event(QEvent *event)
{
    if (event->type() == QEvent::HoverEnter || event->type() == QEvent::HoverLeave)
        update();
    return QAbstractButton::event(event);
}

void NoteFormulaRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    TirStates states;
    if (hasFocus())
        states |= TirState::focused;
    // Hover wins over focus: a focused row under the mouse shows only the hover veil.
    const QColor overlay = underMouse() ? QColor::fromRgba(kRowHover) : tirQuietOverlay()(states);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 8, 8);
    painter.fillPath(shape, overlay);
}

NoteFormulaDialog::NoteFormulaDialog(QLineEdit *search, QSize window, QWidget *parent)
    : QWidget(parent)
    , _search(search)
    , _window(window)
{
    setObjectName(u"note-formula-dialog"_s);
    setFixedSize(kContentWidth, contentHeight(window.height()));
    _column = new QVBoxLayout(this);
    _column->setContentsMargins(0, 0, 0, 0);
    _column->setSpacing(0);

    _search->setParent(this);
    _search->setObjectName(u"note-formula-search"_s);
    _search->setAccessibleName(u"Buscar fórmula"_s);
    _search->setPlaceholderText(u"Buscar fórmula (ex.: juros, bhaskara, desvio)"_s);
    makeKitField(_search, kitFieldLook(parent ? parent : this));
    addNoteSearchIcon(_search);
    // The signal is connected before the first rebuild, and every later edit of the text rebuilds
    // the list from scratch.
    connect(_search, &QLineEdit::textChanged, this, [this] { rebuild(); });
    _column->addWidget(_search);
    rebuild();
}

int NoteFormulaDialog::contentHeight(int windowHeight)
{
    // A window 700 high gives 440; one 400 high would give 140 and is raised to 220; one 900 high
    // would give 640 and is cut to 520.
    return std::clamp(windowHeight - 260, 220, 520);
}

const NoteFormulaArea &NoteFormulaDialog::selectedArea() const
{
    return noteFormulaAreas().at(_area);
}

void NoteFormulaDialog::selectArea(int index)
{
    // An index outside the catalogue is ignored, which keeps `_area` valid for `selectedArea`;
    // after closing, the selection no longer changes.
    if (_closed || index < 0 || index >= noteFormulaAreas().size())
        return;
    _area = index;
    rebuild();
}

QWidget *NoteFormulaDialog::makeSelector(QWidget *parent)
{
    // The areas wrap into rows, 4 px apart both ways.
    auto *row = new WrapRow(4, 4, parent);
    row->setObjectName(u"note-formula-areas"_s);
    const QList<NoteFormulaArea> &areas = noteFormulaAreas();
    for (int i = 0; i < areas.size(); ++i) {
        auto *button = new TirButton(areas[i].name, TirButtonKind::text);
        button->setObjectName(u"note-formula-area-"_s + areas[i].name);
        button->setAccessibleName(areas[i].name);
        button->setButtonStyle(noteChoiceButtonStyle());
        button->setSelected(i == _area);
        // `i` is captured by value because the loop variable is gone when the click arrives. The
        // click rebuilds the dialog, selector included, so the new buttons show the new selection.
        connect(button, &QAbstractButton::clicked, this, [this, i] { selectArea(i); });
        row->add(button);
    }
    return row;
}

// Replaces everything below the search field. The field itself stays at index 0 of the column, so
// it keeps its text and the caret while the user types.
void NoteFormulaDialog::rebuild()
{
    const QString query = _search->text().trimmed();
    const bool wide = _window.width() >= kWideSelector;
    // The old list goes later: a button of it may be the one being pressed.
    for (QWidget *old : {_fixedSelector, _content}) {
        if (old) {
            old->hide();
            old->deleteLater();
        }
    }
    _fixedSelector = nullptr;
    _content = nullptr;
    // Both live inside the old `_content` and go with it; clearing them keeps `growList` from
    // touching a list on its way out.
    _scroll = nullptr;
    _list = nullptr;
    // Deletes the layout items and spacing after the search field, not the widgets, which are
    // already hidden and waiting for deletion.
    while (_column->count() > 1)
        delete _column->takeAt(1);
    _column->addSpacing(8);

    // With no query, a window 800 wide keeps the selector fixed above the list and one 600 wide
    // puts it inside the scrolled content. With a query no selector is shown.
    if (query.isEmpty() && wide) {
        _fixedSelector = makeSelector(this);
        _column->addWidget(_fixedSelector);
    }
    const QList<NoteFormulaResult> sections =
        searchNoteFormulas(query, query.isEmpty() ? &selectedArea() : nullptr);
    // Entries left over from the previous query or area must go, or they would be appended to the
    // new list.
    _pending.clear();
    for (const NoteFormulaResult &section : sections) {
        // Within one area the group name is enough; search results carry the area as well, as
        // "area · group".
        _pending.append(
            {query.isEmpty() ? section.group.name : section.area.name + u" · "_s + section.group.name,
             std::nullopt});
        for (const NoteFormula &formula : section.formulas)
            _pending.append(
                {u"note-formula-"_s + section.area.name + u"/"_s + section.group.name + u"/"_s + formula.name,
                 formula});
    }
    if (_pending.isEmpty()) {
        auto *none = new QLabel(u"Nenhuma fórmula com essas palavras."_s, this);
        none->setObjectName(u"note-formula-none"_s);
        none->setAlignment(Qt::AlignCenter);
        QPalette palette = none->palette();
        palette.setColor(QPalette::WindowText, QColor::fromRgba(TirColors::muted));
        none->setPalette(palette);
        // The message takes the place of the list as `_content`, so the next rebuild removes it in
        // the same way; `_scroll` stays null.
        _content = none;
        _column->addWidget(none, 1);
        return;
    }
    _scroll = new QScrollArea(this);
    _scroll->setObjectName(u"note-formula-list-"_s + selectedArea().name + u"-"_s + query);
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *inner = new QWidget;
    _list = new QVBoxLayout(inner);
    _list->setContentsMargins(0, 0, 0, 0);
    _list->setSpacing(0);
    if (query.isEmpty() && !wide)
        _list->addWidget(makeSelector(inner));
    // The stretch stays last and keeps a short list at the top; `growList` inserts each row just
    // before it.
    _list->addStretch();
    _scroll->setWidget(inner);
    // The list lies on the dialog's own surface: setWidget turned the filling on.
    inner->setAutoFillBackground(false);
    _scroll->viewport()->setAutoFillBackground(false);
    makeThinScrollBar(_scroll->verticalScrollBar());
    connect(_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { growList(); });
    // The range changes when new rows are laid out or the viewport is resized, so a batch that
    // still leaves the end in sight brings the next without any scrolling.
    connect(_scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { growList(); });
    _content = _scroll;
    _column->addWidget(_scroll, 1);
    growList();
}

void NoteFormulaDialog::growList()
{
    if (!_scroll || _pending.isEmpty())
        return;
    const QScrollBar *bar = _scroll->verticalScrollBar();
    // More rows while the list does not yet reach a screenful below what is shown.
    if (bar->maximum() - bar->value() > _scroll->viewport()->height() && _list->count() > 1)
        return;
    QWidget *inner = _scroll->widget();
    // Headings count as entries too: 50 pending entries arrive as 24, 24 and 2. The number is
    // fixed before the loop because `takeFirst` shrinks the queue.
    const int take = std::min<int>(kRowsPerStep, int(_pending.size()));
    for (int i = 0; i < take; ++i) {
        Entry entry = _pending.takeFirst();
        QWidget *piece = nullptr;
        if (entry.formula) {
            auto *row = new NoteFormulaRow(entry.text, *entry.formula, inner);
            // The formula is copied into the handler, since `entry` ends with this pass of the
            // loop.
            connect(row, &QAbstractButton::clicked, this,
                    [this, formula = *entry.formula] { close(formula); });
            piece = row;
        } else {
            piece = formulaHeading(entry.text, inner);
        }
        _list->insertWidget(_list->count() - 1, piece);
    }
}

void NoteFormulaDialog::close(std::optional<NoteFormula> formula)
{
    if (_closed)
        return;
    TirDialogRoute *route = TirDialogRoute::of(this);
    // A route that is already closing, or lies under another one, refuses the call before
    // `_closed` is set, so a later call can still close the dialog.
    if (route && (route->isClosing() || !route->isTopmost()))
        return;
    _closed = true;
    // An invalid QVariant stands for closing without a formula.
    if (route)
        route->pop(formula ? QVariant::fromValue(*formula) : QVariant());
}

QCoro::Task<std::optional<NoteFormula>> showNoteFormulaDialog(QWidget *context)
{
    // The opener owns the search controller and deletes it once the dialog has gone.
    auto *search = new QLineEdit;
    const QSize window = context->window()->size();
    // The builder captures `search` and `window` by reference; both live in the coroutine's frame,
    // which lasts across the `co_await`.
    const TirDialogRoute::Builder build = [&](TirDialogRoute &route) -> QWidget * {
        auto *form = new NoteFormulaDialog(search, window, &route);
        auto *close = new TirButton(u"Fechar"_s, TirButtonKind::text);
        close->setObjectName(u"note-formula-close"_s);
        close->setAccessibleName(u"Fechar"_s);
        QObject::connect(close, &QAbstractButton::clicked, form, [form] { form->close(); });
        // On a small screen the keyboard would cover the list: the search waits for a tap there.
        route.setInitialFocus(form->focusesSearch() ? static_cast<QWidget *>(search) : close);
        return new TirAlertDialog(u"Fórmulas prontas"_s, form, {close}, false,
                                  NoteFormulaDialog::kContentWidth);
    };
    QList<QObject *> owned{search};
    const QVariant result = co_await showOwnedDialog(build, context, std::move(owned), true, true);
    // Only a result holding exactly a NoteFormula counts as a choice; an empty one, as the close
    // button produces, becomes nullopt.
    if (result.metaType() != QMetaType::fromType<NoteFormula>())
        co_return std::nullopt;
    co_return result.value<NoteFormula>();
}

} // namespace tirven
