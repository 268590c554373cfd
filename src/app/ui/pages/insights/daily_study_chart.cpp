#include "ui/pages/insights/daily_study_chart.h"

#include "application/study/study_controller.h"
#include "domain/disciplines/discipline_times.h"
#include "domain/insights/daily_progress.h"
#include "ui/kit/calendar_day_region.h"
#include "ui/kit/formatters.h"
#include "ui/kit/motion.h"
#include "ui/kit/tir_fonts.h"
#include "ui/pages/sessions/session_clock_region.h"

#include <QFontMetricsF>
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
constexpr int kDailyRingsShown = 4;
constexpr double kDailySweep = 1.5 * std::numbers::pi;

DisciplineRef dailyDiscipline(const StudyState &state, const QString &id)
{
    for (const DisciplineRef &d : state.disciplines())
        if (d && d->id == id)
            return d;
    return {};
}

QString dailyName(const StudyState &state, const QString &id)
{
    const DisciplineRef d = dailyDiscipline(state, id);
    return d ? d->name : u"Disciplina removida"_s;
}

QColor dailyColor(const StudyState &state, const QString &id)
{
    const DisciplineRef d = dailyDiscipline(state, id);
    return QColor::fromRgba(d ? d->color : kDailyGrey);
}

/** ms × 100 / total with one decimal and a decimal comma; 0,0 when total is 0. */
QString dailyShare(qint64 ms, qint64 total)
{
    const double share = total > 0 ? double(ms) * 100.0 / double(total) : 0.0;
    return QString::number(share, 'f', 1).replace(u'.', u',');
}

QString dailySharePercent(qint64 ms, qint64 total)
{
    return dailyShare(ms, total) + u"%"_s;
}

QString dailyEntryLabel(const StudyState &state, const DailyChartDay::Entry &e, qint64 total)
{
    return dailyName(state, e.id) + u": "_s + formatStudy(e.ms) + u" · "_s + dailyShare(e.ms, total)
        + u"% do dia"_s;
}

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
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, color);
    label->setPalette(p);
}

double dailyRho(double r, double w, double g, int i)
{
    return r - w / 2 - i * (w + g);
}

} // namespace

QString shortGoal(int minutes)
{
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
    const double w = std::clamp(0.62 * r / std::max(count, 1), 4.0, 0.16 * r);
    return {w, 0.4 * w};
}

std::optional<int> DailyRingsPainter::ringAt(QPointF position, double size, int count)
{
    const double r = size / 2;
    const auto [w, g] = metrics(size, count);
    const double dx = position.x() - r;
    const double dy = position.y() - r;
    double angle = std::atan2(dx, -dy);
    if (angle < 0)
        angle += 2 * std::numbers::pi;
    if (angle > kDailySweep)
        return std::nullopt;
    const double depth = r - std::sqrt(dx * dx + dy * dy);
    if (depth < 0)
        return std::nullopt;
    const int c = int(std::floor(depth / (w + g)));
    if (c < count && dailyRho(r, w, g, c) > w)
        return c;
    return std::nullopt;
}

bool DailyRingsPainter::differs(const DailyRingsPainter &next) const
{
    return highlight != next.highlight || rings != next.rings;
}

