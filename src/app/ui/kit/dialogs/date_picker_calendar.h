// The calendar of the date picker: the shown month and year (a button that switches to the list
// of years), previous and next month buttons, the weekday initials and the month's days, Sunday
// first. Only days between the first and the last date can be chosen.
#pragma once

#include <QDate>
#include <QWidget>

class QStackedLayout;

namespace tirven {

class TirButtonBase;
class TirIconButton;

class DatePickerCalendar final : public QWidget {
    Q_OBJECT

public:
    /** Rows of days a month can need, and the size of one day's cell. */
    static constexpr int kRows = 6;
    static constexpr int kCellWidth = 48;
    static constexpr int kRowHeight = 42;
    static constexpr int kWidth = 7 * kCellWidth;

    /** `today` is the app clock's day: the day and year marked as today, and the choice when
        `selected` is invalid. */
    DatePickerCalendar(QDate selected, QDate first, QDate last, QDate today, QWidget *parent = nullptr);

    [[nodiscard]] QDate selectedDate() const { return _selected; }
    /** Chooses `date` (kept inside the range) and shows its month. */
    void setSelectedDate(QDate date);
    /** The first day of the month shown. */
    [[nodiscard]] QDate shownMonth() const { return _month; }
    /** Shows the month of `date`, kept inside the range's months. */
    void showMonth(QDate date);
    [[nodiscard]] bool showsYears() const { return _years; }
    void setShowsYears(bool years);
    [[nodiscard]] QDate firstDate() const { return _first; }
    [[nodiscard]] QDate lastDate() const { return _last; }
    [[nodiscard]] QDate today() const { return _today; }

    /** "dezembro de 2026". */
    [[nodiscard]] static QString monthTitle(QDate month);
    /** "sex., 11 de dez.": the chosen date above the calendar. */
    [[nodiscard]] static QString headline(QDate date);
    /** The day in (row, column) of the grid of `month`'s month, Sunday first; invalid outside it. */
    [[nodiscard]] static QDate dayAt(QDate month, int row, int column);
    /** The grid cell of `date` in its own month: (column, row). */
    [[nodiscard]] static QPoint cellOf(QDate date);

Q_SIGNALS:
    void selectedDateChanged(QDate date);
    /** A day was confirmed (double click, Enter). */
    void activated(QDate date);

private:
    void refresh();

    QDate _first;
    QDate _last;
    QDate _today;
    QDate _selected;
    QDate _month;
    bool _years = false;
    TirButtonBase *_mode;
    TirIconButton *_previous;
    TirIconButton *_next;
    QWidget *_days;
    QWidget *_yearList;
    QStackedLayout *_pages;
};

} // namespace tirven
