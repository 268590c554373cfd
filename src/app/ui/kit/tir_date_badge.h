// A calendar date block: the day of the month over the month's three-letter
// Portuguese abbreviation, on a tint of the given colour.
#pragma once

#include <QColor>
#include <QDate>
#include <QWidget>

namespace tirven {

class TirDateBadge final : public QWidget {
public:
    TirDateBadge(const QDate &date, const QColor &color, QWidget *parent = nullptr);

    [[nodiscard]] QDate date() const { return _date; }
    [[nodiscard]] QColor color() const { return _color; }
    void setDate(const QDate &date);
    void setColor(const QColor &color);

    /** The day without a leading zero, e.g. "5". */
    [[nodiscard]] QString dayText() const;
    /** "JAN", "FEV", … "DEZ". */
    [[nodiscard]] QString monthText() const;
    [[nodiscard]] static QString monthAbbreviation(int month);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QDate _date;
    QColor _color;
};

} // namespace tirven
