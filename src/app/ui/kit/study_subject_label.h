// A discipline's name after a dot of its colour, on one line, cut with an ellipsis.
#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

namespace tirven {

class StudySubjectLabel final : public QWidget {
public:
    StudySubjectLabel(const QString &name, const QColor &color, QWidget *parent = nullptr);

    [[nodiscard]] QString name() const { return _name; }
    [[nodiscard]] QColor color() const { return _color; }
    /** The text shown in `width` (the dot and gap included), elided when it does not fit. */
    [[nodiscard]] QString shownText(int width) const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

    static constexpr int kDot = 7;
    static constexpr int kGap = 8;
    static constexpr QRgb kInk = 0xFFC9C5D6;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString _name;
    QColor _color;
};

} // namespace tirven
