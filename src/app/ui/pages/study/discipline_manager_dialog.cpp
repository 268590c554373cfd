/*
 * Lets the user browse and search the discipline catalogue, open one discipline to see its
 * statistics, study history and materials, and create, edit, clear or remove disciplines from
 * there. The list view is built once and only its rows are replaced, while the detail view is
 * built anew on each redraw; the selected name decides which of the two shows. Selections, errors
 * and controller notifications go through refresh(), which recomputes the catalogue, redraws and
 * restores keyboard focus by object name. Actions that ask first copy what they need before
 * waiting, and check afterwards that the manager, the route and the controller can still be used.
 */
#include "ui/pages/study/discipline_manager_dialog.h"

#include "application/flashcards/flashcard_controller.h"
#include "application/study/study_controller.h"
#include "base/errors.h"
#include "base/text.h"
#include "domain/disciplines/discipline_palette.h"
#include "domain/materials/study_material.h"
#include "domain/notes/note_search.h"
#include "ui/kit/dialogs/discipline_draft_dialog.h"
#include "ui/kit/dialogs/tir_alert_dialog.h"
#include "ui/kit/formatters.h"
#include "ui/kit/keyboard_path.h"
#include "ui/kit/section_title.h"
#include "ui/kit/surfaces.h"
#include "ui/kit/thin_scroll_bar.h"
#include "ui/kit/tir_box.h"
#include "ui/kit/tir_button.h"
#include "ui/kit/tir_button_base.h"
#include "ui/kit/tir_buttons.h"
#include "ui/kit/tir_colors.h"
#include "ui/kit/tir_dialog_route.h"
#include "ui/kit/tir_fonts.h"
#include "ui/kit/tir_form_button.h"
#include "ui/kit/tir_form_icon.h"
#include "ui/kit/tir_icon_button.h"
#include "ui/kit/tir_painted_icon.h"
#include "ui/pages/sessions/session_dialog_parts.h"
#include "ui/pages/study/discipline_editor_dialog.h"
#include "ui/pages/study/discipline_removal_steps.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontMetricsF>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

const QString kManagerStale = u"Algo mudou enquanto esta janela estava aberta. Tente de novo."_s;
constexpr QRgb kManagerDanger = 0xFFEE8383;
constexpr QRgb kManagerUsed = 0xFF6FD69A;

// Only exactly 1 takes the singular: 1 gives "1 material", while 0 and 3 give "0 materiais" and "3
// materiais".
QString managerCount(qint64 n, const QString &one, const QString &many)
{
    return QString::number(n) + u' ' + (n == 1 ? one : many);
}

// Pads both parts to two digits with zeros, so five past nine reads "09:05". It prints the fields
// as they stand, so callers convert to local time first.
QString managerClock(const DateTime &time)
{
    return u"%1:%2"_s.arg(time.hour(), 2, 10, QChar(u'0')).arg(time.minute(), 2, 10, QChar(u'0'));
}

// A dot in the discipline's colour, or a grey ring for a built-in name nobody chose.
class ManagerColorDot final : public QWidget {
public:
    ManagerColorDot(std::optional<QColor> color, QWidget *parent)
        : QWidget(parent)
        , _color(color)
    {
        setFixedSize(14, 14);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPointF centre(width() / 2.0, height() / 2.0);
        // An empty colour means the row has no stored discipline, and the ring is drawn instead of
        // inventing a colour for it.
        if (_color) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(*_color);
            painter.drawEllipse(centre, 6, 6);
        } else {
            painter.setPen(QPen(QColor::fromRgba(TirColors::muted), 1.5));
            painter.setBrush(Qt::NoBrush);
            // The radius is smaller than the filled dot's because half the pen lies outside the
            // path: 5.25 + 1.5 / 2 = 6, so both forms have the same outer size.
            painter.drawEllipse(centre, 5.25, 5.25);
        }
    }

private:
    std::optional<QColor> _color;
};

// The green dot of a row that holds something of the student's.
class ManagerUsedDot final : public QWidget {
public:
    explicit ManagerUsedDot(QWidget *parent)
        : QWidget(parent)
    {
        setFixedSize(12, 12);
        setToolTip(u"Tem estudo, material ou outra coisa sua"_s);
        // The dot is only painted, so its meaning reaches assistive technology through this name.
        setAccessibleName(toolTip());
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgba(kManagerUsed));
        painter.drawEllipse(QPointF(width() / 2.0, height() / 2.0), 4, 4);
    }
};

// A chevron pointing right (a row's trailing mark) or left (back to the list).
class ManagerChevron final : public TirPaintedIcon {
public:
    ManagerChevron(bool left, QWidget *parent = nullptr)
        : TirPaintedIcon(parent)
        , _left(left)
    {
    }

    void paintIcon(QPainter &painter, qreal side, const QColor &color) const override
    {
        // The points below are in icon-grid units, so the painter has to be scaled before the path
        // is drawn.
        scaleToIconGrid(painter, side);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(thinStroke(color));
        QPainterPath path;
        // The two shapes mirror each other about x = 12: 14.5 and 8.5 on the left answer to 9.5
        // and 15.5 on the right. Moving one point means moving its counterpart.
        if (_left) {
            path.moveTo(14.5, 6);
            path.lineTo(8.5, 12);
            path.lineTo(14.5, 18);
        } else {
            path.moveTo(9.5, 6);
            path.lineTo(15.5, 12);
            path.lineTo(9.5, 18);
        }
        painter.drawPath(path);
    }

private:
    bool _left;
};

// The accessible name repeats the text given here. Callers that fill a label later start it with
// an empty string.
QLabel *managerLabel(const QString &text, qreal size, int weight, QRgb color, QWidget *parent,
                     bool singleLine = false)
{
    QLabel *label = sessionDialogLabel(text, size, weight, color, parent, singleLine);
    label->setAccessibleName(text);
    return label;
}

