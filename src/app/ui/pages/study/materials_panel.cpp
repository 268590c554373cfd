/*
 * Builds and runs the side panel that lists a discipline's materials or, in planning mode, the
 * planning documents. Controller changes, the query, the category tabs and the busy flags lead to
 * rebuild(), which filters the controller's materials into _shown and brings the controls into
 * line with it. layoutRows() then makes widgets for just the rows in view, and runs again on
 * scrolling. An action on a row carries a Target taken beforehand, which current() can compare
 * with the panel's present state. One search box moves between a slot in the header and a row
 * below it, depending on the room.
 */
#include "ui/pages/study/materials_panel.h"

#include "domain/materials/material_search.h"
#include "ui/kit/dashed_outline.h"
#include "ui/kit/keyboard_path.h"
#include "ui/kit/material_drop_region.h"
#include "ui/kit/measured_label.h"
#include "ui/kit/motion.h"
#include "ui/kit/session_context_menu.h"
#include "ui/kit/study_panel_header.h"
#include "ui/kit/study_side_card.h"
#include "ui/kit/study_subject_label.h"
#include "ui/kit/surfaces.h"
#include "ui/kit/tir_button.h"
#include "ui/kit/tir_colors.h"
#include "ui/kit/tir_form_icon.h"
#include "ui/kit/tir_icon_button.h"
#include "ui/kit/tir_notice_host.h"
#include "ui/kit/tir_painted_icon.h"
#include "ui/kit/tir_spinner.h"
#include "ui/pages/study/materials_panel_parts.h"

#include <QApplication>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

// Weighed against a stretch of 1, this gives the search field nearly the whole row until its
// maximum width stops it; the stretch takes what is left.
constexpr int kPanelRowFieldStretch = 1000;
constexpr int kPanelMenuEntryHeight = 48;

QString panelKeyPrefix(bool planning)
{
    return planning ? u"planning-document"_s : u"material"_s;
}

} // namespace

