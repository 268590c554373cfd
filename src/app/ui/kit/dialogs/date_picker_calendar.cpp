/*
 * Runs a month calendar made of a heading button, two month arrows and a stack of two pages, the
 * day grid and the year list. The calendar object holds the range, the selected date and the shown
 * month; both grids read them through a reference while painting and keep only hover and keyboard
 * position themselves. Input in a grid calls a setter on the calendar, which clamps to the range,
 * stores the value and calls refresh(). Selection and shown month are separate: the arrows and the
 * year list move only the month, while selecting a day moves both.
 */
#include "ui/kit/dialogs/date_picker_calendar.h"

#include "ui/kit/surfaces.h"
#include "ui/kit/thin_scroll_bar.h"
#include "ui/kit/tir_button_base.h"
#include "ui/kit/tir_buttons.h"
#include "ui/kit/tir_colors.h"
#include "ui/kit/tir_fonts.h"
#include "ui/kit/tir_icon_button.h"
#include "ui/kit/tir_line_icon.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <cmath>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

// The month heading's row and the year list's rows.
constexpr int kHeadingHeight = 52;
constexpr int kYearRowHeight = 52;
constexpr int kYearColumns = 3;
constexpr qreal kDayDiameter = 40;
constexpr qreal kDisabledAlpha = 0.38;

const std::array<QString, 12> kMonths = {
    u"janeiro"_s, u"fevereiro"_s, u"março"_s,    u"abril"_s,   u"maio"_s,     u"junho"_s,
    u"julho"_s,   u"agosto"_s,    u"setembro"_s, u"outubro"_s, u"novembro"_s, u"dezembro"_s,
};
const std::array<QString, 12> kShortMonths = {
    u"jan."_s, u"fev."_s, u"mar."_s, u"abr."_s, u"mai."_s, u"jun."_s,
    u"jul."_s, u"ago."_s, u"set."_s, u"out."_s, u"nov."_s, u"dez."_s,
};
// Sunday first, as calendars are read in Brazil.
const std::array<QString, 7> kShortDays = {u"dom."_s, u"seg."_s, u"ter."_s, u"qua."_s,
                                           u"qui."_s, u"sex."_s, u"sáb."_s};
const std::array<QString, 7> kDayInitials = {u"D"_s, u"S"_s, u"T"_s, u"Q"_s, u"Q"_s, u"S"_s, u"S"_s};

// Months are compared and clamped as their first days, so 2 March and 17 March both become 1 March
// and count as equal.
QDate monthOf(QDate date)
{
    return QDate(date.year(), date.month(), 1);
}

// The shown month and year; a press switches between the days and the list of years.
class ModeButton final : public TirButtonBase {
public:
    ModeButton()
    {
        setFocusPolicy(Qt::StrongFocus);
        // With Maximum the size hint is the upper limit of the width: the button may be squeezed,
        // and paintEvent() then elides the title.
        setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    }

    [[nodiscard]] TirButtonStyle buttonStyle() const override
    {
        TirButtonStyle style = tirTextButtonStyle(QColor::fromRgba(TirColors::lightInk));
        style.font = TirFonts::text(14, 600);
        style.padding = QMarginsF(12, 0, 8, 0);
        return style;
    }

    // Adds up the same pieces paintEvent() lays out: left padding 12, the text, a gap of 4, the
    // caret of 18 and right padding 8. A text 100 wide gives 142. The two methods must change
    // together, or the title is elided at its natural size.
    [[nodiscard]] QSize sizeHint() const override
    {
        const TirButtonStyle style = buttonStyle();
        const qreal width = style.padding.left() + QFontMetricsF(style.font).horizontalAdvance(text()) + 4
            + 18 + style.padding.right();
        return QSize(int(std::ceil(width)), 40);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const TirButtonStyle style = buttonStyle();
        QPainter painter(this);
        paintBox(painter, style);
        const QColor ink = style.foregroundAt(states());
        painter.setFont(style.font);
        painter.setPen(ink);
        const qreal caret = 18;
        const QRectF textBox(style.padding.left(), 0,
                             width() - style.padding.left() - style.padding.right() - caret - 4, height());
        painter.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                         QFontMetricsF(style.font).elidedText(text(), Qt::ElideRight, textBox.width()));
        // Moves the origin to the caret's top left corner. Nothing is drawn after the caret, so
        // the painter is not restored.
        painter.translate(width() - style.padding.right() - caret, (height() - caret) / 2);
        TirLineIcon::paint(painter, caret, TirLineGlyph::dropDown, ink);
    }
};

