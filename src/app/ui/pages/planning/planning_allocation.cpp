/*
 * Draws the planned time as a donut beside or above a legend, and keeps the two in step while the
 * pointer moves. A rebuild takes a fresh snapshot of the shares, throws the old widget tree away
 * and builds a new one from it. Pointer events from the donut box and the legend rows come in
 * through one event filter, end in a single hovered id, and are shown from there in the donut, the
 * rows and the text below the donut. The order of the subjects ties it together: donut part i is
 * subject i.
 */
#include "ui/pages/planning/planning_allocation.h"

#include "application/study/study_controller.h"
#include "domain/planning/planned_time.h"
#include "ui/kit/formatters.h"
#include "ui/kit/motion.h"
#include "ui/kit/section_title.h"
#include "ui/kit/study_donut.h"
#include "ui/kit/study_side_card.h"
#include "ui/kit/thin_scroll_bar.h"
#include "ui/kit/tir_button.h"
#include "ui/kit/tir_buttons.h"
#include "ui/kit/tir_colors.h"
#include "ui/kit/tir_fonts.h"
#include "ui/kit/tir_icon_button.h"
#include "ui/pages/planning/planning_glyph.h"
#include "ui/pages/planning/planning_rule.h"
#include "ui/pages/planning/planning_text.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace tirven {

// The total adds up only the disciplines the state lists. Time planned under an id that is not
// among them stays in `planned` but counts neither as a subject nor in the total, so the subjects'
// shares add up to 100.
PlanningShares PlanningShares::of(const StudyState &state)
{
    PlanningShares shares;
    shares.planned = plannedTime(state);
    for (const DisciplineRef &d : state.disciplines()) {
        if (shares.planned.contains(d->id)) {
            shares.subjects.append(d);
            shares.total += shares.planned.value(d->id);
        }
    }
    return shares;
}

double PlanningShares::share(const QString &disciplineId) const
{
    if (total == 0)
        return 0;
    // Converted before dividing, since whole numbers would cut the fraction off: 90 of 360 gives
    // 0.25 × 100 = 25.
    return double(planned.value(disciplineId)) / double(total) * 100;
}

// One value per subject in the same order, which is what lets `subjectAt` use a part's index as a
// subject's index.
QList<double> PlanningShares::values() const
{
    QList<double> values;
    values.reserve(subjects.size());
    for (const DisciplineRef &d : subjects)
        values.append(double(planned.value(d->id)));
    return values;
}

DisciplineRef PlanningAllocation::subjectAt(QPointF point, const PlanningShares &shares)
{
    const std::optional<int> index = donutPartAt(point, shares.values());
    // No part under the point, or an index outside the list, gives an empty reference, which
    // `eventFilter` turns into "no highlight".
    if (!index || *index < 0 || *index >= shares.subjects.size())
        return {};
    return shares.subjects[*index];
}

namespace {

// The 260-high box around the donut: the donut keeps its 260 × 260 and is drawn smaller, never
// larger, in a narrower column. Pointer positions are handed on in the donut's own coordinates.
class AllocationDonutBox final : public QWidget {
public:
    explicit AllocationDonutBox(StudyDonut *donut)
        : _donut(donut)
    {
        // The box owns the donut but keeps it hidden and paints it itself, so the pointer events
        // go to the box and the donut's own size never limits the column.
        donut->setParent(this);
        donut->hide();
        setFixedHeight(StudyDonut::kSize);
        setMinimumWidth(120);
        // Without tracking, moves would arrive only while a mouse button is held down.
        setMouseTracking(true);
    }

    [[nodiscard]] QRectF donutRect() const
    {
        // The smallest of the three sides wins and the square is centred: a box 200 wide and 260
        // high gives a side of 200 at (0, 30).
        const double side = std::min<double>({StudyDonut::kSize, double(width()), double(height())});
        return {(width() - side) / 2, (height() - side) / 2, side, side};
    }
    [[nodiscard]] QPointF toDonut(QPointF position) const
    {
        const QRectF r = donutRect();
        // The inverse of the transform in `paintEvent`; the two must change together. With that
        // 200 square, the point (100, 130) becomes (100, 100) × 1.3 = (130, 130), the donut's
        // centre. The lower bound of 1 avoids a division by zero in a box without width.
        return (position - r.topLeft()) * (StudyDonut::kSize / std::max(1.0, r.width()));
    }

