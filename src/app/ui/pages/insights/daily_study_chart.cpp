/*
 * Paints a day's study time as concentric rings with a list of bars, and acts as one button that
 * opens the day's details. A refresh turns the controller's state and today's totals into a
 * DailyChartDay, hands it to DailyChartContent::setDay, then builds the accessible label from that
 * same day. Refreshes come from controller changes, second ticks, midnight and the application
 * becoming active. Rings and bars report the pointer through DailyStudyChart::hover, and
 * applyHover turns the one hovered id into dimmed rings, a lit bar and other summary texts. Values
 * are compared before repainting, because a refresh can come with each second.
 */
#include "ui/pages/insights/daily_study_chart.h"

#include "application/study/study_controller.h"
#include "domain/disciplines/discipline_times.h"
#include "domain/insights/daily_progress.h"
#include "ui/kit/calendar_day_region.h"
#include "ui/kit/formatters.h"
#include "ui/kit/motion.h"
#include "ui/kit/tir_fonts.h"
#include "ui/pages/insights/daily_study_details.h"

#include <QAccessibleWidget>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <numbers>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

constexpr QRgb kDailyTrack = 0xFF2B3749;
constexpr QRgb kDailyGrey = 0xFFA9B1C0;
constexpr QRgb kDailyTotal = 0xFFECEAF2;
constexpr int kDailyBarsShown = 5;
// One fewer than the bars: the fifth bar has no ring of its own, and DailyChartDay::highlight
// answers −1 for it. The literal 3 in that method is the last rank with a ring, so it has to
// change together with this number.
constexpr int kDailyRingsShown = 4;
// The 270° a full ring covers, clockwise from twelve to nine o'clock. The arc in
// DailyRingsPainter::paint writes the same angle as 270 degrees; if they differ, the pointer hits
// where nothing is drawn.
constexpr double kDailySweep = 1.5 * std::numbers::pi;

QString dailyName(const StudyState &state, const QString &id)
{
    // The totals can still hold an id the state no longer knows; the null reference then gives a
    // fixed text instead of a crash.
    const DisciplineRef d = state.discipline(id);
    return d ? d->name : u"Disciplina removida"_s;
}

QColor dailyColor(const StudyState &state, const QString &id)
{
    const DisciplineRef d = state.discipline(id);
    return QColor::fromRgba(d ? d->color : kDailyGrey);
}

/** ms × 100 / total with one decimal and a decimal comma; 0,0 when total is 0. */
QString dailyShare(qint64 ms, qint64 total)
{
    const double share = total > 0 ? double(ms) * 100.0 / double(total) : 0.0;
    // QString::number writes a decimal point whatever the locale, so the comma is put in by hand:
    // 1 of 3 gives 33,3.
    return QString::number(share, 'f', 1).replace(u'.', u',');
}

QString dailySharePercent(qint64 ms, qint64 total)
{
    return dailyShare(ms, total) + u"%"_s;
}

QString dailyEntryLabel(const DailyChartDay::Entry &e, qint64 total)
{
    return e.name + u": "_s + formatStudy(e.ms) + u" · "_s + dailyShare(e.ms, total) + u"% do dia"_s;
}

// The label comes back without a parent, so the caller must give it one or add it to a layout that
// does. The key becomes its object name.
QLabel *dailyText(const QString &text, const QFont &font, const QColor &color, const QString &key)
{
    auto *label = new QLabel(text);
    label->setFont(font);
    label->setObjectName(key);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, color);
    label->setPalette(p);
    return label;
}

void dailyRecolor(QLabel *label, const QColor &color)
{
    // A refresh can come every second with the same colour; leaving here spares the label a
    // palette change each time.
    if (label->palette().color(QPalette::WindowText) == color)
        return;
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, color);
    label->setPalette(p);
}

/** The width of `text` with tabular figures: every digit takes the widest digit's advance. */
double dailyTabularWidth(const QFontMetricsF &metrics, const QString &text)
{
    double digit = 0;
    for (char16_t d = u'0'; d <= u'9'; ++d)
        digit = std::max(digit, metrics.horizontalAdvance(QChar(d)));
    double width = 0;
    for (const QChar c : text)
        width += c.isDigit() ? digit : metrics.horizontalAdvance(c);
    return width;
}

/** Draws `text` with tabular figures, right-aligned and centred on the height of `box`, so that a
 *  running time does not shift sideways as its digits change. */
void dailyDrawTabular(QPainter &painter, const QRectF &box, const QString &text)
{
    const QFontMetricsF metrics(painter.font());
    double digit = 0;
    for (char16_t d = u'0'; d <= u'9'; ++d)
        digit = std::max(digit, metrics.horizontalAdvance(QChar(d)));
    // Text starts at the right edge less its tabular width. The loop below must advance by the
    // same cells dailyTabularWidth adds up, or the last character misses the edge.
    double x = box.right() - dailyTabularWidth(metrics, text);
    // drawText takes the baseline, not the top. With ascent 12, descent 4 and the centre at 10,
    // the baseline is 14 and the text spans 2 to 18, evenly around 10.
    const double baseline = box.center().y() + (metrics.ascent() - metrics.descent()) / 2;
    for (const QChar c : text) {
        const double advance = metrics.horizontalAdvance(c);
        const double cell = c.isDigit() ? digit : advance;
        // A digit narrower than its cell, such as a 1, is centred in it, so its neighbours stay
        // where they are.
        painter.drawText(QPointF(x + (cell - advance) / 2, baseline), QString(c));
        x += cell;
    }
}

