/*
 * Builds the planning workspace from the study state: a goal panel with its milestones, an
 * optional materials panel and the allocation, stacked or side by side. Widgets show the state as
 * it was when they were built, and a snapshot of the values on display is kept with them. When the
 * controller notifies, the page compares its state with that snapshot and rebuilds the goal panel
 * and the allocation on a difference. Edits take the other direction, from a button through a
 * dialog or straight to the controller. Layout is separate from content: width, text scale and
 * bounded height pick a placement, and a new one moves the same two columns into another layout.
 */
#include "ui/pages/planning/planning_page.h"

#include "application/study/study_controller.h"
#include "domain/insights/study_insights.h"
#include "ui/kit/dialogs/confirm_action.h"
#include "ui/kit/formatters.h"
#include "ui/kit/keyboard_path.h"
#include "ui/kit/study_panel_header.h"
#include "ui/kit/study_side_card.h"
#include "ui/kit/thin_scroll_bar.h"
#include "ui/kit/tir_badge.h"
#include "ui/kit/tir_button.h"
#include "ui/kit/tir_colors.h"
#include "ui/kit/tir_date_badge.h"
#include "ui/kit/tir_fonts.h"
#include "ui/kit/tir_icon_button.h"
#include "ui/kit/tir_menu.h"
#include "ui/kit/wrap_row.h"
#include "ui/pages/planning/planning_allocation.h"
#include "ui/pages/planning/planning_glyph.h"
#include "ui/pages/planning/planning_goal_dialog.h"
#include "ui/pages/planning/planning_rule.h"
#include "ui/pages/planning/planning_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QVBoxLayout>

#include <cmath>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

// Opaque ARGB values, to be read with QColor::fromRgba. Grey serves done milestones and secondary
// text, red the overdue alerts, amber the other alerts, lavender the badge of a milestone without
// an alert.
constexpr QRgb kPlanningGrey = 0xFFA9B1C0;
constexpr QRgb kPlanningRed = 0xFFEE8383;
constexpr QRgb kPlanningAmber = 0xFFF2CA66;
constexpr QRgb kPlanningLavender = 0xFFC9C5D6;

// Expects a positive count: callers treat 0 separately and negate past differences first, so −3
// arrives as 3 and gives "3 dias".
QString planningDays(qint64 n)
{
    return QString::number(n) + (n == 1 ? u" dia"_s : u" dias"_s);
}

// The milestone row's background: white at 3 %, 1.5 % once done.
class PlanningMilestoneCard final : public QWidget {
public:
    // The alpha is fixed for the card's life; a milestone that changes to done gets a new card
    // when the goal panel is rebuilt.
    explicit PlanningMilestoneCard(bool done)
        : _alpha(done ? 0.015 : 0.03)
    {
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgbF(1, 1, 1, _alpha));
        painter.drawRoundedRect(QRectF(rect()), 14, 14);
    }

private:
    qreal _alpha;
};

// Asks before removing: no undo follows.
QCoro::Task<> planningRemoveMilestone(QPointer<QWidget> context, QPointer<StudyController> controller,
                                      QString id, QString title)
{
    // The parameters are values because the coroutine outlives the menu action that starts it;
    // references would dangle once it suspends.
    if (!context)
        co_return;
    const bool agreed = co_await confirmAction(
        context, u"Excluir marco?"_s, u"“"_s + title + u"” será removido do planejamento e dos alertas."_s,
        u"Excluir"_s);
    // The controller may have been destroyed or disposed while the question was open, so it is
    // tested again after the await. The id stays usable even if the row that was clicked has been
    // replaced meanwhile.
    if (agreed && controller && !controller->isDisposed())
        controller->removeMilestone(id);
}

// Serves three cases: the goal (milestone false, editing null), a new milestone (milestone true,
// editing null) and an existing milestone (milestone false, editing set). The clock is
// dereferenced unchecked, so it must not be null and must outlive the dialog.
QCoro::Task<> planningOpenGoalDialog(QPointer<QWidget> context, QPointer<StudyController> controller,
                                     Clock *clock, bool milestone, MilestoneRef editing)
{
    if (!context || !controller)
        co_return;
    co_await goalDialog(context, planningGoalDialogArgs(*controller, milestone, std::move(editing)), *clock);
}

} // namespace