// Creates the widgets once; later changes go through rebuild(), which expects them to exist. Some
// belong to one mode only: the count label to planning, the tabs to materials, so _count and _tabs
// are tested before use elsewhere. The application filter, the context and the fonts come last,
// just before the first rebuild.
MaterialsPanel::MaterialsPanel(MaterialsPanelArgs args, QWidget *parent)
    : QWidget(parent)
    , _args(std::move(args))
{
    const bool planning = _args.planning;
    const QString prefix = panelKeyPrefix(planning);
    setObjectName(planning ? u"planning-documents-panel"_s : u"materials-panel"_s);
    setAccessibleName(planning ? u"Documentos de planejamento"_s : u"Materiais de apoio"_s);
    setFocusPolicy(Qt::NoFocus);

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    // The search field with its clear button; it stands in the header or in its own row.
    _searchBox = new QWidget;
    auto *boxLine = new QHBoxLayout(_searchBox);
    boxLine->setContentsMargins(0, 0, 0, 0);
    boxLine->setSpacing(4);
    _searchField = new QLineEdit;
    _searchField->setObjectName(prefix + u"-search-input"_s);
    _searchField->setAccessibleName(u"Buscar pelo nome"_s);
    _searchField->setPlaceholderText(u"Buscar pelo nome"_s);
    _searchField->setMaxLength(kMaxMaterialNameLength);
    _searchField->setMinimumWidth(0);
    _searchField->installEventFilter(this);
    connect(_searchField, &QLineEdit::textChanged, this, [this](const QString &text) { changeQuery(text); });
    boxLine->addWidget(_searchField, 1);
    _searchClear = new TirIconButton(new PanelGlyph(PanelGlyph::Kind::close));
    _searchClear->setObjectName(prefix + u"-search-clear"_s);
    _searchClear->setAccessibleName(u"Limpar pesquisa de arquivos"_s);
    _searchClear->setToolTip(u"Limpar pesquisa de arquivos"_s);
    connect(_searchClear, &QAbstractButton::clicked, this, [this] {
        _searchField->clear();
        changeQuery(QString());
        _searchField->setFocus();
    });
    boxLine->addWidget(_searchClear);
    _searchBox->hide();

    // Header: the icon in planning mode, the title over the count or the subject, then the
    // header's place of the search field (4 pixels before the toggle) and the toggle.
    _inlineSlot = new QWidget;
    _inlineSlot->setObjectName(prefix + u"-search-inline"_s);
    auto *inlineLine = new QHBoxLayout(_inlineSlot);
    inlineLine->setContentsMargins(0, 0, 4, 0);
    inlineLine->setSpacing(0);
    // A closed search takes no width in the header: the slot starts at 0 and resizeSlot() opens
    // it. The row slot below starts at height 0 in the same way.
    _inlineSlot->setFixedWidth(0);
    _searchToggle = new TirIconButton(new PanelGlyph(PanelGlyph::Kind::search));
    _searchToggle->setObjectName(prefix + u"-search-toggle"_s);
    connect(_searchToggle, &QAbstractButton::clicked, this,
            [this] { _searchOpen ? closeSearch() : showSearch(); });
    _subtitle = new QWidget;
    auto *subtitleLine = new QHBoxLayout(_subtitle);
    subtitleLine->setContentsMargins(0, 0, 0, 0);
    if (planning) {
        _count = new QLabel;
        _count->setObjectName(prefix + u"-count"_s);
        subtitleLine->addWidget(_count);
    }
    subtitleLine->addStretch(1);
    PanelGlyph *folderIcon = planning ? new PanelGlyph(PanelGlyph::Kind::folder) : nullptr;
    if (folderIcon)
        folderIcon->setAccessibleName(u"Pasta"_s);
    _header =
        new StudyPanelHeader({.icon = folderIcon,
                              .iconKey = u"planning-folder-icon"_s,
                              .title = planning ? u"Documentos de planejamento"_s : u"Materiais de apoio"_s,
                              .subtitle = _subtitle,
                              .actions = {_inlineSlot, _searchToggle}});
    _header->setObjectName(prefix + u"-header"_s);
    _header->titleLabel()->setObjectName(prefix + u"-title"_s);
    column->addWidget(_header);

    if (!planning) {
        _tabs = new PanelTabArea;
        _tabs->setObjectName(u"material-tabs-well"_s);
        _tabs->setAccessibleName(u"Categorias"_s);
        // rebuild() reaches the tabs by index, with its own copy of this order and the labels
        // beside it, so the two lists must change together. The empty option stands for all
        // categories.
        const std::optional<MaterialCategory> order[] = {MaterialCategory::lesson, MaterialCategory::summary,
                                                         MaterialCategory::mock, std::nullopt};
        for (const std::optional<MaterialCategory> &category : order) {
            auto *tab = new PanelTab;
            tab->setObjectName(u"material-category-"_s + (category ? nameOf(*category) : u"all"_s));
            connect(tab, &QAbstractButton::clicked, this, [this, category] {
                // The rebuild comes first, so the list already has the new category's rows and
                // height when the scroll bar goes back to the top.
                _category = category;
                rebuild();
                _list->verticalScrollBar()->setValue(0);
            });
            _tabs->addTab(tab);
        }
        column->addWidget(_tabs);
    }

    // The search row: the field right-aligned, at most 320 wide, and the line under it.
    _rowSlot = new QWidget;
    _rowSlot->setObjectName(prefix + u"-search-row"_s);
    auto *rowColumn = new QVBoxLayout(_rowSlot);
    rowColumn->setContentsMargins(0, 0, 0, 0);
    rowColumn->setSpacing(4);
    _rowLine = new QHBoxLayout;
    _rowLine->setContentsMargins(0, 0, 0, 0);
    _rowLine->addStretch(1);
    _searchBox->setMaximumWidth(kMaxRowSearchWidth);
    // Right-aligned: the field takes up to its 320 pixels, the stretch before it the rest.
    _rowLine->addWidget(_searchBox, kPanelRowFieldStretch);
    rowColumn->addLayout(_rowLine);
    _searchHint = new MeasuredLabel(planning ? u"Nos documentos de planejamento; não lê PDFs."_s
                                             : u"Nesta disciplina e categoria; não lê PDFs."_s);
    _searchHint->setObjectName(prefix + u"-search-hint"_s);
    _searchHint->setWordWrap(true);
    _searchHint->setAlignment(Qt::AlignRight);
    rowColumn->addWidget(_searchHint);
    _rowSlot->setFixedHeight(0);
    column->addWidget(_rowSlot);

    // Makes the animation that drives one slot's size: each animated value goes to `apply`, which
    // fixes the slot's width or height. The start, end and duration are set by resizeSlot() on
    // each run.
    const auto sizeAnimation = [this](const QString &key, std::function<void(int)> apply) {
        auto *animation = new QVariantAnimation(this);
        animation->setObjectName(key);
        animation->setEasingCurve(TirCurves::easeInOut());
        connect(animation, &QVariantAnimation::valueChanged, this,
                [apply = std::move(apply)](const QVariant &value) { apply(value.toInt()); });
        connect(animation, &QVariantAnimation::finished, this, [this] {
            if (!_searchOpen)
                _searchBox->hide();
        });
        return animation;
    };
    _inlineSize =
        sizeAnimation(prefix + u"-search-inline-size"_s, [this](int w) { _inlineSlot->setFixedWidth(w); });
    _rowSize = sizeAnimation(prefix + u"-search-row-size"_s, [this](int h) { _rowSlot->setFixedHeight(h); });

    _status = new QLabel;
    _status->setObjectName(prefix + u"-search-status"_s);
    column->addWidget(_status);

    auto *well = new QWidget;
    well->setObjectName(prefix + u"-content-well"_s);
    auto *wellColumn = new QVBoxLayout(well);
    wellColumn->setContentsMargins(0, 0, 0, 0);
    _list = new QScrollArea;
    _list->setObjectName(prefix + u"-list"_s);
    // Tab goes to the controls inside, which scroll into view; the area itself shows no focus.
    _list->setFocusPolicy(Qt::NoFocus);
    _list->setWidgetResizable(true);
    _list->setFrameShape(QFrame::NoFrame);
    _list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _list->viewport()->setAutoFillBackground(false);
    // The rows stand at their places in a content as high as all of them; only those on screen
    // exist (layoutRows).
    _rows = new QWidget;
    _rows->setObjectName(prefix + u"-rows"_s);
    _list->setWidget(_rows);
    // setWidget turns the fill on; the rows lie on the card itself.
    _rows->setAutoFillBackground(false);
    // Scrolling changes which rows are in view, so each move of the bar builds the rows that enter
    // and drops those that leave. The list itself is not filtered again.
    connect(_list->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { layoutRows(false); });
    wellColumn->addWidget(_list);
    auto *emptyInside = new QWidget;
    auto *emptyColumn = new QVBoxLayout(emptyInside);
    emptyColumn->setContentsMargins(16, 18, 16, 18);
    emptyColumn->setSpacing(6);
    auto *emptyIcon = new PanelGlyph(PanelGlyph::Kind::upload);
    _emptyIcon = emptyIcon;
    emptyIcon->setObjectName(prefix + u"-empty-icon"_s);
    emptyIcon->setFixedSize(26, 26);
    emptyColumn->addWidget(emptyIcon, 0, Qt::AlignHCenter);
    _emptyText = new MeasuredLabel;
    _emptyText->setObjectName(prefix + u"-empty-text"_s);
    _emptyText->setWordWrap(true);
    _emptyText->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(_emptyText);
    _emptyHint = new MeasuredLabel(u"Ou arraste arquivos para cá, ou cole com Ctrl+V."_s);
    _emptyHint->setObjectName(prefix + u"-empty-hint"_s);
    _emptyHint->setWordWrap(true);
    _emptyHint->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(_emptyHint);
    _empty = new DashedOutline(emptyInside);
    wellColumn->addWidget(_empty);
    column->addWidget(well);

    auto *buttons = new QBoxLayout(QBoxLayout::LeftToRight);
    _buttonLine = buttons;
    buttons->addStretch(1);
    _addButton =
        new TirButton(planning ? u"Adicionar documento"_s : u"Adicionar material"_s, TirButtonKind::filled);
    _addButton->setObjectName(planning ? u"planning-document-add"_s : u"material-add"_s);
    connect(_addButton, &QAbstractButton::clicked, this, [this] { (void)add(); });
    buttons->addWidget(_addButton, 0, Qt::AlignRight);
    _folderButton = new TirButton(u"Abrir pasta"_s, TirButtonKind::outlined);
    _folderButton->setObjectName(planning ? u"planning-document-folder"_s : u"material-folder"_s);
    auto *folderButtonIcon = new PanelGlyph(PanelGlyph::Kind::folder);
    folderButtonIcon->setObjectName(_folderButton->objectName() + u"-icon"_s);
    _folderButton->setLeadingIcon(folderButtonIcon);
    connect(_folderButton, &QAbstractButton::clicked, this, [this] { (void)openFolder(); });
    buttons->addWidget(_folderButton, 0, Qt::AlignRight);
    column->addLayout(buttons);
    column->addStretch(1);

    _card =
        new StudySideCard(content, {.glass = _args.glass, .folder = !planning, .textScale = _args.textScale});
    _card->setObjectName(prefix + u"-card"_s);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(_card);

    // Without a messenger there is no drop region and _drop is not set here, which is why
    // rebuild() tests it before use.
    if (_args.messenger) {
        _drop = new MaterialDropRegion(
            this, *_args.messenger,
            {.onDrop = [this, alive = std::weak_ptr<bool>(_alive)](
                           QStringList paths, std::optional<QString> error) -> QCoro::Task<> {
                // The callback keeps a weak pointer to _alive and ends here once that has expired,
                // before it touches the panel through `this`.
                if (alive.expired())
                    co_return;
                auto dropped = drop(std::move(paths), std::move(error));
                co_await std::move(dropped);
            }});
    }
    // The filter sits on the application because it needs events of several objects: resizes of
    // the header, the rows and the window, and key presses wherever the focus is. The destructor
    // takes it off again.
    qApp->installEventFilter(this);
    if (_args.controller)
        connect(_args.controller, &ChangeNotifier::changed, this, [this] { rebuild(); });
    // Recorded before the first rebuild, so that refreshContext() finds nothing changed and does
    // not clear the search or scroll during construction.
    _context = {_args.planning ? std::nullopt : _args.controller->selectedDisciplineId(), _args.controller,
                _args.planning, _args.controller->dataRevision()};
    // The fonts must be in place before rebuild(), because placeSearch() measures the title with
    // its font and placeButtons() compares the widths the buttons ask for.
    applyTextScale();
    rebuild();
}