// Radius of the centre line of ring `i`, counted from the outside in. With r 100, w 10 and g 4 the
// rings lie at 95, 81 and 67. Painting and hit testing both use it, which keeps them in step.
double dailyRho(double r, double w, double g, int i)
{
    return r - w / 2 - i * (w + g);
}

/** The height of a bar's row of texts, which grows with them. */
double dailyRowHeight(qreal textScale)
{
    // Rounded up to a whole number, so the int cast in DailyBar::heightFor cuts nothing off and
    // the bar stays as tall as its face needs: scale 1.33 gives 26.6, then 27.
    return std::ceil(20 * textScale);
}

} // namespace

QString shortGoal(int minutes)
{
    // Under an hour only minutes show, a whole hour drops them, and otherwise they are padded to
    // two digits: 45 gives 45min, 120 gives 2h, 65 gives 1h05.
    if (minutes < 60)
        return QString::number(minutes) + u"min"_s;
    const int hours = minutes / 60;
    const int rest = minutes % 60;
    if (rest == 0)
        return QString::number(hours) + u"h"_s;
    return QString::number(hours) + u"h"_s + QString::number(rest).rightJustified(2, u'0');
}

// Rings ------------------------------------------------------------------------------------------

std::pair<double, double> DailyRingsPainter::metrics(double size, int count)
{
    const double r = size / 2;
    // Size 200 with five rings gives r 100 and a width of 12.4, inside 4 to 16. std::clamp needs
    // its bounds in order, so the size must be at least 50, where 0.16 × 25 is just 4; the chart's
    // constructor holds its extent to that. A count of 0 is divided as 1.
    const double w = std::clamp(0.62 * r / std::max(count, 1), 4.0, 0.16 * r);
    return {w, 0.4 * w};
}

std::optional<int> DailyRingsPainter::ringAt(QPointF position, double size, int count)
{
    const double r = size / 2;
    const auto [w, g] = metrics(size, count);
    const double dx = position.x() - r;
    const double dy = position.y() - r;
    // Swapping the arguments and negating y measures the angle clockwise from straight up, as the
    // rings are drawn: a point to the right of the centre gives π/2. atan2 answers between −π and
    // π, so the left half is shifted by a full turn.
    double angle = std::atan2(dx, -dy);
    if (angle < 0)
        angle += 2 * std::numbers::pi;
    // The open upper-left quarter, where the percentage stands, belongs to no ring.
    if (angle > kDailySweep)
        return std::nullopt;
    const double depth = r - std::sqrt(dx * dx + dy * dy);
    if (depth < 0)
        return std::nullopt;
    // Each ring takes its own width plus the gap inside it, so a pointer in a gap counts for the
    // ring outside. At size 200 with five rings the step is 12.4 + 4.96 = 17.36, and a depth of 20
    // falls on ring 1.
    const int c = int(std::floor(depth / (w + g)));
    // The same limit at which paint stops drawing: a ring too close to the centre is not painted
    // and must not be hit either.
    if (c < count && dailyRho(r, w, g, c) > w)
        return c;
    return std::nullopt;
}

bool DailyRingsPainter::differs(const DailyRingsPainter &next) const
{
    // Covers everything paint reads apart from the size. A field added to the painter that alters
    // the picture belongs here too, or DailyRingsView::setPainter will not repaint for it.
    return highlight != next.highlight || rings != next.rings;
}

void DailyRingsPainter::paint(QPainter &painter, double size) const
{
    const double r = size / 2;
    const int n = int(rings.size());
    // Plain names, not a structured binding: the arc lambda captures the width, and C++20 lets
    // a lambda capture a structured binding only from clang 16 on.
    const auto widthAndGap = metrics(size, n);
    const double w = widthAndGap.first;
    const double g = widthAndGap.second;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    // Qt's angles run counter-clockwise in sixteenths of a degree from three o'clock: straight up
    // is 90°, and a clockwise sweep is negative.
    const auto arc = [&](double rho, double fraction, const QColor &color) {
        QPen pen(color, w, Qt::SolidLine, Qt::RoundCap);
        painter.setPen(pen);
        const QRectF box(r - rho, r - rho, 2 * rho, 2 * rho);
        // A whole ring gives −4320, that is 270 × 16 clockwise; a half gives −2160.
        painter.drawArc(box, 90 * 16, -int(std::lround(fraction * 270 * 16)));
    };
    for (int i = 0; i < n; ++i) {
        const double rho = dailyRho(r, w, g, i);
        if (rho <= w)
            break;
        arc(rho, 1, QColor::fromRgba(kDailyTrack));
        const DailyRing &ring = rings[i];
        // A zero fraction must be skipped, because the round caps would still leave a dot at
        // twelve o'clock.
        if (ring.fraction > 0) {
            QColor color = ring.color;
            // With a highlight set, the other rings fade and the tracks stay as they are. A
            // highlight of −1 matches no index, so it fades them all.
            if (highlight && *highlight != i)
                color.setAlphaF(0.25f);
            arc(rho, std::clamp(ring.fraction, 0.0, 1.0), color);
        }
    }
}