// The weekday initials over the days of the shown month.
class DayGrid final : public QWidget {
public:
    explicit DayGrid(DatePickerCalendar &calendar)
        : _calendar(calendar)
    {
        setObjectName(u"date-picker-days"_s);
        setAccessibleName(u"Dias do mês"_s);
        setFocusPolicy(Qt::StrongFocus);
        // Without tracking, move events arrive only while a button is held, and the hover disc
        // would not follow the pointer.
        setMouseTracking(true);
        // One row more than the days need, for the weekday initials: 7 cells of 48 by 7 rows of
        // 42, or 336 by 294.
        setFixedSize(DatePickerCalendar::kWidth,
                     (DatePickerCalendar::kRows + 1) * DatePickerCalendar::kRowHeight);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor ink = QColor::fromRgba(TirColors::lightInk);
        const QColor accent = brandAccent(this);
        painter.setFont(TirFonts::text(13, 500));
        painter.setPen(QColor::fromRgba(TirColors::muted));
        for (int column = 0; column < 7; ++column)
            painter.drawText(cell(column, -1), Qt::AlignCenter, kDayInitials[column]);

        const QDate month = _calendar.shownMonth();
        const QDate today = _calendar.today();
        painter.setFont(TirFonts::text(14, 500));
        for (int row = 0; row < DatePickerCalendar::kRows; ++row) {
            for (int column = 0; column < 7; ++column) {
                // Cells before the first and after the last day of the month give an invalid date
                // and stay blank.
                const QDate day = DatePickerCalendar::dayAt(month, row, column);
                if (!day.isValid())
                    continue;
                const QRectF box = cell(column, row);
                const QRectF disc(box.center() - QPointF(kDayDiameter / 2, kDayDiameter / 2),
                                  QSizeF(kDayDiameter, kDayDiameter));
                const bool enabled = day >= _calendar.firstDate() && day <= _calendar.lastDate();
                const bool selected = day == _calendar.selectedDate();
                QColor text = enabled ? ink : TirColors::withAlpha(ink, kDisabledAlpha);
                painter.setPen(Qt::NoPen);
                // Selection comes before hover and today, so a selected day that is also today
                // shows only the filled disc. The outer ring shows that the grid has the keyboard.
                if (selected) {
                    painter.setBrush(accent);
                    painter.drawEllipse(disc);
                    text = QColor::fromRgba(TirColors::darkInk);
                    if (hasFocus()) {
                        painter.setBrush(Qt::NoBrush);
                        painter.setPen(QPen(ink, 2));
                        painter.drawEllipse(disc.adjusted(-3, -3, 3, 3));
                    }
                } else {
                    if (enabled && day == _hover) {
                        painter.setBrush(TirColors::hairline(0.08));
                        painter.drawEllipse(disc);
                    }
                    if (day == today) {
                        painter.setBrush(Qt::NoBrush);
                        painter.setPen(
                            QPen(enabled ? accent : TirColors::withAlpha(accent, kDisabledAlpha), 1));
                        // Moved in by half the pen's width, so that the one wide ring stays inside
                        // the 40 disc.
                        painter.drawEllipse(disc.adjusted(0.5, 0.5, -0.5, -0.5));
                        text = enabled ? accent : TirColors::withAlpha(accent, kDisabledAlpha);
                    }
                }
                // The shapes above leave the pen at none or at a ring's colour, so it is set again
                // for the number.
                painter.setPen(text);
                painter.drawText(box, Qt::AlignCenter, QString::number(day.day()));
            }
        }
    }

    void mouseMoveEvent(QMouseEvent *event) override
    {
        const QDate day = dayUnder(event->position());
        // Repaints only when the day changes. Blank cells all give the same invalid date, so
        // moving among them costs nothing.
        if (day != _hover) {
            _hover = day;
            setCursor(pickable(day) ? Qt::PointingHandCursor : Qt::ArrowCursor);
            update();
        }
    }

    void leaveEvent(QEvent *) override
    {
        _hover = QDate();
        update();
    }

    // Days out of the range are filtered here; setSelectedDate() alone would not ignore them but
    // move the choice to the nearest end of the range.
    void mousePressEvent(QMouseEvent *event) override
    {
        const QDate day = dayUnder(event->position());
        if (event->button() == Qt::LeftButton && pickable(day))
            _calendar.setSelectedDate(day);
    }