// One dense row of the catalogue; clicking anywhere on it opens its detail.
class ManagerCatalogRow final : public TirButtonBase {
public:
    // Builds the whole row once from a snapshot of the catalogue entry. Nothing updates it
    // afterwards; rebuildList() replaces the row when the data changes.
    ManagerCatalogRow(const CatalogDiscipline &row, const QString &subtitle, QWidget *parent)
        : TirButtonBase(parent)
    {
        // The name is part of the key, so after a redraw refresh() can find the new row for the
        // same discipline and give it the focus.
        setObjectName(u"discipline-manager-row-"_s + row.name);
        setAccessibleName(row.name);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFixedHeight(56);
        auto *line = new QHBoxLayout(this);
        line->setContentsMargins(12, 6, 8, 6);
        line->setSpacing(12);
        line->addWidget(new ManagerColorDot(
            row.discipline ? std::optional<QColor>(QColor::fromRgba(row.discipline->color)) : std::nullopt,
            this));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *title = new QHBoxLayout;
        title->setSpacing(6);
        const QFont font = TirFonts::text(14, 600);
        // The row has no width yet while it is being constructed, so the text is cut against a
        // fixed share of the content width. What is held back leaves space for the margins, the
        // colour dot, the used dot and the chevron.
        const qreal room = DisciplineManager::kContentWidth - 120;
        QLabel *name = managerLabel(QFontMetricsF(font).elidedText(row.name, Qt::ElideRight, room), 14, 600,
                                    TirColors::lightInk, this, true);
        // The label may hold a shortened name, so the tooltip carries the full one.
        name->setToolTip(row.name);
        title->addWidget(name);
        if (row.inUse()) {
            auto *used = new ManagerUsedDot(this);
            used->setObjectName(u"discipline-manager-used-"_s + row.name);
            title->addWidget(used);
        }
        title->addStretch();
        texts->addLayout(title);
        // The subtitle gets 20 more than the name because no used dot follows it on its line.
        QLabel *detail =
            managerLabel(QFontMetricsF(TirFonts::text(12)).elidedText(subtitle, Qt::ElideRight, room + 20),
                         12, 400, TirColors::muted, this, true);
        detail->setObjectName(u"discipline-manager-subtitle-"_s + row.name);
        texts->addWidget(detail);
        line->addLayout(texts, 1);
        auto *chevron = new ManagerChevron(false, this);
        chevron->setColor(QColor::fromRgba(TirColors::muted));
        line->addWidget(chevron);
    }

    [[nodiscard]] TirButtonStyle buttonStyle() const override
    {
        TirButtonStyle style = tirNeutralButtonStyle();
        // Focus gets the same tint as hover, so a row reached with Tab is as visible as one under
        // the mouse.
        style.background = [](TirStates s) {
            return s.testFlag(TirState::hovered) || s.testFlag(TirState::focused) ? TirColors::hairline(0.06)
                                                                                  : QColor(Qt::transparent);
        };
        style.side = {};
        style.radius = 10;
        return style;
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // Paints only the box behind the row; the labels, dots and chevron are child widgets and
        // draw themselves.
        paintBox(painter, buttonStyle());
    }
};

// Joins the origin with the figures that are above zero. With 3 materials, 1 note page and nothing
// else in a used discipline of the user's, it gives "Sua · 3 materiais · 1 página"; an unused
// built-in one gives "Do app · sem nada seu ainda".
QString managerSubtitle(const CatalogDiscipline &row)
{
    QStringList parts{row.master ? u"Do app"_s : u"Sua"_s};
    // The flashcard count sits on the row, not in the footprint, but it too is shown only when
    // there is a footprint.
    if (row.footprint) {
        const DisciplineFootprint &f = *row.footprint;
        if (f.historyMs > 0)
            parts.append(formatStudy(f.historyMs));
        if (f.materials > 0)
            parts.append(managerCount(f.materials, u"material"_s, u"materiais"_s));
        if (f.notePages > 0)
            parts.append(managerCount(f.notePages, u"página"_s, u"páginas"_s));
        if (row.flashcards > 0)
            parts.append(managerCount(row.flashcards, u"flashcard"_s, u"flashcards"_s));
        if (f.sessions > 0)
            parts.append(managerCount(f.sessions, u"sessão"_s, u"sessões"_s));
    }
    if (!row.inUse())
        parts.append(u"sem nada seu ainda"_s);
    return parts.join(u" · "_s);
}

QScrollArea *managerScroll(const QString &key, const QString &name, QWidget *parent)
{
    auto *scroll = new QScrollArea(parent);
    scroll->setObjectName(key);
    scroll->setAccessibleName(name);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The viewport and the area both stop filling their background, so the dialog's surface shows
    // behind the rows. The content widget needs the same after setWidget().
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setAutoFillBackground(false);
    makeThinScrollBar(scroll->verticalScrollBar());
    return scroll;
}

TirIconButton *managerIconButton(TirPaintedIcon *icon, const QString &key, const QString &tip,
                                 QWidget *parent)
{
    auto *button = new TirIconButton(icon, parent);
    button->setObjectName(key);
    button->setToolTip(tip);
    // The button shows only an icon, so the tooltip text also serves as its accessible name.
    button->setAccessibleName(tip);
    return button;
}

// Puts the list back at `value` once its new content is laid out (at once it would be clamped).
void managerKeepScroll(QScrollArea *scroll, int value)
{
    scroll->verticalScrollBar()->setValue(value);
    if (value > 0) {
        // The scroll area is the timer's context object, so the callback is dropped if the area is
        // destroyed before it runs. A value of 0 needs no second attempt, since new content starts
        // at the top.
        QTimer::singleShot(0, scroll, [scroll, value] { scroll->verticalScrollBar()->setValue(value); });
    }
}

// Retires a view that may still be inside one of its own clicks: hidden, nameless, deleted later.
void managerRetire(QWidget *view)
{
    view->hide();
    // The names go because lookups by key, such as the one in refresh(), must reach the new
    // control and not one that is still waiting for deletion. The children carry keys of their
    // own, hence the loop.
    view->setObjectName(QString());
    for (QWidget *child : view->findChildren<QWidget *>())
        child->setObjectName(QString());
    view->deleteLater();
}

} // namespace

