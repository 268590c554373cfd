#include "ui/pages/sessions/sessions_page.h"

#include "application/study/study_controller.h"
#include "domain/insights/study_insights.h"
#include "domain/sessions/block_queue.h"
#include "ui/effects/glass_scroll.h"
#include "ui/kit/dialogs/focus_dialog.h"
#include "ui/kit/empty_state.h"
#include "ui/kit/entrance_reveal.h"
#include "ui/kit/page_heading.h"
#include "ui/kit/thin_scroll_bar.h"
#include "ui/kit/tir_button.h"
#include "ui/kit/tir_buttons.h"
#include "ui/kit/tir_colors.h"
#include "ui/kit/tir_dice_icon.h"
#include "ui/kit/tir_flash_icon_button.h"
#include "ui/kit/tir_fonts.h"
#include "ui/kit/tir_form_icon.h"
#include "ui/kit/tir_notice.h"
#include "ui/kit/tir_notice_host.h"
#include "ui/pages/planning/planning_notice_board.h"
#include "ui/pages/sessions/block_editor_dialog.h"
#include "ui/pages/sessions/block_tile.h"
#include "ui/pages/sessions/queue_motion_slot.h"
#include "ui/pages/sessions/session_reorder.h"
#include "ui/pages/sessions/session_style.h"
#include "ui/pages/sessions/sessions_page_parts.h"
#include "ui/pages/sites/site_blocker_button.h"
#include "ui/pages/study/discipline_editor_dialog.h"
#include "ui/pages/study/materials_panel.h"
#include "ui/pages/study/session_overview.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QHash>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

const QString kSessionsShuffledText = u"Blocos pendentes embaralhados."_s;
const QString kSessionsShuffleStaleText =
    u"A lista mudou. O embaralhamento não foi desfeito para preservar as mudanças."_s;

// The ids each controller's queue showed at its last build, kept for as long as the controller
// lives: a page built again afterwards plays the entrance only for blocks added since.
QHash<const StudyController *, QSet<QString>> &sessionsShownBlocks()
{
    static QHash<const StudyController *, QSet<QString>> shown;
    return shown;
}

void sessionsRememberShown(StudyController *controller, QSet<QString> ids)
{
    auto &shown = sessionsShownBlocks();
    if (!shown.contains(controller))
        QObject::connect(controller, &QObject::destroyed,
                         [controller] { sessionsShownBlocks().remove(controller); });
    shown.insert(controller, std::move(ids));
}

QScrollArea *sessionsScroll(const QString &key, const QString &name)
{
    auto *scroll = new QScrollArea;
    scroll->setObjectName(key);
    scroll->setAccessibleName(name);
    // Tab goes to the controls inside, which scroll into view; the area itself shows no focus.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setAutoFillBackground(false);
    makeThinScrollBar(scroll->verticalScrollBar());
    // The glass inside shows the window's backdrop, which does not scroll with it.
    GlassScroll::follow(scroll);
    return scroll;
}

// The view switch's button style: 8 px corners, 12 px padding; the current view on a faint white
// fill in light text, the other grey that lightens on hover.
TirButtonStyle sessionsViewStyle(bool current, bool compact)
{
    TirButtonStyle style;
    style.font = TirFonts::text(compact ? 12 : 14, 600);
    style.padding = QMarginsF(12, 0, 12, 0);
    style.minimumSize = QSizeF(0, compact ? 36 : 40);
    style.radius = 8;
    style.iconSize = 16;
    const QColor light = QColor::fromRgba(TirColors::lightInk);
    style.foreground = current ? tirHoverForeground(light, light)
                               : tirHoverForeground(QColor::fromRgba(TirColors::muted), light);
    if (current)
        style.background = [](TirStates) { return TirColors::withAlpha(Qt::white, 0.1); };
    style.overlay = tirQuietOverlay();
    return style;
}

// Tells the page when assistive technology starts listening: it reads every tile of the queue,
// in sight or not.
class SessionsAccessWatch final : public QAccessible::ActivationObserver {
public:
    explicit SessionsAccessWatch(std::function<void()> activated)
        : _activated(std::move(activated))
        , _active(QAccessible::isActive())
    {
        QAccessible::installActivationObserver(this);
    }
    ~SessionsAccessWatch() override { QAccessible::removeActivationObserver(this); }
    SessionsAccessWatch(const SessionsAccessWatch &) = delete;
    SessionsAccessWatch &operator=(const SessionsAccessWatch &) = delete;

    [[nodiscard]] bool active() const { return _active || QAccessible::isActive(); }
    void accessibilityActiveChanged(bool active) override
    {
        _active = active;
        if (active && _activated)
            _activated();
    }

private:
    std::function<void()> _activated;
    bool _active;
};

// The tiles within this share of a viewport's height above and below the visible part of the
// queue are built; those further away wait in their cells.
constexpr qreal kSessionsBuildReach = 0.5;
// The height of a cell whose like has never been built (cards, rows).
constexpr int kSessionsGuessCard = 276;
constexpr int kSessionsGuessRow = 66;

} // namespace

struct SessionsPage::Parts {
    // One block of the queue. Its tile is built when it comes near the visible part of the queue
    // (`box->hasContent()`); until then the cell keeps what the tile will be built from.
    struct Cell {
        QPointer<SessionsCell> box;
        QPointer<QueueMotionSlot> slot;
        QPointer<BlockTile> tile;
        StudyBlockRef block;
        int index = 0;
        bool alert = false;
        /** A block added since the last build: its tile plays the entrance. */
        bool entering = false;
    };
    enum class Mode { none, stacked, columns, bounded };

