/*
 * Builds the notice board: goal and daily verse on top, milestones and today's chart below, with a
 * painted rail beneath them. A calendar region calls `build()` for fresh content, which stores the
 * state, day and notices it used; the rail layer reads those and the animation values anew at each
 * paint. Ticking a milestone changes it through the controller first and starts the rail's
 * animation only if the change was accepted. Pointer moves over the area pluck the strings, which
 * a periodic timer then steps until they rest. Showing the board starts the drawing animation,
 * hiding it stills the strings.
 */
#include "ui/pages/planning/planning_notice_board.h"

#include "application/study/study_controller.h"
#include "domain/insights/daily_progress.h"
#include "domain/planning/daily_verse.h"
#include "ui/kit/calendar_day_region.h"
#include "ui/kit/formatters.h"
#include "ui/kit/keyboard_path.h"
#include "ui/kit/motion.h"
#include "ui/kit/study_side_card.h"
#include "ui/kit/surfaces.h"
#include "ui/kit/tir_badge.h"
#include "ui/kit/tir_button_base.h"
#include "ui/kit/tir_buttons.h"
#include "ui/kit/tir_colors.h"
#include "ui/kit/tir_date_badge.h"
#include "ui/kit/tir_fonts.h"
#include "ui/kit/tir_ghost_toggle.h"
#include "ui/kit/tir_icon_button.h"
#include "ui/kit/tir_notice.h"
#include "ui/kit/tir_notice_host.h"
#include "ui/kit/wrap_row.h"
#include "ui/pages/insights/daily_study_chart.h"
#include "ui/pages/planning/planning_glyph.h"
#include "ui/pages/planning/planning_rule.h"
#include "ui/pages/planning/planning_text.h"

#include <QAbstractButton>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTextDocument>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

/** Whether the board built from `a` would show what it shows built from `b`, on the same day. */
bool boardShowsSame(const StudyState &a, const StudyState &b)
{
    // These are the parts of the state that `build()` reads. Anything more it comes to read must
    // be compared here too, or a change of it would leave the old board standing.
    return a.milestones() == b.milestones() && a.goal() == b.goal() && a.goalDate() == b.goalDate()
        && a.preferences().hideGoalCountdown == b.preferences().hideGoalCountdown;
}

constexpr QRgb kBoardGrey = 0xFFA9B1C0;
constexpr QRgb kBoardRed = 0xFFEE8383;
constexpr QRgb kBoardAmber = 0xFFF2CA66;
constexpr QRgb kBoardLavender = 0xFFC9C5D6;
constexpr QRgb kBoardGreen = 0xFF6FD69A;
constexpr qint64 kBoardFrameMs = 16;

QColor noticeStatusColor(const PlanningNotice &notice)
{
    // The order decides: a finished milestone is grey even when its date has passed. For open
    // ones, −1 day is red, 0 to 7 amber, and 8 or more lavender.
    if (notice.milestone->done)
        return QColor::fromRgba(kBoardGrey);
    if (notice.days < 0)
        return QColor::fromRgba(kBoardRed);
    if (notice.days > 7)
        return QColor::fromRgba(kBoardLavender);
    return QColor::fromRgba(kBoardAmber);
}

// A plain press target around content: no splash, no hover tint.
class BoardPressable final : public TirButtonBase {
public:
    explicit BoardPressable(std::function<void()> onPress)
    {
        // Its labels are coloured through WindowText; under a button they would take ButtonText.
        setBackgroundRole(QPalette::Window);
        setForegroundRole(QPalette::WindowText);
        // As tall as its content at the width it gets: a goal may wrap onto several lines.
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        // Without this flag the parent layout would not ask for a height at the given width, and a
        // wrapped goal would be cut.
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        connect(this, &QAbstractButton::clicked, this, [onPress] {
            if (onPress)
                onPress();
        });
    }
    // The layout is installed by the caller after construction; until then the hint is an invalid
    // size, which layouts read as no preference.
    [[nodiscard]] QSize sizeHint() const override { return layout() ? layout()->sizeHint() : QSize(); }
    [[nodiscard]] QSize minimumSizeHint() const override
    {
        return layout() ? layout()->minimumSize() : QSize();
    }
    // No hover tint; the faint focus veil shows where the keyboard stands.
    [[nodiscard]] TirButtonStyle buttonStyle() const override
    {
        TirButtonStyle style;
        style.overlay = tirQuietOverlay();
        style.radius = 8;
        return style;
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // Only the button's own box is painted here; the labels inside are child widgets and paint
        // themselves on top.
        QPainter painter(this);
        paintBox(painter, buttonStyle());
    }
};