// Builds the permanent list view and leaves the rows, counts and error text to refresh(). The
// detail view does not exist until a discipline is selected.
DisciplineManager::DisciplineManager(StudyController &controller, TirDialogRoute &route, QWidget *parent)
    : QWidget(parent)
    , _controller(&controller)
    , _route(route)
{
    setObjectName(u"discipline-manager-content"_s);
    _column = new QVBoxLayout(this);
    _column->setContentsMargins(0, 0, 0, 0);
    _column->setSpacing(0);

    _listView = new QWidget(this);
    _listView->setObjectName(u"discipline-manager"_s);
    _listView->setAccessibleName(u"Gerenciar disciplinas"_s);
    auto *list = new QVBoxLayout(_listView);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(0);

    auto *titleRow = new QHBoxLayout;
    titleRow->addWidget(
        managerLabel(u"Gerenciar disciplinas"_s, 22, 600, TirColors::lightInk, _listView, true), 1);
    TirIconButton *close = managerIconButton(new TirFormIcon(TirFormGlyph::close),
                                             u"discipline-manager-close"_s, u"Fechar"_s, _listView);
    connect(close, &QAbstractButton::clicked, this, [this] { _route.pop(); });
    titleRow->addWidget(close);
    list->addLayout(titleRow);
    list->addSpacing(14);

    auto *searchRow = new QHBoxLayout;
    searchRow->setSpacing(8);
    auto *searchIcon = new TirFormIcon(TirFormGlyph::search, _listView);
    searchIcon->setColor(QColor::fromRgba(TirColors::muted));
    searchRow->addWidget(searchIcon);
    _search = new QLineEdit(_listView);
    _search->setObjectName(u"discipline-manager-search"_s);
    _search->setAccessibleName(u"Buscar disciplina"_s);
    _search->setPlaceholderText(u"Buscar disciplina"_s);
    styleSessionDialogField(_search, parent ? parent : this);
    // The handler uses _clear, which is created a few lines further down, so no text may be put in
    // the field between this connection and that assignment.
    connect(_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        _query = text;
        _clear->setVisible(!text.isEmpty());
        // A new query starts its results at the top, as the old scroll position meant a place in a
        // different set of rows.
        rebuildList(true);
    });
    connect(_search, &QLineEdit::returnPressed, this, [this] { submitSearch(); });
    searchRow->addWidget(_search, 1);
    _clear = managerIconButton(new TirFormIcon(TirFormGlyph::close), u"discipline-manager-clear"_s,
                               u"Limpar busca"_s, _listView);
    _clear->hide();
    // Clearing the field triggers textChanged, which empties the query, hides this button and
    // rebuilds the rows. The focus goes to the field because the button that had it disappears.
    connect(_clear, &QAbstractButton::clicked, this, [this] {
        _search->clear();
        _search->setFocus();
    });
    searchRow->addWidget(_clear);
    list->addLayout(searchRow);
    list->addSpacing(10);

    auto *countRow = new QHBoxLayout;
    countRow->setSpacing(6);
    _count = managerLabel(QString(), 12, 500, TirColors::muted, _listView, true);
    _count->setObjectName(u"discipline-manager-count"_s);
    countRow->addWidget(_count);
    countRow->addSpacing(8);
    // Placed next to the in-use count, this dot also acts as the legend for the green dots in the
    // rows.
    countRow->addWidget(new ManagerUsedDot(_listView));
    _inUse = managerLabel(QString(), 12, 500, TirColors::muted, _listView, true);
    _inUse->setObjectName(u"discipline-manager-in-use"_s);
    countRow->addWidget(_inUse);
    countRow->addStretch();
    list->addLayout(countRow);
    list->addSpacing(8);

    _list = managerScroll(u"discipline-manager-list"_s, u"Disciplinas"_s, _listView);
    // Its rows are the stops, and Tab scrolls each into view: the list itself would be a stop that
    // shows nothing.
    _list->setFocusPolicy(Qt::NoFocus);
    list->addWidget(_list);
    // Takes the place of the list when nothing matches; rebuildList() shows one of the two at a
    // time and gives both the same height.
    _empty = managerLabel(u"Nenhuma disciplina encontrada."_s, 14, 500, TirColors::muted, _listView, true);
    _empty->setObjectName(u"discipline-manager-empty"_s);
    _empty->setAlignment(Qt::AlignCenter);
    list->addWidget(_empty);
    _listError = errorLabel(_listView);
    list->addSpacing(8);
    list->addWidget(_listError);
    list->addSpacing(16);

    auto *actions = new QHBoxLayout;
    actions->setSpacing(8);
    actions->addStretch();
    _new =
        new TirFormButton(u"Nova disciplina"_s, TirFormButtonKind::outlined, TirFormGlyph::plus, _listView);
    _new->setObjectName(u"discipline-manager-new"_s);
    _new->setAccessibleName(_new->text());
    connect(_new, &QAbstractButton::clicked, this, [this] {
        // Kept running past this click: the draft dialog outlives it.
        create();
    });
    actions->addWidget(_new);
    auto *done = new TirButton(u"Fechar"_s, TirButtonKind::text, _listView);
    done->setObjectName(u"discipline-manager-done"_s);
    done->setAccessibleName(done->text());
    connect(done, &QAbstractButton::clicked, this, [this] { _route.pop(); });
    actions->addWidget(done);
    list->addLayout(actions);
    _column->addWidget(_listView);

    // Connected last and followed by a first refresh, because redrawing touches the fields, labels
    // and buttons created above.
    connect(&controller, &ChangeNotifier::changed, this, [this] { refresh(); });
    refresh();
}

// Takes 45% of the window height, held between 160 and 420: a window of 900 gives 405, one of 300
// would give 135 and gets 160, and one of 1000 would give 450 and gets 420.
int DisciplineManager::listHeight(int windowHeight)
{
    return std::clamp(int(0.45 * windowHeight), 160, 420);
}

// Estimates the content at 72 per day and 22 per entry and caps it at 70% of the list height. With
// a list height of 405 the cap is 283: 2 days with 5 entries need 144 + 110 = 254 and fit, while 3
// days with 6 entries need 348 and scroll.
int DisciplineManager::historyHeight(int listHeight, qsizetype days, qsizetype entries)
{
    return int(std::min(0.7 * listHeight, 72.0 * double(days) + 22.0 * double(entries)));
}

// Keeps the catalogue's order and matches the query anywhere in the name. The query and the names
// pass through the same normalisation, which the comparison depends on.
QList<CatalogDiscipline> DisciplineManager::visibleRows(const QList<CatalogDiscipline> &catalog,
                                                        const QString &query)
{
    const QString key = normalizeNoteSearch(text::trim(query));
    // A query of nothing but spaces is trimmed to nothing and counts as no filter, so the whole
    // catalogue is returned.
    if (key.isEmpty())
        return catalog;
    QList<CatalogDiscipline> visible;
    for (const CatalogDiscipline &row : catalog) {
        if (normalizeNoteSearch(row.name).contains(key))
            visible.append(row);
    }
    return visible;
}