MaterialsPanel::~MaterialsPanel()
{
    *_alive = false;
    // The application object may already be gone when the panel is destroyed, and then there is no
    // filter to remove.
    if (qApp)
        qApp->removeEventFilter(this);
    // The children go after this body: nothing of theirs may call back into the panel then.
    _inlineSize->stop();
    _rowSize->stop();
    disconnect(_list->verticalScrollBar(), nullptr, this, nullptr);
    disconnect(_searchField, nullptr, this, nullptr);
}

// The materials of the present scope, before category and query narrow them. The counts in the
// tabs and in the planning header come from this list, so a search does not change them.
QList<StudyMaterialRef> MaterialsPanel::scopeList() const
{
    const StudyController &controller = *_args.controller;
    return selectVisibleMaterials(controller.state()->materials(), controller.selectedDisciplineId(),
                                  _args.planning);
}

QString MaterialsPanel::categoryLabel(MaterialCategory category) const
{
    return _args.planning ? u"Planejamento"_s : labelOf(category);
}

// Support materials belong to a discipline, so adding needs one selected; planning documents do
// not. Both the add button and the drop region follow this answer, which keeps a drop from being
// accepted while the button is disabled.
bool MaterialsPanel::addEnabled() const
{
    return !_busy && !_openingFolder
        && (_args.planning || _args.controller->selectedDisciplineId().has_value());
}