    SessionsPage &page;
    SessionsPageArgs args;
    QPointer<StudyController> controller;
    Clock &clock;
    ListenerId listener = 0;
    std::shared_ptr<const MaterialsPanelServices> services;

    PageHeading *heading = nullptr;
    SessionsWrap *tools = nullptr;
    SessionsAddDiscipline *add = nullptr;
    TirFlashIconButton *shuffle = nullptr;
    ResetBlocksButton *reset = nullptr;
    TirButton *viewCards = nullptr;
    TirButton *viewList = nullptr;

    QPointer<SessionOverview> overview;
    QWidget *queueArea = nullptr;
    QVBoxLayout *queueAreaLayout = nullptr;
    QPointer<EmptyState> empty;
    QPointer<SessionReorderArea> reorder;
    QPointer<SessionsWrap> wrap;
    QPointer<SessionsFinishedHeading> finished;
    std::map<QString, Cell> cells;
    /** The block ids in queue order. */
    QStringList order;

    QWidget *side = nullptr;
    QPointer<MaterialsPanel> materials;
    QPointer<PlanningNoticeBoard> board;

    Mode mode = Mode::none;
    QWidget *body = nullptr;
    QWidget *queueColumn = nullptr;
    QScrollArea *listScroll = nullptr;
    QScrollBar *listBar = nullptr;
    QWidget *listContent = nullptr;
    QScrollArea *panelsScroll = nullptr;
    QWidget *panelsContent = nullptr;
    QWidget *sideColumnBox = nullptr;
    std::optional<bool> compact;
    /** The density the tiles were last made for. */
    std::optional<bool> tilesCompact;
    /** The chosen character is `tir`: the list scroll leaves more room at its top. */
    bool tirTop = false;

    /** Gone with the parts: callbacks held by the cells and the scroll bars check it first. */
    std::shared_ptr<int> alive = std::make_shared<int>(0);
    /** The block id of a built cell of each shape, whose height the cells of that shape without a tile take.
     */
    QHash<QString, QString> prototypes;
    /** The scroll bars of the views that scroll the queue, followed to build the tiles coming into sight. */
    QList<QPointer<QScrollBar>> watchedBars;
    QList<QMetaObject::Connection> barWatch;
    std::unique_ptr<SessionsAccessWatch> accessWatch;
    bool building = false;
    /** The page has painted: from then on the tiles just out of sight and the first of each shape
        are built too, ready for a scroll. Before, only the ones the first frame shows. */
    bool painted = false;
    /** A resize reached the page while it was hidden: it arranges when shown. */
    bool arrangeOnShow = false;

    Parts(SessionsPage &p, SessionsPageArgs a)
        : page(p)
        , args(std::move(a))
        , controller(args.controller)
        , clock(args.clock ? *args.clock : systemClock())
    {
    }

    [[nodiscard]] bool cards() const { return args.view == SessionView::cards; }

    void buildTools();
    void buildSide();
    void restyleTools(bool force = false);
    void followDensity();
    void sync();
    void syncQueue(const QList<StudyBlockRef> &blocks, const QSet<QString> &alerts);
    /** Puts the cells' keyboard stops in queue order where the queue area stands in the path,
        after the order changed or cells were made (`firstMade`, the first of them in queue order). */
    void placeQueueStops(const SessionsCell *firstMade);
    void rebuildCells();
    Cell makeCell(const StudyBlockRef &block, int index, bool alert, bool entrance);
    void buildCell(Cell &cell);
    void buildNearView();
    void buildWanted(const QString &blockId);
    void watchBars(const QList<QScrollBar *> &bars);
    [[nodiscard]] int estimatedHeight(const QString &blockId, int width) const;
    /** The built cell of `shape` whose height the others of its shape take, or null. */
    [[nodiscard]] const Cell *prototypeOf(const QString &shape) const;
    /** Tiles of one shape are as tall as each other at one width: the alert flag decides, and
        in the compact list, where a long name takes two lines, the discipline too. */
    [[nodiscard]] QString shapeOf(const Cell &cell) const;
    void dropCell(Cell &cell);
    void showEmpty(bool empty);
    void arrange(bool force);
    void placeWidths();
    void pressShuffle();
    [[nodiscard]] QSet<QString> alertIds() const;
    [[nodiscard]] Mode modeFor(qreal width) const;
};

// Pure rules -------------------------------------------------------------------------------------

bool SessionsPage::hasFixedColumns(QSizeF size, qreal textScale)
{
    if (std::isnan(size.width()) || std::isnan(size.height()) || std::isnan(textScale))
        return false;
    return size.width() - 48 >= 920 && size.height() >= 480 * textScale;
}

int SessionsPage::queueColumns(qreal width, SessionView view)
{
    if (view == SessionView::list || !(width > 0))
        return 1;
    return int(std::clamp<qreal>(std::floor(width / 270), 1, 4));
}

qreal SessionsPage::queueCellWidth(qreal width, int columns)
{
    return std::max<qreal>(0, (width - 12 * (columns - 1)) / columns);
}