// The day of the month over the month's abbreviation, in the status colour.
class BoardDateBlock final : public QWidget {
public:
    BoardDateBlock(QDate date, QColor color, qreal scale)
        : _date(date)
        , _color(color)
        , _scale(scale)
    {
        // Its two lines grow with the text; the block stays at least 30 wide.
        setFixedSize(sizeHint());
    }
    [[nodiscard]] QSize sizeHint() const override
    {
        // At scale 1 the block is 34 by 40. At 0.86 the width rounds to 29 and is raised to 30,
        // while the height becomes 34. The constructor calls this, so `_scale` has to be set in
        // the initialiser list.
        return {qMax(30, qRound(34 * _scale)), qRound(40 * _scale)};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setPen(_color);
        painter.setFont(TirFonts::text(20 * _scale, 800));
        // The day takes 24 of the 40 units of height, and the month gets the 16 that remain.
        const qreal dayH = 24 * _scale;
        painter.drawText(QRectF(0, 0, width(), dayH), Qt::AlignCenter, QString::number(_date.day()));
        painter.setFont(TirFonts::text(11 * _scale, 700, 0.8));
        painter.drawText(QRectF(0.4, dayH, width(), height() - dayH), Qt::AlignHCenter | Qt::AlignTop,
                         TirDateBadge::monthAbbreviation(_date.month()));
    }

private:
    QDate _date;
    QColor _color;
    qreal _scale;
};

// The rail's own layer over the drawing area, beneath the content and transparent to the pointer.
class BoardRailLayer final : public QWidget {
public:
    BoardRailLayer(QWidget *area, std::function<NoticeRailPainter()> painter)
        : QWidget(area)
        , _painter(std::move(painter))
    {
        // The layer covers the whole area, so without this it could catch pointer events meant for
        // the area, whose moves pluck the strings.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setObjectName(u"notice-board-rail"_s);
        setAccessibleName(u"Trilho dos marcos"_s);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // The painter is made anew for each paint, so the layer holds no copy of the marks or
        // animation values that could go stale; an `update()` is enough to show a change.
        _painter().paint(painter);
    }

private:
    std::function<NoticeRailPainter()> _painter;
};

// The goal and the verse side by side at three parts to two, whatever their texts ask for: a
// long goal wraps inside its share instead of pushing the verse out of the board.
class BoardBookmark final : public QWidget {
public:
    static constexpr int kGap = 16;

    BoardBookmark(QWidget *goal, QWidget *verse)
        : _goal(goal)
        , _verse(verse)
    {
        setObjectName(u"daily-goal-bookmark"_s);
        // The two parts are plain children without a layout; `place()` sets their geometry, and
        // `event()` has to pass on their size changes.
        goal->setParent(this);
        verse->setParent(this);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    /** The goal's width in a row `width` wide; the verse takes the rest after the gap. */
    [[nodiscard]] static int goalWidth(int width) { return std::max(0, (width - kGap) * 3 / 5); }

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int w) const override
    {
        // In a row 416 wide the goal gets (416 − 16) × 3 / 5 = 240 and the verse the other 160.
        // The taller of the two sets the row's height.
        const int g = goalWidth(w);
        return std::max(partHeight(_goal, g), partHeight(_verse, std::max(0, w - kGap - g)));
    }
    [[nodiscard]] QSize sizeHint() const override
    {
        // The floor of 400 keeps a widget that is still narrow or not yet laid out from asking for
        // the height of heavily wrapped texts.
        const int w = std::max(width(), 400);
        return {w, heightForWidth(w)};
    }
    // With no minimum the texts cannot force the board wider; they wrap inside their shares
    // instead.
    [[nodiscard]] QSize minimumSizeHint() const override { return {0, 0}; }

protected:
    bool event(QEvent *event) override
    {
        // With no layout here, Qt posts this event when a part's size hint changes. The new height
        // goes up to the parent's layout, and the parts are placed again at the present width.
        if (event->type() == QEvent::LayoutRequest) {
            updateGeometry();
            place();
        }
        return QWidget::event(event);
    }
    void resizeEvent(QResizeEvent *) override { place(); }

private:
    static int partHeight(const QWidget *part, int w)
    {
        // Labels that wrap answer for the width they will get; a part without that ability falls
        // back on its hint.
        return part->hasHeightForWidth() ? part->heightForWidth(w) : part->sizeHint().height();
    }
    void place()
    {
        const int g = goalWidth(width());
        const int v = std::max(0, width() - kGap - g);
        // Each part keeps its own height from the top, so a short verse is not stretched to the
        // height of a long goal.
        _goal->setGeometry(0, 0, g, partHeight(_goal, g));
        _verse->setGeometry(g + kGap, 0, v, partHeight(_verse, v));
    }

    QWidget *_goal;
    QWidget *_verse;
};

// The notices beside today's chart or above it, following the width they get.
class BoardNoticeSection final : public QWidget {
public:
    using RowFactory = std::function<QWidget *(const PlanningNotice &, qreal textScale)>;
    /** The chart at a ring size, adaptive or not, and the row's text factor (1 when stacked). */
    using ChartFactory = std::function<QWidget *(qreal extent, bool adaptive, qreal textScale)>;

    BoardNoticeSection(QList<PlanningNotice> notices, RowFactory rows, ChartFactory chart)
        : _notices(std::move(notices))
        , _rows(std::move(rows))
        , _chart(std::move(chart))
    {
        setObjectName(u"notice-board-notices"_s);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int w) const override
    {
        // Measuring may come before any part exists, and then `arrange` has to create them first.
        // That is the reason for the cast; with `place` false no part is moved.
        auto *self = const_cast<BoardNoticeSection *>(this);
        return self->arrange(w, false);
    }
    [[nodiscard]] QSize sizeHint() const override { return {400, heightForWidth(qMax(width(), 400))}; }
    [[nodiscard]] QSize minimumSizeHint() const override { return {120, 40}; }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        // The width may have switched the arrangement or the text size, so the height changes with
        // it and the parent has to ask again.
        arrange(width(), true);
        updateGeometry();
    }
    bool event(QEvent *event) override
    {
        // A part grew or shrank (the chart's summary line wrapping as the pointer moves): place
        // the parts again and let the board know.
        if (event->type() == QEvent::LayoutRequest && _list) {
            // The guard on `_list` skips requests that arrive before the first fill, when there is
            // nothing to place yet.
            arrange(width(), true);
            updateGeometry();
        }
        return QWidget::event(event);
    }