// Records what a row stood for at this moment: category, discipline, controller, mode and data
// revision. Take it when the user starts the action and hand it to current() before acting on it.
MaterialsPanel::Target MaterialsPanel::target(const StudyMaterialRef &material) const
{
    return {_category,      _args.controller->selectedDisciplineId(), material, _args.controller,
            _args.planning, _args.controller->dataRevision()};
}

// Tells whether a Target still describes the panel. A different controller, mode or data revision
// makes it stale. Outside planning so does another discipline or tab: a target taken under lessons
// is refused once summaries are selected. Last, the material itself must still be in the
// controller's list. The null test on the controller stands before the first call through it.
bool MaterialsPanel::current(const Target &target) const
{
    if (!*_alive || target.controller != _args.controller || !target.controller
        || target.planning != _args.planning || target.revision != _args.controller->dataRevision())
        return false;
    if (!_args.planning
        && (target.disciplineId != _args.controller->selectedDisciplineId() || target.category != _category))
        return false;
    const QList<StudyMaterialRef> &materials = _args.controller->state()->materials();
    return std::any_of(materials.begin(), materials.end(),
                       [&](const StudyMaterialRef &m) { return same(m, target.material); });
}

// Starts the view afresh when the discipline, the controller, the mode or the data revision
// differs from the last rebuild: the search closes, its text goes and the list returns to the top.
// With an equal context it leaves the query and the scroll position alone, so rebuilds for a tab,
// a query or a busy flag keep them.
void MaterialsPanel::refreshContext()
{
    const Context now{_args.planning ? std::nullopt : _args.controller->selectedDisciplineId(),
                      _args.controller, _args.planning, _args.controller->dataRevision()};
    if (now == _context)
        return;
    _context = now;
    clearSearch();
    // Moving the bar can run layoutRows() over the old _shown. The rebuild that called this fills
    // _shown again and lays the rows out once more.
    _list->verticalScrollBar()->setValue(0);
}