void DailyRingsPainter::paint(QPainter &painter, double size) const
{
    const double r = size / 2;
    const int n = int(rings.size());
    const auto [w, g] = metrics(size, n);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    // Qt's angles run counter-clockwise in sixteenths of a degree from three o'clock: straight up
    // is 90°, and a clockwise sweep is negative.
    const auto arc = [&](double rho, double fraction, const QColor &color) {
        QPen pen(color, w, Qt::SolidLine, Qt::RoundCap);
        painter.setPen(pen);
        const QRectF box(r - rho, r - rho, 2 * rho, 2 * rho);
        painter.drawArc(box, 90 * 16, -int(std::lround(fraction * 270 * 16)));
    };
    for (int i = 0; i < n; ++i) {
        const double rho = dailyRho(r, w, g, i);
        if (rho <= w)
            break;
        arc(rho, 1, QColor::fromRgba(kDailyTrack));
        const DailyRing &ring = rings[i];
        if (ring.fraction > 0) {
            QColor color = ring.color;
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
        if (ms > 0)
            day.ranked.append({id, ms});
    }
    std::sort(day.ranked.begin(), day.ranked.end(),
              [](const Entry &a, const Entry &b) { return a.ms != b.ms ? a.ms > b.ms : a.id < b.id; });
    day.goalMinutes = state.preferences().dailyGoalMinutes;
    day.progress = DailyGoal::progress(day.total, day.goalMinutes);
    day.percent = DailyGoal::percent(day.total, day.goalMinutes);
    day.rings.append({day.progress, DailyStudyChart::ringColor(day.total, day.goalMinutes)});
    for (qsizetype i = 0; i < std::min<qsizetype>(kDailyRingsShown, day.ranked.size()); ++i) {
        const Entry &e = day.ranked[i];
        day.rings.append({day.total > 0 ? double(e.ms) / double(day.total) : 0.0, dailyColor(state, e.id)});
    }
    return day;
}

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
    return 0;
}

QColor DailyStudyChart::ringColor(qint64 totalMs, int goalMinutes)
{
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
        setMouseTracking(true);
    }
    DailyRingsPainter painter;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        painter.paint(p, _extent);
    }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        const std::optional<int> c =
            DailyRingsPainter::ringAt(event->position(), _extent, int(_chart.day().rings.size()));
        if (c && *c >= 1 && *c - 1 < _chart.day().ranked.size())
            _chart.hover(_chart.day().ranked[*c - 1].id);
        else
            _chart.hover(std::nullopt);
    }
    void leaveEvent(QEvent *) override { _chart.hover(std::nullopt); }

private:
    DailyStudyChart &_chart;
    qreal _extent;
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

/** One discipline's row: dot, name, time and share, and the track under them. The row sits 8 px
 *  inside its DailyBar, so that the hovered bar's tint reaches 8 px beyond it on each side. */
class DailyBarFace final : public QWidget {
public:
    DailyBarFace(QString name, qint64 ms, qint64 total, QColor color)
        : _name(std::move(name))
        , _time(formatStudy(ms))
        , _share(dailySharePercent(ms, total))
        , _fraction(total > 0 ? double(ms) / double(total) : 0.0)
        , _color(std::move(color))
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const double width = this->width();
        constexpr double rowH = 20;
        p.setPen(Qt::NoPen);
        p.setBrush(_color);
        p.drawEllipse(QRectF(0, rowH / 2 - 4, 8, 8));
        const double rest = std::max(0.0, width - 8 - 8 - 8);
        const double nameW = rest * 3 / 5;
        const double valueW = rest * 2 / 5;
        const QFont nameFont = TirFonts::text(13, 500);
        p.setFont(nameFont);
        p.setPen(QColor::fromRgba(kDailyTotal));
        const QString name = QFontMetricsF(nameFont).elidedText(_name, Qt::ElideRight, nameW);
        p.drawText(QRectF(16, 0, nameW, rowH), Qt::AlignLeft | Qt::AlignVCenter, name);
        // The time and the share, scaled down together to fit their two parts of the width.
        QFont timeFont = TirFonts::text(13, 600);
        QFont shareFont = TirFonts::text(12);
        const double natural = QFontMetricsF(timeFont).horizontalAdvance(_time) + 8
            + QFontMetricsF(shareFont).horizontalAdvance(_share);
        if (natural > valueW && natural > 0) {
            const double k = std::max(0.3, valueW / natural);
            timeFont.setPixelSize(std::max(1, int(13 * k)));
            shareFont.setPixelSize(std::max(1, int(12 * k)));
        }
        const double shareW = QFontMetricsF(shareFont).horizontalAdvance(_share);
        p.setFont(shareFont);
        p.setPen(QColor::fromRgba(kDailyGrey));
        p.drawText(QRectF(width - shareW - 1, 0, shareW + 1, rowH), Qt::AlignRight | Qt::AlignVCenter,
                   _share);
        p.setFont(timeFont);
        p.setPen(_color);
        p.drawText(QRectF(width - shareW - 8 - valueW, 0, valueW, rowH), Qt::AlignRight | Qt::AlignVCenter,
                   _time);
        // The track.
        const QRectF track(0, rowH + 4, width, 3);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(kDailyTrack));
        p.drawRoundedRect(track, 1.5, 1.5);
        const double filled = std::clamp(_fraction, 0.0, 1.0) * width;
        if (filled > 0) {
            p.setBrush(_color);
            p.drawRoundedRect(QRectF(0, track.y(), filled, 3), 1.5, 1.5);
        }
    }