// The width and scale limits repeat those of placementFor() and must change together with them.
// Only the height limit grows with the text: 600 at scale 1, 750 at scale 1.25.
bool PlanningPage::hasFixedColumns(QSizeF size, qreal textScale)
{
    const qreal w = size.width();
    const qreal h = size.height();
    if (std::isnan(w) || std::isnan(h) || std::isnan(textScale))
        return false;
    return w >= 620 && textScale <= 1.3 && h >= 600 * textScale;
}

// Calendar days from b to a, positive when a is later. The time of day is ignored: 00:10 on the
// 10th against 23:50 on the 9th gives 1.
qint64 PlanningPage::daysBetween(const DateTime &a, const DateTime &b)
{
    // Placing both dates at UTC midnight makes each day exactly 24 hours. Local midnights around a
    // clock change can be 23 hours apart, which the whole-number division would cut to 0 days.
    const DateTime ua = DateTime::utc(a.year(), a.month(), a.day());
    const DateTime ub = DateTime::utc(b.year(), b.month(), b.day());
    return (ua.us() - ub.us()) / 86'400'000'000LL;
}

// With today the 9th, a goal on the 12th gives "Faltam 3 dias", on the 10th "Falta 1 dia" and on
// the 8th "Data passou há 1 dia".
QString PlanningPage::countdown(const DateTime &goalDate, const DateTime &today)
{
    const qint64 d = daysBetween(goalDate, today);
    if (d == 0)
        return u"É hoje!"_s;
    if (d < 0)
        return u"Data passou há "_s + planningDays(-d);
    return (d == 1 ? u"Falta "_s : u"Faltam "_s) + planningDays(d);
}

QString PlanningPage::milestoneDateLabel(const Milestone &milestone, const DateTime &today)
{
    const QString date = formatDate(milestone.date);
    const qint64 d = daysBetween(milestone.date, today);
    // Tested before the distance, so a finished milestone whose date has passed never reads as
    // overdue.
    if (milestone.done)
        return u"Concluído · "_s + date;
    if (d < 0)
        return u"Vencido há "_s + planningDays(-d) + u" · "_s + date;
    if (d == 0)
        return u"É hoje · "_s + date;
    // Seven days is the last distance spelled out: 7 gives "Em 7 dias" and the date, 8 the date
    // alone. The note under the milestones names the same 7 days, so the two belong together.
    if (d > 7)
        return date;
    return u"Em "_s + planningDays(d) + u" · "_s + date;
}

// The first colour is the badge's, the second the date line's. Done outranks an alert, and the
// date matters only for an alerted milestone: without an alert, even a past one keeps the lavender
// and grey pair.
MilestoneRowColors PlanningPage::milestoneColors(const Milestone &milestone, const DateTime &today,
                                                 bool alerted)
{
    const auto both = [](QRgb c) { return MilestoneRowColors{QColor::fromRgba(c), QColor::fromRgba(c)}; };
    if (milestone.done)
        return both(kPlanningGrey);
    if (alerted && daysBetween(milestone.date, today) < 0)
        return both(kPlanningRed);
    if (alerted)
        return both(kPlanningAmber);
    return {QColor::fromRgba(kPlanningLavender), QColor::fromRgba(kPlanningGrey)};
}

// Both limits are inclusive: 620 wide at scale 1.3 still gives columns, 619 stacks them. Bounded
// height only chooses between the two column forms and has no effect when stacked.
PlanningPage::Placement PlanningPage::placementFor(qreal width, qreal textScale, bool boundedHeight)
{
    const bool wide = width >= 620 && textScale <= 1.3;
    if (!wide)
        return Placement::stacked;
    return boundedHeight ? Placement::fixedColumns : Placement::columns;
}