SessionsPage::ColumnWidths SessionsPage::columnWidths(qreal width, bool bounded)
{
    const qreal a = bounded ? width - 48 - 24 : width - 24;
    const qreal side = std::max(std::min(a - 504, 760.0), 5 * a / 11);
    if (bounded)
        return {a - side + 48, width - (a - side + 48)};
    return {a - side, side};
}

QString SessionsPage::finishedHeadingText(qsizetype count)
{
    return u"Concluídas · "_s + QString::number(count);
}

QString SessionsPage::finishedHeadingSpoken(qsizetype count)
{
    return count == 1 ? u"1 sessão concluída"_s : QString::number(count) + u" sessões concluídas"_s;
}

// The page ---------------------------------------------------------------------------------------

SessionsPage::SessionsPage(SessionsPageArgs args, QWidget *parent)
    : QWidget(parent)
    , _parts(std::make_unique<Parts>(*this, std::move(args)))
{
    Parts &p = *_parts;
    setObjectName(u"sessions-page"_s);
    setAccessibleName(u"Sessões de concentração"_s);
    if (p.args.materialServices)
        p.services = p.args.materialServices;
    else if (p.args.messenger)
        p.services = std::make_shared<const MaterialsPanelServices>(
            systemMaterialsPanelServices(*p.args.messenger, this));

    p.buildTools();
    // The lasting pieces wait in the page, out of sight, until it has its size and arranges them.
    p.heading = new PageHeading(u"Sessões de concentração"_s, QString(), p.tools, 0, this);
    p.heading->hide();
    p.heading->setObjectName(u"sessions-heading"_s);
    p.heading->setTextScale(p.args.textScale);

    p.queueArea = new QWidget(this);
    p.queueArea->hide();
    p.queueArea->setObjectName(u"sessions-queue"_s);
    p.queueAreaLayout = new QVBoxLayout(p.queueArea);
    p.queueAreaLayout->setContentsMargins(0, 0, 0, 0);
    p.queueAreaLayout->setSpacing(0);
    p.buildSide();

    p.accessWatch = std::make_unique<SessionsAccessWatch>([this, alive = std::weak_ptr<int>(p.alive)] {
        if (!alive.expired())
            _parts->buildNearView();
    });
    if (p.controller)
        p.listener = p.controller->addListener([this] { _parts->sync(); });
    // Arranged once the page has its size (the first resize comes before the first show).
    p.sync();
}

SessionsPage::~SessionsPage()
{
    if (_parts->controller)
        _parts->controller->removeListener(_parts->listener);
}

SessionView SessionsPage::view() const
{
    return _parts->args.view;
}

void SessionsPage::setView(SessionView view)
{
    Parts &p = *_parts;
    if (p.args.view == view)
        return;
    p.args.view = view;
    p.restyleTools(true);
    if (p.reorder && p.controller)
        p.reorder->reconfigure(*p.controller, p.cards());
    p.rebuildCells();
}

void SessionsPage::setBoundedHeight(bool bounded)
{
    if (_parts->args.boundedHeight == bounded)
        return;
    _parts->args.boundedHeight = bounded;
    if (_parts->mode != Parts::Mode::none)
        _parts->arrange(true);
}

void SessionsPage::setTextScale(qreal textScale)
{
    Parts &p = *_parts;
    if (p.args.textScale == textScale)
        return;
    p.args.textScale = textScale;
    p.heading->setTextScale(textScale);
    if (p.board)
        p.board->setTextScale(textScale);
    if (p.materials)
        p.materials->setTextScale(textScale);
    if (p.overview)
        p.overview->setTextScale(textScale);
    p.restyleTools();
    // The tiles take the scale when they are made: every one is made again, and the heights the
    // waiting cells borrowed from tiles at the old scale go with them.
    p.rebuildCells();
}

void SessionsPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Hidden, the page may be sent its resize while the toolkit renders the window (a fade's
    // picture) with the page's updates held off: a widget placed in it then would keep its
    // updates off for good and never be painted. It arranges once shown.
    if (!isVisible() && !updatesEnabled()) {
        _parts->arrangeOnShow = true;
        return;
    }
    _parts->arrange(false);
    _parts->followDensity();
}

bool SessionsPage::event(QEvent *event)
{
    // The density of the tools and the tiles follows the window the page is in, or the density
    // held above the page.
    if (event->type() == QEvent::Show || event->type() == QEvent::ParentChange
        || event->type() == sessionDensityChangeEvent())
        _parts->followDensity();
    if (event->type() == QEvent::Show
        && (std::exchange(_parts->arrangeOnShow, false) || _parts->mode == Parts::Mode::none))
        _parts->arrange(false);
    // The first frame goes out with the tiles in sight; the ones just beyond follow right after.
    if (event->type() == QEvent::Paint && !std::exchange(_parts->painted, true))
        QMetaObject::invokeMethod(
            this,
            [this, alive = std::weak_ptr<int>(_parts->alive)] {
                if (!alive.expired())
                    _parts->buildNearView();
            },
            Qt::QueuedConnection);
    return QWidget::event(event);
}

// Heading tools ----------------------------------------------------------------------------------