// The one place that brings the controls into line with the state, so it can be called after
// whichever change. The context comes first, because it may clear the query that the filters below
// use. Heights are set before the rows are laid out, and button texts before the buttons are
// placed.
void MaterialsPanel::rebuild()
{
    refreshContext();
    const StudyController &controller = *_args.controller;
    const std::optional<QString> &disciplineId = controller.selectedDisciplineId();
    const QList<StudyMaterialRef> scope = scopeList();
    // Three lists narrow step by step. With 12 files in the discipline, 5 of them lessons and 2 of
    // those matching the query, the lessons tab shows 5, the last tab 12, and the status line says
    // 2 of 5.
    const QList<StudyMaterialRef> inCategory = selectVisibleMaterials(
        scope, disciplineId, _args.planning, _args.planning ? std::nullopt : _category);
    _shown = selectVisibleMaterials(inCategory, disciplineId, _args.planning,
                                    _args.planning ? std::nullopt : _category, _query);
    const bool searching = isMaterialSearch(_query);

    if (_args.planning)
        _count->setText(QString::number(scope.size())
                        + (scope.size() == 1 ? u" documento"_s : u" documentos"_s));
    else
        refreshSubject(disciplineId);

    const bool open = _searchOpen;
    static_cast<PanelGlyph *>(_searchToggle->icon())
        ->setKind(open ? PanelGlyph::Kind::close : PanelGlyph::Kind::search);
    const QString toggleText = open ? u"Fechar pesquisa de arquivos"_s : u"Pesquisar nomes de arquivos"_s;
    _searchToggle->setToolTip(toggleText);
    _searchToggle->setAccessibleName(toggleText);
    placeSearch(true);
    // Follows the raw text, while the status line and the empty message follow isMaterialSearch(),
    // so text that does not count as a search can still be cleared.
    _searchClear->setVisible(!_query.isEmpty());
    _status->setVisible(searching);
    _status->setText(QString::number(_shown.size()) + u" de "_s + QString::number(inCategory.size())
                     + u" arquivo(s) · pesquisa por nome"_s);

    if (_tabs) {
        const std::optional<MaterialCategory> order[] = {MaterialCategory::lesson, MaterialCategory::summary,
                                                         MaterialCategory::mock, std::nullopt};
        const QString labels[] = {u"Aulas"_s, u"Resumos"_s, u"Simulados"_s, u"Todos os Arquivos"_s};
        // The four positions match the order in which the constructor added the tabs. A tab is
        // selected when its option equals _category; for the last one both are empty.
        for (int i = 0; i < 4; ++i) {
            PanelTab *tab = _tabs->tabs()[i];
            const qsizetype count = order[i]
                ? std::count_if(scope.begin(), scope.end(),
                                [&](const StudyMaterialRef &m) { return m->category == *order[i]; })
                : scope.size();
            tab->setText(labels[i] + u' ' + QString::number(count));
            tab->setAccessibleName(tab->text());
            tab->setSelected(_category == order[i]);
        }
        _tabs->arrange();
    }

    const int rowHeight = this->rowHeight();
    const int boxHeight = materialListHeight(_shown.size(), rowHeight);
    _list->setFixedHeight(boxHeight);
    // The content is as high as all shown rows together, though few of them exist as widgets: 20
    // rows of 60 pixels make 1200. This gives the scroll bar its true range.
    _rows->setFixedHeight(int(_shown.size()) * rowHeight);
    layoutRows(false);

    const bool empty = _shown.isEmpty();
    _list->setVisible(!empty);
    _empty->setVisible(empty);
    _emptyIcon->setKind(searching ? PanelGlyph::Kind::searchOff : PanelGlyph::Kind::upload);
    if (searching)
        _emptyText->setText(u"Nenhum arquivo encontrado nesta seleção. Limpe ou altere a pesquisa."_s);
    else if (_args.planning)
        _emptyText->setText(u"Guarde aqui o edital e seu cronograma."_s);
    else if (!disciplineId)
        _emptyText->setText(u"Selecione ou adicione uma disciplina para guardar seus materiais."_s);
    else
        _emptyText->setText(u"Nenhum material aqui ainda. Adicione um PDF ou uma imagem."_s);
    _emptyHint->setVisible(!searching && (_args.planning || disciplineId));

    _addButton->setText(_busy ? u"Preparando…"_s
                              : (_args.planning ? u"Adicionar documento"_s : u"Adicionar material"_s));
    _addButton->setAccessibleName(_addButton->text());
    // While busy a small spinner stands in place of the add icon.
    if (!_addButton->leadingIcon()
        || (dynamic_cast<TirSpinner *>(_addButton->leadingIcon()) != nullptr) != _busy) {
        // The icon is replaced only when its kind disagrees with _busy. Rebuilds during a job
        // therefore leave the running spinner in place instead of starting a new one each time.
        TirPaintedIcon *icon = nullptr;
        if (_busy)
            icon = new TirSpinner;
        else
            icon = new TirFormIcon(TirFormGlyph::plus);
        icon->setObjectName(_addButton->objectName() + (_busy ? u"-spinner"_s : u"-icon"_s));
        _addButton->setLeadingIcon(icon);
    }
    _addButton->setEnabled(addEnabled());
    _folderButton->setAccessibleName(_folderButton->text());
    // Depends on the rows shown, not on the whole scope: a category or a search without results
    // disables the button as well.
    _folderButton->setEnabled(!_busy && !_openingFolder && !empty);
    // The add button's text may just have changed between its normal and its busy form, and with
    // it the width that decides how the two buttons stand.
    placeButtons();
    if (_drop)
        _drop->setEnabled(addEnabled());
}

// Buttons asking for 170 and 110 pixels with a spacing of 8 need 288: they stand side by side in a
// header 300 wide and stack at 280. The header is measured because it spans the same column as the
// buttons.
void MaterialsPanel::placeButtons()
{
    // Side by side when both labels fit in the card's width, else one under the other.
    const int both =
        _addButton->sizeHint().width() + _buttonLine->spacing() + _folderButton->sizeHint().width();
    const auto direction = both <= _header->width() ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    if (_buttonLine->direction() != direction)
        _buttonLine->setDirection(direction);
}

int MaterialsPanel::rowHeight() const
{
    return materialRowHeight(_args.textScale);
}