// The day ----------------------------------------------------------------------------------------

DailyChartDay DailyChartDay::of(const StudyState &state, const DisciplineTimes &totals)
{
    DailyChartDay day;
    for (const auto &[id, ms] : totals) {
        day.total += ms;
        // A discipline without time gets neither bar nor ring.
        if (ms > 0)
            day.ranked.append(
                {.id = id, .ms = ms, .name = dailyName(state, id), .color = dailyColor(state, id)});
    }
    // Longest time first. The id breaks ties, so equal times keep one order from refresh to
    // refresh; a swap would make setDay build the bars again.
    std::sort(day.ranked.begin(), day.ranked.end(),
              [](const Entry &a, const Entry &b) { return a.ms != b.ms ? a.ms > b.ms : a.id < b.id; });
    day.goalMinutes = state.preferences().dailyGoalMinutes;
    day.progress = DailyGoal::progress(day.total, day.goalMinutes);
    day.percent = DailyGoal::percent(day.total, day.goalMinutes);
    // Ring 0 is the goal and the disciplines follow from ring 1. This shift by one is assumed by
    // highlight, by DailyRingsView::mouseMoveEvent and by applyHover, which takes its colour from
    // the first ring.
    day.rings.append({day.progress, DailyStudyChart::ringColor(day.total, day.goalMinutes)});
    for (qsizetype i = 0; i < std::min<qsizetype>(kDailyRingsShown, day.ranked.size()); ++i) {
        const Entry &e = day.ranked[i];
        // A discipline's ring shows its part of the day's total, not of the goal: 30 minutes out
        // of 120 fill a quarter of it.
        day.rings.append({day.total > 0 ? double(e.ms) / double(day.total) : 0.0, e.color});
    }
    return day;
}

// Gives the ring to keep bright: nothing when no listed discipline is hovered, rank + 1 for the
// first four, and −1 for a lower rank, which has a bar or a line in the total but no ring.
std::optional<int> DailyChartDay::highlight(const std::optional<QString> &hovered) const
{
    if (!hovered)
        return std::nullopt;
    for (qsizetype k = 0; k < ranked.size(); ++k)
        if (ranked[k].id == *hovered)
            return k <= 3 ? int(k) + 1 : -1;
    return std::nullopt;
}

qint64 DailyChartDay::msOf(const QString &id) const
{
    for (const Entry &e : ranked)
        if (e.id == id)
            return e.ms;
    // An id without time today is not in the ranking, and 0 is its true value.
    return 0;
}

QColor DailyStudyChart::ringColor(qint64 totalMs, int goalMinutes)
{
    // Red runs to amber over the first half of the goal and amber to green over the second; both
    // halves meet at 0xFFC400. At p 0.25 the mix is halfway, with green (46 + 196) / 2 = 121. The
    // mix does not clamp, so it counts on a progress from 0 to 1.
    const double p = DailyGoal::progress(totalMs, goalMinutes);
    const auto mix = [](QRgb from, QRgb to, double t) {
        const auto channel = [t](int a, int b) { return int(std::lround(a + (b - a) * t)); };
        return QColor(channel(qRed(from), qRed(to)), channel(qGreen(from), qGreen(to)),
                      channel(qBlue(from), qBlue(to)));
    };
    return p < 0.5 ? mix(0xFF2E2E, 0xFFC400, 2 * p) : mix(0xFFC400, 0x00E676, 2 * p - 1);
}

// The pieces ---------------------------------------------------------------------------------------

/** The square of the rings: paints them and turns the pointer into a hovered discipline. */
class DailyRingsView final : public QWidget {
public:
    DailyRingsView(DailyStudyChart &chart, qreal extent)
        : _chart(chart)
        , _extent(extent)
    {
        setObjectName(u"daily-rings-hover"_s);
        setFixedSize(int(std::ceil(extent)), int(std::ceil(extent)));
        // Without tracking, Qt sends move events only while a button is held, and hovering would
        // do nothing.
        setMouseTracking(true);
    }
    /** Takes `next` and repaints only when it paints differently. */
    void setPainter(DailyRingsPainter next)
    {
        // `_painted` lets the first painter through even if it equals the empty default.
        if (!_painted || _painter.differs(next)) {
            _painter = std::move(next);
            _painted = true;
            update();
        }
    }
    [[nodiscard]] const DailyRingsPainter &painter() const { return _painter; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        _painter.paint(p, _extent);
    }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        const DailyChartDay &day = _chart.day();
        const std::optional<int> c =
            DailyRingsPainter::ringAt(event->position(), _extent, int(day.rings.size()));
        // Ring 0 is the goal and names no discipline, so it clears the hover just as the gaps
        // outside the rings do; ring 1 is ranked[0]. DailyStudyChart::hover drops repeats, so
        // calling it on each move costs little.
        if (c && *c >= 1 && *c - 1 < day.ranked.size())
            _chart.hover(day.ranked[*c - 1].id);
        else
            _chart.hover(std::nullopt);
    }
    void leaveEvent(QEvent *) override { _chart.hover(std::nullopt); }

private:
    DailyStudyChart &_chart;
    qreal _extent;
    DailyRingsPainter _painter;
    bool _painted = false;
};