private:
    // The traits of a width that call for new widgets when they change. Within one mode a resize
    // only moves the existing parts, so the chart keeps its state. `textStep` is 0 when stacked,
    // so stacked widths do not differ by it.
    struct Mode {
        bool beside = false;
        bool narrow = false;
        int textStep = 0;
        friend bool operator==(const Mode &, const Mode &) = default;
    };

    void fill(const Mode &mode, double w)
    {
        // The old parts go at once, which leaves `_list`, `_divider` and `_chartWidget` dangling
        // until each is assigned again below. Nothing in between may use them.
        qDeleteAll(findChildren<QWidget *>(Qt::FindDirectChildrenOnly));
        _list = new QWidget(this);
        auto *column = new QVBoxLayout(_list);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(10);
        const qreal text = mode.beside ? PlanningNoticeBoard::besideText(w) : 1;
        for (const PlanningNotice &n : _notices)
            column->addWidget(_rows(n, text));
        // Made after the rest of the window: Tab would reach the notices last, after the panels
        // below the board.
        placeContentInKeyboardPath(this, _list);
        _divider = new QWidget(this);
        _divider->setObjectName(u"notice-board-chart-divider"_s);
        // The line is a widget filled with its palette's Window colour, here white at 8 % opacity;
        // without the auto-fill it would show nothing.
        _divider->setAutoFillBackground(true);
        QPalette p = _divider->palette();
        p.setColor(QPalette::Window, QColor::fromRgbF(1, 1, 1, 0.08));
        _divider->setPalette(p);
        // Stacked, the chart gets the full 140 and may adapt. Beside the list the extent is fixed
        // by the width: at 620 it is 140 × 0.685 = 95.9. The factory may return null, and the
        // section then has no chart.
        _chartWidget = _chart
            ? _chart(mode.beside ? 140 * PlanningNoticeBoard::besideRings(w) : 140, !mode.beside, text)
            : nullptr;
        // The parent makes the section own the chart, so the next refill deletes it with the other
        // parts.
        if (_chartWidget)
            _chartWidget->setParent(this);
        // Qt leaves children hidden when they are added to a parent that is already visible, as on
        // a refill during a resize. So each one is shown explicitly.
        for (QWidget *child : findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            child->show();
        _mode = mode;
    }

    // Places the parts for width `w`; returns the height they take.
    int arrange(int w, bool place)
    {
        // Below 440 the section is stacked with the narrow rail, from 440 to just under 560
        // stacked with the normal one, and from 560 on list and chart stand side by side.
        const double W = w;
        const bool narrow = W < 440;
        const bool beside = W >= 560;
        // At 620 the text factor is 0.93, so the step is 93. Between 560 and 680 it runs from 86
        // to 100 and then stays, so wider sections resize without a refill.
        const Mode mode{beside, narrow, beside ? int(std::lround(besideStep(W))) : 0};
        // Only a placing pass refills: a height asked for another width reads the current parts.
        if (!_list || (place && !(mode == _mode)))
            fill(mode, W);
        const double scale = beside ? PlanningNoticeBoard::besideScale(W) : 1;
        // The left indent follows the rail's fan for this number of notices, shrunk with the
        // beside scale, but stays at least 40.
        const int indent =
            int(std::lround(std::max(40.0, NoticeRailPainter::fanFor(int(_notices.size()), narrow) * scale)));
        if (beside) {
            // The list gets what the chart's scaled 420 leaves, at most 45 % of the width. At 620
            // the scale is 0.86, so 620 − 361.2 = 258.8 is below 279 and the list gets 258. At
            // 1000 the 45 % limit wins with 450.
            const int listW = int(std::max(0.0, std::min(W - 420 * scale, 0.45 * W)));
            const int listH = listHeight(listW);
            const int chartX = indent + listW + 24;
            // The 16 taken off are 8 on each side of the chart, which is placed at `chartX + 8`.
            // With a width of 620, an indent of 40 and a list of 258, `chartX` is 322 and the
            // chart 282 wide, ending at 612.
            const int chartW = std::max(0, w - chartX - 16);
            const int chartH = _chartWidget ? chartHeight(chartW) : 0;
            const int h = std::max(listH, chartH);
            if (place) {
                _list->setGeometry(indent, 0, std::max(0, listW), listH);
                _divider->setVisible(_chartWidget != nullptr);
                _divider->setGeometry(indent + listW + 12, 0, 1, h);
                if (_chartWidget)
                    _chartWidget->setGeometry(chartX + 8, 0, chartW, chartH);
            }
            return h;
        }
        const int listW = std::max(0, w - indent);
        const int listH = listHeight(listW);
        // Stacked, the chart keeps its preferred width and shrinks only when the section is
        // narrower. It starts at the left edge, not at the list's indent.
        const int chartW = _chartWidget ? std::min(w, _chartWidget->sizeHint().width()) : 0;
        const int chartH = _chartWidget ? chartHeight(chartW) : 0;
        if (place) {
            _list->setGeometry(indent, 0, listW, listH);
            _divider->setGeometry(0, listH + 16, w, 1);
            if (_chartWidget)
                _chartWidget->setGeometry(0, listH + 33, chartW, chartH);
        }
        // The 33 is 16 above the line, 1 for the line and 16 below it. A list of 100 and a chart
        // of 180 give 313.
        return listH + 33 + chartH;
    }

    /** The chart's height at the width it is given: its summary line may wrap there. */
    [[nodiscard]] int chartHeight(int width) const
    {
        // A chart that cannot answer for a width, or answers with nothing positive, is measured by
        // its size hint.
        const int h = _chartWidget->hasHeightForWidth() ? _chartWidget->heightForWidth(width) : -1;
        return h > 0 ? h : _chartWidget->sizeHint().height();
    }

    [[nodiscard]] int listHeight(int width) const
    {
        // The rows' layout is asked directly, so the height is right for `width` even before
        // `_list` has been given that width.
        QLayout *rows = _list->layout();
        return rows->hasHeightForWidth() ? rows->totalHeightForWidth(width) : rows->totalSizeHint().height();
    }

    // The text factor changes with the width; it is re-applied in steps of 1/100.
    static double besideStep(double w) { return PlanningNoticeBoard::besideText(w) * 100; }

    QList<PlanningNotice> _notices;
    RowFactory _rows;
    ChartFactory _chart;
    QWidget *_list = nullptr;
    QWidget *_divider = nullptr;
    QWidget *_chartWidget = nullptr;
    Mode _mode;
};

} // namespace