// The controller and the clock are read from _args, because the parameter has been moved from;
// _args therefore has to be declared before them. The clock is held by reference and must outlive
// the page.
PlanningPage::PlanningPage(PlanningPageArgs args, QWidget *parent)
    : QWidget(parent)
    , _args(std::move(args))
    , _controller(_args.controller)
    , _clock(_args.clock ? *_args.clock : systemClock())
{
    setObjectName(u"planning-workspace"_s);
    setAccessibleName(u"Planejamento"_s);
    // Neither this column nor the allocation has a parent yet; arrange(), called last, puts both
    // into the page.
    _left = new QWidget;
    _left->setObjectName(u"planning-left"_s);
    _leftColumn = new QVBoxLayout(_left);
    _leftColumn->setContentsMargins(0, 0, 0, 0);
    _leftColumn->setSpacing(16);
    // The goal panel first: Tab follows the order in which the column receives its widgets.
    _shown = shownNow();
    replaceGoalPanel(buildGoalPanel());
    // The materials panel can be absent in two ways: no factory was given, or the factory returned
    // null.
    if (_args.materialsPanel)
        _materials = _args.materialsPanel();
    if (_materials)
        _leftColumn->addWidget(_materials);
    // Takes the spare height so that the panels stay at the top. Later goal panels go in at index
    // 0, which leaves this stretch last.
    _leftColumn->addStretch(1);
    _allocation = new PlanningAllocation({.controller = _args.controller,
                                          .manageDisciplines = _args.manageDisciplines,
                                          .editDiscipline = _args.editDiscipline,
                                          .clock = &_clock,
                                          .textScale = _args.textScale});
    // Without a controller there is nothing to listen to, and the page shows an empty state.
    if (_controller)
        _listening = connect(_controller, &ChangeNotifier::changed, this, [this] {
            // The running block's checkpoints notify every few seconds; they change nothing shown
            // here, and a rebuild would close an open options menu.
            if (!sameAsShown())
                rebuild();
        });
    _placement = placementFor(width(), _args.textScale, _args.boundedHeight);
    _allocation->rebuild();
    arrange();
}

PlanningPage::~PlanningPage()
{
    // QObject's own destructor would drop the connection too, but only after this class's members
    // are gone; until then a notification could run the lambda on a half-destroyed page.
    disconnect(_listening);
}

void PlanningPage::setBoundedHeight(bool bounded)
{
    if (_args.boundedHeight == bounded)
        return;
    _args.boundedHeight = bounded;
    arrange();
}

void PlanningPage::setTextScale(qreal textScale)
{
    if (_args.textScale == textScale)
        return;
    _args.textScale = textScale;
    // The text of the goal panel and of the allocation follows the scale; the placement may change.
    QWidget *panel = buildGoalPanel();
    replaceGoalPanel(panel);
    _allocation->setTextScale(textScale);
    arrange();
}

void PlanningPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Most resizes end in arrange()'s early return: going from 700 to 800 wide keeps the
    // placement, and only crossing 620 can change it.
    arrange();
}

PlanningPage::Shown PlanningPage::shownNow() const
{
    const StudyStateRef state = _controller ? _controller->state() : makeRef<StudyState>();
    const DateTime now = _clock.now();
    // The day is part of the snapshot because countdowns, date lines and alerts depend on it: a
    // notification on a new day counts as a change even if the state is the same. The time of day
    // is left out, or every notification would differ.
    return {.goal = state->goal(),
            .goalDate = state->goalDate(),
            .milestones = state->milestones(),
            .disciplines = state->disciplines(),
            .planned = PlanningShares::of(*state).planned,
            .day = now.date()};
}

bool PlanningPage::sameAsShown() const
{
    const Shown now = shownNow();
    // isSharedWith tests whether two lists share their data, not whether their contents are equal,
    // so it costs the same at any length. An equal list built separately merely causes an extra
    // rebuild. The snapshot's copies keep the old data alive, so a new list cannot reuse its
    // address and pass for it.
    return now.goal == _shown.goal && now.goalDate == _shown.goalDate
        && now.milestones.isSharedWith(_shown.milestones) && now.disciplines.isSharedWith(_shown.disciplines)
        && now.planned == _shown.planned && now.day == _shown.day;
}

void PlanningPage::rebuild()
{
    // Renewed along with the widgets; with an old snapshot, each later notification would look
    // like a change and rebuild again.
    _shown = shownNow();
    replaceGoalPanel(buildGoalPanel());
    _allocation->rebuild();
}