/** The tint behind the hovered bar. */
class DailyBarLit final : public QWidget {
public:
    using QWidget::QWidget;
    QColor color;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        QColor c = color;
        c.setAlphaF(0.12f);
        p.setBrush(c);
        p.drawRoundedRect(QRectF(rect()), 8, 8);
    }
};

/** What one bar shows. */
struct DailyBarValues {
    QString name;
    QString time;
    QString share;
    double fraction = 0;
    QColor color;
    // DailyBarFace::setValues relies on this comparison to skip repainting, so a new field takes
    // part without further work.
    friend bool operator==(const DailyBarValues &, const DailyBarValues &) = default;
};

/** One discipline's row: dot, name, time and share, and the track under them. The row sits 8 px
 *  inside its DailyBar, so that the hovered bar's tint reaches 8 px beyond it on each side. */
class DailyBarFace final : public QWidget {
public:
    explicit DailyBarFace(qreal textScale)
        : _textScale(textScale)
    {
        // The face covers most of its DailyBar; letting the pointer through leaves the bar to
        // handle hovering and the chart to handle clicks.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void setValues(DailyBarValues values)
    {
        if (values == _values)
            return;
        _values = std::move(values);
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const double width = this->width();
        const qreal ts = _textScale;
        const double rowH = dailyRowHeight(ts);
        p.setPen(Qt::NoPen);
        p.setBrush(_values.color);
        p.drawEllipse(QRectF(0, rowH / 2 - 4, 8, 8));
        // Takes off the 8 px dot, the 8 px after it and the 8 px between time and share. A width
        // of 300 leaves 276: 165.6 for the name and 110.4 for the values. It stops at 0 for a bar
        // narrower than 24.
        const double rest = std::max(0.0, width - 8 - 8 - 8);
        const double nameW = rest * 3 / 5;
        const double valueW = rest * 2 / 5;
        const QFont nameFont = TirFonts::text(13 * ts, 500);
        p.setFont(nameFont);
        p.setPen(QColor::fromRgba(kDailyTotal));
        const QString name = QFontMetricsF(nameFont).elidedText(_values.name, Qt::ElideRight, nameW);
        p.drawText(QRectF(16, 0, nameW, rowH), Qt::AlignLeft | Qt::AlignVCenter, name);
        // The time and the share, scaled down together to fit their two parts of the width.
        QFont timeFont = TirFonts::text(13 * ts, 600);
        QFont shareFont = TirFonts::text(12 * ts);
        // The time is measured with tabular digits, as it is drawn below; plain advances would
        // make the fit change with each digit.
        const double natural = dailyTabularWidth(QFontMetricsF(timeFont), _values.time) + 8
            + QFontMetricsF(shareFont).horizontalAdvance(_values.share);
        if (natural > valueW && natural > 0) {
            // Both fonts shrink by one factor. If 138 px are needed and 110.4 are there, k is 0.8
            // and sizes 13 and 12 become 10 and 9, cut down rather than rounded so that they fit.
            // Below 0.3 they shrink no further.
            const double k = std::max(0.3, valueW / natural);
            timeFont.setPixelSize(std::max(1, int(13 * ts * k)));
            shareFont.setPixelSize(std::max(1, int(12 * ts * k)));
        }
        // Measured again because the font may just have shrunk; both the share and the time to its
        // left are placed from this width.
        const double shareW = QFontMetricsF(shareFont).horizontalAdvance(_values.share);
        p.setFont(shareFont);
        p.setPen(QColor::fromRgba(kDailyGrey));
        p.drawText(QRectF(width - shareW - 1, 0, shareW + 1, rowH), Qt::AlignRight | Qt::AlignVCenter,
                   _values.share);
        p.setFont(timeFont);
        p.setPen(_values.color);
        dailyDrawTabular(p, QRectF(width - shareW - 8 - valueW, 0, valueW, rowH), _values.time);
        // The track.
        const QRectF track(0, rowH + 4, width, 3);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(kDailyTrack));
        p.drawRoundedRect(track, 1.5, 1.5);
        const double filled = std::clamp(_values.fraction, 0.0, 1.0) * width;
        if (filled > 0) {
            p.setBrush(_values.color);
            p.drawRoundedRect(QRectF(0, track.y(), filled, 3), 1.5, 1.5);
        }
    }

private:
    qreal _textScale;
    DailyBarValues _values;
};

// One discipline's bar: it stacks the tint under the face, passes values on to both and reports
// the pointer to the chart by discipline id.
class DailyBar final : public QWidget {
public:
    /** 4 px above, the row, 4 px, the 3 px track and 4 px below. */
    [[nodiscard]] static int heightFor(qreal textScale)
    {
        return 4 + int(dailyRowHeight(textScale)) + 4 + 3 + 4;
    }