private:
    QString _name;
    QString _time;
    QString _share;
    double _fraction;
    QColor _color;
};

class DailyBar final : public QWidget {
public:
    static constexpr int kHeight = 4 + 20 + 4 + 3 + 4;

    DailyBar(DailyStudyChart &chart, const QString &id, QWidget *face, QColor color)
        : _chart(chart)
        , _id(id)
    {
        setObjectName(u"daily-bar-"_s + id);
        setFixedHeight(kHeight);
        _lit = new DailyBarLit(this);
        _lit->setObjectName(u"daily-bar-lit-"_s + id);
        _lit->color = std::move(color);
        _lit->hide();
        face->setParent(this);
        _face = face;
    }
    void setLit(bool lit) { _lit->setVisible(lit); }
    [[nodiscard]] bool isLit() const { return _lit->isVisible(); }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        _lit->setGeometry(rect());
        _face->setGeometry(8, 4, std::max(0, width() - 16), height() - 8);
    }
    void enterEvent(QEnterEvent *) override { _chart.hover(_id); }
    void leaveEvent(QEvent *) override
    {
        if (_chart.hovered() == _id)
            _chart.hover(std::nullopt);
    }

private:
    DailyStudyChart &_chart;
    QString _id;
    DailyBarLit *_lit = nullptr;
    QWidget *_face = nullptr;
};

/** One rebuild's widgets: the ring square and the column of the summary line and the bars. */
class DailyChartContent final : public QWidget {
public:
    DailyChartContent(DailyStudyChart &chart, const StudyState &state, DisciplineTimes totals)
        : _chart(chart)
        , day(DailyChartDay::of(state, totals))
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
        const double side = 0.31 * extent;
        _percent = dailyText({}, TirFonts::text(std::max(1.0, side * 0.5), 700), {}, u"daily-goal-percent"_s);
        _percent->setParent(_rings);
        _percent->setAlignment(Qt::AlignRight | Qt::AlignBottom);
        _percent->setAttribute(Qt::WA_TransparentForMouseEvents);
        _percent->setGeometry(QRectF(0.14 * extent, 0.14 * extent, side, side).toAlignedRect());