double PlanningNoticeBoard::besideProgress(double width)
{
    // Runs from 0 at 560 to 1 at 680 and is held there on both sides, so 620 gives 0.5. The three
    // factors below are all derived from it.
    return std::clamp((width - 560) / 120, 0.0, 1.0);
}

double PlanningNoticeBoard::besideScale(double width)
{
    // Goes from 0.72 to 1; at 620 it is 0.72 + 0.28 × 0.5 = 0.86.
    return 0.72 + 0.28 * besideProgress(width);
}

double PlanningNoticeBoard::besideText(double width)
{
    // Text shrinks less than the spacing, from 1 down to 0.86 and no further; at 620 the factor is
    // 0.93.
    return 0.86 + 0.14 * besideProgress(width);
}

double PlanningNoticeBoard::besideRings(double width)
{
    const double p = besideProgress(width);
    // Squaring the progress holds the rings small for longer and lets them catch up near the full
    // width: at 620 this gives 0.58 + 0.42 × 0.25 = 0.685, where a straight line would give 0.79.
    return 0.58 + 0.42 * p * p;
}

// `_controller` and `_clock` read `_args`, since `args` has been moved from by then. This needs
// `_args` to be declared before both of them.
PlanningNoticeBoard::PlanningNoticeBoard(PlanningNoticeBoardArgs args, QWidget *parent)
    : QWidget(parent)
    , _args(std::move(args))
    , _controller(_args.controller)
    , _clock(_args.clock ? *_args.clock : systemClock())
{
    setObjectName(u"planning-notice-board-root"_s);
    setMouseTracking(true);
    if (!_args.dailyChart) {
        // Today's chart on the board's controller, unless the owner places its own.
        _args.dailyChart = [this](qreal extent, bool adaptive, qreal textScale) -> QWidget * {
            return _controller ? new DailyStudyChart(*_controller, extent, adaptive, textScale, _clock)
                               : nullptr;
        };
    }
    _area = new QWidget;
    _area->setObjectName(u"notice-board-strings"_s);
    _area->setAccessibleName(u"Quadro de avisos"_s);
    // Without tracking, Qt sends moves only while a button is held, and passing over the strings
    // would not pluck them.
    _area->setMouseTracking(true);
    _area->installEventFilter(this);
    auto *areaLayout = new QVBoxLayout(_area);
    areaLayout->setContentsMargins(0, 0, 0, 0);
    // The closure reads the members at paint time, so changed notices, marks or progress values
    // need just a repaint. `strings` is a pointer to the board's own object.
    _rail = new BoardRailLayer(_area, [this] {
        NoticeRailPainter painter;
        painter.board = _area;
        painter.goal = _goalKey;
        painter.marks = railMarks();
        painter.draw = _draw;
        painter.lit = _lit;
        painter.strings = &_strings;
        painter.wasAllDone = _wasAllDone;
        return painter;
    });
    // The region rebuilds at midnight and when the app comes back; a change of the controller
    // rebuilds only when it touches what the board shows or comes on another day than the one
    // the board shows (the midnight timer runs late after the machine slept or its clock was set),
    // so that a running block's checkpoints leave the board, and today's chart with the pointer
    // on it, as they are.
    _region = new CalendarDayRegion(
        nullptr, [this] { return build(); }, _clock);
    // The condition tests `_builtFrom` before dereferencing it: a board that was not built from a
    // state yet is rebuilt without a comparison.
    if (_controller)
        connect(_controller, &ChangeNotifier::changed, this, [this] {
            if (!_controller || !_builtFrom || !boardShowsSame(*_builtFrom, *_controller->state())
                || calendarOrdinal(_clock.now()) != _builtDay)
                _region->resume();
        });
    areaLayout->addWidget(_region);
    // Rail and region are siblings in the area, so the stacking order keeps the rail under the
    // content. The rail is in no layout; its geometry is set by hand when the area resizes.
    _rail->lower();
    // A moving string repaints the rail layer and leaves the content widgets as they are.
    connect(&_strings, &ChangeNotifier::changed, _rail, [this] { _rail->update(); });

    auto *card = new StudySideCard(_area, {.glass = true, .radius = 32});
    card->setObjectName(u"planning-notice-board"_s);
    card->setAccessibleName(u"Quadro de avisos"_s);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(card);
}