    DailyBar(DailyStudyChart &chart, const QString &id)
        : _chart(chart)
        , _id(id)
    {
        setObjectName(u"daily-bar-"_s + id);
        setFixedHeight(heightFor(chart.textScale()));
        // Created before the face, so Qt stacks it underneath; the other way round the tint would
        // cover the texts.
        _lit = new DailyBarLit(this);
        _lit->setObjectName(u"daily-bar-lit-"_s + id);
        _lit->hide();
        _face = new DailyBarFace(chart.textScale());
        _face->setParent(this);
    }
    [[nodiscard]] const QString &id() const { return _id; }
    void setValues(DailyBarValues values)
    {
        if (_lit->color != values.color) {
            _lit->color = values.color;
            _lit->update();
        }
        _face->setValues(std::move(values));
    }
    void setLit(bool lit) { _lit->setVisible(lit); }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        _lit->setGeometry(rect());
        // The face loses 4 px above and below. At scale 1 the bar is 35 high and the face 27,
        // exactly the 20 of the row, 4 of space and 3 of track that paintEvent draws.
        _face->setGeometry(8, 4, std::max(0, width() - 16), height() - 8);
    }
    void enterEvent(QEnterEvent *) override { _chart.hover(_id); }
    void leaveEvent(QEvent *) override
    {
        // Clears only its own hover. If another bar or a ring has already set a different id, that
        // one stays.
        if (_chart.hovered() == _id)
            _chart.hover(std::nullopt);
    }

private:
    DailyStudyChart &_chart;
    QString _id;
    DailyBarLit *_lit = nullptr;
    DailyBarFace *_face = nullptr;
};

/** The total and the goal (or the hovered discipline's time and the day's): side by side with
 *  their bottoms aligned, the second under the first when both do not fit on one line. */
class DailySummaryLine final : public QWidget {
public:
    static constexpr int kGap = 8;

    DailySummaryLine(QLabel *first, QLabel *second)
        : _first(first)
        , _second(second)
    {
        setObjectName(u"daily-summary-line"_s);
        first->setParent(this);
        second->setParent(this);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    /** Takes new texts: places them again and tells the column when the size changed. */
    void relayout()
    {
        updateGeometry();
        // updateGeometry only asks the layout to look again. If the line keeps its size no resize
        // event follows, so the labels are placed here directly.
        place();
    }
    // Labels of 100 and 60 need 168 with the gap: at 168 they share a line, at 167 they stack.
    [[nodiscard]] bool wraps(int width) const { return oneLineWidth() > width; }
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override
    {
        const QSize a = _first->sizeHint();
        const QSize b = _second->sizeHint();
        return wraps(width) ? a.height() + b.height() : std::max(a.height(), b.height());
    }
    [[nodiscard]] QSize sizeHint() const override { return {oneLineWidth(), heightForWidth(oneLineWidth())}; }
    [[nodiscard]] QSize minimumSizeHint() const override
    {
        // At the width of the wider label alone the line always wraps, because the gap is added on
        // top; the height is therefore that of both labels.
        const int w = std::max(_first->sizeHint().width(), _second->sizeHint().width());
        return {w, heightForWidth(w)};
    }

protected:
    void resizeEvent(QResizeEvent *) override { place(); }

private:
    [[nodiscard]] int oneLineWidth() const
    {
        return _first->sizeHint().width() + kGap + _second->sizeHint().width();
    }
    void place()
    {
        const QSize a = _first->sizeHint();
        const QSize b = _second->sizeHint();
        if (wraps(width())) {
            _first->setGeometry(0, 0, a.width(), a.height());
            _second->setGeometry(0, a.height(), b.width(), b.height());
        } else {
            // Aligns the bottoms: beside a first label 24 high, a second one 16 high starts at y
            // 8.
            const int h = std::max(a.height(), b.height());
            _first->setGeometry(0, h - a.height(), a.width(), a.height());
            _second->setGeometry(a.width() + kGap, h - b.height(), b.width(), b.height());
        }
    }

    QLabel *_first;
    QLabel *_second;
};

/** The chart's widgets, kept for its whole life: the ring square and the column of the summary line
 *  and the bars. Each refresh gives them new values; the bars are built again only when the
 *  disciplines that get one change. */
class DailyChartContent final : public QWidget {
public:
    explicit DailyChartContent(DailyStudyChart &chart)
        : _chart(chart)
    {
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        const qreal extent = chart.extent();
        _rings = new DailyRingsView(chart, extent);
        _rings->setParent(this);
        // The ring painting and the percentage take no pointer events: the square beneath does.
        auto *painting = new QWidget(_rings);
        painting->setObjectName(u"daily-distribution-chart"_s);
        painting->setAttribute(Qt::WA_TransparentForMouseEvents);
        painting->setGeometry(_rings->rect());
        // For an extent of 200 the percentage gets a 62 px square from 28 to 90 on both axes,
        // which lies in the open quarter up and left of the centre at 100. setPercent fits the
        // text to the same 0.31.
        const double side = 0.31 * extent;
        _percent = dailyText({}, TirFonts::text(std::max(1.0, side * 0.5), 700), {}, u"daily-goal-percent"_s);
        _percent->setParent(_rings);
        _percent->setAlignment(Qt::AlignRight | Qt::AlignBottom);
        _percent->setAttribute(Qt::WA_TransparentForMouseEvents);
        _percent->setGeometry(QRectF(0.14 * extent, 0.14 * extent, side, side).toAlignedRect());

        _column = new QWidget(this);
        _columnLayout = new QVBoxLayout(_column);
        _columnLayout->setContentsMargins(0, 0, 0, 0);
        _columnLayout->setSpacing(8);
        const qreal ts = chart.textScale();
        _studied = dailyText({}, TirFonts::text(16 * ts, 700), {}, u"daily-studied-total"_s);
        _caption =
            dailyText({}, TirFonts::text(12 * ts), QColor::fromRgba(kDailyGrey), u"daily-goal-caption"_s);
        _summary = new DailySummaryLine(_studied, _caption);
        _columnLayout->addWidget(_summary);
        // The stretch takes the spare height at the bottom. buildSection inserts the bars at index
        // 1, between the summary and this stretch.
        _columnLayout->addStretch(1);
    }