void PlanningPage::replaceGoalPanel(QWidget *panel)
{
    if (_goalPanel) {
        // Deferred: a control of the old panel may be the one whose action led here.
        _goalPanel->hide();
        _leftColumn->removeWidget(_goalPanel);
        // Detached at once, so the page never holds two goal panels with the same object names
        // while the old one awaits deletion.
        _goalPanel->setParent(nullptr);
        _goalPanel->deleteLater();
    }
    _goalPanel = panel;
    _leftColumn->insertWidget(0, panel);
    // A panel made anew joins the end of the window's Tab path; it belongs at the column's top.
    placeContentInKeyboardPath(_left, panel);
}

void PlanningPage::arrange()
{
    const Placement next = placementFor(width(), _args.textScale, _args.boundedHeight);
    // The constructor has already set _placement to the value computed here, so comparing alone
    // would skip the first layout; _arranged makes that call go through.
    if (_arranged && next == _placement)
        return;
    _arranged = true;
    _placement = next;

    if (_leftScroll) {
        // A scroll area owns its widget: without taking _left out first, deleting the area would
        // delete the column and its panels.
        _leftScroll->takeWidget();
        _leftScroll->deleteLater();
        _leftScroll = nullptr;
    }
    _left->setParent(nullptr);
    _allocation->setParent(nullptr);
    // A widget accepts a new layout only when it has none, so the old one goes before a root is
    // created. On the first call this deletes null, which does nothing.
    delete layout();

    const bool wide = _placement != Placement::stacked;
    const bool fixed = _placement == Placement::fixedColumns;
    _allocation->setPlacement(wide, fixed);
    QBoxLayout *root = nullptr;
    if (fixed) {
        root = new QHBoxLayout(this);
        _leftScroll = new QScrollArea;
        _leftScroll->setObjectName(u"planning-left-scroll"_s);
        // Tab goes to the controls inside, which scroll into view; the area itself shows no focus.
        _leftScroll->setFocusPolicy(Qt::NoFocus);
        _leftScroll->setFrameShape(QFrame::NoFrame);
        _leftScroll->setWidgetResizable(true);
        _leftScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        _leftScroll->viewport()->setAutoFillBackground(false);
        makeThinScrollBar(_leftScroll->verticalScrollBar());
        // These 12 pixels keep the content clear of the scroll bar; with the spacing of 4 after
        // the area they make the same gap of 16 as the other column form.
        _left->setContentsMargins(0, 0, 12, 0);
        _leftScroll->setWidget(_left);
        // setWidget turns the fill on; the page shows through.
        _left->setAutoFillBackground(false);
        // The stretches 10 and 19 divide what the gap leaves: a page 1,164 wide has 1,160 to
        // share, 400 for the left and 760 for the allocation, as far as the columns' own size
        // limits allow.
        root->addWidget(_leftScroll, 10);
        root->addSpacing(4);
        root->addWidget(_allocation, 19);
    } else if (wide) {
        root = new QHBoxLayout(this);
        _left->setContentsMargins(0, 0, 0, 0);
        // Top alignment lets each column keep its own height instead of being stretched to that of
        // the taller one.
        root->addWidget(_left, 10, Qt::AlignTop);
        root->addSpacing(16);
        root->addWidget(_allocation, 19, Qt::AlignTop);
    } else {
        root = new QVBoxLayout(this);
        _left->setContentsMargins(0, 0, 0, 0);
        root->addWidget(_left);
        root->addSpacing(16);
        root->addWidget(_allocation);
        root->addStretch(1);
    }
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    // The columns' own minimum must not keep the page wide: the width decides the placement.
    root->setSizeConstraint(QLayout::SetNoConstraint);
    // setParent() hides a widget, so both columns have to be shown again after each move.
    _left->show();
    _allocation->show();
}