        _column = new QWidget(this);
        auto *column = new QVBoxLayout(_column);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(8);
        auto *summary = new QWidget;
        summary->setObjectName(u"daily-summary-line"_s);
        auto *line = new QHBoxLayout(summary);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        _studied = dailyText({}, TirFonts::text(16, 700), {}, u"daily-studied-total"_s);
        _caption = dailyText({}, TirFonts::text(12), QColor::fromRgba(kDailyGrey), u"daily-goal-caption"_s);
        line->addWidget(_studied, 0, Qt::AlignBottom);
        line->addWidget(_caption, 0, Qt::AlignBottom);
        line->addStretch(1);
        column->addWidget(summary);
        if (day.ranked.isEmpty()) {
            column->addWidget(dailyText(u"Nenhum tempo estudado hoje."_s, TirFonts::text(13),
                                        QColor::fromRgba(kDailyGrey), u"daily-bars-empty"_s));
        } else {
            auto *bars = new QWidget;
            bars->setObjectName(u"daily-bars"_s);
            auto *list = new QVBoxLayout(bars);
            list->setContentsMargins(0, 0, 0, 0);
            list->setSpacing(0);
            for (qsizetype i = 0; i < std::min<qsizetype>(kDailyBarsShown, day.ranked.size()); ++i) {
                const DailyChartDay::Entry &e = day.ranked[i];
                const QColor color = dailyColor(state, e.id);
                auto *bar = new DailyBar(
                    chart, e.id, new DailyBarFace(dailyName(state, e.id), e.ms, day.total, color), color);
                _bars.append({e.id, bar});
                list->addWidget(bar);
            }
            const qsizetype more = day.ranked.size() - kDailyBarsShown;
            if (more > 0)
                list->addWidget(
                    dailyText(more == 1 ? u"e mais 1 disciplina"_s : u"e mais %1 disciplinas"_s.arg(more),
                              TirFonts::text(12), QColor::fromRgba(kDailyGrey), u"daily-bars-more"_s));
            column->addWidget(bars);
        }
        column->addStretch(1);
        names.reserve(day.ranked.size());
        for (const DailyChartDay::Entry &e : day.ranked)
            names.append(dailyEntryLabel(state, e, day.total));
        colors.reserve(day.ranked.size());
        for (const DailyChartDay::Entry &e : day.ranked)
            colors.append(dailyColor(state, e.id));
        applyHover();
    }

    /** Shows the chart's hovered discipline, or the day as a whole. */
    void applyHover()
    {
        const std::optional<int> highlight = day.highlight(_chart.hovered());
        DailyRingsPainter next{.rings = day.rings, .highlight = highlight};
        if (_rings->painter.differs(next) || _rings->painter.rings.isEmpty()) {
            _rings->painter = std::move(next);
            _rings->update();
        }
        qsizetype lit = -1;
        if (highlight)
            for (qsizetype k = 0; k < day.ranked.size(); ++k)
                if (day.ranked[k].id == *_chart.hovered())
                    lit = k;
        if (lit >= 0) {
            const DailyChartDay::Entry &e = day.ranked[lit];
            setPercent(dailySharePercent(e.ms, day.total), colors[lit]);
            _studied->setText(formatStudy(e.ms));
            dailyRecolor(_studied, colors[lit]);
            _caption->setText(u"de "_s + formatStudy(day.total) + u" hoje"_s);
        } else {
            setPercent(QString::number(day.percent) + u"%"_s, day.rings.front().color);
            _studied->setText(formatStudy(day.total));
            dailyRecolor(_studied, QColor::fromRgba(kDailyTotal));
            _caption->setText(u"meta "_s + shortGoal(day.goalMinutes));
        }
        for (const auto &[id, bar] : _bars)
            bar->setLit(lit >= 0 && id == day.ranked[lit].id);
    }

    [[nodiscard]] bool besideAt(int width) const
    {
        return !_chart.adaptive() || width - _chart.extent() - 16 >= 200;
    }
    [[nodiscard]] int heightAt(int width) const
    {
        const int extent = _rings->width();
        if (besideAt(width)) {
            const int columnW = std::max(0, width - extent - 16);
            return std::max(extent, columnHeight(columnW));
        }
        return extent + 12 + columnHeight(width);
    }
    [[nodiscard]] int columnHeight(int width) const
    {
        QLayout *l = _column->layout();
        return l->hasHeightForWidth() ? l->heightForWidth(width) : l->sizeHint().height();
    }
    [[nodiscard]] int preferredWidth() const { return _rings->width() + 16 + 260; }
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override { return heightAt(width); }
    [[nodiscard]] QSize sizeHint() const override { return {preferredWidth(), heightAt(preferredWidth())}; }
    [[nodiscard]] QSize minimumSizeHint() const override
    {
        return {_rings->width(), heightAt(_rings->width())};
    }
    [[nodiscard]] const DailyRingsPainter &ringsPainter() const { return _rings->painter; }

    DailyStudyChart &_chart;
    DailyChartDay day;
    QStringList names;
    QList<QColor> colors;

