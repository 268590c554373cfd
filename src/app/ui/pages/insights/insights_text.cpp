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
// text out again. This one keeps the answers for its text and font until either changes.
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
        const QString shown = text();
        if (shown != _measuredText) {
            _heights.clear();
            _measuredText = shown;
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
    static constexpr qsizetype kKept = 8;
    mutable QString _measuredText;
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