// Each view has its own label under the same key, hidden until there is something to say.
// rebuildList() and rebuildDetail() fill it from the shared error, so a message shows in whichever
// view is open.
QLabel *DisciplineManager::errorLabel(QWidget *parent) const
{
    QLabel *label = managerLabel(QString(), 13, 500, kManagerDanger, parent);
    label->setObjectName(u"discipline-manager-error"_s);
    label->hide();
    return label;
}

// The common way to redraw: controller notifications, showRow() and setError() all end here. It
// wraps redraw() with the steps that carry the keyboard focus over to the replaced controls.
void DisciplineManager::refresh()
{
    if (!_controller)
        return;
    // A redraw replaces the controls of the view (a running session redraws every few seconds):
    // the keyboard goes back to the control of the same key when the new view has one.
    const QWidget *focused = QApplication::focusWidget();
    // Focus outside the manager, or on the manager itself, gives an empty key, and the lookup at
    // the end is then skipped.
    const QString focusKey = focused && isAncestorOf(focused) ? focused->objectName() : QString();
    // A control about to be replaced hides with the focus in it, and the focus would be lost:
    // held here meanwhile, it stays in the dialog until the new control of the same key takes it.
    const bool replaced = focused
        && ((_detailView && _detailView->isAncestorOf(focused)) || (_rows && _rows->isAncestorOf(focused)));
    // This has to happen before redraw(), while the old control is still visible and holds the
    // focus.
    if (replaced)
        setFocus(Qt::OtherFocusReason);
    redraw();
    // redraw() may have switched views, so the view is chosen after it and the key is looked up
    // only in the one now showing.
    QWidget *view = _detailView ? _detailView : _listView;
    if (focusKey.isEmpty() || QApplication::focusWidget() == focused)
        return;
    // The lookup can fail, for instance when the focused row has been filtered out or the other
    // view has opened. The focus is then left where it is.
    if (QWidget *again = view->findChild<QWidget *>(focusKey))
        again->setFocus(Qt::OtherFocusReason);
}

// Recomputes the catalogue and draws the view that matches the selection. The order matters:
// selectedRow() searches _catalog, so the catalogue has to be new before it is called.
void DisciplineManager::redraw()
{
    // Counts the cards per discipline in one pass, so the catalogue can look each count up instead
    // of walking the library for each row. A discipline without cards, or a missing library,
    // yields 0.
    QHash<QString, qint64> cards;
    if (const FlashcardController *flashcards = _controller->flashcards();
        flashcards && flashcards->library()) {
        for (const FlashcardRef &card : flashcards->library()->cards)
            ++cards[card->disciplineId];
    }
    _catalog =
        disciplineCatalog(*_controller->state(), [&cards](const QString &id) { return cards.value(id); });
    _new->setEnabled(!_busy);
    // If the selected name is no longer in the catalogue, as after a rename or a removal made
    // elsewhere, there is no row and the code falls through to the list.
    if (const std::optional<CatalogDiscipline> row = selectedRow()) {
        // The list view is hidden and not destroyed, so its search text and scroll position are
        // still there on the way back.
        _listView->hide();
        rebuildDetail(*row);
        return;
    }
    // Setting the pointer to null matters as much as retiring the view: refresh() reads it to tell
    // which view is showing.
    if (_detailView) {
        managerRetire(_detailView);
        _detailView = nullptr;
    }
    _listView->show();
    rebuildList(false);
}

// Finds the row by normalised name, because a built-in name nobody has used has no stored
// discipline and so no id. It returns a copy, which stays valid while a dialog is open and
// _catalog is replaced by redraws.
std::optional<CatalogDiscipline> DisciplineManager::selectedRow() const
{
    if (!_selectedKey)
        return std::nullopt;
    for (const CatalogDiscipline &row : _catalog) {
        if (normalizeDisciplineName(row.name) == *_selectedKey)
            return row;
    }
    return std::nullopt;
}

// Replaces the rows with those matching the query and updates the counts, the error and the
// heights. `toTop` is true for a changed query; other redraws keep the scroll position.
void DisciplineManager::rebuildList(bool toTop)
{
    const QList<CatalogDiscipline> visible = visibleRows(_catalog, _query);
    // Counted over the whole catalogue and not the matches, so a search changes the first number
    // of "3 de 40 disciplinas" but not the in-use count.
    const qsizetype inUse = std::count_if(_catalog.cbegin(), _catalog.cend(),
                                          [](const CatalogDiscipline &row) { return row.inUse(); });
    _count->setText(QString::number(visible.size()) + u" de "_s + QString::number(_catalog.size())
                    + u" disciplinas"_s);
    _inUse->setText(QString::number(inUse) + u" com algo seu"_s);
    _listError->setText(error());
    _listError->setVisible(_error.has_value());

    // A redraw for a change elsewhere (a running block checkpoints every few seconds) keeps the place.
    const int keep = toTop ? 0 : _list->verticalScrollBar()->value();
    if (_rows) {
        // Takes the content out first because setWidget() would delete the old widget at once, and
        // this rebuild may have been started by a click on one of its rows.
        _list->takeWidget();
        managerRetire(_rows);
        // Without a match the function returns early and no new rows are made, so the pointer must
        // not keep the retired widget.
        _rows = nullptr;
    }
    const int height = listHeight(window() ? window()->height() : 700);
    // The list and the empty message get the same height, so the buttons below stay in place when
    // a search goes from some matches to none.
    _list->setFixedHeight(height);
    _empty->setFixedHeight(height);
    if (visible.isEmpty()) {
        _list->hide();
        _empty->show();
        return;
    }
    _empty->hide();
    _list->show();
    // Created without a parent because setWidget() below makes the scroll area its owner.
    _rows = new QWidget;
    auto *layout = new QVBoxLayout(_rows);
    layout->setContentsMargins(0, 0, 10, 0);
    layout->setSpacing(2);
    for (const CatalogDiscipline &row : visible) {
        auto *item = new ManagerCatalogRow(row, managerSubtitle(row), _rows);
        // The name is captured by value: `row` refers to a list that ends with this function,
        // while the click comes later.
        connect(item, &QAbstractButton::clicked, this, [this, name = row.name] { showRow(name); });
        layout->addWidget(item);
    }
    layout->addStretch();
    _list->setWidget(_rows);
    // Made after the buttons under the list, the rows would come after them on the keyboard path.
    placeInKeyboardPathAfter(_list, _rows);
    // setWidget() turns background filling on for its content, so it can only be turned off after
    // that call.
    _rows->setAutoFillBackground(false);
    managerKeepScroll(_list, keep);
}