// Makes the built rows match the part of _shown in view. Rows already built for a material are
// reused, missing ones are made and the rest discarded. `renew` discards all of them first; a new
// text scale needs that, because a PanelRow is given its scale when it is made.
void MaterialsPanel::layoutRows(bool renew)
{
    const bool idle = !_busy && !_openingFolder;
    const int rowHeight = this->rowHeight();
    const auto [first, last] =
        materialRowWindow(_shown.size(), rowHeight, _list->verticalScrollBar()->value(),
                          materialListHeight(_shown.size(), rowHeight));
    // Reused rows are taken out of `previous` one by one, so whatever remains in it after the loop
    // is out of view or no longer listed. Going from rows 3 to 7 to rows 5 to 9 reuses 5, 6 and 7,
    // makes 8 and 9 and discards 3 and 4.
    QList<BuiltRow> previous = std::exchange(_built, {});
    const auto discard = [](SessionContextMenu *menu) {
        // A row may be the sender of what led here (a tap that opened it): it goes later, and
        // already now it is neither seen nor found by its key.
        menu->hide();
        menu->setObjectName(QString());
        menu->findChild<PanelRow *>()->setObjectName(QString());
        menu->deleteLater();
    };
    if (renew) {
        for (const BuiltRow &row : std::as_const(previous))
            discard(row.menu);
        previous.clear();
    }
    for (qsizetype i = first; i < last; ++i) {
        const StudyMaterialRef &material = _shown[i];
        const auto kept = std::find_if(previous.begin(), previous.end(),
                                       [&](const BuiltRow &row) { return same(row.material, material); });
        SessionContextMenu *menu = nullptr;
        if (kept != previous.end()) {
            // Read before the erase, which invalidates `kept`.
            menu = kept->menu;
            previous.erase(kept);
        } else {
            auto *row = new PanelRow(
                material, _args.planning ? u"Planejamento"_s : labelOf(material->category), _args.textScale);
            row->setObjectName(u"material-"_s + material->id);
            // A tap acts at once, so its target is taken on the spot. The flags are read at the
            // tap, not when the row was made.
            connect(row, &PanelRow::activated, this, [this, material] {
                if (!_busy && !_openingFolder)
                    (void)open(material, target(material));
            });
            menu = new SessionContextMenu(
                row,
                {.entries =
                     [this, material] {
                         // Taken when the menu asks for its entries and compared again in
                         // choose(), so a change of data, discipline or tab between the two turns
                         // the choice away.
                         _menuTarget = target(material);
                         return QList<SessionMenuEntry>{
                             {u"open"_s,
                              material->isPdf() ? u"Abrir no leitor do sistema"_s : u"Ver imagem"_s},
                             {.value = u"copy"_s,
                              .label = u"Salvar cópia…"_s,
                              .key = u"material-save-copy-"_s + material->id},
                             {u"edit"_s, _args.planning ? u"Renomear documento"_s : u"Nome e categoria"_s},
                             {u"remove"_s, u"Remover da lista"_s}};
                     },
                 .onSelected = [this, material](const QString &value) { choose(value, material); },
                 .enabled = idle,
                 .label = u"Opções do material"_s,
                 .entryHeight = kPanelMenuEntryHeight},
                _rows);
            menu->setObjectName(u"material-menu-"_s + material->id);
            menu->setAccessibleName(u"Opções do material"_s);
            // A child added to a parent that is already visible stays hidden until it is shown
            // explicitly.
            menu->show();
        }
        // Done for reused rows as well as new ones: the busy flags, the row's index and the width
        // may all have changed since it was built. Row 7 at a height of 60 goes to 420.
        menu->setEnabledMenu(idle);
        menu->findChild<PanelRow *>()->setEnabled(idle);
        menu->setGeometry(0, int(i) * rowHeight, _rows->width(), rowHeight);
        // A row made now joins the end of the window's Tab path: it goes back between the rows
        // around it, above the buttons under the list.
        placeInKeyboardPathAfter(_built.isEmpty() ? _rows : _built.constLast().menu, menu);
        _built << BuiltRow{material, menu};
    }
    for (const BuiltRow &row : std::as_const(previous))
        discard(row.menu);
}

// Shows the selected discipline's name and colour under the title. An unchanged label is kept;
// otherwise it is deleted and made again. Without a selection, or when the id is not in the list,
// the name stays empty, no label is made and the subtitle is hidden.
void MaterialsPanel::refreshSubject(const std::optional<QString> &disciplineId)
{
    QString name;
    QColor color;
    for (const auto &d : _args.controller->state()->disciplines()) {
        if (disciplineId && d->id == *disciplineId) {
            name = d->name;
            color = QColor::fromRgba(d->color);
        }
    }
    if (_subject && _subject->name() == name && _subject->color() == color)
        return;
    delete _subject;
    _subject = nullptr;
    if (!name.isEmpty()) {
        _subject = new StudySubjectLabel(name, color);
        _subject->setObjectName(u"material-subject"_s);
        _subject->setAccessibleName(name);
        // Position 0 puts the label before the stretch that the constructor added. The cast relies
        // on the constructor having given _subtitle a horizontal box layout.
        static_cast<QHBoxLayout *>(_subtitle->layout())->insertWidget(0, _subject);
    }
    _subtitle->setVisible(_subject != nullptr);
}