    void setDay(DailyChartDay next)
    {
        day = std::move(next);
        QStringList shown;
        for (qsizetype i = 0; i < std::min<qsizetype>(kDailyBarsShown, day.ranked.size()); ++i)
            shown.append(day.ranked[i].id);
        // Negative or zero while the ranking fits in the bars; seven disciplines give 2 and so the
        // overflow line.
        const qsizetype more = day.ranked.size() - kDailyBarsShown;
        // Order counts in this comparison, so two disciplines trading places also rebuild the
        // bars. The overflow line is part of the section, and its coming or going needs a rebuild
        // as well.
        if (!_section || shown != _shown || (more > 0) != bool(_more))
            buildSection(shown, more > 0);
        // Bars and ranking share their indexes, because buildSection made the bars from the first
        // ids of this ranking or of one with the same ids in the same order.
        for (qsizetype i = 0; i < _bars.size(); ++i) {
            const DailyChartDay::Entry &e = day.ranked[i];
            _bars[i]->setValues({.name = e.name,
                                 .time = formatStudy(e.ms),
                                 .share = dailySharePercent(e.ms, day.total),
                                 .fraction = day.total > 0 ? double(e.ms) / double(day.total) : 0.0,
                                 .color = e.color});
        }
        if (_more)
            _more->setText(more == 1 ? u"e mais 1 disciplina"_s : u"e mais %1 disciplinas"_s.arg(more));
        // Must come after the rebuild: new bars start unlit, and the hovered discipline may have
        // changed rank or dropped out.
        applyHover();
    }

    /** Shows the chart's hovered discipline, or the day as a whole. */
    void applyHover()
    {
        // A hovered id that is no longer ranked gives no highlight, so the chart shows the whole
        // day until the pointer names another one.
        const std::optional<int> highlight = day.highlight(_chart.hovered());
        const QSize summaryBefore = _summary->sizeHint();
        _rings->setPainter({.rings = day.rings, .highlight = highlight});
        const DailyChartDay::Entry *lit = nullptr;
        // A highlight exists only when an id is hovered, which makes the dereference below valid.
        // `lit` points into `day.ranked` and must not outlive this call, since setDay replaces the
        // list.
        if (highlight)
            for (const DailyChartDay::Entry &e : day.ranked)
                if (e.id == *_chart.hovered())
                    lit = &e;
        if (lit) {
            setPercent(dailySharePercent(lit->ms, day.total), lit->color);
            _studied->setText(formatStudy(lit->ms));
            dailyRecolor(_studied, lit->color);
            _caption->setText(u"de "_s + formatStudy(day.total) + u" hoje"_s);
        } else {
            setPercent(QString::number(day.percent) + u"%"_s, day.rings.front().color);
            _studied->setText(formatStudy(day.total));
            dailyRecolor(_studied, QColor::fromRgba(kDailyTotal));
            _caption->setText(u"meta "_s + shortGoal(day.goalMinutes));
        }
        // Texts can change each second, but the layout is redone only when their size does.
        if (_summary->sizeHint() != summaryBefore) {
            _summary->relayout();
            relayout();
        }
        for (DailyBar *bar : _bars)
            bar->setLit(lit && bar->id() == lit->id);
    }

    [[nodiscard]] bool besideAt(int width) const
    {
        // A chart that is not adaptive keeps both parts side by side at any width. An adaptive one
        // needs 200 px for the column: with an extent of 180 it goes side by side from 396 on, and
        // stacks below that.
        return !_chart.adaptive() || width - _chart.extent() - 16 >= 200;
    }
    [[nodiscard]] int heightAt(int width) const
    {
        const int extent = _rings->width();
        if (besideAt(width)) {
            const int columnW = std::max(0, width - extent - 16);
            // Side by side the taller part decides; stacked, below, the heights add up with 12 px
            // between them. place() uses the same gaps of 16 and 12, so they have to change
            // together.
            return std::max(extent, columnHeight(columnW));
        }
        return extent + 12 + columnHeight(width);
    }
    [[nodiscard]] int columnHeight(int width) const
    {
        return _columnLayout->hasHeightForWidth() ? _columnLayout->heightForWidth(width)
                                                  : _columnLayout->sizeHint().height();
    }
    [[nodiscard]] int preferredWidth() const
    {
        return _rings->width() + 16 + int(std::ceil(260 * _chart.textScale()));
    }
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override { return heightAt(width); }
    [[nodiscard]] QSize sizeHint() const override { return {preferredWidth(), heightAt(preferredWidth())}; }
    [[nodiscard]] QSize minimumSizeHint() const override
    {
        return {_rings->width(), heightAt(_rings->width())};
    }
    [[nodiscard]] const DailyRingsPainter &ringsPainter() const { return _rings->painter(); }