// Builds the detail view from the given row and the controller's current state, replacing any
// earlier one. It reads _busy and _error too, so a change to either shows only after a redraw.
void DisciplineManager::rebuildDetail(const CatalogDiscipline &row)
{
    int keep = 0;
    if (_detailView) {
        const auto *old = _detailView->findChild<QScrollArea *>(u"discipline-manager-history"_s);
        // The accessible name holds the discipline's name, so the scroll position is carried over
        // only when the same discipline is redrawn; another one opens at the top.
        if (old && _detailView->accessibleName() == row.name)
            keep = old->verticalScrollBar()->value();
        managerRetire(_detailView);
    }
    const DateTime now = _controller->now().toLocal();
    // A built-in name nobody has used has no id to search by, so its history and materials stay
    // empty, and so do the parts built from them.
    const QList<HistoryDay> history =
        row.discipline ? disciplineHistory(*_controller->state(), row.discipline->id) : QList<HistoryDay>();
    QList<StudyMaterialRef> materials;
    if (row.discipline) {
        for (const StudyMaterialRef &material : _controller->state()->materials()) {
            // The scope is checked along with the id, so only materials attached to the discipline
            // itself are listed.
            if (material->scope == MaterialScope::discipline && material->disciplineId == row.discipline->id)
                materials.append(material);
        }
    }
    // A row without a footprint gets a default one, so the tiles need no special case.
    const DisciplineFootprint footprint = row.footprint.value_or(DisciplineFootprint{});

    _detailView = new QWidget(this);
    _detailView->setObjectName(u"discipline-manager-detail"_s);
    // More than a label: the next rebuild compares this name to decide whether to keep the
    // history's scroll position.
    _detailView->setAccessibleName(row.name);
    auto *column = new QVBoxLayout(_detailView);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Title row.
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(6);
    TirIconButton *back = managerIconButton(new ManagerChevron(true), u"discipline-manager-back"_s,
                                            u"Voltar para a lista"_s, _detailView);
    connect(back, &QAbstractButton::clicked, this, [this] { showRow(std::nullopt); });
    titleRow->addWidget(back, 0, Qt::AlignTop);
    QLabel *title = managerLabel(row.name, 22, 600, TirColors::lightInk, _detailView);
    title->setObjectName(u"discipline-manager-title"_s);
    // Limits a long, wrapping name to two lines of its font, with 2 to spare.
    title->setMaximumHeight(QFontMetrics(title->font()).lineSpacing() * 2 + 2);
    titleRow->addWidget(title, 1);
    TirIconButton *close = managerIconButton(new TirFormIcon(TirFormGlyph::close),
                                             u"discipline-manager-close"_s, u"Fechar"_s, _detailView);
    connect(close, &QAbstractButton::clicked, this, [this] { _route.pop(); });
    titleRow->addWidget(close, 0, Qt::AlignTop);
    column->addLayout(titleRow);
    column->addSpacing(10);

    // Kind line.
    auto *kindRow = new QHBoxLayout;
    kindRow->setSpacing(8);
    kindRow->addWidget(new ManagerColorDot(
        row.discipline ? std::optional<QColor>(QColor::fromRgba(row.discipline->color)) : std::nullopt,
        _detailView));
    QLabel *kind =
        managerLabel(row.master ? u"Disciplina do app: não pode ser excluída."_s : u"Disciplina sua."_s, 13,
                     500, TirColors::muted, _detailView, true);
    kind->setObjectName(u"discipline-manager-kind"_s);
    kindRow->addWidget(kind);
    if (row.inUse()) {
        kindRow->addSpacing(8);
        kindRow->addWidget(new ManagerUsedDot(_detailView));
        QLabel *used = managerLabel(u"Em uso"_s, 13, 500, kManagerUsed, _detailView, true);
        used->setObjectName(u"discipline-manager-used"_s);
        kindRow->addWidget(used);
    }
    kindRow->addStretch();
    column->addLayout(kindRow);
    column->addSpacing(16);

    // Statistics.
    auto *stats = new QGridLayout;
    stats->setHorizontalSpacing(8);
    stats->setVerticalSpacing(8);
    // The position in this list is the tile's number in its keys and its place in the grid, so a
    // new tile is best added at the end.
    const QList<std::pair<QString, QString>> tiles{
        {formatStudy(footprint.historyMs), u"Tempo estudado"_s},
        {QString::number(history.size()), u"Dias de estudo"_s},
        {QString::number(footprint.sessions), u"Sessões na fila"_s},
        {QString::number(footprint.materials), u"Materiais"_s},
        {QString::number(footprint.notePages), u"Páginas de anotações"_s},
        {QString::number(row.flashcards), u"Flashcards"_s},
    };
    for (int i = 0; i < tiles.size(); ++i) {
        auto *tile = new TirBox(
            TirBoxDecoration{TirColors::hairline(0.05), 10, TirBorderSide{Qt::transparent, 0}}, _detailView);
        tile->setObjectName(u"discipline-manager-stat-"_s + QString::number(i));
        tile->setAccessibleName(tiles[i].second + u": "_s + tiles[i].first);
        auto *tileColumn = new QVBoxLayout(tile);
        tileColumn->setContentsMargins(12, 10, 12, 10);
        tileColumn->setSpacing(2);
        QLabel *value = managerLabel(tiles[i].first, 18, 700, TirColors::lightInk, tile, true);
        value->setObjectName(u"discipline-manager-stat-value-"_s + QString::number(i));
        tileColumn->addWidget(value);
        tileColumn->addWidget(managerLabel(tiles[i].second, 11, 500, TirColors::muted, tile, true));
        // Three equal columns within the content's width, whatever the labels' lengths.
        tile->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        // Fills three columns row by row: tile 4 goes to row 4 / 3 = 1, column 4 % 3 = 1, the
        // middle of the second row.
        stats->addWidget(tile, i / 3, i % 3);
    }
    for (int c = 0; c < 3; ++c)
        stats->setColumnStretch(c, 1);
    column->addLayout(stats);
    column->addSpacing(20);

    // History.
    column->addWidget(new SectionTitle(u"Histórico de estudo"_s, nullptr, nullptr, _detailView));
    column->addSpacing(8);
    if (history.isEmpty()) {
        QLabel *empty = managerLabel(
            row.discipline ? u"Nenhum registro de estudo."_s
                           : u"Você ainda não usou esta disciplina. Ela entra no seu estudo quando você a "
                             "escolhe numa sessão."_s,
            13, 400, TirColors::muted, _detailView);
        empty->setObjectName(u"discipline-manager-history-empty"_s);
        column->addWidget(empty);
    } else {
        // The height estimate needs the entries of all days together, so they are added up before
        // the scroll area is sized.
        qsizetype entries = 0;
        for (const HistoryDay &day : history)
            entries += day.entries.size();
        QScrollArea *scroll =
            managerScroll(u"discipline-manager-history"_s, u"Histórico de estudo"_s, _detailView);
        scroll->setFixedHeight(
            historyHeight(listHeight(window() ? window()->height() : 700), history.size(), entries));
        auto *days = new QWidget;
        auto *daysColumn = new QVBoxLayout(days);
        daysColumn->setContentsMargins(0, 0, 10, 0);
        daysColumn->setSpacing(10);
        for (const HistoryDay &day : history) {
            auto *card = new TirBox(
                TirBoxDecoration{TirColors::hairline(0.04), 10, TirBorderSide{Qt::transparent, 0}}, days);
            card->setObjectName(u"discipline-manager-day"_s);
            auto *cardColumn = new QVBoxLayout(card);
            cardColumn->setContentsMargins(12, 10, 12, 10);
            cardColumn->setSpacing(4);
            auto *header = new QHBoxLayout;
            header->addWidget(
                managerLabel(historyDayLabel(day.day, now), 13, 600, TirColors::lightInk, card, true), 1);
            header->addWidget(
                managerLabel(formatStudy(day.totalMs()), 13, 600, TirColors::lightInk, card, true));
            cardColumn->addLayout(header);
            for (const StudyEntryRef &entry : day.entries) {
                const DateTime start = entry->startedAt.toLocal();
                // The end is worked out as the start plus the studied time: 23:50 with 20 minutes
                // shows "23:50–00:10". If the addition has no result, the end falls back to the
                // start.
                const DateTime end = start.tryAddMs(entry->durationMs).value_or(start);
                cardColumn->addWidget(managerLabel(managerClock(start) + u"–"_s + managerClock(end) + u" · "_s
                                                       + formatStudy(entry->durationMs),
                                                   12, 400, TirColors::muted, card, true));
            }
            daysColumn->addWidget(card);
        }
        daysColumn->addStretch();
        scroll->setWidget(days);
        days->setAutoFillBackground(false);
        column->addWidget(scroll);
        managerKeepScroll(scroll, keep);
    }

    // Materials.
    if (!materials.isEmpty()) {
        column->addSpacing(20);
        column->addWidget(new SectionTitle(u"Materiais"_s, nullptr, nullptr, _detailView));
        column->addSpacing(8);
        QStringList lines;
        const QFont font = TirFonts::text(12);
        for (qsizetype i = 0; i < std::min<qsizetype>(kMaterialsShown, materials.size()); ++i) {
            const StudyMaterialRef &material = materials.at(i);
            // Each line is cut by itself against the content width. With word wrap off below, one
            // material takes exactly one line.
            lines.append(QFontMetricsF(font).elidedText(u"•  "_s + material->name + u" · "_s
                                                            + labelOf(material->category),
                                                        Qt::ElideRight, kContentWidth - 8));
        }
        // Tells how many were left out: if kMaterialsShown were 5, 8 materials would end with "e
        // mais 3".
        if (materials.size() > kMaterialsShown)
            lines.append(u"e mais "_s + QString::number(materials.size() - kMaterialsShown));
        QLabel *list = managerLabel(lines.join(u'\n'), 12, 400, TirColors::muted, _detailView);
        list->setWordWrap(false);
        list->setObjectName(u"discipline-manager-materials"_s);
        column->addWidget(list);
    }

    // Danger actions.
    column->addSpacing(20);
    auto *danger = new QHBoxLayout;
    danger->setSpacing(8);
    // Shared by the two clearing buttons, which stay visible but disabled when there is nothing to
    // clear or while a removal runs.
    const auto dangerButton = [&](const QString &text, const QString &key, bool enabled) {
        auto *button = new TirFormButton(text, TirFormButtonKind::danger, TirFormGlyph::remove, _detailView);
        button->setObjectName(key);
        button->setAccessibleName(text);
        button->setEnabled(enabled);
        danger->addWidget(button);
        return button;
    };
    TirFormButton *clearHistoryButton = dangerButton(
        u"Apagar histórico de estudo"_s, u"discipline-manager-clear-history"_s, !_busy && !history.isEmpty());
    connect(clearHistoryButton, &QAbstractButton::clicked, this, [this] { clearHistory(); });
    TirFormButton *clearMaterialsButton = dangerButton(
        u"Apagar materiais"_s, u"discipline-manager-clear-materials"_s, !_busy && !materials.isEmpty());
    connect(clearMaterialsButton, &QAbstractButton::clicked, this, [this] { clearMaterials(); });
    danger->addStretch();
    column->addLayout(danger);
    // Built-in disciplines cannot be removed and a name without a stored discipline has nothing to
    // remove, so neither gets the button. remove() checks the same conditions again.
    if (!row.master && row.discipline) {
        column->addSpacing(8);
        auto *removeRow = new QHBoxLayout;
        TirFormButton *removeButton = new TirFormButton(u"Excluir disciplina"_s, TirFormButtonKind::danger,
                                                        TirFormGlyph::remove, _detailView);
        removeButton->setObjectName(u"discipline-manager-delete"_s);
        removeButton->setAccessibleName(removeButton->text());
        removeButton->setEnabled(!_busy);
        connect(removeButton, &QAbstractButton::clicked, this, [this] { remove(); });
        removeRow->addWidget(removeButton);
        removeRow->addStretch();
        column->addLayout(removeRow);
    }

    QLabel *errorText = errorLabel(_detailView);
    errorText->setText(error());
    errorText->setVisible(_error.has_value());
    column->addSpacing(8);
    column->addWidget(errorText);
    column->addSpacing(16);

    auto *actions = new QHBoxLayout;
    actions->setSpacing(8);
    actions->addStretch();
    // The editor works on a stored discipline, so a built-in name nobody has used has no edit
    // button.
    if (row.discipline) {
        auto *editButton = new TirFormButton(u"Editar nome, cor e sessões"_s, TirFormButtonKind::outlined,
                                             std::nullopt, _detailView);
        editButton->setObjectName(u"discipline-manager-edit"_s);
        editButton->setAccessibleName(editButton->text());
        editButton->setEnabled(!_busy);
        connect(editButton, &QAbstractButton::clicked, this, [this] { edit(); });
        actions->addWidget(editButton);
    }
    auto *backAction = new TirButton(u"Voltar"_s, TirButtonKind::text, _detailView);
    backAction->setObjectName(u"discipline-manager-list-back"_s);
    backAction->setAccessibleName(backAction->text());
    connect(backAction, &QAbstractButton::clicked, this, [this] { showRow(std::nullopt); });
    actions->addWidget(backAction);
    column->addLayout(actions);
    _column->addWidget(_detailView);
}