PlanningNoticeBoard::~PlanningNoticeBoard()
{
    // The timers' callbacks hold `this` and the addresses of members, so they are cancelled before
    // those members go.
    _drawTimer.cancel();
    _drawEnd.cancel();
    _litTimer.cancel();
    _litEnd.cancel();
    _swing.cancel();
}

void PlanningNoticeBoard::setTextScale(qreal textScale)
{
    if (_args.textScale == textScale)
        return;
    _args.textScale = textScale;
    // The scale is read while building, so the region has to build again for fonts and sizes to
    // follow.
    _region->resume();
}

QList<RailMark> PlanningNoticeBoard::railMarks() const
{
    // One mark per notice, in the order of the notices. `overdue` and `urgent` leave out finished
    // milestones and split open ones at the same limits as the status colour: below 0 days, and 0
    // to 7. An unset `_fadingId` or `_latestId` matches no row.
    QList<RailMark> marks;
    for (const PlanningNotice &n : _notices) {
        const Milestone &m = *n.milestone;
        marks.append({.id = m.id,
                      .done = m.done,
                      .fading = _fadingId == m.id,
                      .key = _rowKeys.value(m.id),
                      .latest = _latestId == m.id,
                      .overdue = !m.done && n.days < 0,
                      .urgent = !m.done && n.days >= 0 && n.days <= 7});
    }
    return marks;
}