    DailyChartDay day;

protected:
    void resizeEvent(QResizeEvent *) override { place(); }

private:
    /** The bars of `shown` (or the text that stands for none), and the overflow line. */
    void buildSection(const QStringList &shown, bool more)
    {
        if (_section) {
            // Later: the pointer may be inside one of the old bars right now.
            _columnLayout->removeWidget(_section);
            // deleteLater waits for the event loop, so the old section would stay visible over the
            // new one until then.
            _section->hide();
            _section->deleteLater();
        }
        // These pointers lead into the old section, which is about to be deleted, and must be
        // dropped before anything loops over them.
        _bars.clear();
        _more = nullptr;
        _shown = shown;
        if (shown.isEmpty()) {
            _section = dailyText(u"Nenhum tempo estudado hoje."_s, TirFonts::text(13 * _chart.textScale()),
                                 QColor::fromRgba(kDailyGrey), u"daily-bars-empty"_s);
        } else {
            _section = new QWidget;
            _section->setObjectName(u"daily-bars"_s);
            auto *list = new QVBoxLayout(_section);
            list->setContentsMargins(0, 0, 0, 0);
            list->setSpacing(0);
            for (const QString &id : shown) {
                auto *bar = new DailyBar(_chart, id);
                _bars.append(bar);
                list->addWidget(bar);
            }
            if (more) {
                _more = dailyText({}, TirFonts::text(12 * _chart.textScale()), QColor::fromRgba(kDailyGrey),
                                  u"daily-bars-more"_s);
                list->addWidget(_more);
            }
        }
        // Index 1 keeps the section under the summary and above the stretch.
        _columnLayout->insertWidget(1, _section);
        relayout();
    }
    void relayout()
    {
        updateGeometry();
        place();
    }
    void place()
    {
        const int w = width();
        const int extent = _rings->width();
        _rings->move(0, 0);
        if (besideAt(w)) {
            const int columnW = std::max(0, w - extent - 16);
            // The column takes the full height when there is more than it needs, leaving the rest
            // to its stretch.
            _column->setGeometry(extent + 16, 0, columnW, std::max(columnHeight(columnW), height()));
        } else {
            _column->setGeometry(0, extent + 12, w, std::max(columnHeight(w), height() - extent - 12));
        }
    }
    void setPercent(const QString &text, const QColor &color)
    {
        // Grown with the text, then down to fit the box: a larger text scale must not push the
        // percentage out of the open quarter or cut it at the top.
        const double side = 0.31 * _chart.extent();
        QFont font = TirFonts::text(std::max(1.0, side * 0.55 * _chart.textScale()), 700);
        const QFontMetricsF metrics(font);
        // The larger of width and height has to fit the square. A 34 px font whose text measures
        // 93 against a side of 62 becomes int(22.67) = 22 px.
        const double natural = std::max(metrics.horizontalAdvance(text), metrics.height());
        if (natural > side)
            font.setPixelSize(std::max(1, int(font.pixelSize() * side / natural)));
        if (_percent->font() != font)
            _percent->setFont(font);
        _percent->setText(text);
        dailyRecolor(_percent, color);
    }

    DailyStudyChart &_chart;
    DailyRingsView *_rings = nullptr;
    QLabel *_percent = nullptr;
    QWidget *_column = nullptr;
    QVBoxLayout *_columnLayout = nullptr;
    QLabel *_studied = nullptr;
    QLabel *_caption = nullptr;
    DailySummaryLine *_summary = nullptr;
    /** The bars and the overflow line, or the text shown instead. */
    QPointer<QWidget> _section;
    QStringList _shown;
    // Owned by `_section` through Qt's parent chain, as is `_more`; both are valid only while that
    // section is the current one.
    QList<DailyBar *> _bars;
    QLabel *_more = nullptr;
};

namespace {

/** The chart as one button: its label reads the whole day, pressing it opens the day's details,
 *  and its parts stay out of the way. */
class DailyChartAccessible final : public QAccessibleWidget {
public:
    explicit DailyChartAccessible(QWidget *chart)
        : QAccessibleWidget(chart, QAccessible::Button)
    {
    }
    [[nodiscard]] QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString &name) override
    {
        // The cast holds because dailyChartAccessible makes this interface for a DailyStudyChart
        // and nothing else.
        if (name == pressAction())
            static_cast<DailyStudyChart *>(widget())->openDetails();
    }
    [[nodiscard]] int childCount() const override { return 0; }
    [[nodiscard]] QAccessibleInterface *child(int) const override { return nullptr; }
    [[nodiscard]] int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    [[nodiscard]] QAccessibleInterface *childAt(int, int) const override { return nullptr; }
};

QAccessibleInterface *dailyChartAccessible(const QString &, QObject *object)
{
    if (auto *chart = qobject_cast<DailyStudyChart *>(object))
        return new DailyChartAccessible(chart);
    // Null tells Qt that this factory does not serve the object, and it goes on to the next way of
    // finding an interface.
    return nullptr;
}

} // namespace

// The chart ------------------------------------------------------------------------------------------

DailyStudyChart::DailyStudyChart(StudyController &controller, qreal extent, bool adaptive, Clock &clock,
                                 QWidget *parent)
    : DailyStudyChart(controller, extent, adaptive, 1, clock, parent)
{
}

