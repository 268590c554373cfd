/*
 * Shows a year of study as a grid of day squares, seven to a column, and lets the user change the
 * year, pick a day and edit the daily goal. refresh() is the hub: it reads the controller and the
 * clock, recomputes the year when its inputs differ, and pushes the outcome to the labels, the
 * grid and the legend. The grid does not move its current day itself; it emits chosen(index), the
 * panel stores the selection and hands it back through setCalendar(). The goal dialog returns its
 * choice through the route as a QVariantMap, and editGoal() writes it to the controller.
 */
#include "ui/pages/insights/study_calendar_panel.h"

#include "ui/pages/insights/insights_glyph.h"
#include "ui/pages/insights/insights_text.h"

#include "application/study/study_controller.h"
#include "domain/insights/daily_progress.h"
#include "ui/kit/dialogs/tir_alert_dialog.h"
#include "ui/kit/formatters.h"
#include "ui/kit/kit_field.h"
#include "ui/kit/panel.h"
#include "ui/kit/section_title.h"
#include "ui/kit/surfaces.h"
#include "ui/kit/thin_scroll_bar.h"
#include "ui/kit/tir_button.h"
#include "ui/kit/tir_colors.h"
#include "ui/kit/tir_dialog_route.h"
#include "ui/kit/tir_fonts.h"
#include "ui/kit/tir_form_button.h"
#include "ui/kit/tir_form_icon.h"
#include "ui/kit/tir_icon_button.h"
#include "ui/kit/tir_line_icon.h"
#include "ui/kit/widget_colors.h"
#include "ui/kit/wrap_row.h"
#include "ui/pages/insights/rest_weekdays_label.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QScrollBar>

#include <cmath>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

// Pixels kept free beside and below the squares for the current day's outline. paintEvent() shifts
// the drawing by it and the mouse handlers shift positions back, so these places must change
// together.
constexpr int kOutlineRoom = 2;

// A local time to the minute, as one comparable number.
qint64 calendarMinute(const DateTime &local)
{
    // Each factor exceeds the largest value of the part added after it (12 months under 13, 31
    // days under 32), so two different local minutes cannot share a number. The result serves
    // comparison and not durations: from 31 January to 1 February the month and day part goes from
    // 63 to 65.
    return ((((qint64(local.year()) * 13 + local.month()) * 32 + local.day()) * 24 + local.hour()) * 60)
        + local.minute();
}

// Decides whether refresh() may keep the year it has computed. The minute takes part, so the year
// is computed again once the clock has moved on, even with the same entries.
template<typename Source>
bool sameCalendarSource(const Source &a, const Source &b)
{
    if (a.year != b.year || a.goalMinutes != b.goalMinutes || a.minute != b.minute || a.pending != b.pending
        || a.entries.size() != b.entries.size())
        return false;
    // The sizes are equal at this point, so the same storage means the same entries and the walk
    // through them can be skipped.
    if (a.entries.constData() == b.entries.constData())
        return true;
    for (qsizetype i = 0; i < a.entries.size(); ++i) {
        if (a.entries[i] != b.entries[i])
            return false;
    }
    return true;
}

/** A usable text scale: anything not finite or not above 0 counts as 1. */
qreal validTextScale(qreal scale)
{
    return std::isfinite(scale) && scale > 0 ? scale : 1;
}

constexpr const char16_t *kCalendarMonths[] = {u"janeiro",  u"fevereiro", u"março",    u"abril",
                                               u"maio",     u"junho",     u"julho",    u"agosto",
                                               u"setembro", u"outubro",   u"novembro", u"dezembro"};
constexpr const char16_t *kCalendarShortMonths[] = {u"jan", u"fev", u"mar", u"abr", u"mai", u"jun",
                                                    u"jul", u"ago", u"set", u"out", u"nov", u"dez"};
// Starts on Monday, so weekday 1 to 7 is found at its number less one.
constexpr const char16_t *kCalendarWeekdays[] = {u"segunda", u"terça",  u"quarta", u"quinta",
                                                 u"sexta",   u"sábado", u"domingo"};

// Keeps the accessible name in step with the text. An unchanged text leaves both alone, which
// matters as refresh() passes through here for each label on every selection.
void setCalendarText(QLabel *label, const QString &text)
{
    if (label->text() == text)
        return;
    label->setText(text);
    label->setAccessibleName(text);
}

// Colours both the grid's squares and the legend's swatches, so the two cannot drift apart. Future
// and below are faint white whatever the accent; partial is the accent at 42% opacity and reached
// the accent as given.
QColor calendarLevelColor(StudyDayLevel level, const QColor &accent)
{
    QColor color = accent;
    switch (level) {
    case StudyDayLevel::future:
        color = Qt::white;
        color.setAlphaF(0.025);
        break;
    case StudyDayLevel::below:
        color = Qt::white;
        color.setAlphaF(0.07);
        break;
    case StudyDayLevel::partial:
        color.setAlphaF(0.42);
        break;
    case StudyDayLevel::reached:
        break;
    }
    return color;
}

// A legend square: 10 px with corners of 2 px.
class CalendarSwatch final : public QWidget {
public:
    explicit CalendarSwatch(QColor color)
        : _color(std::move(color))
    {
        setFixedSize(10, 10);
    }
    void setColor(const QColor &color)
    {
        if (color != _color) {
            _color = color;
            update();
        }
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(_color);
        painter.drawRoundedRect(QRectF(rect()), 2, 2);
    }

private:
    QColor _color;
};