// Decides where the search box stands and how large each slot is. If the header has enough room
// beside the title, the box goes inline, otherwise into the row below. rebuild() calls it with
// animation, while a header resize calls it without, so the field follows the new width directly.
void MaterialsPanel::placeSearch(bool animate)
{
    const QLabel *title = _header->titleLabel();
    const qreal titleWidth = QFontMetricsF(title->font()).horizontalAdvance(title->text());
    const qreal room = materialSearchRoom(_header->width(), titleWidth, _args.planning);
    const bool fits = room >= kMinInlineSearchRoom;
    // While the search is closed the field keeps its place and only shrinks away.
    if (_searchOpen && fits != _inline) {
        // A field already on screen jumps to its new place; one that opens grows there.
        if (_inlineSlot->width() > 0 || _rowSlot->height() > 0)
            animate = false;
        _inline = fits;
        // In the header the box may fill the slot, whose width already limits it; in its own row
        // the maximum applies again.
        _searchBox->setMaximumWidth(_inline ? QWIDGETSIZE_MAX : kMaxRowSearchWidth);
        if (_inline)
            _inlineSlot->layout()->addWidget(_searchBox);
        else
            _rowLine->addWidget(_searchBox, kPanelRowFieldStretch);
        _searchField->setProperty("inline", _inline);
        _searchHint->setVisible(!_inline);
    }
    if (_searchOpen)
        _searchBox->show();
    // At most one slot has a size above 0, and with the search closed neither has. The 4 added is
    // the inline slot's right margin: a room of 200 makes the slot 204 wide and leaves the field
    // its full 200.
    resizeSlot(_inlineSize, _searchOpen && _inline ? int(room) + 4 : 0, animate);
    resizeSlot(_rowSize, _searchOpen && !_inline ? _rowSlot->layout()->sizeHint().height() : 0, animate);
}

void MaterialsPanel::resizeSlot(QVariantAnimation *size, int target, bool animate)
{
    QWidget *slot = size == _inlineSize ? _inlineSlot : _rowSlot;
    const int now = size == _inlineSize ? slot->width() : slot->height();
    const int duration = animate ? gentleDuration(140) : 0;
    // rebuild() may come here many times during one animation. A run already heading for this
    // target is left alone, since a restart would begin its easing again each time.
    if (size->state() == QAbstractAnimation::Running && size->endValue().toInt() == target)
        return;
    size->stop();
    // Nothing to animate: the slot is there already, or the duration is 0 because no animation was
    // asked for or gentleDuration() gave none. The size is then set in one step.
    if (now == target || duration == 0) {
        if (size == _inlineSize)
            slot->setFixedWidth(target);
        else
            slot->setFixedHeight(target);
        if (!_searchOpen)
            _searchBox->hide();
        return;
    }
    size->setDuration(duration);
    // Starts from the present size, so turning round halfway does not jump: a slot closing from
    // 204 that is reopened at 120 grows again from 120.
    size->setStartValue(now);
    size->setEndValue(target);
    size->start();
}

// A scale equal to the present one is ignored. The existing rows are thrown away because they keep
// the scale they were made with; rebuild() then sets the list's heights from the new row height
// and places the search and the buttons by the new fonts.
void MaterialsPanel::setTextScale(qreal scale)
{
    if (qFuzzyCompare(_args.textScale, scale))
        return;
    _args.textScale = scale;
    _card->setTextScale(scale);
    applyTextScale();
    layoutRows(true);
    rebuild();
}

void MaterialsPanel::applyTextScale()
{
    const qreal scale = _args.textScale;
    // Scales from the fixed base size rather than from the current font, so repeated changes do
    // not add up. A base of 14 at scale 1.25 gives 17.5, rounded to 18. The lower bound of 1 is
    // needed because a pixel size must be above zero.
    const auto scaled = [scale](QWidget *widget, int pixels, bool bold = false) {
        QFont font = widget->font();
        font.setPixelSize(std::max(1, qRound(pixels * scale)));
        if (bold)
            font.setBold(true);
        widget->setFont(font);
    };
    scaled(_header->titleLabel(), 16, true);
    scaled(_searchField, 14);
    scaled(_searchHint, 12);
    scaled(_status, 12);
    scaled(_emptyText, 14);
    scaled(_emptyHint, 12);
    if (_count)
        scaled(_count, 13);
    if (_tabs)
        _tabs->setTextScale(scale);
}