// Returns a panel without a parent; replaceGoalPanel() must receive it, as it gives the panel its
// place and owner.
QWidget *PlanningPage::buildGoalPanel()
{
    const StudyStateRef state = _controller ? _controller->state() : makeRef<StudyState>();
    const DateTime now = _clock.now();
    const DateTime today = DateTime::local(now.year(), now.month(), now.day());
    // The alerts are worked out once for the whole list, and each row then only looks up its id.
    // They take the full current time, while the texts below use the start of the local day.
    QSet<QString> alertIds;
    for (const MilestoneRef &m : milestoneAlerts(*state, now))
        alertIds.insert(m->id);
    const QColor grey = QColor::fromRgba(kPlanningGrey);
    const QColor ink = QColor::fromRgba(TirColors::lightInk);
    const qreal ts = _args.textScale;
    // Guarded pointers, because the dialogs opened from these buttons can still be running after
    // the page or the controller is gone.
    const QPointer<QWidget> self(this);
    const QPointer<StudyController> controller = _controller;
    Clock *clock = &_clock;

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto *edit = new TirButton(u"Editar"_s, TirButtonKind::text);
    edit->setObjectName(u"planning-edit-goal"_s);
    edit->setAccessibleName(u"Editar objetivo"_s);
    // Dropping the returned task does not cancel it: a QCoro coroutine runs on by itself until it
    // finishes.
    connect(edit, &QAbstractButton::clicked, this,
            [self, controller, clock] { (void)planningOpenGoalDialog(self, controller, clock, false, {}); });
    auto *flag = new PlanningGlyph(PlanningGlyph::Kind::flag);
    column->addWidget(new StudyPanelHeader({.icon = flag,
                                            .iconKey = u"planning-goal-icon"_s,
                                            .title = u"Objetivo de estudo"_s,
                                            .actions = {edit}}));

    const QString goal = state->goal();
    if (goal.isEmpty())
        column->addWidget(planningLabel(u"Qual é seu próximo objetivo?"_s, TirFonts::text(16 * ts), grey,
                                        u"planning-goal-text"_s));
    else
        column->addWidget(planningLabel(goal, planningDisplayFont(28 * ts), ink, u"planning-goal-text"_s));

    // A goal without a date gets neither the date line nor the countdown badge.
    if (const std::optional<DateTime> &date = state->goalDate()) {
        // The badge moves below the date when the column is too narrow for both.
        auto *dateRow = new WrapRow(10, 6);
        dateRow->setObjectName(u"planning-goal-date-line"_s);
        QLabel *dateText = planningLabel(u"Data do objetivo: "_s + formatDate(*date), TirFonts::text(13 * ts),
                                         grey, u"planning-goal-date"_s);
        // One line: the row moves it whole to a line of its own rather than breaking it.
        dateText->setWordWrap(false);
        dateRow->add(dateText);
        auto *badge = new TirBadge(countdown(*date, today), u"planning-countdown"_s);
        badge->setAccessibleName(badge->text());
        dateRow->add(badge);
        column->addWidget(dateRow);
    }

    column->addWidget(planningRule(u"planning-goal-divider"_s));
    auto *caption = new QHBoxLayout;
    caption->addWidget(planningLabel(u"MARCOS"_s, TirFonts::text(11 * ts, 700, 1.2), grey,
                                     u"planning-milestones-caption"_s));
    caption->addStretch(1);
    auto *add = new TirIconButton(new PlanningGlyph(PlanningGlyph::Kind::plus));
    add->setObjectName(u"planning-add-milestone"_s);
    add->setAccessibleName(u"Adicionar marco"_s);
    add->setToolTip(u"Adicionar marco"_s);
    connect(add, &QAbstractButton::clicked, this,
            [self, controller, clock] { (void)planningOpenGoalDialog(self, controller, clock, true, {}); });
    caption->addWidget(add);
    column->addLayout(caption);

    if (state->milestones().isEmpty())
        column->addWidget(
            planningLabel(u"Adicione datas importantes para receber um lembrete no Quadro de avisos."_s,
                          TirFonts::text(13 * ts), grey, u"planning-milestones-empty"_s));
    // Rows follow the order of the state's list; nothing is sorted here.
    for (const MilestoneRef &m : state->milestones())
        column->addWidget(buildMilestoneRow(m, today, alertIds.contains(m->id)));
    column->addWidget(planningLabel(u"Alertas a partir de 7 dias antes do prazo."_s, TirFonts::text(12 * ts),
                                    grey, u"planning-alerts-note"_s));

    auto *card = new StudySideCard(content);
    card->setObjectName(u"planning-objective-panel"_s);
    card->setAccessibleName(u"Objetivo de estudo"_s);
    return card;
}