// The grid's scrolling box: it hands the grid the width it may fill and takes the grid's height.
class CalendarGridArea final : public QScrollArea {
public:
    explicit CalendarGridArea(StudyCalendarGrid *grid)
        : _grid(grid)
    {
        setFrameShape(QFrame::NoFrame);
        // The grid fixes its own size in relayout(). A resizable widget would be stretched to the
        // viewport instead, while here a grid wider than the viewport is what brings the scroll
        // bar.
        setWidgetResizable(false);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        viewport()->setAutoFillBackground(false);
        makeThinScrollBar(horizontalScrollBar());
        setWidget(grid);
        // Has to follow setWidget(), which switches the background filling on.
        grid->setAutoFillBackground(false);
        setFocusPolicy(Qt::NoFocus);
    }
    // The width goes in first, because the grid works out its size from it; after that it is known
    // whether the horizontal bar appears and needs height of its own. A resize caused by the new
    // height leads back here and settles, as setAvailableWidth() ignores an unchanged width.
    void fit()
    {
        _grid->setAvailableWidth(viewport()->width());
        const int bar = _grid->width() > viewport()->width() ? horizontalScrollBar()->sizeHint().height() : 0;
        setFixedHeight(_grid->height() + bar);
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QScrollArea::resizeEvent(event);
        fit();
    }

private:
    StudyCalendarGrid *_grid;
};

TirIconButton *calendarStepButton(TirFormGlyph glyph, const QString &key, const QString &tooltip)
{
    auto *button = new TirIconButton(new TirFormIcon(glyph));
    button->setObjectName(key);
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    return button;
}

} // namespace

// Geometry -----------------------------------------------------------------------------------------

StudyCalendarGeometry StudyCalendarGeometry::of(int days, double width)
{
    StudyCalendarGeometry g;
    // At least one day, so that the divisions below have at least one column.
    g.days = std::max(days, 1);
    // Rounds up to whole columns: 365 days give (365 + 6) / 7 = 53, the last column holding a
    // single day.
    g.columns = (g.days + 6) / 7;
    // Shares the width left after the gaps among the columns. The lower bound of 9 can make the
    // grid wider than asked, and then it scrolls; the upper bound of 16 leaves space unused in a
    // wide panel.
    g.cell = std::clamp((width - (g.columns - 1) * kGap) / g.columns, 9.0, 16.0);
    g.step = g.cell + kGap;
    return g;
}

QRectF StudyCalendarGeometry::square(int index) const
{
    // Days run down a column and then on to the next: index 9 stands in column 1, row 2. The rows
    // count from the first day of the year and are not tied to weekdays.
    return {(index / 7) * step, kLabelBand + (index % 7) * step, cell, cell};
}

// The inverse of square(), for mouse positions: it yields no day above the squares, in the gaps
// between them or past the last day.
std::optional<int> StudyCalendarGeometry::dayAt(QPointF point) const
{
    const double x = point.x();
    const double y = point.y() - kLabelBand;
    if (x < 0 || y < 0)
        return std::nullopt;
    const int column = int(std::floor(x / step));
    const int row = int(std::floor(y / step));
    if (row > 6)
        return std::nullopt;
    // What is left after whole steps lies within the square up to cell; beyond that it is the gap.
    if (std::fmod(x, step) > cell || std::fmod(y, step) > cell)
        return std::nullopt;
    const int index = row + column * 7;
    // The last column may be partly filled: with 365 days, column 52 and row 1 give index 365,
    // which is no day.
    if (index >= days)
        return std::nullopt;
    return index;
}

QString studyDayLabel(const StudyDay &day)
{
    const DateTime date = day.date.toLocal();
    // The clamp keeps the table index within its twelve names whatever month comes in.
    QString text = QString::number(date.day()) + u" de "_s
        + QString::fromUtf16(kCalendarMonths[std::clamp(date.month(), 1, 12) - 1]) + u" de "_s
        + QString::number(date.year());
    if (day.level == StudyDayLevel::future)
        return text + u" · Dia futuro"_s;
    text += u" · "_s + formatStudy(day.ms) + u" · "_s;
    switch (day.level) {
    case StudyDayLevel::reached:
        return text + u"Meta atingida"_s;
    case StudyDayLevel::partial:
        return text + u"Meta parcial atingida"_s;
    case StudyDayLevel::below:
    case StudyDayLevel::future:
        break;
    }
    // Reached by days below the partial goal, the other levels having returned above. A day
    // without any time gets wording of its own.
    return text + (day.ms == 0 ? u"Sem estudo"_s : u"Abaixo da meta parcial"_s);
}

// Seven days make a column, so Left and Right keep the row, while Up and Down go to the
// neighbouring day and run on across the ends of a column. A key without a meaning here gives
// none, so that the caller can pass it on.
std::optional<int> studyCalendarKey(int key, int current, int days)
{
    int next = current;
    switch (key) {
    case Qt::Key_Left:
        next = current - 7;
        break;
    case Qt::Key_Right:
        next = current + 7;
        break;
    case Qt::Key_Up:
        next = current - 1;
        break;
    case Qt::Key_Down:
        next = current + 1;
        break;
    case Qt::Key_Home:
        next = 0;
        break;
    case Qt::Key_End:
        next = days - 1;
        break;
    default:
        return std::nullopt;
    }
    // Left from day 3 gives -4 and so lands on day 0; a step past the end lands on the last day.
    // The inner max keeps the bounds in order when there are no days, as std::clamp requires.
    return std::clamp(next, 0, std::max(days - 1, 0));
}