DailyStudyChart::DailyStudyChart(StudyController &controller, qreal extent, bool adaptive, qreal textScale,
                                 Clock &clock, QWidget *parent)
    : QWidget(parent)
    , _controller(&controller)
    , _clock(clock)
    , _extent(std::max<qreal>(50, extent))
    , _adaptive(adaptive)
    // A scale that is not a positive number would leave texts of no size.
    , _textScale(std::isfinite(textScale) && textScale > 0 ? textScale : 1)
{
    // The static runs once however many charts are made; installing at each construction would add
    // the factory again and again.
    static const bool dailyChartFactory = [] {
        QAccessible::installFactory(dailyChartAccessible);
        return true;
    }();
    Q_UNUSED(dailyChartFactory);
    setObjectName(u"daily-summary-panel"_s);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(8, 8, 8, 8);
    _content = new DailyChartContent(*this);
    root->addWidget(_content);

    connect(&controller, &ChangeNotifier::changed, this, &DailyStudyChart::refresh);
    // A chart out of sight, or with animations off, keeps its second until the next change.
    _ticks = controller.secondTicks().addListener([this] {
        // The listener captures `this` and Qt does not track it, so the destructor has to remove
        // it through the id kept in `_ticks`.
        if (isVisible() && !reducedMotion())
            refresh();
    });
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            // The wait for midnight was counted from an earlier moment. After the machine slept or
            // the clock was set it may end at the wrong time, so it is counted afresh along with
            // the values.
            if (state == Qt::ApplicationActive) {
                refresh();
                scheduleMidnight();
            }
        });
    scheduleMidnight();
    // The first day must be in place before anything hovers: applyHover takes the first ring's
    // colour, and rings exist only after DailyChartDay::of.
    refresh();
}

DailyStudyChart::~DailyStudyChart()
{
    // The timer's callback captures `this` and would otherwise run on a destroyed chart.
    _midnight.cancel();
    if (_controller)
        _controller->secondTicks().removeListener(_ticks);
}

void DailyStudyChart::scheduleMidnight()
{
    // Only one timer may wait: this method runs at construction, on activation and from its own
    // callback, which sets the timer for the following midnight.
    _midnight.cancel();
    _midnight = _clock.singleShot(CalendarDayRegion::msToNextMidnight(_clock.now()), [this] {
        refresh();
        scheduleMidnight();
    });
}

void DailyStudyChart::refresh()
{
    if (!_controller)
        return;
    // The label is read from the day stored here, so updateLabel has to come second.
    _content->setDay(DailyChartDay::of(*_controller->state(), _controller->todayStudyTotals()));
    updateLabel();
}

void DailyStudyChart::hover(const std::optional<QString> &id)
{
    // Moves within one ring or bar repeat the same id; only a change goes on to repaint.
    if (id == _hovered)
        return;
    _hovered = id;
    _content->applyHover();
}

void DailyStudyChart::openDetails()
{
    if (_controller)
        (void)openDailyDetails(this, *_controller, _clock, _textScale);
}

void DailyStudyChart::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        event->accept();
    else
        QWidget::mousePressEvent(event);
}

void DailyStudyChart::mouseReleaseEvent(QMouseEvent *event)
{
    // A release outside the chart does not count, so dragging off it cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        event->accept();
        openDetails();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void DailyStudyChart::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // A held key repeats; only its first press opens the details, but the repeats are accepted
        // too, so they do not reach the parent.
        if (!event->isAutoRepeat())
            openDetails();
        event->accept();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void DailyStudyChart::paintEvent(QPaintEvent *)
{
    // The quiet overlay of the click target: a faint tint while it has the keyboard focus only.
    if (!hasFocus())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    QColor tint(Qt::white);
    tint.setAlphaF(0.06);
    painter.setBrush(tint);
    painter.drawRoundedRect(QRectF(rect()), 12, 12);
}

void DailyStudyChart::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    // The tint in paintEvent depends on the focus, so gaining or losing it has to repaint the
    // chart.
    update();
}

void DailyStudyChart::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    update();
}

const DailyChartDay &DailyStudyChart::day() const
{
    // Refers to the content's own day, which the next refresh overwrites; copy whatever has to
    // last longer.
    return _content->day;
}

const DailyRingsPainter &DailyStudyChart::ringsPainter() const
{
    return _content->ringsPainter();
}

void DailyStudyChart::updateLabel()
{
    const DailyChartDay &d = _content->day;
    QString label = QString::number(d.percent) + u"% da meta diária de "_s + shortGoal(d.goalMinutes)
        + u". "_s + formatStudy(d.total) + u" estudado hoje. "_s;
    if (d.total == 0) {
        label += u"Nenhum tempo estudado hoje"_s;
    } else {
        QStringList entries;
        entries.reserve(d.ranked.size());
        // Reads out the full ranking, including disciplines beyond the five bars, one to a line.
        for (const DailyChartDay::Entry &e : d.ranked)
            entries.append(dailyEntryLabel(e, d.total));
        label += entries.join(u'\n');
    }
    // Setting the name notifies assistive technology, so an unchanged label is left alone.
    if (label != accessibleName())
        setAccessibleName(label);
}

} // namespace tirven