protected:
    void resizeEvent(QResizeEvent *) override
    {
        const int w = width();
        const int extent = _rings->width();
        if (besideAt(w)) {
            _rings->move(0, 0);
            const int columnW = std::max(0, w - extent - 16);
            _column->setGeometry(extent + 16, 0, columnW, std::max(columnHeight(columnW), height()));
        } else {
            _rings->move(0, 0);
            _column->setGeometry(0, extent + 12, w, std::max(0, height() - extent - 12));
        }
    }

private:
    void setPercent(const QString &text, const QColor &color)
    {
        // As large as the box allows, down to fit its width.
        const double side = 0.31 * _chart.extent();
        QFont font = TirFonts::text(std::max(1.0, side * 0.55), 700);
        const double natural = QFontMetricsF(font).horizontalAdvance(text);
        if (natural > side)
            font.setPixelSize(std::max(1, int(font.pixelSize() * side / natural)));
        _percent->setFont(font);
        _percent->setText(text);
        dailyRecolor(_percent, color);
    }

    DailyRingsView *_rings = nullptr;
    QLabel *_percent = nullptr;
    QWidget *_column = nullptr;
    QLabel *_studied = nullptr;
    QLabel *_caption = nullptr;
    QList<std::pair<QString, DailyBar *>> _bars;
};

// The chart ------------------------------------------------------------------------------------------

DailyStudyChart::DailyStudyChart(StudyController &controller, qreal extent, bool adaptive, Clock &clock,
                                 QWidget *parent)
    : QWidget(parent)
    , _controller(&controller)
    , _extent(std::max<qreal>(50, extent))
    , _adaptive(adaptive)
{
    setObjectName(u"daily-summary-panel"_s);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(8, 8, 8, 8);
    // Midnight, resume and every change of the controller outside; each second of a running
    // block inside.
    auto *day = new CalendarDayRegion(
        &controller,
        [this] {
            if (!_controller)
                return static_cast<QWidget *>(nullptr);
            return static_cast<QWidget *>(new SessionClockRegion(
                *_controller, [this] { return build(); }, !reducedMotion()));
        },
        clock);
    root->addWidget(day);
}

DailyStudyChart::~DailyStudyChart() = default;

QWidget *DailyStudyChart::build()
{
    if (!_controller)
        return nullptr;
    auto *content = new DailyChartContent(*this, *_controller->state(), _controller->todayStudyTotals());
    _content = content;
    updateLabel();
    return content;
}

void DailyStudyChart::hover(const std::optional<QString> &id)
{
    if (id == _hovered)
        return;
    _hovered = id;
    if (_content)
        _content->applyHover();
}

const DailyChartDay &DailyStudyChart::day() const
{
    static const DailyChartDay none;
    return _content ? _content->day : none;
}

const DailyRingsPainter &DailyStudyChart::ringsPainter() const
{
    static const DailyRingsPainter none;
    return _content ? _content->ringsPainter() : none;
}

void DailyStudyChart::updateLabel()
{
    const DailyChartDay &d = _content->day;
    QString label = QString::number(d.percent) + u"% da meta diária de "_s + shortGoal(d.goalMinutes)
        + u". "_s + formatStudy(d.total) + u" estudado hoje. "_s;
    label += d.total == 0 ? u"Nenhum tempo estudado hoje"_s : _content->names.join(u'\n');
    setAccessibleName(label);
}

} // namespace tirven
