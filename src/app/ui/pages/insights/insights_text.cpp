#include "ui/pages/insights/insights_text.h"

#include "ui/kit/widget_colors.h"

#include <QEvent>
#include <QLabel>
#include <QVarLengthArray>

#include <utility>

namespace tirven {

namespace {

// A wrapped label is asked its height for the same width many times in one layout pass (by
// each layout above it, for its least and its preferred height), and each answer lays its
// text out again. This one keeps the answers until its text, format, margin, indent or font
// changes.
class InsightsLabel final : public QLabel {
public:
    InsightsLabel(const QString &text, QWidget *parent)
        : QLabel(text, parent)
    {
    }

    [[nodiscard]] int heightForWidth(int width) const override
    {
        if (!wordWrap())
            return QLabel::heightForWidth(width);
        // Besides the text, how it is read and the label's own margin and indent change its
        // height without any event to say so.
        const Measured now{text(), textFormat(), margin(), indent()};
        if (now != _measured) {
            _heights.clear();
            _measured = now;
        }
        for (const auto &[w, h] : std::as_const(_heights)) {
            if (w == width)
                return h;
        }
        const int height = QLabel::heightForWidth(width);
        if (_heights.size() >= kKept)
            _heights.remove(0);
        _heights.append({width, height});
        return height;
    }

protected:
    bool event(QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::FontChange:
        case QEvent::ApplicationFontChange:
        case QEvent::StyleChange:
        case QEvent::ContentsRectChange:
        case QEvent::LayoutDirectionChange:
            _heights.clear();
            break;
        default:
            break;
        }
        return QLabel::event(event);
    }

private:
    struct Measured {
        QString text;
        Qt::TextFormat format = Qt::AutoText;
        int margin = 0;
        int indent = -1;
        bool operator==(const Measured &) const = default;
    };
    static constexpr qsizetype kKept = 8;
    mutable Measured _measured;
    mutable QVarLengthArray<std::pair<int, int>, kKept> _heights;
};

} // namespace

QLabel *newInsightsLabel(const QString &text, QWidget *parent)
{
    return new InsightsLabel(text, parent);
}

QLabel *insightsText(const QString &key, const QString &text, const QFont &font, const QColor &color)
{
    auto *label = newInsightsLabel(text);
    label->setObjectName(key);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    setTextColor(label, color);
    label->setAccessibleName(text);
    return label;
}

} // namespace tirven