QWidget *PlanningNoticeBoard::build()
{
    // Without a controller the board is built from an empty state, so the code below needs no
    // separate path for it.
    const StudyStateRef state = _controller ? _controller->state() : makeRef<StudyState>();
    // State and day are kept for the check in the constructor's connection, which decides whether
    // a later change calls for a rebuild.
    _builtFrom = state;
    const DateTime now = _clock.now();
    _builtDay = calendarOrdinal(now);
    _notices = boardNotices(*state, now);
    QHash<QString, QPointer<QWidget>> keys;
    // The rows are made later, when the section first arranges itself. Until then each milestone
    // still on the board keeps its former date widget as key, and milestones that left drop out.
    // The weak pointers turn null when the old widgets are destroyed.
    for (const PlanningNotice &n : std::as_const(_notices))
        keys.insert(n.milestone->id, _rowKeys.value(n.milestone->id));
    _rowKeys = std::move(keys);
    const bool hidden = state->preferences().hideGoalCountdown;
    const qreal ts = _args.textScale;
    const QColor grey = QColor::fromRgba(kBoardGrey);
    const QColor ink = QColor::fromRgba(TirColors::lightInk);
    // The press handlers hold the board weakly, so a press that comes after its end does nothing.
    const QPointer<PlanningNoticeBoard> self(this);
    const auto onPlanning = [self] {
        if (self && self->_args.onPlanning)
            self->_args.onPlanning();
    };

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(32, 0, 0, 0);
    column->setSpacing(12);

    // The bookmark row: the goal (3 parts) and the verse (2 parts).
    auto *goalPartWidget = new QWidget;
    goalPartWidget->setObjectName(u"daily-goal-part"_s);
    auto *goalPart = new QVBoxLayout(goalPartWidget);
    goalPart->setContentsMargins(0, 0, 0, 0);
    goalPart->setSpacing(8);
    auto *goalButton = new BoardPressable(onPlanning);
    goalButton->setObjectName(u"daily-goal-open"_s);
    goalButton->setAccessibleName(u"Abrir o planejamento"_s);
    auto *goalLine = new QVBoxLayout(goalButton);
    goalLine->setContentsMargins(0, 0, 0, 0);
    const QString goal = state->goal();
    QLabel *goalText = planningLabel(goal.isEmpty() ? u"Defina seu objetivo"_s : goal,
                                     planningDisplayFont(28 * ts), ink, u"daily-goal-text"_s);
    // Clicks pass through the label to the button around it.
    goalText->setAttribute(Qt::WA_TransparentForMouseEvents);
    goalLine->addWidget(goalText);
    // The label is new on each build, so the rail has to be given the new one as its goal.
    _goalKey = goalText;
    goalPart->addWidget(goalButton);

    // The date, the countdown and its toggle run on to a new line when the goal's share is narrow.
    auto *dateRow = new WrapRow(10, 6);
    dateRow->setObjectName(u"daily-goal-date-line"_s);
    if (const std::optional<DateTime> &date = state->goalDate()) {
        QLabel *dateText =
            planningLabel(formatDate(*date), TirFonts::text(13 * ts), grey, u"daily-goal-date"_s);
        // One line: the row moves it whole to a line of its own rather than breaking it.
        dateText->setWordWrap(false);
        dateRow->add(dateText);
    }
    // Three cases: hidden leaves just the toggle, a goal with a date shows a badge, and a goal
    // without one shows the countdown text as a plain label.
    if (!hidden) {
        if (state->goalDate()) {
            auto *badge = new TirBadge(goalCountdown(state->goalDate(), now), u"daily-countdown"_s);
            badge->setAccessibleName(badge->text());
            dateRow->add(badge);
        } else {
            dateRow->add(planningLabel(goalCountdown(std::nullopt, now), TirFonts::text(13 * ts), grey,
                                       u"daily-countdown"_s));
        }
    }
    const QString tip = hidden ? u"Mostrar contagem de dias"_s : u"Ocultar contagem de dias"_s;
    const QPointer<StudyController> controller = _controller;
    // The handler keeps the value the toggle was built with and asks for its opposite. The changed
    // preference makes `boardShowsSame` false, so the board is rebuilt with the other tooltip and
    // a handler for the way back.
    auto *toggle = new TirGhostToggle(hidden, tip, [controller, hidden] {
        if (controller && !controller->isDisposed())
            controller->setHideGoalCountdown(!hidden);
    });
    toggle->setObjectName(u"daily-countdown-toggle"_s);
    toggle->setAccessibleName(tip);
    dateRow->add(toggle);
    goalPart->addWidget(dateRow);
    goalPart->addStretch(1);

    const DailyVerse &verse = dailyVerse(now);
    auto *verseBlock = new QWidget;
    verseBlock->setObjectName(u"notice-board-verse"_s);
    verseBlock->setAccessibleName(u"Versículo do dia"_s);
    auto *verseColumn = new QVBoxLayout(verseBlock);
    verseColumn->setContentsMargins(0, 0, 0, 0);
    verseColumn->setSpacing(6);
    QLabel *verseText = planningLinedLabel(verse.text, planningDisplayFont(16 * ts), QColor(0xEC, 0xEA, 0xF2),
                                           u"notice-board-verse-text"_s, 1.3);
    verseText->setAlignment(Qt::AlignRight);
    verseColumn->addWidget(verseText);
    QLabel *reference =
        planningLabel(verse.reference, TirFonts::text(12 * ts, 700), grey, u"notice-board-verse-reference"_s);
    reference->setAlignment(Qt::AlignRight);
    verseColumn->addWidget(reference);
    verseColumn->addStretch(1);
    column->addWidget(new BoardBookmark(goalPartWidget, verseBlock));

    column->addWidget(planningRule(u"notice-board-divider"_s));
    column->addWidget(
        planningLabel(u"MARCOS"_s, TirFonts::text(11 * ts, 700, 1.2), grey, u"notice-board-caption"_s));

    // With no notices there is no section to arrange: the hint stands alone, and the chart goes
    // straight into the column at its full 140, adaptive.
    if (_notices.isEmpty()) {
        auto *empty = new QHBoxLayout;
        empty->setSpacing(10);
        auto *icon = new PlanningGlyph(PlanningGlyph::Kind::event);
        icon->setColor(grey);
        empty->addWidget(icon, 0, Qt::AlignTop);
        empty->addWidget(
            planningLabel(
                u"Nenhum marco ainda. Adicione inscrições, revisões e outras datas no Planejamento."_s,
                TirFonts::text(13 * ts), grey, u"notice-board-empty"_s),
            1);
        column->addLayout(empty);
        if (_args.dailyChart) {
            if (QWidget *chart = _args.dailyChart(140, true, ts))
                column->addWidget(chart, 0, Qt::AlignLeft);
        }
    } else {
        // Beside the chart the row's text and icons shrink with the width: the icons by
        // `iconScale`, the text by it times the page's text scale.
        const auto row = [this, self, onPlanning, ts](const PlanningNotice &notice,
                                                      qreal iconScale) -> QWidget * {
            // The section calls this again on each refill, long after `build()` has returned; `ts`
            // is therefore captured by value.
            const qreal text = ts * iconScale;
            const Milestone &m = *notice.milestone;
            const MilestoneRef milestone = notice.milestone;
            const QColor status = noticeStatusColor(notice);
            auto *press = new BoardPressable(onPlanning);
            press->setObjectName(u"planning-notice-"_s + m.id);
            press->setAccessibleName(m.title);
            auto *line = new QHBoxLayout(press);
            line->setContentsMargins(0, 0, 0, 0);
            line->setSpacing(12);
            auto *date = new BoardDateBlock(m.date.date(), status, text);
            date->setObjectName(u"notice-date-"_s + m.id);
            date->setAccessibleName(formatDate(m.date));
            // Overwrites the key carried over from the previous rows, so the rail's mark refers to
            // the date block now on screen.
            _rowKeys.insert(m.id, date);
            line->addWidget(date, 0, Qt::AlignVCenter);
            auto *texts = new QVBoxLayout;
            texts->setSpacing(2);
            // Notices stand at their common intrinsic width, one line each: a title longer than the
            // room beside the chart is cut, and the row's tooltip shows it whole.
            QLabel *title = planningLineLabel(m.title, TirFonts::text(14 * text, 700),
                                              m.done ? QColor::fromRgba(kBoardGrey)
                                                     : QColor::fromRgba(TirColors::lightInk),
                                              u"notice-title-"_s + m.id, press);
            title->setAttribute(Qt::WA_TransparentForMouseEvents);
            texts->addWidget(title);
            QString timing;
            // An open milestone shows its timing, followed by the year when that is another one. A
            // finished one shows just the year, or no line at all when it lies in the same year.
            if (!m.done)
                timing = notice.timing()
                    + (notice.otherYear() ? u" · "_s + QString::number(m.date.year()) : QString());
            else if (notice.otherYear())
                timing = QString::number(m.date.year());
            if (!timing.isEmpty()) {
                const QColor color = !m.done && notice.days < 0 ? QColor::fromRgba(kBoardRed)
                                                                : QColor::fromRgba(kBoardLavender);
                QLabel *when =
                    planningLabel(timing, TirFonts::text(12 * text), color, u"notice-timing-"_s + m.id);
                when->setAttribute(Qt::WA_TransparentForMouseEvents);
                when->setWordWrap(false);
                texts->addWidget(when);
            }
            line->addLayout(texts, 1);
            auto *check = new TirIconButton(
                new PlanningGlyph(m.done ? PlanningGlyph::Kind::ticked : PlanningGlyph::Kind::box));
            const QString tip = (m.done ? u"Desmarcar marco: "_s : u"Concluir marco: "_s) + m.title;
            check->setObjectName(u"notice-complete-"_s + m.id);
            check->setAccessibleName(tip);
            // The title is the user's text: converted, characters such as `<` appear as typed
            // instead of being read as markup, and a long tooltip can wrap.
            check->setToolTip(Qt::convertFromPlainText(tip, Qt::WhiteSpaceNormal));
            // The order matters: Qt ignores `setChecked` on a button that is not checkable yet.
            check->setCheckable(true);
            check->setChecked(m.done);
            // Through the button's style: it gives its icon colour and size again on every state change.
            const QColor green = QColor::fromRgba(kBoardGreen);
            TirButtonStyle look = m.done ? tirBareIconStyle(green, green)
                                         : tirBareIconStyle(QColor::fromRgba(kBoardGrey), brandAccent(this));
            look.iconSize = 22 * iconScale;
            check->setButtonStyle(look);
            // The change can rebuild the rows and destroy this very button while its handler runs,
            // so it is looked up weakly afterwards.
            const QPointer<QAbstractButton> pressed(check);
            connect(check, &QAbstractButton::clicked, check, [self, milestone, pressed] {
                if (!self)
                    return;
                // The decision rests on the milestone, not on the button, whose checked state has
                // already flipped when `clicked` arrives.
                if (milestone->done)
                    self->untick(milestone);
                else
                    self->complete(milestone);
                // The press toggled the box; it shows the milestone it was built for, so a refused
                // change leaves it as it was (a change rebuilds the notices anyway).
                if (pressed)
                    pressed->setChecked(milestone->done);
            });
            line->addWidget(check, 0, Qt::AlignVCenter);
            return press;
        };
        // Beside the notices the chart's texts shrink with the row's, on top of the page's scale.
        BoardNoticeSection::ChartFactory chart;
        // Without a chart factory `chart` stays empty, and the section then creates no chart.
        if (_args.dailyChart)
            chart = [make = _args.dailyChart, ts](qreal extent, bool adaptive, qreal rowText) {
                return make(extent, adaptive, ts * rowText);
            };
        column->addWidget(new BoardNoticeSection(_notices, row, std::move(chart)));
    }
    column->addStretch(1);
    // The notices and the goal label have changed, and the rail paints from both.
    if (_rail)
        _rail->update();
    return content;
}