// Opens the detail of `name`, or the list when there is none. It also drops the last error, which
// belonged to the view being left.
void DisciplineManager::showRow(const std::optional<QString> &name)
{
    _selectedKey = name ? std::optional<QString>(normalizeDisciplineName(*name)) : std::nullopt;
    _error.reset();
    refresh();
}

// The message is kept and drawn again on later redraws, until showRow() clears it.
void DisciplineManager::setError(const QString &message)
{
    _error = message;
    refresh();
}

void DisciplineManager::stale()
{
    setError(kManagerStale);
}

// Enter opens a discipline only when the search leaves exactly one; with none or several it does
// nothing.
void DisciplineManager::submitSearch()
{
    const QList<CatalogDiscipline> visible = visibleRows(_catalog, _query);
    if (visible.size() == 1)
        showRow(visible.first().name);
}

// Asks for a name and colour, creates the discipline and opens its detail. The name dialog starts
// with the trimmed search text, so a search without a match can become the new discipline.
QCoro::Task<> DisciplineManager::create()
{
    if (_busy || !_controller)
        co_return;
    // The colours already taken serve twice: to suggest the next one, and for the draft dialog
    // itself.
    QSet<quint32> used;
    for (const DisciplineRef &discipline : _controller->state()->disciplines())
        used.insert(discipline->color);
    const quint32 color = nextDisciplineColor(used);
    // The manager can be destroyed while the dialog is open. This pointer then becomes null, and
    // it has to be tested before any member is read.
    QPointer<DisciplineManager> self(this);
    QCoro::Task<std::optional<DisciplineDraft>> asking =
        disciplineDraftDialog(this, color, text::trim(_search->text()), used);
    const std::optional<DisciplineDraft> draft = co_await std::move(asking);
    if (!self || _route.isClosing() || !draft || !_controller)
        co_return;
    try {
        _controller->createDiscipline(draft->name, quint32(draft->color));
    } catch (const Error &error) {
        setError(error.message());
        co_return;
    }
    // Empties the search so that going back from the new detail shows the whole list and not the
    // old filter.
    _search->clear();
    _query.clear();
    showRow(draft->name);
}