// Runs the menu entry against the target recorded with the entries. The target is taken out of
// _menuTarget, so it serves one choice only; if it is missing or no longer current, the user gets
// the stale-copy error and nothing is done.
void MaterialsPanel::choose(const QString &value, const StudyMaterialRef &material)
{
    const std::optional<Target> taken = std::exchange(_menuTarget, std::nullopt);
    if (!taken || !current(*taken)) {
        showError(std::make_exception_ptr(StaleMaterialCopy()));
        return;
    }
    // Opening is held back here while the panel is busy or a folder is being opened. The other
    // actions are started with the checked target and without that test.
    if (value == u"edit"_s)
        (void)edit(material, *taken);
    else if (value == u"remove"_s)
        (void)remove(material, *taken);
    else if (value == u"copy"_s)
        (void)saveCopy(*taken);
    else if (value == u"open"_s && !_busy && !_openingFolder)
        (void)open(material, *taken);
}

// Setting the present value again does nothing, so busyChanged comes only with a real change. The
// rebuild goes first: whoever hears the signal finds the buttons and rows already updated.
void MaterialsPanel::setBusy(bool busy)
{
    if (_busy == busy)
        return;
    _busy = busy;
    rebuild();
    Q_EMIT busyChanged();
}

// Shares busyChanged with setBusy(), so a listener cannot tell from the signal alone which of the
// two flags changed.
void MaterialsPanel::setOpeningFolder(bool opening)
{
    if (_openingFolder == opening)
        return;
    _openingFolder = opening;
    rebuild();
    Q_EMIT busyChanged();
}

// Rethrows the stored exception to learn its type: an Error gives its own message, another
// standard exception its what() text read as UTF-8. The pointer must hold an exception, since
// rethrowing a null one is undefined. The current notice is hidden first, and without a notice
// host nothing is shown.
void MaterialsPanel::showError(const std::exception_ptr &error)
{
    if (!*_alive)
        return;
    QString description;
    try {
        std::rethrow_exception(error);
    } catch (const Error &e) {
        description = e.message();
    } catch (const std::exception &e) {
        description = QString::fromUtf8(e.what());
    }
    if (TirNoticeHost *host = TirNoticeHost::of(this)) {
        host->hideCurrent();
        host->showNotice(u"Não foi possível concluir.\n"_s + description);
    }
}

void MaterialsPanel::showNotice(const QString &text)
{
    if (TirNoticeHost *host = TirNoticeHost::of(this))
        host->showNotice(text);
}

// Text equal to the query is ignored, so clearing the field, which also comes here through
// textChanged, rebuilds once. A new query returns the list to the top, as the old position means
// nothing among other results.
void MaterialsPanel::changeQuery(const QString &text)
{
    if (text == _query)
        return;
    ++_searchGeneration;
    _query = text;
    rebuild();
    _list->verticalScrollBar()->setValue(0);
}

// Resets the search without a rebuild, because refreshContext() calls it from inside one;
// closeSearch() runs its own afterwards. The signals are blocked so that emptying the field does
// not come back through changeQuery().
void MaterialsPanel::clearSearch()
{
    ++_searchGeneration;
    _searchOpen = false;
    _query.clear();
    const QSignalBlocker quiet(_searchField);
    _searchField->clear();
    _searchField->clearFocus();
}

void MaterialsPanel::showSearch()
{
    // The rebuild makes the box visible and starts opening its slot; a hidden field could not take
    // the focus. Passing the panel as the timer's context drops the call if the panel is destroyed
    // first.
    _searchOpen = true;
    rebuild();
    // After the frame that shows the field, and only while the search is still open.
    QTimer::singleShot(0, this, [this] {
        if (_searchOpen && isVisible())
            _searchField->setFocus();
    });
}

void MaterialsPanel::closeSearch()
{
    clearSearch();
    rebuild();
    _list->verticalScrollBar()->setValue(0);
}

void MaterialsPanel::enterEvent(QEnterEvent *event)
{
    _hovered = true;
    QWidget::enterEvent(event);
}

void MaterialsPanel::leaveEvent(QEvent *event)
{
    _hovered = false;
    QWidget::leaveEvent(event);
}

void MaterialsPanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    rebuild();
}

bool MaterialsPanel::eventFilter(QObject *watched, QEvent *event)
{
    // Resizes are only observed: returning false lets the widget receive its event as usual. New
    // row widths come from the size of _rows, so its resize has to lay the rows out again.
    if (event->type() == QEvent::Resize) {
        if (watched == _header) {
            placeSearch(false);
            placeButtons();
        } else if (watched == _rows)
            layoutRows(false);
        else if (_tabs && watched == window())
            _tabs->arrange(); // the density follows the window's width
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    // Escape in the open search closes it and goes no further, so nothing around the panel reacts
    // to the same key press.
    if (watched == _searchField && key->key() == Qt::Key_Escape && _searchOpen) {
        closeSearch();
        return true;
    }
    // Every key press passes the application once per receiver; take it only at the focus.
    if (watched != QApplication::focusWidget() && QApplication::focusWidget())
        return false;
    // The result decides whether the key is used up here or goes on to the focused widget.
    return pasteKey(key);
}

} // namespace tirven