void SessionsPage::Parts::buildTools()
{
    tools = new SessionsWrap(16, 8, true);
    tools->setObjectName(u"sessions-tools"_s);

    add = new SessionsAddDiscipline;
    QObject::connect(add, &QAbstractButton::clicked, &page, [this] {
        if (controller)
            (void)addBlockDialog(&page, *controller);
    });

    auto *queueTools = new QWidget;
    queueTools->setObjectName(u"sessions-queue-tools"_s);
    queueTools->setAccessibleName(u"Ferramentas da fila"_s);
    auto *row = new QHBoxLayout(queueTools);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    shuffle = new TirFlashIconButton(
        u"sessions-shuffle"_s, u"Embaralhar pendentes; a sessão ativa e os concluídos ficam no lugar."_s, {},
        new TirDiceIcon, TirIconMotion::roll);
    shuffle->setAccessibleName(u"Embaralhar pendentes"_s);
    row->addWidget(shuffle);
    if (controller) {
        reset = new ResetBlocksButton(*controller);
        row->addWidget(reset);
    }
    if (args.siteBlocker) {
        auto *lock = new SiteBlockerButton(*args.siteBlocker);
        if (lock->accessibleName().isEmpty())
            lock->setAccessibleName(u"Bloqueio de sites"_s);
        row->addWidget(lock);
    }

    auto *toggle = new QWidget;
    toggle->setObjectName(u"sessions-view-toggle"_s);
    toggle->setAccessibleName(u"Visualização"_s);
    auto *switchRow = new QHBoxLayout(toggle);
    switchRow->setContentsMargins(0, 0, 0, 0);
    switchRow->setSpacing(4);
    const auto viewButton = [this, switchRow](SessionView view, const QString &label) {
        auto *button = new TirButton(label, TirButtonKind::text);
        button->setObjectName(u"sessions-view-"_s + sessionViewName(view));
        button->setAccessibleName(u"Ver como "_s + label);
        button->setLeadingIcon(new SessionsViewIcon(view == SessionView::cards));
        QObject::connect(button, &QAbstractButton::clicked, &page, [this, view] {
            if (args.changeView)
                args.changeView(view);
        });
        switchRow->addWidget(button);
        return button;
    };
    viewCards = viewButton(SessionView::cards, u"Cards"_s);
    viewList = viewButton(SessionView::list, u"Lista"_s);

    tools->setItems({{add}, {queueTools}, {toggle}});
    restyleTools(true);
}

void SessionsPage::Parts::restyleTools(bool force)
{
    const bool small = compactSessionControls(&page, args.textScale);
    if (!force && compact == small)
        return;
    compact = small;
    add->setCompact(small);
    viewCards->setButtonStyle(sessionsViewStyle(cards(), small));
    viewList->setButtonStyle(sessionsViewStyle(!cards(), small));
    viewCards->setSelected(cards());
    viewList->setSelected(!cards());
    tools->updateGeometry();
}

void SessionsPage::Parts::followDensity()
{
    restyleTools();
    const bool small = compactSessionControls(&page);
    if (tilesCompact == small)
        return;
    const bool changed = tilesCompact.has_value();
    tilesCompact = small;
    if (!changed)
        return;
    // The tiles made already take the new density; a waiting cell borrows its height from a
    // tile of its shape in the new density.
    for (auto &[id, cell] : cells) {
        if (cell.tile)
            cell.tile->refresh(cell.block, cell.alert);
        else if (cell.box)
            cell.box->updateGeometry();
    }
}

