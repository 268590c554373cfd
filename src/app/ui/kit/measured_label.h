// A label that keeps the heights it measured for the last few widths. A layout asks each of its
// items for its height and its minimum height at every width it tries, and its parents ask again
// as they measure themselves: a wrapped label lays its text out anew for every one of those
// questions, a rich one through a whole text document.
#pragma once

#include <QLabel>

#include <array>

namespace tirven {

class MeasuredLabel : public QLabel {
public:
    explicit MeasuredLabel(QWidget *parent = nullptr);
    explicit MeasuredLabel(const QString &text, QWidget *parent = nullptr);

    [[nodiscard]] int heightForWidth(int width) const override;

protected:
    /** The height at `width`, measured anew; a label that lays its text out its own way measures
        it here, and has its answers kept all the same. */
    [[nodiscard]] virtual int measureHeight(int width) const;

    void changeEvent(QEvent *event) override;
    bool event(QEvent *event) override;

private:
    // What the heights were measured for, besides the width: a change of any of them makes them
    // stale (text, format, minimum size and buddy changes reach no event of the label's own; a
    // buddy makes "&" a mnemonic).
    struct Source {
        QString text;
        QFont font;
        QMargins contents;
        int frame = 0;
        int margin = 0;
        int indent = 0;
        Qt::Alignment alignment;
        Qt::TextFormat format = Qt::AutoText;
        QSize minimum;
        bool wordWrap = false;
        bool buddy = false;
        friend bool operator==(const Source &, const Source &) = default;
    };
    [[nodiscard]] Source source() const;
    void forget() const;

    static constexpr int kKept = 8;
    mutable Source _source;
    mutable std::array<QSize, kKept> _heights{};
    mutable int _count = 0;
    mutable int _next = 0;
};

} // namespace tirven