    // Qt delivers an ordinary press before the double click, so the day is already selected and
    // only the confirmation is sent.
    void mouseDoubleClickEvent(QMouseEvent *event) override
    {
        const QDate day = dayUnder(event->position());
        if (event->button() == Qt::LeftButton && pickable(day))
            Q_EMIT _calendar.activated(day);
    }

    // Moves start from the selected date, even if the arrows have brought up another month, and
    // setSelectedDate() then shows the month of the result. It also clamps: with a last date of 20
    // March, Down on the 15th asks for the 22nd and lands on the 20th. Page Down on 31 January
    // gives the last day of February, since addMonths() shortens the day to fit. Enter confirms
    // without moving.
    void keyPressEvent(QKeyEvent *event) override
    {
        const QDate from = _calendar.selectedDate();
        QDate to;
        switch (event->key()) {
        case Qt::Key_Left:
            to = from.addDays(-1);
            break;
        case Qt::Key_Right:
            to = from.addDays(1);
            break;
        case Qt::Key_Up:
            to = from.addDays(-7);
            break;
        case Qt::Key_Down:
            to = from.addDays(7);
            break;
        case Qt::Key_PageUp:
            to = from.addMonths(-1);
            break;
        case Qt::Key_PageDown:
            to = from.addMonths(1);
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            Q_EMIT _calendar.activated(from);
            return;
        default:
            // The base class ignores the key, which lets it travel on to the parent widgets.
            QWidget::keyPressEvent(event);
            return;
        }
        _calendar.setSelectedDate(to);
    }

    void focusInEvent(QFocusEvent *event) override
    {
        QWidget::focusInEvent(event);
        update();
    }
    void focusOutEvent(QFocusEvent *event) override
    {
        QWidget::focusOutEvent(event);
        update();
    }

private:
    // Row -1 is the weekday initials.
    static QRectF cell(int column, int row)
    {
        // Rows are shifted down by one to make room for the initials: row -1 starts at y 0 and row
        // 0 at y 42.
        return QRectF(column * DatePickerCalendar::kCellWidth, (row + 1) * DatePickerCalendar::kRowHeight,
                      DatePickerCalendar::kCellWidth, DatePickerCalendar::kRowHeight);
    }

    // The inverse of cell(): the point (100, 90) is column 2 and, after taking off the initials'
    // row, row 1. The initials themselves give row -1 and so no day. Rounding down rather than
    // towards zero keeps a point left of the grid at column -1 instead of column 0.
    [[nodiscard]] QDate dayUnder(QPointF point) const
    {
        const int column = int(std::floor(point.x() / DatePickerCalendar::kCellWidth));
        const int row = int(std::floor(point.y() / DatePickerCalendar::kRowHeight)) - 1;
        if (column < 0 || column >= 7 || row < 0 || row >= DatePickerCalendar::kRows)
            return {};
        return DatePickerCalendar::dayAt(_calendar.shownMonth(), row, column);
    }

    [[nodiscard]] bool pickable(QDate day) const
    {
        return day.isValid() && day >= _calendar.firstDate() && day <= _calendar.lastDate();
    }

    DatePickerCalendar &_calendar;
    // Invalid while the pointer is on no day, which matches none of the painted ones.
    QDate _hover;
};

// The years of the range, three to a row; choosing one shows the same month in that year.
class YearGrid final : public QWidget {
public:
    explicit YearGrid(DatePickerCalendar &calendar)
        : _calendar(calendar)
    {
        setObjectName(u"date-picker-years"_s);
        setAccessibleName(u"Anos"_s);
        setFocusPolicy(Qt::StrongFocus);
        setMouseTracking(true);
        // Rounds up so that a part-filled last row gets its height: 10 years need 4 rows. The size
        // is set once, which is enough because the range has no setter.
        const int rows = (count() + kYearColumns - 1) / kYearColumns;
        setFixedSize(DatePickerCalendar::kWidth - 8, rows * kYearRowHeight);
    }