QWidget *PlanningPage::buildMilestoneRow(const MilestoneRef &milestone, const DateTime &today, bool alerted)
{
    const MilestoneRowColors colors = milestoneColors(*milestone, today, alerted);
    const qreal ts = _args.textScale;
    const QPointer<QWidget> self(this);
    const QPointer<StudyController> controller = _controller;
    Clock *clock = &_clock;
    // The id ends the object names of the row and its parts, which tells apart controls that are
    // otherwise alike from row to row.
    const QString id = milestone->id;

    auto *row = new PlanningMilestoneCard(milestone->done);
    row->setObjectName(u"planning-milestone-"_s + id);
    row->setAccessibleName(milestone->title);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(10, 8, 6, 8);
    line->setSpacing(12);
    auto *badge = new TirDateBadge(milestone->date.date(), colors.badge);
    badge->setObjectName(u"planning-milestone-badge-"_s + id);
    badge->setAccessibleName(formatDate(milestone->date));
    line->addWidget(badge, 0, Qt::AlignVCenter);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    QFont titleFont = TirFonts::text(14 * ts, 600);
    titleFont.setStrikeOut(milestone->done);
    texts->addWidget(planningLabel(milestone->title, titleFont,
                                   milestone->done ? QColor::fromRgba(kPlanningGrey)
                                                   : QColor::fromRgba(TirColors::lightInk),
                                   u"planning-milestone-title-"_s + id));
    texts->addWidget(planningLabel(milestoneDateLabel(*milestone, today), TirFonts::text(12 * ts),
                                   colors.dateLine, u"planning-milestone-date-"_s + id));
    // The only stretch in the row: the texts take the free width, which keeps both buttons at the
    // right edge.
    line->addLayout(texts, 1);

    auto *done = new TirIconButton(
        new PlanningGlyph(milestone->done ? PlanningGlyph::Kind::ticked : PlanningGlyph::Kind::box));
    done->setObjectName(u"planning-milestone-done-"_s + id);
    done->setAccessibleName(u"Concluído: "_s + milestone->title);
    done->setCheckable(true);
    done->setChecked(milestone->done);
    // The very milestone shown: the controller flips the stored one with that id.
    const QPointer<QAbstractButton> pressed(done);
    // The toggle may notify at once and replace this whole panel, so the button is reached through
    // a guarded pointer afterwards.
    connect(done, &QAbstractButton::clicked, this, [controller, milestone, pressed] {
        if (controller && !controller->isDisposed())
            controller->toggleMilestone(*milestone);
        // The press toggled the box; until a rebuild replaces it, it shows the milestone as built.
        if (pressed)
            pressed->setChecked(milestone->done);
    });
    line->addWidget(done, 0, Qt::AlignVCenter);

    auto *options = new TirIconButton(new PlanningGlyph(PlanningGlyph::Kind::more));
    options->setObjectName(u"milestone-options-"_s + id);
    options->setAccessibleName(u"Opções do marco"_s);
    options->setToolTip(u"Opções do marco"_s);
    connect(options, &QAbstractButton::clicked, this, [self, controller, clock, milestone, options] {
        // The menu is a child of the button that opened it, so it goes when a rebuild deletes the
        // row.
        auto *menu = new TirMenu(options);
        // Each click makes a new menu; without this, closed ones would pile up under the button
        // until the row is deleted.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->setObjectName(u"milestone-options-menu"_s);
        QAction *editAction = menu->addAction(u"Editar marco"_s);
        QAction *removeAction = menu->addAction(u"Excluir marco"_s);
        // The milestone is captured as a shared reference, so the dialog edits the one this row
        // showed even if the row has since been replaced.
        QObject::connect(editAction, &QAction::triggered, menu, [self, controller, clock, milestone] {
            (void)planningOpenGoalDialog(self, controller, clock, false, milestone);
        });
        QObject::connect(removeAction, &QAction::triggered, menu, [self, controller, milestone] {
            (void)planningRemoveMilestone(self, controller, milestone->id, milestone->title);
        });
        // Opens with its top left corner at the button's bottom left. popup() returns at once, so
        // the choice arrives through the actions connected above.
        menu->popup(options->mapToGlobal(QPoint(0, options->height())));
    });
    line->addWidget(options, 0, Qt::AlignVCenter);
    return row;
}

} // namespace tirven