void SessionsPage::Parts::pressShuffle()
{
    const QPointer<StudyController> owner = controller;
    if (!owner)
        return;
    const std::optional<BlockOrderUndo> undo = owner->shufflePendingBlocks();
    if (!undo)
        return;
    // Held now: the page may be gone by the time the undo answers.
    const QPointer<TirNoticeHost> host = TirNoticeHost::of(&page);
    showUndoNotice(&page, kSessionsShuffledText, [owner, record = *undo, host] {
        if (!owner || owner->isDisposed() || owner->undoBlockShuffle(record))
            return;
        if (host)
            host->showNotice(kSessionsShuffleStaleText, {}, {}, 4'000);
    });
}

// Side column ------------------------------------------------------------------------------------

void SessionsPage::Parts::buildSide()
{
    side = new QWidget(&page);
    side->hide();
    side->setObjectName(u"sessions-side"_s);
    auto *column = new QVBoxLayout(side);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (controller) {
        board = new PlanningNoticeBoard({.controller = controller,
                                         .onPlanning = args.openPlanning,
                                         .clock = &clock,
                                         .textScale = args.textScale});
        column->addWidget(board);
        if (services) {
            column->addSpacing(16);
            materials = new MaterialsPanel({.controller = controller,
                                            .planning = false,
                                            .glass = true,
                                            .services = *services,
                                            .messenger = args.messenger,
                                            .textScale = args.textScale});
            column->addWidget(materials);
        }
    }
    column->addStretch(1);
}

// The queue --------------------------------------------------------------------------------------

QSet<QString> SessionsPage::Parts::alertIds() const
{
    QSet<QString> ids;
    const QList<FocusAlert> alerts = focusAlerts(*controller->state(), clock.now());
    for (qsizetype i = 0; i < std::min<qsizetype>(3, alerts.size()); ++i)
        ids.insert(alerts[i].discipline->id);
    return ids;
}

void SessionsPage::Parts::sync()
{
    if (!controller || controller->isDisposed())
        return;
    const StudyStateRef state = controller->state();
    const QList<StudyBlockRef> &blocks = state->blocks();
    shuffle->setOnPressed(controller->shuffleableCount() > 1
                              ? std::function<void()>([this] { pressShuffle(); })
                              : std::function<void()>());
    const bool hadOverview = overview != nullptr;
    const bool tir = state->preferences().character == CharacterTheme::tir;
    const bool tirChanged = tir != tirTop;
    tirTop = tir;
    if (blocks.isEmpty()) {
        for (auto &[id, cell] : cells)
            dropCell(cell);
        cells.clear();
        if (overview) {
            overview->hide();
            overview->deleteLater();
            overview = nullptr;
        }
        showEmpty(true);
    } else {
        showEmpty(false);
        if (!overview) {
            overview = new SessionOverview(*controller, args.openDisciplineCards, args.textScale);
            overview->setObjectName(u"sessions-overview"_s);
            // Placed by the next arrangement.
            overview->setParent(&page);
            overview->hide();
        }
        syncQueue(blocks, alertIds());
    }
    if (mode != Mode::none && (hadOverview != (overview != nullptr) || (tirChanged && mode == Mode::bounded)))
        arrange(true);
}

void SessionsPage::Parts::showEmpty(bool isEmpty)
{
    if (isEmpty && !empty) {
        if (reorder) {
            // Cleared at once: a change before the deferred deletion must build a new queue.
            queueAreaLayout->removeWidget(reorder);
            reorder->hide();
            reorder->deleteLater();
            reorder = nullptr;
            wrap = nullptr;
            finished = nullptr;
        }
        auto *button = new TirButton(u"Adicionar disciplina"_s, TirButtonKind::filled);
        button->setObjectName(u"sessions-empty-add"_s);
        button->setAccessibleName(u"Adicionar disciplina"_s);
        button->setLeadingIcon(new TirFormIcon(TirFormGlyph::plus));
        QObject::connect(button, &QAbstractButton::clicked, &page, [this] {
            if (controller)
                (void)addBlockDialog(&page, *controller);
        });
        empty = new EmptyState(u"Seu próximo capítulo começa aqui"_s,
                               u"Adicione uma disciplina para criar seu primeiro bloco."_s, button);
        queueAreaLayout->addWidget(empty);
    } else if (!isEmpty && !reorder) {
        if (empty) {
            queueAreaLayout->removeWidget(empty);
            empty->hide();
            empty->deleteLater();
            empty = nullptr;
        }
        wrap = new SessionsWrap(12, cards() ? 10 : 8, false);
        wrap->setObjectName(u"sessions-queue-wrap"_s);
        wrap->setCellWidth([this](qreal w) { return queueCellWidth(w, queueColumns(w, args.view)); });
        wrap->setOnPlaced([this, alive = std::weak_ptr<int>(alive)] {
            if (!alive.expired())
                buildNearView();
        });
        reorder = new SessionReorderArea(*controller, cards(), wrap, clock);
        // A drag measures every tile of the queue: the ones not built yet are built for it.
        QObject::connect(&reorder->activity(), &ChangeNotifier::changed, &page,
                         [this, area = QPointer<SessionReorderArea>(reorder)] {
                             if (!area || !area->activity().current())
                                 return;
                             QMetaObject::invokeMethod(
                                 &page,
                                 [this, area] {
                                     if (area && area == reorder && area->activity().current())
                                         buildNearView();
                                 },
                                 Qt::QueuedConnection);
                         });
        finished = new SessionsFinishedHeading(0, wrap);
        finished->hide();
        queueAreaLayout->addWidget(reorder);
    }
}

SessionsPage::Parts::Cell SessionsPage::Parts::makeCell(const StudyBlockRef &block, int index, bool alert,
                                                        bool entrance)
{
    Cell cell{.block = block, .index = index, .alert = alert, .entering = entrance};
    const QString id = block->id;
    const std::weak_ptr<int> token = alive;
    cell.box = new SessionsCell(
        id, [this, token, id](int width) { return token.expired() ? 0 : estimatedHeight(id, width); },
        [this, token, id] {
            if (!token.expired())
                buildWanted(id);
        });
    return cell;
}

void SessionsPage::Parts::buildCell(Cell &cell)
{
    if (!cell.box || cell.box->hasContent() || !controller || !reorder)
        return;
    const bool entrance = std::exchange(cell.entering, false);
    const QPointer<StudyController> owner = controller;
    BlockTileArgs tileArgs{
        .focusAlert = cell.alert,
        .cardView = cards(),
        .onEnterCompact = args.enterCompact,
        .focusRows =
            [owner, clock = &clock] {
                QList<FocusAlertRow> rows;
                if (!owner)
                    return rows;
                for (const FocusAlert &a : focusAlerts(*owner->state(), clock->now()))
                    rows.append({a.discipline->name, a.studiedShare, a.plannedShare});
                return rows;
            },
        .editDiscipline =
            [owner](QWidget *context, const Discipline &discipline) {
                if (owner)
                    (void)editDisciplineDialog(context, *owner, discipline);
            },
        .clock = &clock,
        .textScale = args.textScale,
    };
    // Made in the cell, where they will stand: the tile takes the density above the page at once
    // rather than its own, and is not made again when it is first shown.
    auto *tile = new BlockTile(*controller, cell.block, std::move(tileArgs), cell.box);
    auto *slot =
        new QueueMotionSlot(tile, cell.index, reorder->activity().shiftOf(cell.block->id), clock, cell.box);
    new SessionDragShift(*reorder, cell.block->id, *slot);
    cell.slot = slot;
    cell.tile = tile;
    // The tile makes its content anew when what it shows changes.
    cell.box->followContent(tile);
    cell.box->setContent(new EntranceReveal(entrance, slot, cell.box));
    const QString shape = shapeOf(cell);
    if (!prototypeOf(shape))
        prototypes.insert(shape, cell.block->id);
}

const SessionsPage::Parts::Cell *SessionsPage::Parts::prototypeOf(const QString &shape) const
{
    // An edit may have given the cell another shape since, or taken it out of the queue.
    const auto found = cells.find(prototypes.value(shape));
    if (found == cells.end() || shapeOf(found->second) != shape || !found->second.box
        || !found->second.box->hasContent())
        return nullptr;
    return &found->second;
}

QString SessionsPage::Parts::shapeOf(const Cell &cell) const
{
    const bool compactList = !cards() && compactSessionControls(&page);
    return (cell.alert ? u"!"_s : u"-"_s) + (compactList ? cell.block->disciplineId : QString());
}

int SessionsPage::Parts::estimatedHeight(const QString &blockId, int width) const
{
    const auto found = cells.find(blockId);
    if (found != cells.end()) {
        if (const Cell *prototype = prototypeOf(shapeOf(found->second)))
            return prototype->box->contentHeight(width);
    }
    return cards() ? kSessionsGuessCard : kSessionsGuessRow;
}

void SessionsPage::Parts::buildWanted(const QString &blockId)
{
    const auto found = cells.find(blockId);
    if (found != cells.end())
        buildCell(found->second);
}

void SessionsPage::Parts::watchBars(const QList<QScrollBar *> &bars)
{
    bool same = bars.size() == watchedBars.size();
    for (qsizetype i = 0; same && i < bars.size(); ++i)
        same = watchedBars[i] == bars[i];
    if (same)
        return;
    for (const QMetaObject::Connection &c : std::as_const(barWatch))
        QObject::disconnect(c);
    barWatch.clear();
    watchedBars.clear();
    for (QScrollBar *bar : bars) {
        watchedBars.append(bar);
        const auto look = [this, token = std::weak_ptr<int>(alive)] {
            if (!token.expired())
                buildNearView();
        };
        barWatch.append(QObject::connect(bar, &QAbstractSlider::valueChanged, &page, look));
        barWatch.append(QObject::connect(bar, &QAbstractSlider::rangeChanged, &page, look));
    }
}

void SessionsPage::Parts::buildNearView()
{
    // Only once the queue stands where it is shown: before, every place is provisional.
    if (building || mode == Mode::none || !wrap || !reorder || !wrap->isVisible())
        return;
    building = true;
    // Assistive technology reads every tile, and a drag measures them all.
    const bool all = (accessWatch && accessWatch->active()) || reorder->activity().current();
    QRect reach = wrap->rect();
    QList<QScrollBar *> bars;
    for (QWidget *w = wrap; w->parentWidget() && !w->isWindow(); w = w->parentWidget()) {
        QWidget *viewport = w->parentWidget();
        const auto *scroll = qobject_cast<const QAbstractScrollArea *>(viewport->parentWidget());
        if (!scroll || scroll->viewport() != viewport)
            continue;
        bars.append(scroll->verticalScrollBar());
        const int margin = painted ? int(viewport->height() * kSessionsBuildReach) : 0;
        const int side = painted ? viewport->width() : 0;
        const QRect seen(wrap->mapFrom(viewport, QPoint(0, 0)), viewport->size());
        reach &= seen.adjusted(-side, -margin, side, margin);
    }
    watchBars(bars);
    // Built in queue order, so that the first cell of each shape is the one whose height the
    // others take.
    for (const QString &id : std::as_const(order)) {
        const auto found = cells.find(id);
        if (found == cells.end() || !found->second.box || found->second.box->hasContent())
            continue;
        Cell &cell = found->second;
        // The first tile of each shape sets the height the others wait at; out of sight, it
        // comes after the first frame like the rest.
        if (all || cell.box->geometry().intersects(reach) || (painted && !prototypeOf(shapeOf(cell))))
            buildCell(cell);
    }
    building = false;
}

void SessionsPage::Parts::dropCell(Cell &cell)
{
    // Deferred: the tile's own control may be the one whose action led here.
    if (cell.box) {
        cell.box->hide();
        cell.box->deleteLater();
    }
}

void SessionsPage::Parts::syncQueue(const QList<StudyBlockRef> &blocks, const QSet<QString> &alerts)
{
    const auto &shown = sessionsShownBlocks();
    const auto remembered = shown.constFind(controller.data());
    const bool firstBuild = remembered == shown.constEnd();
    QSet<QString> ids;
    for (const StudyBlockRef &b : blocks)
        ids.insert(b->id);
    for (auto it = cells.begin(); it != cells.end();) {
        if (ids.contains(it->first) && it->second.box) {
            ++it;
            continue;
        }
        dropCell(it->second);
        it = cells.erase(it);
    }

    const qsizetype tail = finishedTailStart(blocks, controller->activeBlockId());
    QList<SessionsWrap::Item> items;
    QStringList entering;
    QPointer<const SessionsCell> firstMade;
    bool kept = false;
    for (int i = 0; i < blocks.size(); ++i) {
        const StudyBlockRef &b = blocks[i];
        if (i == tail) {
            finished->setCount(blocks.size() - tail);
            finished->show();
            items.append(SessionsWrap::Item{finished.data(), true});
        }
        const bool alert = alerts.contains(b->disciplineId);
        auto found = cells.find(b->id);
        if (found == cells.end()) {
            const bool entrance = !firstBuild && !remembered->contains(b->id);
            found = cells.emplace(b->id, makeCell(b, i, alert, entrance)).first;
            if (!firstMade)
                firstMade = found->second.box;
            if (entrance)
                entering.append(b->id);
        } else {
            kept = true;
            Cell &cell = found->second;
            cell.block = b;
            cell.index = i;
            cell.alert = alert;
            if (cell.tile)
                cell.tile->refresh(b, alert);
            if (cell.slot)
                cell.slot->setPlace(i, reorder->activity().shiftOf(b->id));
        }
        items.append(SessionsWrap::Item{found->second.box.data(), false});
    }
    if (tail >= blocks.size())
        finished->hide();
    const QStringList before = std::exchange(order, {});
    for (const StudyBlockRef &b : blocks)
        order.append(b->id);
    sessionsRememberShown(controller, std::move(ids));
    wrap->setItems(std::move(items));
    // Cells all made now before the page's first arrangement stand in queue order already, and the
    // arrangement puts the queue area, with all it holds, where it belongs.
    const bool arrangedLater = mode == Mode::none && !kept;
    if ((order != before || firstMade) && !arrangedLater)
        placeQueueStops(firstMade.data());
    // A new block plays its entrance now, wherever it stands (in the queue, so that its tile is
    // made where it will stay).
    for (const QString &id : std::as_const(entering)) {
        const auto found = cells.find(id);
        if (found != cells.end())
            buildCell(found->second);
    }
}

void SessionsPage::Parts::placeQueueStops(const SessionsCell *firstMade)
{
    // Cells made now joined the end of the window's path, in queue order. Before it moves a
    // widget, Qt walks back from it to the nearest one that takes the focus: the widget ahead of
    // the first of them takes it for the while, which ends each walk there rather than across the
    // widgets without stops that every tile made before left at the path's end.
    QWidget *fence = firstMade ? firstMade->previousInFocusChain() : nullptr;
    if (fence && (fence->focusPolicy() != Qt::NoFocus || fence->focusProxy() || fence->isWindow()))
        fence = nullptr;
    if (fence)
        fence->setFocusPolicy(Qt::TabFocus);
    // The queue's stretch of the path begins right after the queue area, which stays where the
    // page put it whatever becomes of the cells (a change of view makes every one anew). Each cell
    // follows the one before it: only the cells whose neighbours changed move.
    QWidget *anchor = queueArea;
    for (const QString &id : std::as_const(order)) {
        const auto found = cells.find(id);
        if (found != cells.end() && found->second.box)
            anchor = found->second.box->placeAfter(anchor);
    }
    if (fence)
        fence->setFocusPolicy(Qt::NoFocus);
}

void SessionsPage::Parts::rebuildCells()
{
    if (!wrap || !controller)
        return;
    wrap->setRunSpacing(cards() ? 10 : 8);
    for (auto &[id, cell] : cells)
        dropCell(cell);
    cells.clear();
    sync();
    wrap->updateGeometry();
}

// Layout -----------------------------------------------------------------------------------------

SessionsPage::Parts::Mode SessionsPage::Parts::modeFor(qreal width) const
{
    if (args.boundedHeight)
        return Mode::bounded;
    return width >= 920 ? Mode::columns : Mode::stacked;
}

void SessionsPage::Parts::arrange(bool force)
{
    const Mode next = modeFor(page.width());
    if (!force && next == mode) {
        placeWidths();
        return;
    }
    mode = next;

    // Take the lasting pieces out of the old containers before those go.
    for (QWidget *w :
         {static_cast<QWidget *>(heading), queueArea, side, static_cast<QWidget *>(overview.data())}) {
        if (w)
            w->setParent(nullptr);
    }
    // The scroll views' contents hold nothing but the lasting pieces, already taken out.
    if (listScroll)
        delete listScroll->takeWidget();
    if (panelsScroll)
        delete panelsScroll->takeWidget();
    delete page.layout();
    if (body) {
        body->hide();
        body->deleteLater();
    }
    body = nullptr;
    queueColumn = nullptr;
    listScroll = nullptr;
    listBar = nullptr;
    listContent = nullptr;
    panelsScroll = nullptr;
    panelsContent = nullptr;
    sideColumnBox = nullptr;

    // The heading picks its arrangement (tools beside or below the title) from its width: given
    // the width it is about to take, the first layout already has its height right.
    heading->resize(std::max(0, page.width() - (mode == Mode::bounded ? 48 : 0)), heading->height());
    heading->setTextScale(args.textScale);

    auto *root = new QVBoxLayout(&page);
    root->setSpacing(0);
    // The columns' own minimum must not hold the page wide: the width decides the layout.
    root->setSizeConstraint(QLayout::SetNoConstraint);
    body = new QWidget;
    body->setObjectName(u"sessions-body"_s);
    queueColumn = new QWidget;
    queueColumn->setObjectName(u"sessions-queue-column"_s);
    auto *queueStack = new QVBoxLayout(queueColumn);
    queueStack->setSpacing(0);

    if (mode == Mode::bounded) {
        root->setContentsMargins(0, 0, 0, 0);
        auto *headingBox = new QVBoxLayout;
        headingBox->setContentsMargins(24, 24, 24, 12);
        headingBox->addWidget(heading);
        root->addLayout(headingBox);
        root->addWidget(body, 1);

        queueStack->setContentsMargins(0, 0, 0, 0);
        if (overview) {
            auto *overviewBox = new QVBoxLayout;
            overviewBox->setContentsMargins(24, 12, 24, 8);
            overviewBox->addWidget(overview);
            queueStack->addLayout(overviewBox);
        }
        listScroll = sessionsScroll(u"sessions-list-scroll"_s, u"Fila de blocos"_s);
        listScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        listContent = new QWidget;
        auto *listColumn = new QVBoxLayout(listContent);
        listColumn->setContentsMargins(24, tirTop ? 32 : 12, 24, 24);
        listColumn->addWidget(queueArea);
        listColumn->addStretch(1);
        listScroll->setWidget(listContent);
        listContent->setAutoFillBackground(false);
        queueStack->addWidget(listScroll, 1);

        panelsScroll = sessionsScroll(u"sessions-panels-scroll"_s, u"Painéis"_s);
        panelsContent = new QWidget;
        auto *panelsColumn = new QVBoxLayout(panelsContent);
        // No right padding of its own: the list's scrollbar edge after it is the 24 px margin.
        panelsColumn->setContentsMargins(0, 12, 0, 24);
        panelsColumn->addWidget(side);
        panelsScroll->setWidget(panelsContent);
        panelsContent->setAutoFillBackground(false);

        // The list's own scrollbar, at the row's right edge beyond the side column's margin.
        listBar = new QScrollBar(Qt::Vertical);
        listBar->setObjectName(u"sessions-list-scrollbar"_s);
        listBar->setAccessibleName(u"Rolar a fila de blocos"_s);
        makeThinScrollBar(listBar);
        QScrollBar *inner = listScroll->verticalScrollBar();
        QObject::connect(inner, &QScrollBar::rangeChanged, listBar, [bar = listBar, inner](int min, int max) {
            bar->setRange(min, max);
            bar->setPageStep(inner->pageStep());
            bar->setVisible(max > min);
        });
        QObject::connect(inner, &QScrollBar::valueChanged, listBar, &QScrollBar::setValue);
        QObject::connect(listBar, &QScrollBar::valueChanged, inner, &QScrollBar::setValue);
        listBar->setRange(inner->minimum(), inner->maximum());
        listBar->setPageStep(inner->pageStep());
        listBar->setSingleStep(inner->singleStep());
        listBar->setVisible(inner->maximum() > inner->minimum());

        auto *row = new QHBoxLayout(body);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        row->addWidget(queueColumn);
        row->addWidget(panelsScroll, 1);
        auto *edge = new QVBoxLayout;
        edge->setContentsMargins(8, 0, 8, 8);
        edge->addWidget(listBar);
        sideColumnBox = new QWidget;
        sideColumnBox->setFixedWidth(24);
        sideColumnBox->setLayout(edge);
        row->addWidget(sideColumnBox);
    } else {
        root->setContentsMargins(0, 0, 0, 0);
        root->addWidget(heading);
        root->addSpacing(24);
        root->addWidget(body);
        root->addStretch(1);
        queueStack->setContentsMargins(0, 0, 0, 0);
        if (overview) {
            queueStack->addWidget(overview);
            queueStack->addSpacing(16);
        }
        queueStack->addWidget(queueArea);
        if (mode == Mode::columns) {
            auto *row = new QHBoxLayout(body);
            row->setContentsMargins(0, 0, 0, 0);
            row->setSpacing(24);
            row->addWidget(queueColumn, 0, Qt::AlignTop);
            row->addWidget(side, 1, Qt::AlignTop);
        } else {
            auto *column = new QVBoxLayout(body);
            column->setContentsMargins(0, 0, 0, 0);
            column->setSpacing(16);
            column->addWidget(queueColumn);
            column->addWidget(side);
        }
    }
    // Stacked, nothing holds the queue column to a width: the body comes in at the page's width
    // (the page's layout has no margins), or shown at a width of its own first it would lay the
    // overview out at that width before the page's layout gives it the right one.
    if (mode == Mode::stacked)
        body->resize(page.width(), body->height());
    // The overview's cards are built for their width, so they are given it before the first layout:
    // over the queue column, less its margins in the bounded layout, or across the whole page when
    // stacked. They are built in place, where they find the window's theme.
    if (overview) {
        const int queue = int(std::round(columnWidths(page.width(), mode == Mode::bounded).queue));
        overview->prepareWidth(std::max(0,
                                        mode == Mode::bounded       ? queue - 48
                                            : mode == Mode::columns ? queue
                                                                    : page.width()));
    }
    // The queue column takes its width before anything is shown: on a page already shown, each
    // show lays out at once.
    placeWidths();
    heading->show();
    queueArea->show();
    side->show();
    if (overview)
        overview->show();
    body->show();
}

void SessionsPage::Parts::placeWidths()
{
    if (!queueColumn)
        return;
    const qreal w = page.width();
    if (mode == Mode::stacked) {
        queueColumn->setMinimumWidth(0);
        queueColumn->setMaximumWidth(QWIDGETSIZE_MAX);
        return;
    }
    const ColumnWidths widths = columnWidths(w, mode == Mode::bounded);
    const int queue = std::max(0, int(std::round(widths.queue)));
    if (queueColumn->width() != queue || queueColumn->minimumWidth() != queue)
        queueColumn->setFixedWidth(queue);
}

} // namespace tirven