    [[nodiscard]] QSize sizeHint() const override { return {StudyDonut::kSize, StudyDonut::kSize}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const QRectF r = donutRect();
        // Moved first and scaled second, so the offset stays in the box's pixels and is not shrunk
        // along with the donut.
        painter.translate(r.topLeft());
        painter.scale(r.width() / StudyDonut::kSize, r.width() / StudyDonut::kSize);
        _donut->paint(painter);
    }

private:
    StudyDonut *_donut;
};

// A legend row: its background takes the discipline's colour at 12 % while highlighted, fading
// in and out over 320 ms.
class AllocationRow final : public QWidget {
public:
    static constexpr int kFadeMs = 320;
    static constexpr qint64 kFrameMs = 16;

    AllocationRow(QColor color, Clock &clock)
        : _color(color)
        , _clock(clock)
    {
        setAttribute(Qt::WA_Hover);
    }

    void setHighlighted(bool on, bool animate)
    {
        const double target = on ? 1 : 0;
        // An animated call for the same target lets a running fade go on instead of starting it
        // over. A call without animation falls through while a fade runs, and finishes it at once.
        if (_target == target && (animate || !_fade.isActive()))
            return;
        _target = target;
        // The old fade has to stop before the level is set, or its next frame would overwrite it.
        _fade.cancel();
        if (!animate || reducedMotion()) {
            _level = target;
            update();
            return;
        }
        // From wherever the last fade left it, to the new end over the whole 320 ms.
        const double from = _level;
        const qint64 start = _clock.elapsedUs();
        _fade = _clock.periodic(kFrameMs, [this, from, target, start] {
            // Progress comes from the clock, not from the number of frames, so late frames do not
            // lengthen the fade. At 160,000 µs t is 0.5: a fade out that began at level 0.5 then
            // stands at 0.25.
            const double t = std::clamp(double(_clock.elapsedUs() - start) / (kFadeMs * 1000.0), 0.0, 1.0);
            _level = from + (target - from) * t;
            if (t >= 1)
                _fade.cancel();
            update();
        });
    }
    [[nodiscard]] double level() const { return _level; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (_level <= 0)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = _color;
        // The level scales the opacity, so half a fade paints at 6 %.
        fill.setAlphaF(float(0.12 * _level));
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(rect()), 12, 12);
    }

private:
    QColor _color;
    Clock &_clock;
    double _level = 0;
    double _target = 0;
    Timer _fade;
};

class AllocationDot final : public QWidget {
public:
    explicit AllocationDot(QColor color)
        : _color(color)
    {
        setFixedSize(10, 10);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(_color);
        painter.drawEllipse(QRectF(rect()));
    }

private:
    QColor _color;
};

// The section title's trailing control follows the width the title gets: a text button from
// 300 px on, an icon button below.
class AllocationManageSlot final : public QWidget {
public:
    // Builds both buttons up front with the same names, tooltip and action, and only switches
    // which one is visible. A search by object name therefore finds two, and visibility tells them
    // apart. Each handler holds its own copy of `open`, which may be empty.
    AllocationManageSlot(QWidget *title, std::function<void()> open)
        : _title(title)
    {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        _text = new TirButton(u"Gerenciar"_s, TirButtonKind::text);
        // Whole or not at all: below its width the icon button stands in (see follow()).
        _text->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        _icon = new TirIconButton(new PlanningGlyph(PlanningGlyph::Kind::tune));
        for (QAbstractButton *b :
             {static_cast<QAbstractButton *>(_text), static_cast<QAbstractButton *>(_icon)}) {
            b->setObjectName(u"planning-manage-disciplines"_s);
            b->setAccessibleName(u"Gerenciar disciplinas"_s);
            b->setToolTip(u"Gerenciar disciplinas"_s);
            QObject::connect(b, &QAbstractButton::clicked, b, [open] {
                if (open)
                    open();
            });
            row->addWidget(b);
        }
        // The choice depends on the width of the title, not of this slot, so the title's resize
        // events are watched.
        title->installEventFilter(this);
        // Sets the first state; the filter reacts only to later resizes.
        follow();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == _title && event->type() == QEvent::Resize)
            follow();
        // The event is only observed: returning true would keep the title from handling its own
        // resize.
        return false;
    }