    /** The year the keyboard is on. */
    void moveCursorTo(int year)
    {
        // Stops at the ends of the range: in a list ending in 2026, Down from 2025 asks for 2028
        // and lands on 2026.
        _cursor = std::clamp(year, _calendar.firstDate().year(), _calendar.lastDate().year());
        update();
    }
    // Years fill the rows from the left starting at the first year. In a list from 2020, 2024 has
    // index 4, so column 1 and row 1, at x 109 and y 52. yearUnder() does the reverse and must use
    // the same column width.
    [[nodiscard]] QRect yearRect(int year) const
    {
        const int index = year - _calendar.firstDate().year();
        const int w = width() / kYearColumns;
        return QRect((index % kYearColumns) * w, (index / kYearColumns) * kYearRowHeight, w, kYearRowHeight);
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setFont(TirFonts::text(16, 500));
        const QColor ink = QColor::fromRgba(TirColors::lightInk);
        const QColor accent = brandAccent(this);
        const int first = _calendar.firstDate().year();
        const int today = _calendar.today().year();
        for (int year = first; year <= _calendar.lastDate().year(); ++year) {
            const QRect box = yearRect(year);
            // A long range has many rows outside the scrolled view; only those touching the area
            // to repaint are drawn.
            if (!event->rect().intersects(box))
                continue;
            const QRectF pill(QPointF(box.center()) - QPointF(36, 18) + QPointF(0.5, 0.5), QSizeF(72, 36));
            // The filled pill marks the year of the shown month, which may differ from the year of
            // the selected date.
            const bool selected = year == _calendar.shownMonth().year();
            QColor text = ink;
            painter.setPen(Qt::NoPen);
            if (selected) {
                painter.setBrush(accent);
                painter.drawRoundedRect(pill, 18, 18);
                text = QColor::fromRgba(TirColors::darkInk);
            } else if (year == _hover) {
                painter.setBrush(TirColors::hairline(0.08));
                painter.drawRoundedRect(pill, 18, 18);
            }
            // Tested apart from hover, so the current year keeps its ring while the pointer is on
            // it.
            if (!selected && year == today) {
                painter.setBrush(Qt::NoBrush);
                painter.setPen(QPen(accent, 1));
                painter.drawRoundedRect(pill.adjusted(0.5, 0.5, -0.5, -0.5), 18, 18);
                text = accent;
            }
            if (hasFocus() && year == _cursor) {
                painter.setBrush(Qt::NoBrush);
                painter.setPen(QPen(ink, 2));
                painter.drawRoundedRect(pill.adjusted(-3, -3, 3, 3), 21, 21);
            }
            painter.setPen(text);
            painter.drawText(box, Qt::AlignCenter, QString::number(year));
        }
    }

    void mouseMoveEvent(QMouseEvent *event) override
    {
        const int year = yearUnder(event->position().toPoint());
        if (year != _hover) {
            _hover = year;
            update();
        }
    }

    void leaveEvent(QEvent *) override
    {
        _hover = 0;
        update();
    }

    void mousePressEvent(QMouseEvent *event) override
    {
        const int year = yearUnder(event->position().toPoint());
        if (event->button() == Qt::LeftButton && year != 0)
            choose(year);
    }

    // Arrows only move the cursor ring; the calendar changes when Enter or Space chooses the year.
    // Up and Down step by a whole row of three.
    void keyPressEvent(QKeyEvent *event) override
    {
        switch (event->key()) {
        case Qt::Key_Left:
            moveCursorTo(_cursor - 1);
            break;
        case Qt::Key_Right:
            moveCursorTo(_cursor + 1);
            break;
        case Qt::Key_Up:
            moveCursorTo(_cursor - kYearColumns);
            break;
        case Qt::Key_Down:
            moveCursorTo(_cursor + kYearColumns);
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            choose(_cursor);
            return;
        default:
            QWidget::keyPressEvent(event);
            return;
        }
        // QScrollArea makes its viewport the parent of the widget it scrolls, so the area itself
        // is the grandparent. The margin of 52 around the centre of the row brings in the whole
        // row and half of the next one, where there is one.
        if (auto *area =
                qobject_cast<QScrollArea *>(parentWidget() ? parentWidget()->parentWidget() : nullptr))
            area->ensureVisible(yearRect(_cursor).center().x(), yearRect(_cursor).center().y(), 0,
                                kYearRowHeight);
    }

    void focusInEvent(QFocusEvent *event) override
    {
        QWidget::focusInEvent(event);
        update();
    }
    void focusOutEvent(QFocusEvent *event) override
    {
        QWidget::focusOutEvent(event);
        update();
    }

private:
    [[nodiscard]] int count() const { return _calendar.lastDate().year() - _calendar.firstDate().year() + 1; }