// Removes the selected discipline through the shared confirm-and-remove flow. This method supplies
// the snapshot and the callbacks that show progress and result in the manager.
QCoro::Task<> DisciplineManager::remove()
{
    const std::optional<CatalogDiscipline> row = selectedRow();
    if (_busy || !_controller || !row || !row->discipline || row->master)
        co_return;
    const QString id = row->discipline->id;
    // Footprint and revision are both read here, before the question, so what the user is told and
    // the revision handed over describe the same state.
    DisciplineRemoval removal{
        .id = id,
        .name = row->name,
        .revision = _controller->dataRevision(),
        .footprint = disciplineFootprint(*_controller->state(), id),
        .flashcards = row->flashcards,
    };
    // The steps run only while this manager lives (the flow checks it first).
    DisciplineRemovalSteps steps{
        .closing = [this] { return _route.isClosing(); },
        .started =
            [this] {
                // Set before the redraw because the buttons take their enabled state from _busy
                // while they are built. The callbacks below reset it before their own redraw for
                // the same reason.
                _busy = true;
                refresh();
            },
        .failed =
            [this](const QString &message) {
                _busy = false;
                setError(message);
            },
        .ended =
            [this](bool removed) {
                _busy = false;
                // After a removal the selected name has nothing left to show, so the list opens.
                // Otherwise the detail stays, with the message that something changed.
                if (removed)
                    showRow(std::nullopt);
                else
                    stale();
            },
    };
    QCoro::Task<> flow = confirmThenRemoveDiscipline(this, _controller, std::move(removal), std::move(steps));
    // Nothing may touch the manager after this wait, since it can be gone by the time the flow
    // ends; the results arrive through the callbacks.
    co_await std::move(flow);
}

QCoro::Task<> DisciplineManager::clearMaterials()
{
    const std::optional<CatalogDiscipline> row = selectedRow();
    if (_busy || !_controller || !row || !row->discipline)
        co_return;
    // Revision and id are copied before the question is asked, so the call after the answer refers
    // to the state the user was shown.
    const qint64 revision = _controller->dataRevision();
    const QString id = row->discipline->id;
    const qint64 count = row->footprint ? row->footprint->materials : 0;
    // The verb agrees with the count: "Sai 1 material" but "Saem 3 materiais".
    const QString message = (count == 1 ? u"Sai"_s : u"Saem"_s) + u' '
        + managerCount(count, u"material"_s, u"materiais"_s)
        + u" da disciplina. A disciplina, o histórico de estudo, as anotações e os "
          "flashcards continuam. Não dá para desfazer."_s;
    QPointer<DisciplineManager> self(this);
    QCoro::Task<bool> asking = disciplineDangerConfirm(this, u"discipline-manager-clear-materials-confirm"_s,
                                                       u"Apagar os materiais de \""_s + row->name + u"\"?"_s,
                                                       message, u"Apagar materiais"_s);
    const bool yes = co_await std::move(asking);
    // The order counts: `self` has to be tested first, because _route is a member and cannot be
    // read once the manager is gone.
    if (!self || _route.isClosing() || !yes)
        co_return;
    // A missing controller and a refused call both end in the message that something changed.
    // After a success nothing is drawn here; the view relies on the controller's changed signal.
    if (!_controller || !_controller->clearDisciplineMaterials(id, revision))
        stale();
}