private:
    void follow()
    {
        const bool wide = _title->width() >= 300;
        _text->setVisible(wide);
        _icon->setVisible(!wide);
    }

    QWidget *_title;
    TirButton *_text;
    TirIconButton *_icon;
};

} // namespace

QRectF PlanningAllocation::donutRect() const
{
    // The cast holds because `rebuild` stores nothing but an `AllocationDonutBox` in `_donutArea`,
    // which is a plain `QWidget` pointer since that class is local to this file.
    return _donutArea ? static_cast<const AllocationDonutBox *>(_donutArea)->donutRect() : QRectF();
}

// The controller and the clock are read from `_args`, since `args` has been moved from by then;
// this relies on `_args` being declared before them. The clock is kept by reference and must
// outlive the widget.
PlanningAllocation::PlanningAllocation(PlanningAllocationArgs args, QWidget *parent)
    : QWidget(parent)
    , _args(std::move(args))
    , _controller(_args.controller)
    , _clock(_args.clock ? *_args.clock : systemClock())
{
    setObjectName(u"planning-allocation"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    rebuild();
}

void PlanningAllocation::setPlacement(bool wide, bool fixed)
{
    // A rebuild replaces every widget, so repeated calls with the same placement must cost
    // nothing.
    if (_args.wide == wide && _args.fixed == fixed)
        return;
    _args.wide = wide;
    _args.fixed = fixed;
    rebuild();
}

void PlanningAllocation::setTextScale(qreal textScale)
{
    // Not a number is unequal even to itself, so such a scale rebuilds on each call.
    if (_args.textScale == textScale)
        return;
    _args.textScale = textScale;
    rebuild();
}

int PlanningAllocation::underHeight(qreal textScale)
{
    // Clamped so that the chart does not jump when the text changes; not a number reads as 1.
    const qreal scale = std::isnan(textScale) ? 1 : std::clamp<qreal>(textScale, 1, 3);
    // Rounded up, so the height never falls short of the scaled value: a scale of 1.3 gives 114.4
    // and thus 115. The result lies between 88 and 264.
    return int(std::ceil(88 * scale));
}

// An id without a row gives 0. The value is the fade's current level, so it can lie between the
// two ends.
double PlanningAllocation::rowHighlight(const QString &disciplineId) const
{
    for (QWidget *row : _rows) {
        if (row->property("disciplineId").toString() == disciplineId)
            return static_cast<const AllocationRow *>(row)->level();
    }
    return 0;
}

// The order matters: save the scroll position, take the new shares, retire the old tree, build the
// chart and the legend, and only then show the highlight, which writes to widgets from both.
void PlanningAllocation::rebuild()
{
    // Read while the old scroll area is still known. The value is a member, so it also outlasts a
    // spell in a placement that has no scroll area.
    if (_listScroll)
        _listScrollValue = _listScroll->verticalScrollBar()->value();
    // Without a controller, or once it has been destroyed, the shares are empty and the legend
    // shows its empty text.
    _shares = _controller ? PlanningShares::of(*_controller->state()) : PlanningShares{};
    // Reset directly rather than through `hover`, which would redraw the highlight on widgets
    // about to be replaced.
    if (_hovered
        && !std::ranges::any_of(_shares.subjects, [&](const DisciplineRef &d) { return d->id == *_hovered; }))
        _hovered.reset();

    // Deferred: a legend button whose click led here may still be on the stack.
    if (_body) {
        _body->hide();
        layout()->removeWidget(_body);
        // Detached at once, so that the old tree no longer counts among this widget's children
        // while it waits for deletion.
        _body->setParent(nullptr);
        _body->deleteLater();
    }
    // These pointers lead into the old tree. With the list cleared, `eventFilter` also ignores
    // events from old rows that have not been deleted yet.
    _rows.clear();
    _listScroll = nullptr;
    _body = new QWidget(this);
    layout()->addWidget(_body);

    // The chart's column: the donut over the line that names the highlight.
    auto *chart = new QWidget;
    chart->setObjectName(u"planning-chart"_s);
    auto *chartColumn = new QVBoxLayout(chart);
    chartColumn->setContentsMargins(0, 0, 0, 0);
    chartColumn->setSpacing(12);
    _donut = new StudyDonut;
    QList<DonutPart> parts;
    // Same order as `PlanningShares::values`, so the index chosen in `showHighlight` and the one
    // found in `subjectAt` mean the same part.
    for (const DisciplineRef &d : _shares.subjects)
        parts.append({double(_shares.planned.value(d->id)), QColor::fromRgba(d->color)});
    _donut->setParts(std::move(parts));
    _donut->setProgress(1);
    auto *box = new AllocationDonutBox(_donut);
    box->setObjectName(u"planning-donut"_s);
    box->setAccessibleName(u"Tempo planejado por disciplina"_s);
    box->installEventFilter(this);
    _donutArea = box;
    chartColumn->addWidget(box);
    _under = new QWidget;
    // Only a minimum: `showHighlight` swaps the labels in here, and the reserved height keeps the
    // chart still unless they need more.
    _under->setMinimumHeight(underHeight(_args.textScale));
    auto *under = new QVBoxLayout(_under);
    under->setContentsMargins(0, 0, 0, 0);
    under->setSpacing(4);
    under->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    chartColumn->addWidget(_under);

    QWidget *legend = buildLegend();
    QBoxLayout *placement = nullptr;
    // `fixed` is tested first and so wins over `wide`. Both split the width 9 to 10: of 396 px, 16
    // go to the gap and the rest becomes 180 and 200, as long as no minimum width interferes.
    if (_args.fixed) {
        placement = new QHBoxLayout(_body);
        auto *chartWrap = new QVBoxLayout;
        // A quarter of the way down: one part of space above, three below.
        chartWrap->addStretch(1);
        chartWrap->addWidget(chart);
        chartWrap->addStretch(3);
        placement->addLayout(chartWrap, 9);
        placement->addSpacing(16);
        // No alignment here, so the legend fills the full height and its scroll area has a bounded
        // space to scroll in. The wide placement aligns it to the top instead, at its natural
        // height.
        placement->addWidget(legend, 10);
    } else if (_args.wide) {
        placement = new QHBoxLayout(_body);
        placement->addWidget(chart, 9, Qt::AlignVCenter);
        placement->addSpacing(16);
        placement->addWidget(legend, 10, Qt::AlignTop);
    } else {
        placement = new QVBoxLayout(_body);
        placement->addWidget(chart);
        placement->addSpacing(16);
        placement->addWidget(legend);
    }
    placement->setContentsMargins(0, 0, 0, 0);
    // The explicit 16 px spacer is thus the only gap between chart and legend.
    placement->setSpacing(0);
    // The new rows show the kept highlight at once: a rebuild is no change of highlight.
    showHighlight(false);
    _body->show();
    if (_listScroll)
        _listScroll->verticalScrollBar()->setValue(_listScrollValue);
}

// Besides returning the card, this fills `_rows` and, in the fixed placement with subjects, sets
// `_listScroll`. It expects `rebuild` to have refreshed `_shares` and cleared both members.
QWidget *PlanningAllocation::buildLegend()
{
    auto *content = new QWidget;
    content->setObjectName(u"planning-legend"_s);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto *title = new SectionTitle(u"Tempo planejado por disciplina"_s);
    // The title gives way to its control: it wraps rather than cutting "Gerenciar".
    title->label()->setWordWrap(true);
    auto *slot = new AllocationManageSlot(title, _args.manageDisciplines);
    title->layout()->addWidget(slot);
    column->addWidget(title);
    column->addWidget(planningRule(u"planning-allocation-divider"_s));

    const qreal ts = _args.textScale;
    const QColor muted = QColor::fromRgba(TirColors::muted);
    const QColor ink = QColor::fromRgba(TirColors::lightInk);
    if (_shares.subjects.isEmpty()) {
        column->addWidget(planningLabel(u"O tempo vem das sessões. Adicione uma na tela de sessões."_s,
                                        TirFonts::text(ts * 13), muted, u"planning-allocation-empty"_s));
    } else {
        auto *list = new QWidget;
        list->setObjectName(u"planning-subject-list"_s);
        auto *rows = new QVBoxLayout(list);
        // The right margin parts the rows from the scroll bar, which exists only in the fixed
        // placement.
        rows->setContentsMargins(0, 0, _args.fixed ? 12 : 0, 0);
        rows->setSpacing(2);
        for (const DisciplineRef &d : _shares.subjects) {
            const QColor color = QColor::fromRgba(d->color);
            auto *row = new AllocationRow(color, _clock);
            row->setObjectName(u"planning-select-"_s + d->id);
            row->setAccessibleName(d->name);
            // The row's only link to its discipline: `rowHighlight`, `showHighlight` and
            // `eventFilter` all read this property by name.
            row->setProperty("disciplineId", d->id);
            // Enter and Leave are watched on the row as a whole; moving on to a child such as the
            // edit button sends the row no Leave, so the highlight stays.
            row->installEventFilter(this);
            auto *line = new QHBoxLayout(row);
            line->setContentsMargins(10, 8, 4, 8);
            line->setSpacing(10);
            line->addWidget(new AllocationDot(color), 0, Qt::AlignVCenter);
            auto *texts = new QVBoxLayout;
            texts->setSpacing(2);
            QLabel *name = planningLabel(d->name, TirFonts::text(ts * 14, 600), ink);
            texts->addWidget(name);
            const QString share =
                formatStudy(_shares.planned.value(d->id)) + u" · "_s + formatPercent(_shares.share(d->id));
            texts->addWidget(
                planningLabel(share, TirFonts::text(ts * 12), muted, u"planning-share-"_s + d->id));
            line->addLayout(texts, 1);
            auto *edit = new TirIconButton(new PlanningGlyph(PlanningGlyph::Kind::edit));
            const QString tip = u"Editar "_s + d->name + u" e o tempo das sessões"_s;
            edit->setObjectName(u"planning-edit-"_s + d->id);
            edit->setAccessibleName(tip);
            edit->setToolTip(tip);
            // Captures a copy of `d`, since the loop variable is a reference that ends with its
            // iteration. The discipline handed on is the one from this build of the legend.
            connect(edit, &QAbstractButton::clicked, this, [this, d] {
                if (_args.editDiscipline)
                    _args.editDiscipline(d);
            });
            line->addWidget(edit, 0, Qt::AlignVCenter);
            rows->addWidget(row);
            // The list does not own the rows; they belong to the widget tree and go with it.
            _rows.append(row);
        }
        if (_args.fixed) {
            // The list is stretched to the viewport's height, so without this a few rows would
            // spread out instead of staying at the top.
            rows->addStretch(1);
            _listScroll = new QScrollArea;
            _listScroll->setObjectName(u"planning-list-scroll"_s);
            // Tab goes to the controls inside, which scroll into view; the area itself shows no focus.
            _listScroll->setFocusPolicy(Qt::NoFocus);
            _listScroll->setFrameShape(QFrame::NoFrame);
            // The list takes the viewport's width, as there is no horizontal bar to reach anything
            // beyond it.
            _listScroll->setWidgetResizable(true);
            _listScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            // A bar that is always there keeps the row width the same whether or not the list
            // overflows.
            _listScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
            _listScroll->viewport()->setAutoFillBackground(false);
            _listScroll->setWidget(list);
            // setWidget turns the fill on; the card shows through.
            list->setAutoFillBackground(false);
            QScrollBar *bar = _listScroll->verticalScrollBar();
            bar->setObjectName(u"planning-list-scrollbar"_s);
            makeThinScrollBar(bar,
                              ThinScrollBarLook{.thickness = 6,
                                                .minimumThumb = 24,
                                                .thumb = QColor(255, 255, 255, 70),
                                                .hoveredThumb = QColor(255, 255, 255, 70)});
            column->addWidget(_listScroll, 1);
        } else {
            column->addWidget(list);
        }
    }
    // Spare height goes below the content. A filled fixed legend needs no stretch, because its
    // scroll area already takes that height.
    if (!_args.fixed || _shares.subjects.isEmpty())
        column->addStretch(_args.fixed ? 1 : 0);
    auto *card = new StudySideCard(content);
    card->setObjectName(u"planning-allocation-panel"_s);
    card->setAccessibleName(u"Tempo planejado por disciplina"_s);
    return card;
}

void PlanningAllocation::hover(const std::optional<QString> &disciplineId)
{
    // Pointer moves within one part or row call this again and again; without the check each would
    // rebuild the labels below the donut.
    if (_hovered == disciplineId)
        return;
    _hovered = disciplineId;
    showHighlight(true);
}

// Derives everything shown from `_hovered` and `_shares`. With no hovered id, or one that is not a
// subject, no part is selected and the donut shows the total.
void PlanningAllocation::showHighlight(bool animate)
{
    DisciplineRef selected;
    int index = -1;
    for (int i = 0; i < _shares.subjects.size(); ++i) {
        if (_hovered && _shares.subjects[i]->id == *_hovered) {
            selected = _shares.subjects[i];
            index = i;
        }
    }
    _donut->setSelected(selected ? std::optional<int>(index) : std::nullopt);
    // The donut itself is hidden, so the box has to be repainted. The update only schedules that,
    // and the value and caption set below are still in time for it.
    if (_donutArea)
        _donutArea->update();
    _donut->setValue(formatStudy(selected ? _shares.planned.value(selected->id) : _shares.total));
    _donut->setCaption(selected ? u"DA DISCIPLINA"_s : u"PLANEJADO"_s);
    // Each row gets its own on or off, so the row losing the highlight fades out while the new one
    // fades in.
    for (QWidget *row : std::as_const(_rows))
        static_cast<AllocationRow *>(row)->setHighlighted(
            _hovered && row->property("disciplineId").toString() == *_hovered, animate);

    QLayout *under = _under->layout();
    // `takeAt` hands over the item, and deleting an item leaves its widget alive, so both have to
    // be deleted.
    while (QLayoutItem *item = under->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const qreal ts = _args.textScale;
    const QColor muted = QColor::fromRgba(TirColors::muted);
    if (selected) {
        QLabel *name = planningLabel(selected->name, TirFonts::text(ts * 16, 700),
                                     QColor::fromRgba(selected->color), u"planning-selection-name"_s);
        name->setAlignment(Qt::AlignHCenter);
        under->addWidget(name);
        QLabel *share = planningLabel(formatPercent(_shares.share(selected->id)) + u" do planejamento"_s,
                                      TirFonts::text(ts * 13), muted, u"planning-selection-share"_s);
        share->setAlignment(Qt::AlignHCenter);
        under->addWidget(share);
    } else {
        // Depends on the total, not on the number of subjects: subjects whose planned times are
        // all 0 still get the invitation to add sessions.
        QLabel *hint = planningLabel(_shares.total > 0 ? u"Passe o mouse numa disciplina para destacar."_s
                                                       : u"Adicione sessões para montar seu planejamento."_s,
                                     TirFonts::text(ts * 13), muted, u"planning-selection-hint"_s);
        hint->setAlignment(Qt::AlignHCenter);
        under->addWidget(hint);
    }
}

bool PlanningAllocation::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _donutArea) {
        if (event->type() == QEvent::MouseMove) {
            const auto *move = static_cast<QMouseEvent *>(event);
            // The event's position is in the box's coordinates and must be converted before the
            // hit test. A point that meets no part clears the highlight.
            const DisciplineRef d =
                subjectAt(static_cast<AllocationDonutBox *>(_donutArea)->toDonut(move->position()), _shares);
            hover(d ? std::optional<QString>(d->id) : std::nullopt);
        } else if (event->type() == QEvent::Leave) {
            hover(std::nullopt);
        }
        return false;
    }
    if (auto *row = qobject_cast<QWidget *>(watched); row && _rows.contains(row)) {
        const QString id = row->property("disciplineId").toString();
        // A Leave clears the highlight only while it still belongs to this row, so one that
        // arrives after another row has taken over changes nothing.
        if (event->type() == QEvent::Enter)
            hover(id);
        else if (event->type() == QEvent::Leave && _hovered == id)
            hover(std::nullopt);
    }
    // The filter only listens; the box and the rows still get every event.
    return false;
}

} // namespace tirven