    // Gives 0 for no year, which cannot clash because QDate has no year 0. The columns are 109
    // wide in a width of 328, so the last pixel, x 327, would fall in a fourth column; the minimum
    // keeps it in the third. The check against count() rejects the empty cells of the last row.
    [[nodiscard]] int yearUnder(QPoint point) const
    {
        if (!rect().contains(point))
            return 0;
        const int index = (point.y() / kYearRowHeight) * kYearColumns
            + std::min(kYearColumns - 1, point.x() / std::max(1, width() / kYearColumns));
        return index < count() ? _calendar.firstDate().year() + index : 0;
    }

    // Keeps the month and leaves the selected date alone. showMonth() clamps the result: if
    // October is shown and the range ends in March 2026, choosing 2026 shows March.
    void choose(int year)
    {
        _calendar.showMonth(QDate(year, _calendar.shownMonth().month(), 1));
        _calendar.setShowsYears(false);
    }

    // The grid is a descendant of this calendar, which therefore outlives the reference in normal
    // use.
    DatePickerCalendar &_calendar;
    // The year under the keyboard; 0 until setShowsYears() places it on the shown year, before the
    // list appears.
    int _cursor = 0;
    int _hover = 0;
};

TirIconButton *monthButton(TirLineGlyph glyph, const QString &key, const QString &label)
{
    auto *button = new TirIconButton(new TirLineIcon(glyph));
    button->setObjectName(key);
    button->setAccessibleName(label);
    button->setToolTip(label);
    return button;
}

} // namespace

// A last date before the first is raised to the first, leaving a range of one day; std::clamp,
// used throughout, needs its lower bound not to exceed the upper.
DatePickerCalendar::DatePickerCalendar(QDate selected, QDate first, QDate last, QDate today, QWidget *parent)
    : QWidget(parent)
    , _first(first)
    , _last(std::max(first, last))
    , _today(today)
{
    setObjectName(u"date-picker-calendar"_s);
    setAccessibleName(u"Calendário"_s);
    setFixedWidth(kWidth);

    _mode = new ModeButton;
    _mode->setObjectName(u"date-picker-mode"_s);
    _mode->setToolTip(u"Escolher o ano"_s);
    connect(_mode, &QAbstractButton::clicked, this, [this] { setShowsYears(!_years); });
    _previous = monthButton(TirLineGlyph::chevronLeft, u"date-picker-previous"_s, u"Mês anterior"_s);
    connect(_previous, &QAbstractButton::clicked, this, [this] { showMonth(_month.addMonths(-1)); });
    _next = monthButton(TirLineGlyph::chevronRight, u"date-picker-next"_s, u"Próximo mês"_s);
    connect(_next, &QAbstractButton::clicked, this, [this] { showMonth(_month.addMonths(1)); });

    auto *heading = new QHBoxLayout;
    heading->setContentsMargins(0, 0, 0, 0);
    heading->setSpacing(4);
    heading->addWidget(_mode, 0, Qt::AlignVCenter);
    heading->addStretch(1);
    heading->addWidget(_previous, 0, Qt::AlignVCenter);
    heading->addWidget(_next, 0, Qt::AlignVCenter);
    auto *headingBox = new QWidget;
    headingBox->setFixedHeight(kHeadingHeight);
    headingBox->setLayout(heading);

    _days = new DayGrid(*this);
    // The year grid computes its height from the range in its constructor, so both ends must be
    // set before this line.
    auto *years = new YearGrid(*this);
    auto *scroll = new QScrollArea;
    scroll->setObjectName(u"date-picker-year-scroll"_s);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    makeThinScrollBar(scroll->verticalScrollBar());
    scroll->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setWidget(years);
    // QScrollArea::setWidget() turns on the background fill of its widget, so turning it off has
    // to come after that call.
    years->setAutoFillBackground(false);
    // As tall as the day grid, so switching pages does not change the size of the calendar.
    scroll->setFixedSize(kWidth, _days->height());
    _yearList = scroll;

    auto *stackHolder = new QWidget;
    _pages = new QStackedLayout(stackHolder);
    // The order sets the page numbers refresh() uses: 0 for the days, 1 for the years.
    _pages->addWidget(_days);
    _pages->addWidget(_yearList);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(headingBox);
    column->addWidget(stackHolder);

    // Focus given to the calendar goes to the day grid, whose keys move the selection.
    setFocusProxy(_days);
    // An invalid choice falls back to today, and either one is clamped: a today of 3 May in a
    // range ending on 30 April selects 30 April. The field is set directly, so no signal is sent,
    // and callers must read selectedDate() for the starting value.
    _selected = std::clamp(selected.isValid() ? selected : _today, _first, _last);
    _month = monthOf(_selected);
    refresh();
}