// Follows the same steps as clearMaterials(): snapshot, question, checks, then the call with the
// earlier revision.
QCoro::Task<> DisciplineManager::clearHistory()
{
    const std::optional<CatalogDiscipline> row = selectedRow();
    if (_busy || !_controller || !row || !row->discipline)
        co_return;
    const qint64 revision = _controller->dataRevision();
    const QString id = row->discipline->id;
    // This reference into the controller's state is used only before the first wait; holding it
    // across the dialog could leave it pointing at replaced data.
    const QList<StudyEntryRef> &entries = _controller->state()->entries();
    const qint64 count = std::count_if(entries.cbegin(), entries.cend(),
                                       [&](const StudyEntryRef &entry) { return entry->disciplineId == id; });
    const qint64 historyMs = row->footprint ? row->footprint->historyMs : 0;
    const QString message = u"Sai "_s + formatStudy(historyMs) + u" de estudo, em "_s
        + managerCount(count, u"registro"_s, u"registros"_s)
        + u", dos gráficos e relatórios. A disciplina, as sessões da fila, as anotações, os "
          "materiais e os flashcards continuam. Não dá para desfazer."_s;
    QPointer<DisciplineManager> self(this);
    QCoro::Task<bool> asking = disciplineDangerConfirm(
        this, u"discipline-manager-clear-history-confirm"_s,
        u"Apagar o histórico de estudo de \""_s + row->name + u"\"?"_s, message, u"Apagar histórico"_s);
    const bool yes = co_await std::move(asking);
    if (!self || _route.isClosing() || !yes)
        co_return;
    if (!_controller || !_controller->clearDisciplineHistory(id, revision))
        stale();
}

void DisciplineManager::edit()
{
    const std::optional<CatalogDiscipline> row = selectedRow();
    if (_busy || !_controller || !row || !row->discipline)
        return;
    // Not awaited (the task runs on once dropped): the manager redraws from the controller's
    // notifications.
    QCoro::Task<> editing = editDisciplineDialog(this, *_controller, *row->discipline);
}

// Compares calendar dates in local time, not elapsed hours, so a session from late last night is
// already "Ontem" in the morning. Seen on a Thursday, Wednesday is "Ontem" and Tuesday becomes
// "terça, " with its date.
QString historyDayLabel(const DateTime &day, const DateTime &now)
{
    const QDate date = day.toLocal().date();
    const QDate today = now.toLocal().date();
    if (date == today)
        return u"Hoje"_s;
    if (date == today.addDays(-1))
        return u"Ontem"_s;
    static const QStringList weekdays{u"segunda"_s, u"terça"_s,  u"quarta"_s, u"quinta"_s,
                                      u"sexta"_s,   u"sábado"_s, u"domingo"_s};
    // dayOfWeek() counts from 1 for Monday, so Tuesday's 2 picks index 1, "terça". The day has to
    // be valid: an invalid date gives 0 and would index before the list.
    return weekdays.at(date.dayOfWeek() - 1) + u", "_s + formatDate(day.toLocal());
}

// The strings are taken by value because this coroutine outlives the call that starts it. The
// copies live in its frame, where the builder can refer to them while the dialog is open.
QCoro::Task<bool> disciplineDangerConfirm(QWidget *context, QString key, QString title, QString message,
                                          QString confirmLabel)
{
    const TirDialogRoute::Builder build = [&](TirDialogRoute &route) -> QWidget * {
        auto *content = new QWidget;
        content->setObjectName(key);
        auto *column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(12);
        QLabel *text = managerLabel(message, 14, 400, TirColors::lightInk, content);
        text->setObjectName(u"discipline-manager-confirm-message"_s);
        column->addWidget(text);
        auto *sure = new QCheckBox(u"Entendo que não dá para desfazer."_s, content);
        sure->setObjectName(u"discipline-manager-sure"_s);
        sure->setAccessibleName(sure->text());
        sure->setFont(TirFonts::text(14));
        QPalette palette = sure->palette();
        palette.setColor(QPalette::WindowText, QColor::fromRgba(TirColors::lightInk));
        sure->setPalette(palette);
        column->addWidget(sure);

        auto *cancel = new TirButton(u"Cancelar"_s, TirButtonKind::text);
        cancel->setObjectName(u"discipline-manager-cancel"_s);
        cancel->setAccessibleName(cancel->text());
        QObject::connect(cancel, &QAbstractButton::clicked, &route, [&route] { route.pop(false); });
        auto *accept = new TirButton(confirmLabel, TirButtonKind::filled);
        accept->setObjectName(u"discipline-manager-accept"_s);
        accept->setAccessibleName(confirmLabel);
        TirButtonStyle style = tirAccentButtonStyle(QColor::fromRgba(kManagerDanger));
        accept->setButtonStyle(style);
        // Starts disabled to match the unticked box; the connection below then makes the button
        // follow the box both ways, so unticking disables it again.
        accept->setEnabled(false);
        QObject::connect(sure, &QCheckBox::toggled, accept, &QWidget::setEnabled);
        QObject::connect(accept, &QAbstractButton::clicked, &route, [&route] { route.pop(true); });
        // The focus starts on the checkbox, so pressing a key right after opening cannot trigger
        // the deletion.
        route.setInitialFocus(sure);
        auto *dialog = new TirAlertDialog(title, content, {cancel, accept}, true, 420);
        return dialog;
    };
    const QVariant answer = co_await showTirDialog(build, context);
    // Only the accept button's true counts as a yes. A dialog closed without an answer gives a
    // value that is not a bool, which is read as a no.
    co_return answer.typeId() == QMetaType::Bool &&answer.toBool();
}

// Opens the manager as a dialog and completes when it closes. `controller` is held by reference
// throughout, so it must stay alive until then.
QCoro::Task<> disciplineManagerDialog(QWidget *context, StudyController &controller)
{
    const TirDialogRoute::Builder build = [&](TirDialogRoute &route) -> QWidget * {
        auto *manager = new DisciplineManager(controller, route, &route);
        route.setInitialFocus(manager->searchField());
        auto *dialog = new TirAlertDialog(QString(), manager, {}, true, DisciplineManager::kContentWidth);
        // The manager draws its own title row, which changes between the list and the detail, so
        // the dialog's empty title is hidden.
        dialog->titleLabel()->hide();
        return dialog;
    };
    co_await showTirDialog(build, context);
}

} // namespace tirven