// The grid -----------------------------------------------------------------------------------------

StudyCalendarGrid::StudyCalendarGrid(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"study-calendar-grid"_s);
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, move events come just while a button is held, and hovering could not
    // choose a day.
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void StudyCalendarGrid::setCalendar(std::shared_ptr<const StudyCalendarYear> calendar, int todayIndex,
                                    int current, const QColor &accent)
{
    // Compared before the members are overwritten and before calendar is moved from. Comparing the
    // pointer is enough, because refresh() makes a new object for each computation instead of
    // changing the old one.
    const bool same =
        calendar == _calendar && todayIndex == _today && current == _current && accent == _accent;
    const int days = calendar ? int(calendar->days.size()) : 0;
    _calendar = std::move(calendar);
    _today = todayIndex;
    _current = current;
    _accent = accent;
    // The size depends on the number of days, not on their levels, so other changes need no more
    // than a repaint.
    if (days != _geometry.days)
        relayout();
    if (!same)
        update();
}

void StudyCalendarGrid::setAvailableWidth(double width)
{
    if (width == _available)
        return;
    _available = width;
    relayout();
}

void StudyCalendarGrid::relayout()
{
    // The current day's outline reaches 2 px beyond the first and the last column: the squares
    // leave it room on both sides.
    const double room = std::max(0.0, _available - 2 * kOutlineRoom);
    // Until a calendar is set, 365 days stand in for it. A leap year takes 53 columns as well, so
    // the size already suits either kind of year.
    _geometry = StudyCalendarGeometry::of(_calendar ? int(_calendar->days.size()) : 365, room);
    // A grid that fits keeps within the room (a rounded-up pixel would call for a scroll bar).
    const double w = _geometry.gridWidth();
    // With a room of 701, a grid of 700.6 becomes 700 + 4 px wide. A grid beyond the room scrolls
    // anyway and is rounded up, so that its last column is not cut.
    setFixedSize(int(w <= room ? std::floor(w) : std::ceil(w)) + 2 * kOutlineRoom,
                 int(std::ceil(_geometry.gridHeight())) + kOutlineRoom);
    update();
}

QSize StudyCalendarGrid::sizeHint() const
{
    return {int(std::ceil(_geometry.gridWidth())) + 2 * kOutlineRoom,
            int(std::ceil(_geometry.gridHeight())) + kOutlineRoom};
}

// Draws in the coordinates of the geometry, the painter having been shifted by the caller. The
// order matters: the outlines come after the squares, and the current day's after today's, so it
// stays on top when both fall on one day.
void StudyCalendarGrid::paintGrid(QPainter &painter) const
{
    if (!_calendar)
        return;
    const StudyCalendarGeometry &g = _geometry;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(TirFonts::text(11));
    painter.setPen(QColor::fromRgba(TirColors::muted));
    const QList<StudyDay> &days = _calendar->days;
    const QFontMetricsF metrics(painter.font());
    // The days run from 1 January: each month's name stands over the column of its first day.
    const QDate january(_calendar->year, 1, 1);
    for (int month = 1; month <= 12; ++month) {
        // 1 February has index 31, so its name begins at column 31 / 7 = 4.
        const qint64 i = january.daysTo(QDate(_calendar->year, month, 1));
        if (i >= 0 && i < days.size())
            painter.drawText(QPointF(double(i / 7) * g.step, metrics.ascent()),
                             QString::fromUtf16(kCalendarShortMonths[month - 1]));
    }
    painter.setPen(Qt::NoPen);
    const double radius = g.radius();
    // Squares of one level share one colour: set the brush only when it changes.
    std::optional<StudyDayLevel> brushLevel;
    for (int i = 0; i < days.size(); ++i) {
        if (brushLevel != days[i].level) {
            brushLevel = days[i].level;
            painter.setBrush(calendarLevelColor(days[i].level, _accent));
        }
        painter.drawRoundedRect(g.square(i), radius, radius);
    }
    painter.setBrush(Qt::NoBrush);
    // The index is -1 when the year shown is not the present one, and then no day is marked as
    // today.
    if (_today >= 0 && _today < days.size()) {
        QColor outline(Qt::white);
        outline.setAlphaF(0.55);
        painter.setPen(QPen(outline, 1.2));
        // Drawn inwards by 0.6, half the pen's 1.2, so the line stays within the square.
        painter.drawRoundedRect(g.square(_today).adjusted(0.6, 0.6, -0.6, -0.6), radius, radius);
    }
    if (_current >= 0 && _current < days.size()) {
        const bool focused = hasFocus();
        QColor outline(Qt::white);
        outline.setAlphaF(focused ? 1.0 : 0.8);
        painter.setPen(QPen(outline, focused ? 2.0 : 1.5));
        // The path runs 1 px outside the square and the focused pen adds half of its 2 px, which
        // makes the 2 px that kOutlineRoom reserves. A wider pen or offset needs more room there.
        painter.drawRoundedRect(g.square(_current).adjusted(-1, -1, 1, 1), radius + 1, radius + 1);
    }
}

void StudyCalendarGrid::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.translate(kOutlineRoom, 0);
    paintGrid(painter);
}

