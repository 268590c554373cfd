/*
 * Makes the labels of the planning cards: a wrapping one, a wrapping one with a fixed distance
 * between lines, and a single line that shortens itself. Each factory creates its widget and sends
 * it through planningStyled, which sets format, font, colour and names. The two label classes work
 * out their size from the current font and their text, so what they ask for follows a font change.
 * The labels are returned without a parent.
 */
#include "ui/pages/planning/planning_text.h"

#include "ui/kit/measured_label.h"

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QLabel>
#include <QPainter>
#include <QPalette>
#include <QPointer>
#include <QRegularExpression>
#include <QTextDocument>
#include <QTextLayout>

#include <cmath>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

/** A wrapping plain-text label whose lines stand a fixed multiple of the font size apart, which a
 *  plain label cannot do. */
class PlanningLinedText final : public MeasuredLabel {
public:
    PlanningLinedText(const QString &text, qreal lineHeight)
        : MeasuredLabel(text)
        , _lineHeight(lineHeight)
    {
    }

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] QSize sizeHint() const override
    {
        // One line as long as the text, as a label that may wrap asks for.
        const int width = int(std::ceil(QFontMetricsF(font()).horizontalAdvance(shownText()))) + 1;
        return {width, heightForWidth(width)};
    }
    [[nodiscard]] QSize minimumSizeHint() const override
    {
        // Lines break only between words, so the longest word sets the narrowest width that shows
        // the text uncut.
        const QFontMetricsF metrics(font());
        double word = 0;
        for (const QString &part : text().split(QRegularExpression(u"\\s+"_s), Qt::SkipEmptyParts))
            word = std::max(word, metrics.horizontalAdvance(part));
        const int width = int(std::ceil(word)) + 1;
        return {width, heightForWidth(width)};
    }

protected:
    [[nodiscard]] int measureHeight(int width) const override
    {
        // Measuring and painting both go through lay(), so the height asked for matches the lines
        // drawn.
        QTextLayout layout(shownText(), font());
        return int(std::ceil(lay(layout, width)));
    }
    void paintEvent(QPaintEvent *) override
    {
        QTextLayout layout(shownText(), font());
        lay(layout, width());
        QPainter painter(this);
        painter.setPen(palette().color(foregroundRole()));
        layout.draw(&painter, QPointF(0, 0));
    }

private:
    [[nodiscard]] QString shownText() const
    {
        // QTextLayout does not break a line at '\n'; it needs the Unicode line separator instead.
        QString shown = text();
        shown.replace(u'\n', QChar::LineSeparator);
        return shown;
    }
    [[nodiscard]] double advance() const
    {
        // pixelSize() is -1 for a font set in points, so the font's height stands in for it.
        const QFont f = font();
        const double size = f.pixelSize() > 0 ? f.pixelSize() : QFontMetricsF(f).height();
        return _lineHeight * size;
    }
    /** Breaks the text into lines `width` wide, each centred in its line box; returns the height. */
    double lay(QTextLayout &layout, int width) const
    {
        QTextOption option(alignment() & Qt::AlignHorizontal_Mask);
        option.setWrapMode(QTextOption::WordWrap);
        layout.setTextOption(option);
        const double step = advance();
        double y = 0;
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(std::max(1, width));
            line.setPosition(QPointF(0, y + (step - line.height()) / 2));
            y += step;
        }
        layout.endLayout();
        return y;
    }

    qreal _lineHeight;
};

/** A single line that gives way to its neighbours: it asks for the whole text but takes any width,
 *  showing what fits with an ellipsis. */
class PlanningLineText final : public QLabel {
public:
    PlanningLineText(const QString &text, QWidget *tipHolder)
        : QLabel(text)
        , _full(text)
        , _tipHolder(tipHolder ? tipHolder : this)
    {
    }

    [[nodiscard]] QSize sizeHint() const override
    {
        // Measures `_full`, not text(), which may already be cut; otherwise a shortened label
        // would ask for its shortened width and never grow back.
        const QMargins m = contentsMargins();
        const int width = int(std::ceil(QFontMetricsF(font()).horizontalAdvance(_full)));
        return {width + m.left() + m.right(), QLabel::sizeHint().height()};
    }
    [[nodiscard]] QSize minimumSizeHint() const override
    {
        const QMargins m = contentsMargins();
        const int width = int(std::ceil(QFontMetricsF(font()).horizontalAdvance(u"…"_s)));
        return {width + m.left() + m.right(), QLabel::minimumSizeHint().height()};
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        fit();
    }
    void changeEvent(QEvent *event) override
    {
        QLabel::changeEvent(event);
        if (event->type() == QEvent::FontChange)
            fit();
    }

private:
    void fit()
    {
        // Cutting starts from the full text each time, so a wider label regains its words. The
        // text is set only when it differs, which spares a new layout pass on resizes that change
        // nothing.
        const QString shown = QFontMetricsF(font()).elidedText(_full, Qt::ElideRight, contentsRect().width());
        if (shown != text())
            setText(shown);
        // The student's own words: shown as written, never read as markup.
        const QString tip =
            shown == _full ? QString() : Qt::convertFromPlainText(_full, Qt::WhiteSpaceNormal);
        // The holder may be a widget other than this label and may be destroyed first, hence the
        // guarded pointer.
        if (_tipHolder && _tipHolder->toolTip() != tip)
            _tipHolder->setToolTip(tip);
    }

    QString _full;
    QPointer<QWidget> _tipHolder;
};

QLabel *planningStyled(QLabel *label, const QFont &font, const QColor &color, const QString &key)
{
    // Planning texts are the student's goal and milestone titles or fixed texts: never markup.
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    label->setWordWrap(true);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, color);
    label->setPalette(p);
    if (!key.isEmpty()) {
        label->setObjectName(key);
        label->setAccessibleName(label->text());
    }
    return label;
}

} // namespace

QLabel *planningLabel(const QString &text, const QFont &font, const QColor &color, const QString &key)
{
    return planningStyled(new MeasuredLabel(text), font, color, key);
}

QLabel *planningLineLabel(const QString &text, const QFont &font, const QColor &color, const QString &key,
                          QWidget *tipHolder)
{
    QLabel *label = planningStyled(new PlanningLineText(text, tipHolder), font, color, key);
    // Must follow planningStyled, which turns wrapping on.
    label->setWordWrap(false);
    return label;
}

QLabel *planningLinedLabel(const QString &text, const QFont &font, const QColor &color, const QString &key,
                           qreal lineHeight)
{
    return planningStyled(new PlanningLinedText(text, lineHeight), font, color, key);
}

QFont planningDisplayFont(qreal pixelSize)
{
    QFont font;
    font.setFamilies({u"Cormorant Garamond"_s, u"Manrope"_s});
    // Qt takes whole pixels here, so 22.6 becomes 23. The second family serves when the first is
    // not installed.
    font.setPixelSize(qRound(pixelSize));
    font.setWeight(QFont::DemiBold);
    return font;
}

} // namespace tirven