void PlanningNoticeBoard::animate(double &value, Timer &timer, double from, double to, int durationMs)
{
    timer.cancel();
    // Each progress value has a pair of timers, one for the frames and one for the end. Any timer
    // other than `_drawTimer` is paired with `_litEnd`, so callers must pass one of the two known
    // timers. Cancelling both first keeps an earlier run from writing into the new one.
    Timer &end = &timer == &_drawTimer ? _drawEnd : _litEnd;
    end.cancel();
    // With reduced motion the value jumps to its end, and no timer is started.
    if (reducedMotion() || durationMs <= 0) {
        value = to;
        _rail->update();
        return;
    }
    value = from;
    const qint64 start = _clock.elapsedUs();
    // The callbacks outlive this call and keep the addresses of `value` and `timer`, so both must
    // be members of the board, not locals.
    double *target = &value;
    Timer *handle = &timer;
    timer = _clock.periodic(kBoardFrameMs, [this, target, handle, start, from, to, durationMs] {
        // Progress follows the clock, not the number of frames, so late frames skip ahead. With a
        // duration of 400 ms, 100 ms in, `t` is 100000 / 400000 = 0.25, and a run from 1 to 0
        // stands at 0.75.
        const double t = std::clamp(double(_clock.elapsedUs() - start) / (durationMs * 1000.0), 0.0, 1.0);
        *target = from + (to - from) * t;
        _rail->update();
        if (t >= 1)
            handle->cancel();
    });
    // The last frame lands on the end exactly, whatever the frame rate.
    end = _clock.singleShot(durationMs, [this, target, handle, to] {
        handle->cancel();
        *target = to;
        _rail->update();
    });
    _rail->update();
}