void StudyCalendarGrid::mouseMoveEvent(QMouseEvent *event)
{
    const std::optional<int> day = _geometry.dayAt(event->position() - QPointF(kOutlineRoom, 0));
    // Hovering is enough to choose a day. The comparison with _current keeps moves within one
    // square from emitting again.
    if (day && *day != _current)
        Q_EMIT chosen(*day);
}

void StudyCalendarGrid::mousePressEvent(QMouseEvent *event)
{
    const std::optional<int> day = _geometry.dayAt(event->position() - QPointF(kOutlineRoom, 0));
    // A press beside the squares goes to the base class and neither takes the focus nor changes
    // the day.
    if (!day) {
        QWidget::mousePressEvent(event);
        return;
    }
    // With the focus here, the arrow keys carry on from the day just pressed.
    setFocus(Qt::MouseFocusReason);
    Q_EMIT chosen(*day);
    event->accept();
}

void StudyCalendarGrid::keyPressEvent(QKeyEvent *event)
{
    const int days = _calendar ? int(_calendar->days.size()) : 0;
    // Steps start from _current, which the panel updates through setCalendar() in answer to
    // chosen. Without days no key is taken, and keys that are not handled go on to the base class.
    const std::optional<int> next = days > 0 ? studyCalendarKey(event->key(), _current, days) : std::nullopt;
    if (!next) {
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    Q_EMIT chosen(*next);
}

// The current day's outline is thicker and brighter with the focus, so gaining and losing it both
// call for a repaint.
void StudyCalendarGrid::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    update();
}

void StudyCalendarGrid::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    update();
}

// The panel ----------------------------------------------------------------------------------------

StudyCalendarPanel::StudyCalendarPanel(StudyController &controller, Clock &clock, qreal textScale,
                                       QWidget *parent)
    : QWidget(parent)
    , _controller(&controller)
    , _clock(clock)
    , _textScale(validTextScale(textScale))
{
    auto *body = new QWidget;
    auto *rows = new QVBoxLayout(body);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    const QColor grey = QColor::fromRgba(TirColors::muted);

    auto *heading = new QHBoxLayout;
    heading->setSpacing(4);
    heading->addWidget(new SectionTitle(u"Dias estudados"_s, new TirLineIcon(TirLineGlyph::calendar)), 1);
    _previous = new TirIconButton(new TirLineIcon(TirLineGlyph::chevronLeft));
    _previous->setObjectName(u"study-calendar-previous"_s);
    _previous->setToolTip(u"Ano anterior"_s);
    _previous->setAccessibleName(u"Ano anterior"_s);
    connect(_previous, &QAbstractButton::clicked, this, [this] { changeYear(-1); });
    heading->addWidget(_previous);
    _yearText = insightsText(u"study-calendar-year"_s, QString(), TirFonts::text(14, 600), grey);
    heading->addWidget(_yearText);
    _next = new TirIconButton(new TirLineIcon(TirLineGlyph::chevronRight));
    _next->setObjectName(u"study-calendar-next"_s);
    _next->setToolTip(u"Próximo ano"_s);
    _next->setAccessibleName(u"Próximo ano"_s);
    connect(_next, &QAbstractButton::clicked, this, [this] { changeYear(1); });
    heading->addWidget(_next);
    rows->addLayout(heading);
    rows->addSpacing(8);

    auto *counts = new QHBoxLayout;
    counts->setSpacing(12);
    _reached = insightsText(u"study-calendar-reached"_s, QString(), TirFonts::text(13, 600), grey);
    _studied = insightsText(u"study-calendar-studied"_s, QString(), TirFonts::text(13), grey);
    counts->addWidget(_reached);
    counts->addWidget(_studied);
    counts->addStretch(1);
    rows->addLayout(counts);
    rows->addSpacing(16);

    _grid = new StudyCalendarGrid;
    connect(_grid, &StudyCalendarGrid::chosen, this, [this](int index) {
        select(index);
        // A day reached with the arrow keys may lie beyond the visible part of a scrolling grid.
        showCurrent();
    });
    _gridArea = new CalendarGridArea(_grid);
    _gridArea->setObjectName(u"study-calendar-grid-area"_s);
    // A grid that starts scrolling, or scrolls over a new width, keeps the current day in view.
    connect(_gridArea->horizontalScrollBar(), &QScrollBar::rangeChanged, this, [this] { showCurrent(); });
    rows->addWidget(_gridArea);
    rows->addSpacing(8);
    _details = insightsText(u"study-calendar-details"_s, QString(), TirFonts::text(12), grey);
    _details->setWordWrap(true);
    rows->addWidget(_details);
    rows->addSpacing(12);

    auto *legend = new QHBoxLayout;
    legend->setSpacing(16);
    const auto legendItem = [&](const QString &key, const QString &caption) {
        auto *item = new QWidget;
        item->setObjectName(key);
        item->setAccessibleName(caption);
        auto *line = new QHBoxLayout(item);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(4);
        auto *swatch = new CalendarSwatch(Qt::transparent);
        _swatches.append(swatch);
        line->addWidget(swatch);
        line->addWidget(insightsText(key + u"-text"_s, caption, TirFonts::text(12), grey));
        legend->addWidget(item);
        return item;
    };
    // The swatches enter _swatches in the order below, partial, reached; refresh() pairs them by
    // index with its own list of levels, so both orders must change together.
    legendItem(u"study-calendar-legend-below"_s, u"Abaixo da parcial"_s);
    _partial = legendItem(u"study-calendar-legend-partial"_s, u"Meta parcial"_s);
    legendItem(u"study-calendar-legend-reached"_s, u"Meta atingida"_s);
    legend->addStretch(1);
    rows->addLayout(legend);
    rows->addSpacing(12);
    // An empty widget that soaks up spare height and so pushes the goal line to the bottom.
    // setPanelHeight() shows it while the height is fixed.
    _stretch = new QWidget;
    _stretch->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    _stretch->hide();
    rows->addWidget(_stretch, 1);

    auto *goalLine = new QHBoxLayout;
    goalLine->setSpacing(12);
    goalLine->addStretch(1);
    _goal = insightsText(u"study-calendar-goal"_s, QString(), TirFonts::text(13), grey);
    goalLine->addWidget(_goal);
    _editGoal = new TirButton(u"Alterar meta"_s, TirButtonKind::outlined);
    _editGoal->setObjectName(u"study-calendar-edit-goal"_s);
    _editGoal->setAccessibleName(u"Alterar meta"_s);
    // The task is not awaited: editGoal() carries on by itself after the click handler has
    // returned, and _busy keeps a second dialog from opening meanwhile.
    connect(_editGoal, &QAbstractButton::clicked, this, [this] { (void)editGoal(); });
    goalLine->addWidget(_editGoal);
    rows->addLayout(goalLine);

    auto *panel = new Panel(body, 24, PanelVariant::standard, this);
    panel->setObjectName(u"study-calendar-panel"_s);
    panel->setAccessibleName(u"Dias estudados"_s);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(panel);
    // The labels are created empty and the swatches transparent; this call fills them, so it must
    // follow the creation of everything it touches.
    refresh();
}