// Returns to the date's month even when the date is the one already selected, but signals only a
// real change. The signal comes last, so its receivers see the new state.
void DatePickerCalendar::setSelectedDate(QDate date)
{
    if (!date.isValid())
        return;
    date = std::clamp(date, _first, _last);
    const bool changed = date != _selected;
    _selected = date;
    _month = monthOf(date);
    refresh();
    if (changed)
        Q_EMIT selectedDateChanged(date);
}

void DatePickerCalendar::showMonth(QDate date)
{
    if (!date.isValid())
        return;
    // Both bounds are month starts: with a first date of 10 March, comparing 1 March with the date
    // itself would push the month out of place.
    _month = std::clamp(monthOf(date), monthOf(_first), monthOf(_last));
    refresh();
}

void DatePickerCalendar::setShowsYears(bool years)
{
    if (_years == years)
        return;
    // Read before refresh() switches the page, because hiding the focused grid makes Qt take the
    // focus from it.
    QWidget *focused = QApplication::focusWidget();
    const bool focusInside = focused && isAncestorOf(focused);
    _years = years;
    // The casts rely on the constructor, which stores the scroll area in _yearList and a YearGrid
    // inside it.
    auto *grid = static_cast<YearGrid *>(static_cast<QScrollArea *>(_yearList)->widget());
    if (years) {
        grid->moveCursorTo(_month.year());
        // The shown year in the middle of the list.
        const QRect at = grid->yearRect(_month.year());
        // Scrolls to the centre of the row less half the view: row 10 has its centre at y 545, and
        // 545 - 147 gives 398. The scroll bar itself limits values past either end.
        static_cast<QScrollArea *>(_yearList)->verticalScrollBar()->setValue(at.center().y()
                                                                             - _days->height() / 2);
    }
    refresh();
    // The keyboard follows to the list now shown.
    if (focusInside)
        (years ? static_cast<QWidget *>(grid) : _days)->setFocus(Qt::OtherFocusReason);
}

// Needs a valid date, since month() is 0 for a null one and would index before the array. The same
// holds for headline().
QString DatePickerCalendar::monthTitle(QDate month)
{
    return kMonths[month.month() - 1] + u" de "_s + QString::number(month.year());
}

QString DatePickerCalendar::headline(QDate date)
{
    // dayOfWeek() runs from Monday 1 to Sunday 7, and the remainder by 7 turns Sunday into 0, the
    // first entry. Friday stays 5, "sex.".
    return kShortDays[date.dayOfWeek() % 7] + u", "_s + QString::number(date.day()) + u" de "_s
        + kShortMonths[date.month() - 1];
}

QDate DatePickerCalendar::dayAt(QDate month, int row, int column)
{
    const QDate first = monthOf(month);
    // dayOfWeek: Monday 1 … Sunday 7; the grid starts on Sunday.
    const int lead = first.dayOfWeek() % 7;
    // December 2026 starts on a Tuesday, so lead is 2: row 1, column 5 gives 7 + 5 - 2 + 1 = 11,
    // and row 0, column 1 gives 0, outside the month. A lead of at most 6 plus 31 days makes 37
    // cells, which fit in the 42 of six rows.
    const int day = row * 7 + column - lead + 1;
    if (row < 0 || column < 0 || column >= 7 || day < 1 || day > first.daysInMonth())
        return {};
    return first.addDays(day - 1);
}

// The inverse of dayAt(): 11 December 2026 has index 2 + 10 = 12, so column 5, row 1.
QPoint DatePickerCalendar::cellOf(QDate date)
{
    const int index = monthOf(date).dayOfWeek() % 7 + date.day() - 1;
    return {index % 7, index / 7};
}

// Brings the widgets in line with _month, _years and the range, and sends no signals. Setters call
// it after storing their values, and it needs the widgets the constructor makes.
void DatePickerCalendar::refresh()
{
    _mode->setText(monthTitle(_month));
    _mode->setAccessibleName(monthTitle(_month));
    _previous->setVisible(!_years);
    _next->setVisible(!_years);
    // Months are compared, not days, so each arrow goes off exactly when the shown month is the
    // one holding that end of the range.
    _previous->setEnabled(_month > monthOf(_first));
    _next->setEnabled(_month < monthOf(_last));
    _pages->setCurrentIndex(_years ? 1 : 0);
    // The width of the button depends on its title, so the heading's layout has to ask for the
    // size hint again.
    _mode->updateGeometry();
    _days->update();
    _yearList->update();
}

} // namespace tirven