void PlanningNoticeBoard::complete(MilestoneRef milestone)
{
    const QPointer<StudyController> controller = _controller;
    if (!controller || !milestone)
        return;
    const qint64 revision = controller->dataRevision();
    // A refused change returns before any animation state is touched, so the rail stays as it is.
    if (!controller->setMilestoneDoneIfCurrent(milestone, true, revision))
        return;
    // Set after the change, so a rebuild caused by it may already have run; `animate` repaints the
    // rail, and the marks then carry the new highlight.
    _latestId = milestone->id;
    _fadingId.reset();
    _wasAllDone = false;
    animate(_lit, _litTimer, 0, 1, kLitMs);

    MilestoneRef completed;
    // The undo needs the milestone as it stands in the new state, not the one the row was built
    // from, so it is looked up again by id.
    for (const MilestoneRef &m : controller->state()->milestones()) {
        if (m->id == milestone->id)
            completed = m;
    }
    if (!completed)
        return;
    const QPointer<PlanningNoticeBoard> self(this);
    showUndoNotice(this, u"Marco concluído: "_s + completed->title, [self, controller, completed, revision] {
        // The notice can outlast the board's use: the undo does nothing once the board is gone or
        // hidden, or its controller is gone or has been exchanged.
        if (!self || !self->isVisible() || !controller || self->controller() != controller.data())
            return;
        if (!controller->setMilestoneDoneIfCurrent(completed, false, revision)) {
            if (TirNoticeHost *host = TirNoticeHost::of(self))
                host->showNotice(
                    u"O planejamento mudou. A conclusão não foi desfeita para preservar suas alterações."_s,
                    {}, {}, 4'000);
        }
    });
}

void PlanningNoticeBoard::untick(MilestoneRef milestone)
{
    const QPointer<StudyController> controller = _controller;
    if (!controller || !milestone)
        return;
    // Taken before the change, because afterwards the unticked milestone is open and the answer
    // would be lost. The rail gets it as `wasAllDone` while the light fades from 1 to 0.
    const bool allDone = std::ranges::all_of(boardNotices(*controller->state(), _clock.now()),
                                             [](const PlanningNotice &n) { return n.milestone->done; });
    if (!controller->setMilestoneDoneIfCurrent(milestone, false, controller->dataRevision()))
        return;
    _latestId.reset();
    _fadingId = milestone->id;
    _wasAllDone = allDone;
    animate(_lit, _litTimer, 1, 0, kLitMs);
}

bool PlanningNoticeBoard::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _area) {
        switch (event->type()) {
        case QEvent::Resize:
            // The rail is outside the area's layout, so it has to be fitted to each new size here.
            _rail->setGeometry(_area->rect());
            break;
        case QEvent::Enter:
            // The entry point is stored without plucking; it is the start of the first stretch
            // that `pointerMoved` tests.
            _pointer = static_cast<QEnterEvent *>(event)->position();
            break;
        case QEvent::MouseMove:
            pointerMoved(static_cast<QMouseEvent *>(event)->position());
            break;
        case QEvent::Leave:
            // Forgetting the point keeps a return at another place from counting as a sweep across
            // all the strings between.
            _pointer.reset();
            break;
        default:
            break;
        }
    }
    // The area's events are observed, not consumed, so they still reach the area itself.
    return QWidget::eventFilter(watched, event);
}

void PlanningNoticeBoard::pointerMoved(QPointF position)
{
    const std::optional<QPointF> previous = _pointer;
    // Stored before the early return, so the next move starts from here even when this one plucks
    // nothing.
    _pointer = position;
    if (!previous || reducedMotion())
        return;
    // `pluck` stands first so that it runs for each move, also while a swing is going on; the
    // second test just prevents a second timer.
    if (_strings.pluck(*previous, position) && !_swing.isActive()) {
        // Without this the first step would cover the whole time since the last swing ended.
        _lastSwingUs = _clock.elapsedUs();
        _swing = _clock.periodic(kBoardFrameMs, [this] { swingOn(); });
    }
}

void PlanningNoticeBoard::swingOn()
{
    const qint64 now = _clock.elapsedUs();
    // The strings advance by the time really passed, so a late frame makes a longer step instead
    // of slowing the motion.
    _strings.step(std::chrono::microseconds(now - _lastSwingUs));
    _lastSwingUs = now;
    // Once the strings rest the timer stops, and it costs nothing until the next pluck.
    if (!_strings.moving())
        _swing.cancel();
}

void PlanningNoticeBoard::tickersChanged(bool on)
{
    // A second show without a hide between does not start the drawing again. The tick highlights
    // are cleared, so a board that comes back draws itself in without replaying the last change.
    if (on && _tickersOn != true) {
        _latestId.reset();
        _fadingId.reset();
        _wasAllDone = false;
        animate(_draw, _drawTimer, 0, 1, kDrawMs);
    } else if (!on) {
        // The strings are put to rest and the pointer is forgotten, so the next show begins still
        // and its first move plucks nothing.
        _swing.cancel();
        _strings.reset();
        _pointer.reset();
    }
    _tickersOn = on;
}

void PlanningNoticeBoard::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    tickersChanged(true);
}

void PlanningNoticeBoard::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    tickersChanged(false);
}

void PlanningNoticeBoard::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    _rail->setGeometry(_area->rect());
}

} // namespace tirven