void StudyCalendarPanel::setPanelHeight(std::optional<int> height)
{
    if (height) {
        setFixedHeight(*height);
    } else {
        // A fixed height sets the minimum and the maximum alike, so both have to be released for
        // the layout to decide again.
        setMinimumHeight(0);
        setMaximumHeight(QWIDGETSIZE_MAX);
    }
    _stretch->setVisible(height.has_value());
}

// The chosen day, else today, else the last day: an untouched past year of 365 days gives 364. It
// needs _calendar and _todayIndex to be up to date. With no days it gives 0, which is not a valid
// index then, so callers check for an empty year.
int StudyCalendarPanel::current() const
{
    const int days = int(_calendar->days.size());
    const int fallback = _todayIndex >= 0 ? _todayIndex : days - 1;
    return std::clamp(_selected.value_or(fallback), 0, std::max(days - 1, 0));
}

void StudyCalendarPanel::refresh()
{
    if (!_controller)
        return;
    const StudyState &state = *_controller->state();
    // One reading of the clock serves the whole pass, so that the day, the minute and the computed
    // levels cannot fall on different sides of midnight.
    const DateTime now = _clock.now();
    const DateTime today = now.toLocal();
    // While _year is absent the panel follows the present year, also past New Year.
    Source source{.entries = state.entries(),
                  .pending = _controller->pendingStudyEntry(),
                  .year = _year.value_or(today.year()),
                  .goalMinutes = state.preferences().dailyGoalMinutes,
                  .minute = calendarMinute(today)};
    if (!_calendar || !_source || !sameCalendarSource(*_source, source)) {
        // A new object rather than a change in place: the grid shares the old one and recognises a
        // change by the pointer.
        _calendar = std::make_shared<const StudyCalendarYear>(
            studyCalendar(source.entries, source.year, source.goalMinutes, now, source.pending));
        _source = std::move(source);
    }
    const StudyCalendarYear &c = *_calendar;
    _todayIndex = -1;
    if (c.year == today.year()) {
        // The days run from 1 January of the year, one a local day.
        const qint64 index = QDate(c.year, 1, 1).daysTo(today.date());
        if (index >= 0 && index < c.days.size())
            _todayIndex = int(index);
    }
    const QColor accent = brandAccent(this);
    const QString year = QString::number(c.year);
    setCalendarText(_yearText, year);
    setTextColor(_yearText, accent);
    // The same bounds are tested in changeYear().
    _previous->setEnabled(c.firstYear < c.year);
    _next->setEnabled(c.year < c.currentYear);
    const int reached = c.reachedDays();
    const int studied = c.studiedDays();
    setCalendarText(_reached,
                    QString::number(reached) + u" "_s
                        + (reached == 1 ? u"dia com a meta atingida"_s : u"dias com a meta atingida"_s));
    setTextColor(_reached, accent);
    setCalendarText(_studied,
                    QString::number(studied) + u" "_s
                        + (studied == 1 ? u"dia com estudo"_s : u"dias com estudo"_s) + u" em "_s + year);

    // Relies on _calendar and _todayIndex as set above, so it cannot move further up.
    const int index = current();
    _grid->setCalendar(_calendar, _todayIndex, index, accent);
    // A scrolling grid opens on the part that holds the current day (today, or 31 December of
    // a past year), and follows it when the year changes.
    if (_shownDay != std::pair{c.year, index}) {
        // The year belongs to the key because the same index is another day in another year.
        // Refreshes that keep the day, such as those for a new goal, leave the user's own
        // scrolling as it is.
        _shownDay = std::pair{c.year, index};
        showCurrent();
    }
    _grid->setAccessibleName(u"Dias estudados em "_s + year + u". Use as setas para navegar pelos dias."_s);
    const QString details = c.days.isEmpty() ? QString() : studyDayLabel(c.days[index]);
    _grid->setAccessibleDescription(details);
    setCalendarText(_details, details);

    const StudyDayLevel levels[] = {StudyDayLevel::below, StudyDayLevel::partial, StudyDayLevel::reached};
    // The cast holds because the constructor puts nothing but CalendarSwatch widgets into the
    // list.
    for (int i = 0; i < _swatches.size() && i < 3; ++i)
        static_cast<CalendarSwatch *>(_swatches[i])->setColor(calendarLevelColor(levels[i], accent));
    // The amount comes from the computed year, but the rule of 30% and 25 minutes is fixed text,
    // repeated in the goal dialog's note; a change of the rule has to reach both.
    const QString partial =
        u"A partir de "_s + formatStudy(c.partialMs) + u": 30% da meta diária, com mínimo de 25 minutos."_s;
    _partial->setToolTip(partial);
    _partial->setAccessibleDescription(partial);

    const QList<int> &rest = state.preferences().restWeekdays;
    QString goal = u"Meta: "_s + formatStudy(qint64(c.goalMinutes) * 60'000);
    if (!rest.isEmpty())
        goal += u" · folga: "_s + restWeekdaysLabel(rest);
    setCalendarText(_goal, goal);
    // Stays off while the goal dialog is open; editGoal() refreshes after each change of _busy.
    _editGoal->setEnabled(!_busy);
}

void StudyCalendarPanel::showCurrent()
{
    if (!_calendar || _calendar->days.isEmpty())
        return;
    const QRectF square = _grid->geometry().square(current());
    // The margin counts from the centre of the square. For a square of 12 px it is 20: 6 px to its
    // edge and 14 px beyond, so part of the neighbouring column shows too. There is no vertical
    // margin, as the area is as high as the grid.
    _gridArea->ensureVisible(int(square.center().x()), int(square.center().y()), int(square.width()) + 8, 0);
}

void StudyCalendarPanel::changeYear(int step)
{
    const StudyCalendarYear &c = *_calendar;
    // The buttons stand for these bounds; a step past them would only show the same year again.
    if ((step < 0 && c.firstYear >= c.year) || (step > 0 && c.year >= c.currentYear))
        return;
    _year = _year.value_or(_clock.now().toLocal().year()) + step;
    // The index belongs to the year being left. Without it, current() falls back to today or to
    // the last day of the new year.
    _selected.reset();
    refresh();
}

void StudyCalendarPanel::select(int index)
{
    // An empty optional equals no number, so a first choice passes even if it is the day already
    // shown by default. Later repeats, as from pressing the square under the pointer, cost no
    // refresh.
    if (_selected == index)
        return;
    _selected = index;
    refresh();
}

// Opens the goal dialog and applies its result, one dialog at a time. The panel and the controller
// may both be destroyed while it is open, so they are held through QPointer and looked at again
// after the co_await.
QCoro::Task<> StudyCalendarPanel::editGoal()
{
    if (_busy || !_controller)
        co_return;
    QPointer<StudyCalendarPanel> self(this);
    // Copied before the dialog opens, so it starts from the goal and rest days of this moment.
    const int minutes = _calendar->goalMinutes;
    const QList<int> rest = _controller->state()->preferences().restWeekdays;
    _busy = true;
    refresh();
    // Kept and rethrown at the end, so that _busy is cleared and the button enabled again after a
    // failure as well.
    std::exception_ptr failure;
    try {
        QCoro::Task<std::optional<StudyGoalChoice>> dialog = studyGoalDialog(this, minutes, rest, _textScale);
        const std::optional<StudyGoalChoice> choice = co_await std::move(dialog);
        // The order counts: _controller is a member, so it may be read once self has shown that
        // the panel still exists.
        if (choice && self && _controller) {
            _controller->setDailyGoal(choice->minutes);
            _controller->setRestWeekdays(choice->rest);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // With the panel gone there is no flag to clear, and touching a member would reach into freed
    // memory.
    if (self) {
        _busy = false;
        refresh();
    }
    if (failure)
        std::rethrow_exception(failure);
}

void StudyCalendarPanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Fits the grid to the panel's new size. The cast holds because the constructor makes
    // _gridArea a CalendarGridArea.
    static_cast<CalendarGridArea *>(_gridArea)->fit();
}

// The goal dialog ----------------------------------------------------------------------------------

StudyGoalEditor::StudyGoalEditor(int minutes, const QList<int> &rest, qreal textScale, QWidget *parent)
    : QWidget(parent)
{
    // Guards the field widths below: a scale of 0 or NaN would otherwise spoil them.
    const qreal scale = validTextScale(textScale);
    setObjectName(u"study-goal-editor"_s);
    const QColor grey = QColor::fromRgba(TirColors::muted);
    auto *rows = new QVBoxLayout(this);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);

    // The two steppers and the seven chips run on to further lines in a narrow dialog.
    auto *steppers = new WrapRow(16, 12);
    steppers->setObjectName(u"study-goal-steppers"_s);
    // Builds a captioned field between a minus and a plus button, derives the parts' object names
    // from key, and returns the field for the caller to keep.
    const auto stepper = [&](const QString &key, const QString &label, const QString &suffix, int width,
                             const QString &text) {
        auto *box = new QWidget;
        box->setObjectName(key + u"-stepper"_s);
        auto *column = new QVBoxLayout(box);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(4);
        column->addWidget(insightsText(key + u"-label"_s, label, TirFonts::text(12), grey));
        auto *line = new QHBoxLayout;
        line->setSpacing(4);
        auto *field = new QLineEdit(text);
        field->setObjectName(key);
        field->setAccessibleName(label);
        field->setAlignment(Qt::AlignCenter);
        field->setMaxLength(2);
        // Lets the field be empty, so it can be cleared while typing; accept() is where an empty
        // field is refused.
        field->setValidator(new QRegularExpressionValidator(QRegularExpression(u"[0-9]{0,2}"_s), field));
        field->setInputMethodHints(Qt::ImhDigitsOnly);
        // At a text scale of 1.5 the hours field grows from 76 to 114 px, so that two larger
        // digits still fit.
        field->setFixedWidth(int(std::round(width * scale)));
        makeKitField(field, kitFieldLook(this));
        auto *minus =
            calendarStepButton(TirFormGlyph::minus, key + u"-minus"_s, u"Diminuir "_s + label.toLower());
        auto *plus =
            calendarStepButton(TirFormGlyph::plus, key + u"-plus"_s, u"Aumentar "_s + label.toLower());
        connect(minus, &QAbstractButton::clicked, this, [this, field] { step(field, -1); });
        connect(plus, &QAbstractButton::clicked, this, [this, field] { step(field, 1); });
        // textEdited comes from the user's typing and not from setText(), which is why step()
        // clears the error itself.
        connect(field, &QLineEdit::textEdited, this, [this] { setError(std::nullopt); });
        connect(field, &QLineEdit::returnPressed, this, [this] { save(); });
        line->addWidget(minus);
        line->addWidget(field);
        line->addWidget(insightsText(key + u"-suffix"_s, suffix, TirFonts::text(13), grey));
        line->addWidget(plus);
        column->addLayout(line);
        steppers->add(box);
        return field;
    };
    // Splits the goal into the two fields: 125 minutes open as "2" and "05".
    _hours = stepper(u"study-goal-hours"_s, u"Horas"_s, u"h"_s, 76, QString::number(minutes / 60));
    _minutes = stepper(u"study-goal-minutes"_s, u"Minutos"_s, u"min"_s, 96,
                       QString::number(minutes % 60).rightJustified(2, u'0'));
    rows->addWidget(steppers);
    rows->addSpacing(8);
    QLabel *note =
        insightsText(u"study-goal-note"_s,
                     u"Mínimo: 30 minutos. Meta parcial: 30% da meta, com mínimo de 25 minutos. Vale "
                     "para todas as disciplinas e todo o calendário."_s,
                     TirFonts::text(12), grey);
    note->setWordWrap(true);
    rows->addWidget(note);
    _errorText =
        insightsText(u"study-goal-error"_s, QString(), TirFonts::text(12, 500), QColor(0xEE, 0x83, 0x83));
    _errorText->setWordWrap(true);
    _errorText->hide();
    rows->addSpacing(8);
    rows->addWidget(_errorText);
    rows->addSpacing(16);
    rows->addWidget(insightsText(u"study-goal-rest-label"_s, u"Dias de folga"_s, TirFonts::text(12), grey));
    rows->addSpacing(8);

    // Drops numbers outside 1 to 7 and repeats, so [7, 7, 9] becomes [7]. A repeat would otherwise
    // count towards the limit of six.
    for (int day : rest) {
        if (day >= 1 && day <= 7 && !_rest.contains(day))
            _rest.append(day);
    }
    auto *chips = new WrapRow(8, 8);
    chips->setObjectName(u"study-goal-rest-days"_s);
    // The chips are appended from Monday on, so the chip at index i stands for weekday i + 1,
    // which refreshChips() relies on.
    for (int day = 1; day <= 7; ++day) {
        auto *chip = new TirFormButton(shortWeekdayName(day), TirFormButtonKind::chip, std::nullopt);
        chip->setObjectName(u"study-goal-rest-"_s + QString::number(day));
        chip->setAccessibleName(QString::fromUtf16(kCalendarWeekdays[day - 1]));
        chip->setToolTip(QString::fromUtf16(kCalendarWeekdays[day - 1]));
        connect(chip, &QAbstractButton::clicked, this, [this, day] { toggleRest(day); });
        chips->add(chip);
        _chips.append(chip);
    }
    rows->addWidget(chips);
    rows->addSpacing(8);
    auto *help = new QWidget;
    help->setObjectName(u"study-goal-rest-help"_s);
    auto *helpLine = new QHBoxLayout(help);
    helpLine->setContentsMargins(0, 0, 0, 0);
    helpLine->setSpacing(8);
    const QString helpText =
        u"Nos dias de folga você pode ficar sem estudar sem perder a sequência. Se estudar, "
        "o dia conta normalmente. Escolha até 6 dias."_s;
    help->setAccessibleName(helpText);
    auto *info = new InsightsGlyph(InsightsGlyphKind::info, help);
    info->setObjectName(u"study-goal-rest-help-icon"_s);
    info->setIconSize(14);
    info->setColor(brandAccent(this));
    helpLine->addWidget(info, 0, Qt::AlignTop);
    QLabel *helpLabel = insightsText(u"study-goal-rest-help-text"_s, helpText, TirFonts::text(12), grey);
    helpLabel->setWordWrap(true);
    helpLine->addWidget(helpLabel, 1);
    rows->addWidget(help);
    refreshChips();
}

// An absent error empties and hides the line, so a single call serves for showing and for
// clearing.
void StudyGoalEditor::setError(std::optional<QString> error)
{
    _error = std::move(error);
    _errorText->setText(_error.value_or(QString()));
    _errorText->setAccessibleName(_error.value_or(QString()));
    _errorText->setVisible(_error.has_value());
}

void StudyGoalEditor::refreshChips()
{
    for (int i = 0; i < _chips.size(); ++i) {
        // A selected chip stays enabled at the limit, so that a day can be taken back and another
        // chosen.
        const bool selected = _rest.contains(i + 1);
        _chips[i]->setSelected(selected);
        // At most six rest days: a seventh cannot be chosen.
        _chips[i]->setEnabled(selected || _rest.size() < 6);
    }
}

void StudyGoalEditor::toggleRest(int weekday)
{
    // Holds the limit of six on its own, apart from the disabled chips: adding a seventh day
    // changes nothing.
    if (_rest.contains(weekday))
        _rest.removeAll(weekday);
    else if (_rest.size() < 6)
        _rest.append(weekday);
    refreshChips();
}

void StudyGoalEditor::step(QLineEdit *field, int delta)
{
    bool ok = false;
    int value = field->text().trimmed().toInt(&ok);
    // An empty field counts as 0, so plus turns it into 1.
    if (!ok)
        value = 0;
    // Each field stops at its own bounds, with no carry: 59 minutes and plus stay at 59 and leave
    // the hours as they are.
    if (field == _hours) {
        field->setText(QString::number(std::clamp(value + delta, 0, 24)));
    } else {
        field->setText(QString::number(std::clamp(value + delta, 0, 59)).rightJustified(2, u'0'));
    }
    setError(std::nullopt);
}

// Checks both fields and gives the choice, or shows the error and gives none. The dialog stays as
// it is in either case; closing it is up to save().
std::optional<StudyGoalChoice> StudyGoalEditor::accept()
{
    bool hoursOk = false;
    bool minutesOk = false;
    const int h = _hours->text().trimmed().toInt(&hoursOk);
    const int m = _minutes->text().trimmed().toInt(&minutesOk);
    const int total = h * 60 + m;
    // 24 hours and 30 minutes pass the bounds of the single fields, so the limit on the sum, here
    // 1470, is left to DailyGoal::valid().
    if (!hoursOk || !minutesOk || h < 0 || h > 24 || m < 0 || m > 59 || !DailyGoal::valid(total)) {
        setError(u"Defina de 30 minutos a 24 horas, com minutos entre 0 e 59."_s);
        return std::nullopt;
    }
    // _rest is in the order of clicking; the sorted copy runs from Monday on, which is also the
    // order restWeekdaysLabel() would then write.
    QList<int> rest = _rest;
    std::sort(rest.begin(), rest.end());
    return StudyGoalChoice{.minutes = total, .rest = rest};
}

// Serves the Enter key in both fields and the dialog's button. An invalid entry leaves the dialog
// open with the error showing.
void StudyGoalEditor::save()
{
    const std::optional<StudyGoalChoice> choice = accept();
    if (!choice)
        return;
    // The route carries a QVariant, so the days travel as a QVariantList. The keys "minutes" and
    // "rest" must match those that studyGoalDialog() reads.
    QVariantList rest;
    for (int day : choice->rest)
        rest.append(day);
    // An editor that stands outside a dialog route has nothing to close, and its choice goes
    // nowhere.
    if (TirDialogRoute *route = TirDialogRoute::of(this))
        route->pop(QVariantMap{{u"minutes"_s, choice->minutes}, {u"rest"_s, rest}});
}

QCoro::Task<std::optional<StudyGoalChoice>> studyGoalDialog(QWidget *context, int minutes, QList<int> rest,
                                                            qreal textScale)
{
    // Captures by value, so the builder does not depend on how long the caller's arguments live.
    const TirDialogRoute::Builder build = [minutes, rest, textScale](TirDialogRoute &route) -> QWidget * {
        auto *editor = new StudyGoalEditor(minutes, rest, textScale);
        auto *cancel = new TirButton(u"Cancelar"_s, TirButtonKind::text);
        cancel->setObjectName(u"study-goal-cancel"_s);
        cancel->setAccessibleName(u"Cancelar"_s);
        QObject::connect(cancel, &QAbstractButton::clicked, &route, [&route] { route.pop(); });
        auto *save = new TirButton(u"Salvar meta"_s, TirButtonKind::filled);
        save->setObjectName(u"study-goal-save"_s);
        save->setAccessibleName(u"Salvar meta"_s);
        QObject::connect(save, &QAbstractButton::clicked, editor, [editor] { editor->save(); });
        route.setInitialFocus(editor->hours());
        return new TirAlertDialog(u"Meta diária"_s, editor, {cancel, save}, true, 460);
    };
    const QVariant result = co_await showTirDialog(build, context);
    // Cancel pops without a value, which arrives as an invalid QVariant and means that no choice
    // was made.
    if (!result.isValid())
        co_return std::nullopt;
    const QVariantMap map = result.toMap();
    // A key that is not in the map would read as 0 minutes without an error, so the names have to
    // stay the same as in save().
    StudyGoalChoice choice{.minutes = map.value(u"minutes"_s).toInt(), .rest = {}};
    for (const QVariant &day : map.value(u"rest"_s).toList())
        choice.rest.append(day.toInt());
    co_return choice;
}

} // namespace tirven
