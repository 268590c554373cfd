/*
 * Builds the study timeline panel: a header of toggles, a bar chart and a line chart sharing one
 * scroll area, and a detail box below, all fed by the latest setInputs(). Clicks and hovers change
 * small pieces of state, mostly through changeWithFades(), which records opacities, applies the
 * change and starts fades towards the new resting levels. refresh() derives totals, averages and
 * comparison values before the header and the detail read them; layoutChart() deals with sizes
 * separately. Opacities and growth are computed from the clock on demand, while one shared timer
 * repaints both charts until nothing moves.
 */
#include "ui/pages/insights/study_timeline.h"

#include "ui/pages/insights/insights_text.h"

#include "domain/online/online_keys.h"
#include "ui/kit/formatters.h"
#include "ui/kit/motion.h"
#include "ui/kit/panel.h"
#include "ui/kit/surfaces.h"
#include "ui/kit/thin_scroll_bar.h"
#include "ui/kit/tir_button.h"
#include "ui/kit/tir_button_base.h"
#include "ui/kit/tir_buttons.h"
#include "ui/kit/tir_colors.h"
#include "ui/kit/tir_fonts.h"
#include "ui/kit/tir_form_icon.h"
#include "ui/kit/tir_ghost_toggle.h"
#include "ui/kit/tir_menu.h"
#include "ui/kit/widget_colors.h"
#include "ui/pages/insights/study_timeline_charts.h"

#include <QBoxLayout>
#include <QEasingCurve>
#include <QEvent>
#include <QFontMetricsF>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QWidgetAction>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

// Time the bars take to grow in; startGrowIn() doubles it for the lines, which gives them 1400 ms.
constexpr int kGrowInMs = 700;
// The change between bars and lines, and the fades of value labels and segments.
constexpr int kKindFadeMs = 220;
constexpr int kLabelFadeMs = 150;
// Period of the shared animation timer, roughly 60 repaints a second. Progress comes from the
// clock and not from counting ticks, so a late tick skips ahead instead of slowing the animation.
constexpr qint64 kFrameMs = 16;

// Makes an empty label with its object name, font and colour set; callers fill in the text. The
// plain format matters because discipline and community names pass through here: with Qt's
// automatic format a name that looks like markup would be rendered as rich text.
QLabel *textLabel(const QString &key, qreal size, int weight, QRgb color, QWidget *parent)
{
    auto *label = newInsightsLabel(QString(), parent);
    label->setObjectName(key);
    label->setFont(TirFonts::text(size, weight));
    setTextColor(label, QColor::fromRgba(color));
    label->setTextFormat(Qt::PlainText);
    return label;
}

// The look of the small toggles in the timeline's header: bare, the accent once selected.
TirButtonStyle headerToggleStyle(const QWidget *button)
{
    // The accent is read once per call and captured by value, so the two functions stay valid
    // after the widget lookup. The paint events ask for the style again each time, which lets a
    // changed accent show at the next repaint.
    TirButtonStyle style = tirBareIconStyle();
    const QColor accent = brandAccent(button);
    style.background = [accent](TirStates s) {
        return s.testFlag(TirState::selected) ? TirColors::withAlpha(accent, 0.16) : QColor(Qt::transparent);
    };
    style.foreground = [accent](TirStates s) {
        return s.testFlag(TirState::selected) ? accent : QColor::fromRgba(TirColors::muted);
    };
    style.radius = 6;
    style.fixedSize = QSizeF(30, 26);
    return style;
}

// One button of the kind toggle: a small bar-chart or line-chart glyph.
class ChartKindButton final : public TirButtonBase {
public:
    // The kind is fixed at construction and picks the glyph, the object name and the tooltip,
    // which doubles as the accessible name because the button has no text. Whether it looks chosen
    // comes from refreshHeader(), not from the click.
    ChartKindButton(bool lines, QWidget *parent)
        : TirButtonBase(parent)
        , _lines(lines)
    {
        setObjectName(lines ? u"report-chart-lines"_s : u"report-chart-bars"_s);
        setToolTip(lines ? u"Linhas"_s : u"Barras"_s);
        setAccessibleName(toolTip());
        setFixedSize(30, 26);
        setCursor(Qt::PointingHandCursor);
    }
    [[nodiscard]] TirButtonStyle buttonStyle() const override { return headerToggleStyle(this); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const TirButtonStyle style = buttonStyle();
        paintBox(painter, style);
        painter.setRenderHint(QPainter::Antialiasing);
        // Only the selected state reaches the ink, so hovering or pressing leaves the glyph's
        // colour alone.
        const QColor ink = style.foregroundAt(isSelected() ? TirStates(TirState::selected) : TirStates());
        // Centres a 16 × 16 drawing box in the button: at 30 × 26 the origin moves to (7, 5), and
        // the coordinates below are relative to that point.
        painter.translate(width() / 2.0 - 8, height() / 2.0 - 8);
        if (_lines) {
            QPainterPath path;
            path.moveTo(1, 12);
            path.lineTo(5.5, 7);
            path.lineTo(9.5, 10);
            path.lineTo(15, 3);
            painter.setPen(QPen(ink, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter.drawPath(path);
        } else {
            painter.setPen(Qt::NoPen);
            painter.setBrush(ink);
            painter.drawRoundedRect(QRectF(2, 8, 3, 7), 1, 1);
            painter.drawRoundedRect(QRectF(6.5, 3, 3, 12), 1, 1);
            painter.drawRoundedRect(QRectF(11, 6, 3, 9), 1, 1);
        }
    }

private:
    bool _lines;
};

// The comparison switch: a trophy, filled and in the accent while the comparison shows.
class CompareToggle final : public TirButtonBase {
public:
    // Sets no tooltip or accessible name, unlike the other header buttons: both depend on the
    // comparison's title and state, so refreshCompareControl() writes them.
    explicit CompareToggle(QWidget *parent)
        : TirButtonBase(parent)
    {
        setObjectName(u"report-compare"_s);
        setFixedSize(30, 26);
        setCursor(Qt::PointingHandCursor);
    }
    [[nodiscard]] TirButtonStyle buttonStyle() const override { return headerToggleStyle(this); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const TirButtonStyle style = buttonStyle();
        paintBox(painter, style);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool active = isSelected();
        const QColor ink = style.foregroundAt(active ? TirStates(TirState::selected) : TirStates());
        painter.translate(width() / 2.0 - 8, height() / 2.0 - 8);
        // The cup is a closed outline, so it can be filled when active. The handles form a
        // separate path because they must stay open curves in both states.
        QPainterPath cup;
        cup.moveTo(4, 2);
        cup.lineTo(12, 2);
        cup.lineTo(12, 6);
        cup.cubicTo(12, 9, 10, 10.5, 8, 10.5);
        cup.cubicTo(6, 10.5, 4, 9, 4, 6);
        cup.closeSubpath();
        QPainterPath handles;
        handles.moveTo(4, 3.5);
        handles.cubicTo(1, 3.5, 1, 7.5, 4.5, 7.5);
        handles.moveTo(12, 3.5);
        handles.cubicTo(15, 3.5, 15, 7.5, 11.5, 7.5);
        const QPen pen(ink, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter.setPen(pen);
        painter.setBrush(active ? QBrush(ink) : QBrush(Qt::NoBrush));
        painter.drawPath(cup);
        // The brush has to go before the handles are drawn: QPainter fills open curves as if they
        // were closed, which would turn the handles into solid lumps while the comparison is on.
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(handles);
        painter.drawLine(QPointF(8, 10.5), QPointF(8, 13));
        painter.drawLine(QPointF(5, 14), QPointF(11, 14));
    }
};

// Opens the comparison's source menu: a small drop-down arrow.
class CompareMenuButton final : public TirButtonBase {
public:
    explicit CompareMenuButton(QWidget *parent)
        : TirButtonBase(parent)
    {
        setObjectName(u"report-compare-menu"_s);
        setToolTip(u"Escolher com quem comparar"_s);
        setAccessibleName(toolTip());
        setFixedSize(20, 26);
        setCursor(Qt::PointingHandCursor);
    }
    [[nodiscard]] TirButtonStyle buttonStyle() const override
    {
        TirButtonStyle style = tirBareIconStyle();
        // Replaces the background for all states with transparent, so the arrow dims when disabled
        // but gets no box behind it.
        style.background = [](TirStates) { return QColor(Qt::transparent); };
        style.foreground = [](TirStates s) { return chartInk(s.testFlag(TirState::disabled) ? 0.4 : 1); };
        style.radius = 6;
        style.fixedSize = QSizeF(20, 26);
        return style;
    }

private:
    static QColor chartInk(qreal alpha)
    {
        return TirColors::withAlpha(QColor::fromRgba(TirColors::muted), alpha);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const TirButtonStyle style = buttonStyle();
        paintBox(painter, style);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(chartInk(isEnabled() ? 1 : 0.4));
        // The arrow hangs from a point one pixel below the middle. In the 20 × 26 button that is
        // (10, 14), giving corners at (6, 12), (14, 12) and (10, 16.5).
        const QPointF c(width() / 2.0, height() / 2.0 + 1);
        painter.drawPolygon(QPolygonF({c + QPointF(-4, -2), c + QPointF(4, -2), c + QPointF(0, 2.5)}));
    }
};

// One source of the comparison menu: a tick, the title and a grey subtitle. The menu takes the
// pointer itself, so a click or Enter anywhere on the entry triggers its action.
QWidgetAction *compareEntry(QMenu *menu, const QString &key, const QString &title, const QString &subtitle,
                            std::optional<bool> ticked)
{
    auto *action = new QWidgetAction(menu);
    action->setObjectName(key);
    // No text on the action: the menu would paint it over the entry's own title.
    auto *entry = new QWidget(menu);
    entry->setObjectName(key + u"-entry"_s);
    // Title and subtitle are joined into one accessible name, such as "Amigos. Média dos amigos…",
    // since the entry's action carries no text that could be read out.
    entry->setAccessibleName(subtitle.isEmpty() ? title : title + u". "_s + subtitle);
    entry->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *row = new QHBoxLayout(entry);
    row->setContentsMargins(12, 6, 16, 6);
    row->setSpacing(8);
    // Three cases: true draws the tick, false keeps an empty label of the same 16 px so that the
    // titles line up, and no value leaves the column out for entries that are not a source to
    // choose.
    if (ticked) {
        auto *tick = new QLabel(*ticked ? u"✓"_s : QString(), entry);
        tick->setObjectName(key + u"-tick"_s);
        tick->setFixedWidth(16);
        tick->setFont(TirFonts::text(14, 700));
        setTextColor(tick, brandAccent(menu));
        row->addWidget(tick);
    }
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    QLabel *name = textLabel(key + u"-title"_s, 14, 500, TirColors::lightInk, entry);
    name->setText(title);
    texts->addWidget(name);
    if (!subtitle.isEmpty()) {
        QLabel *under = textLabel(key + u"-subtitle"_s, 12, 400, TirColors::muted, entry);
        under->setText(subtitle);
        texts->addWidget(under);
    }
    row->addLayout(texts, 1);
    // The action takes ownership of the entry widget here, and the action itself belongs to the
    // menu, so both go when the menu is deleted.
    action->setDefaultWidget(entry);
    menu->addAction(action);
    return action;
}

// The 8 px dot before a community subject; a ring for the other subjects.
class SubjectDot final : public QWidget {
public:
    // A ring marks the collected "other" subjects, a filled dot a subject with a name of its own.
    SubjectDot(QColor color, bool ring, QWidget *parent)
        : QWidget(parent)
        , _color(color)
        , _ring(ring)
    {
        setFixedSize(8, 8);
    }
    [[nodiscard]] QColor color() const { return _color; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (_ring) {
            painter.setPen(QPen(_color, 1));
            painter.setBrush(Qt::NoBrush);
            // The one pixel pen straddles the outline, so the circle is inset by half a pixel; the
            // stroke then covers 0 to 8 and is not cut off at the widget's edge.
            painter.drawEllipse(QRectF(0.5, 0.5, 7, 7));
        } else {
            painter.setPen(Qt::NoPen);
            painter.setBrush(_color);
            painter.drawEllipse(QRectF(0, 0, 8, 8));
        }
    }

private:
    QColor _color;
    bool _ring;
};

// The framed group of the kind toggle.
class FramedGroup final : public QWidget {
public:
    // Creates just the empty row. The owner adds its buttons through layout(), and the 2 px
    // margins keep them off the painted frame.
    explicit FramedGroup(QWidget *parent)
        : QWidget(parent)
    {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(2, 2, 2, 2);
        row->setSpacing(2);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath frame;
        // The half pixel inset centres the one pixel border on whole pixels, so it stays sharp and
        // inside the widget.
        frame.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        painter.fillPath(frame, surfaces(this).inset());
        painter.setPen(QPen(TirColors::hairline(), 1));
        painter.drawPath(frame);
    }
};

} // namespace

// Builds the whole widget tree once; later changes only show, hide or refill its parts. The stored
// and the shown kind start equal, and drift apart when the user clicks a kind before the stored
// choice follows.
StudyTimeline::StudyTimeline(bool lines, std::function<void(bool)> onLinesChanged, SelectFn onSelect,
                             qreal textScale, Clock &clock, QWidget *parent)
    : QWidget(parent)
    , _textScale(textScale)
    , _clock(clock)
    , _onLinesChanged(std::move(onLinesChanged))
    , _onSelect(std::move(onSelect))
    , _storedLines(lines)
    , _lines(lines)
    , _switches(lines ? 1 : 0)
{
    setObjectName(u"report-timeline"_s);
    setAccessibleName(u"Linha do tempo do estudo"_s);
    // A report with one empty bucket stands in until setInputs() brings a real one. The methods
    // dereference the report without checking it, so it must not be null at any time; setInputs()
    // keeps the same rule.
    _inputs.report = std::make_shared<StudyReport>(StudyReport{.buckets = {ReportBucket{}}});
    // Floor for the area heights: a text scale of 0.8 still leaves 200 px for the chart and 72 px
    // for the detail, while 1.5 gives 300 and 108. Fonts use the unfloored scale.
    const qreal s = std::max<qreal>(1, textScale);

    auto *body = new QWidget;
    _column = new QVBoxLayout(body);
    _column->setContentsMargins(0, 0, 0, 0);
    _column->setSpacing(8);

    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    _title = textLabel(u"report-timeline-title"_s, 16 * textScale, 700, TirColors::lightInk, body);
    _title->setMinimumWidth(0);
    // With the Ignored policy the title's text length has no say in the layout: it takes the width
    // the buttons leave. Otherwise a long title would widen the whole panel's minimum.
    _title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    header->addWidget(_title, 1);
    _values = new TirGhostToggle(
        false, QString(), [this] { setHideValues(!_hideValues); }, body);
    _values->setObjectName(u"report-hide-values"_s);
    header->addWidget(_values);
    _compareGroup = new FramedGroup(body);
    _compareGroup->setObjectName(u"report-compare-control"_s);
    _compareGroup->setAccessibleName(u"Comparação"_s);
    _compareToggle = new CompareToggle(_compareGroup);
    _compareMenuButton = new CompareMenuButton(_compareGroup);
    _compareGroup->layout()->addWidget(_compareToggle);
    _compareGroup->layout()->addWidget(_compareMenuButton);
    // Reads the inputs at the time of the click, so the callback is that of the latest
    // setInputs(). Nothing is switched here: the handler asks for the opposite of the present
    // state, and the trophy follows compare->on at a later refresh. Monthly reports ignore the
    // click.
    connect(_compareToggle, &QAbstractButton::clicked, this, [this] {
        const std::optional<TimelineCompare> &compare = _inputs.compare;
        if (compare && !_inputs.report->monthly && compare->onToggle)
            compare->onToggle(!compare->on);
    });
    connect(_compareMenuButton, &QAbstractButton::clicked, this, [this] { openCompareMenu(); });
    header->addWidget(_compareGroup);
    auto *kinds = new FramedGroup(body);
    kinds->setObjectName(u"report-chart-kind"_s);
    kinds->setAccessibleName(u"Tipo de gráfico"_s);
    _barsKind = new ChartKindButton(false, kinds);
    _linesKind = new ChartKindButton(true, kinds);
    kinds->layout()->addWidget(_barsKind);
    kinds->layout()->addWidget(_linesKind);
    connect(_barsKind, &QAbstractButton::clicked, this, [this] { setLines(false); });
    connect(_linesKind, &QAbstractButton::clicked, this, [this] { setLines(true); });
    header->addWidget(kinds);
    _column->addLayout(header);

    // Caption, legends and note share this row and take turns: refreshHeader() and
    // refreshCompareControl() hide those that have nothing to say. Bars by day show the caption,
    // lines by day the legend, and monthly lines show both.
    auto *captionRow = new QHBoxLayout;
    captionRow->setSpacing(12);
    _caption = textLabel(u"report-timeline-caption"_s, 12, 400, TirColors::muted, body);
    _caption->setWordWrap(true);
    captionRow->addWidget(_caption);
    _legend = new TimelineLegend(body);
    captionRow->addWidget(_legend, 1);
    auto *compareLegend = new TimelineLegend(body);
    compareLegend->setObjectName(u"report-compare-legend"_s);
    _compareLegend = compareLegend;
    captionRow->addWidget(_compareLegend);
    _compareNote = textLabel(u"report-compare-note"_s, 12, 400, TirColors::muted, body);
    _compareNote->setWordWrap(true);
    captionRow->addWidget(_compareNote, 1);
    _column->addLayout(captionRow);

    _scroll = new QScrollArea(body);
    _scroll->setObjectName(u"report-chart-area"_s);
    _scroll->setFrameShape(QFrame::NoFrame);
    // The area must not resize its content, because layoutChart() gives the charts a width that
    // may exceed the viewport; that excess is what scrolls.
    _scroll->setWidgetResizable(false);
    _scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Initial policy only; layoutChart() later sets the bar explicitly on or off.
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    _scroll->viewport()->setAutoFillBackground(false);
    _scroll->horizontalScrollBar()->setObjectName(u"report-chart-scrollbar"_s);
    makeThinScrollBar(_scroll->horizontalScrollBar());
    _scroll->setMinimumHeight(int(200 * s));
    _scroll->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Both charts are children of this plain widget and no layout arranges them, so they can lie
    // over each other during the cross-fade.
    auto *charts = new QWidget;
    charts->setAutoFillBackground(false);
    _bars = new TimelineBarsView(*this, charts);
    _lineChart = new TimelineLinesView(*this, charts);
    _scroll->setWidget(charts);
    // Needed a second time: QScrollArea::setWidget() turns background filling on, which would
    // cover the panel's own surface.
    charts->setAutoFillBackground(false);
    _column->addWidget(_scroll, 1);
    // The scroll area can change height while the timeline keeps its size, for instance when the
    // caption wraps or disappears, so its resizes are watched as well.
    _scroll->installEventFilter(this);

    _detailRow = new QWidget(body);
    auto *detailLayout = new QBoxLayout(QBoxLayout::LeftToRight, _detailRow);
    detailLayout->setContentsMargins(0, 0, 0, 0);
    detailLayout->setSpacing(12);
    _detailBox = new QScrollArea(_detailRow);
    _detailBox->setObjectName(u"report-detail-box"_s);
    _detailBox->setFrameShape(QFrame::NoFrame);
    _detailBox->setWidgetResizable(true);
    _detailBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _detailBox->viewport()->setAutoFillBackground(false);
    makeThinScrollBar(_detailBox->verticalScrollBar());
    // The fixed height keeps the chart still while details change: a day with many disciplines
    // scrolls inside this box instead of taking room from the chart above.
    _detailBox->setFixedHeight(int(72 * s));
    detailLayout->addWidget(_detailBox, 1);
    _add = new TirButton(u"Registrar estudo"_s, TirButtonKind::outlined, _detailRow);
    _add->setObjectName(u"report-add-study"_s);
    _add->setAccessibleName(u"Registrar estudo"_s);
    _add->setLeadingIcon(new TirFormIcon(TirFormGlyph::plus));
    // The callback is looked up on each click, so a later setInputs() replaces it without a new
    // connection.
    connect(_add, &QAbstractButton::clicked, this, [this] {
        if (_inputs.onAddStudy)
            _inputs.onAddStudy();
    });
    detailLayout->addWidget(_add, 0, Qt::AlignTop | Qt::AlignRight);
    _detailRow->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    _column->addWidget(_detailRow);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new Panel(body, 16, PanelVariant::chart));

    // Comes last because refresh() touches the labels, toggles, charts and detail box created
    // above. Sizes wait for the show and resize events, when the viewport has a real width.
    refresh();
}

StudyTimeline::~StudyTimeline() = default;

// Takes over new inputs and decides how much of the user's state survives. The same report object
// keeps selection and hover, even when goals or comparison change; a different object, compared by
// address, clears the selection.
void StudyTimeline::setInputs(StudyTimelineInputs inputs)
{
    // Must be worked out before the inputs are moved below. A null report also counts as another
    // one, since the stored report is not null.
    const bool another = inputs.report.get() != _inputs.report.get();
    // The chosen comparison bar belongs to one series: another source or community has other
    // bars, and nothing would load the subjects of the old one's day for it.
    const auto series = [](const std::optional<TimelineCompare> &compare) {
        if (!compare)
            return std::optional<std::pair<CompareSource, std::optional<QString>>>();
        // The community's name counts only while the source is the group. Renaming it under
        // "Desempenho geral" keeps the chosen comparison bar; under the group source the same
        // change drops it. A comparison that appears or vanishes differs too.
        return std::optional(std::pair(compare->source,
                                       compare->source == CompareSource::group ? compare->groupName
                                                                               : std::optional<QString>()));
    };
    if (series(inputs.compare) != series(_inputs.compare))
        _compareSelected = false;
    _inputs = std::move(inputs);
    if (!_inputs.report)
        _inputs.report = std::make_shared<StudyReport>(StudyReport{.buckets = {ReportBucket{}}});
    if (another) {
        // Another report starts with every label and segment at rest.
        _valueFades.clear();
        _segmentFades.clear();
        _selected.reset();
        _selectedDiscipline.reset();
        _compareSelected = false;
        _hoveredSegment.reset();
        // The hovered bar is kept if the new report still has that index: hovering bar 3 survives
        // a change to 7 buckets, bar 9 does not.
        if (_hovered && *_hovered >= _inputs.report->buckets.size())
            _hovered.reset();
    }
    refresh();
    layoutChart();
}

// Applies the saved choice without reporting back. If bars are stored and the user clicks lines, a
// page refresh still passing bars returns early and leaves the lines in place. Once the page
// passes lines, the kind already matches, so the value is noted and nothing animates.
void StudyTimeline::setStoredLines(bool lines)
{
    // The page passes the stored choice on every refresh: the same one changes nothing.
    if (lines == _storedLines)
        return;
    if (lines != _lines) {
        // Must be read before _lines changes, because without a running fade the level is derived
        // from it. Coming from bars it gives 0 and the fade runs from 0 to 1; read afterwards it
        // would give 1 and there would be nothing to fade.
        const qreal from = kindLevel();
        _lines = lines;
        ++_switches;
        startGrowIn();
        startKindFade(from);
    }
    _storedLines = lines;
    refresh();
    layoutChart();
}

// With a height the panel is pinned to it; without one the layout decides again.
void StudyTimeline::setPanelHeight(std::optional<int> height)
{
    _panelHeight = height;
    if (height)
        setFixedHeight(*height);
    else {
        // setFixedHeight() sets both the minimum and the maximum, so both must be released for the
        // panel to stretch again.
        setMinimumHeight(0);
        setMaximumHeight(QWIDGETSIZE_MAX);
    }
}

// Drops selection and segment hover without calling _onSelect and without starting fades, unlike a
// second click in select(). Callers already know the selection is gone.
void StudyTimeline::clearSelection()
{
    _selected.reset();
    _selectedDiscipline.reset();
    _compareSelected = false;
    _hoveredSegment.reset();
    refresh();
}

// Selects a bar, or one discipline within it, and tells _onSelect. Repeating the same choice
// clears it: select(3) twice ends with nothing selected, while select(3) followed by a discipline
// of bar 3 narrows the selection. Indexes outside the report are ignored.
void StudyTimeline::select(int index, const std::optional<QString> &disciplineId)
{
    const QList<ReportBucket> &buckets = _inputs.report->buckets;
    if (index < 0 || index >= buckets.size())
        return;
    // The comparison flag is part of the test: if the day's comparison bar is selected, clicking
    // its study bar switches over to it instead of clearing the selection.
    const bool off = _selected == index && _selectedDiscipline == disciplineId && !_compareSelected;
    changeWithFades(
        [&] {
            _selected = off ? std::nullopt : std::optional<int>(index);
            _selectedDiscipline = off ? std::nullopt : disciplineId;
            _compareSelected = false;
            refresh();
        },
        {index});
    // Called after the state and the detail are updated. When the selection was cleared the index
    // is empty, yet the label still names the bar that was clicked.
    if (_onSelect)
        _onSelect(_selected, label(index), _selectedDiscipline);
}

// Counterpart of select() for the comparison bar of a day. It shares _selected with the study
// bars, so one day at most is selected, and _compareSelected tells which of the two bars is meant.
void StudyTimeline::selectCompare(int index)
{
    const QList<ReportBucket> &buckets = _inputs.report->buckets;
    if (index < 0 || index >= buckets.size())
        return;
    const bool off = _selected == index && _compareSelected;
    changeWithFades(
        [&] {
            _selected = off ? std::nullopt : std::optional<int>(index);
            _selectedDiscipline.reset();
            _compareSelected = !off;
            refresh();
        },
        {index});
    // Subjects are requested when a bar is chosen, not when it is cleared. The detail was already
    // rebuilt by then, so a day without data shows "Carregando as disciplinas…" until a later
    // refresh finds its state.
    if (!off && _inputs.compare && _inputs.compare->loadCommunitySubjects)
        _inputs.compare->loadCommunitySubjects(buckets[index].start.toLocal().date());
    if (_onSelect)
        _onSelect(_selected, label(index), std::nullopt);
}

// Builds and opens the menu of comparison sources; monthly reports have none. Choosing an entry
// just calls back, so the ticks, the title and the bars change with the next inputs.
void StudyTimeline::openCompareMenu()
{
    if (!_inputs.compare || _inputs.report->monthly)
        return;
    const TimelineCompare &compare = *_inputs.compare;
    if (compare.refresh)
        compare.refresh();
    // Built for this opening only: its ticks and titles follow the account of the moment.
    auto *menu = new TirMenu(_compareMenuButton);
    menu->setObjectName(u"report-compare-list"_s);
    menu->setAccessibleName(u"Com quem comparar"_s);
    // Frees the menu when it closes, so repeated openings do not pile up under the button.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const bool group = compare.groupName.has_value();
    // The callbacks are copied because popup() returns at once: by the time an entry is triggered,
    // this method has ended and setInputs() may have replaced the inputs they came from.
    const std::function<void(CompareSource)> onSource = compare.onSource;
    const std::function<void()> openAccount = compare.openAccountPage;
    const auto choose = [onSource](CompareSource source) {
        return [onSource, source] {
            if (onSource)
                onSource(source);
        };
    };
    const auto account = [openAccount] {
        if (openAccount)
            openAccount();
    };
    connect(compareEntry(menu, u"report-compare-general"_s, u"Desempenho geral"_s,
                         u"Média de todos que participam"_s, compare.source == CompareSource::general),
            &QAction::triggered, menu, choose(CompareSource::general));
    connect(compareEntry(menu, u"report-compare-friends"_s, u"Amigos"_s,
                         u"Média dos amigos escolhidos na Rede de estudos"_s,
                         compare.source == CompareSource::friends),
            &QAction::triggered, menu, choose(CompareSource::friends));
    // This entry serves two situations. With a community it carries its name and selects the group
    // source; without one it invites the user to choose and opens the account page instead, since
    // there is nothing to compare with yet.
    QWidgetAction *own =
        compareEntry(menu, u"report-compare-group"_s, compare.groupName.value_or(u"Minha comunidade"_s),
                     group ? u"Escolhida no site do Tirven"_s : u"Escolha a sua no site do Tirven"_s,
                     compare.source == CompareSource::group);
    if (group)
        connect(own, &QAction::triggered, menu, choose(CompareSource::group));
    else
        connect(own, &QAction::triggered, menu, account);
    menu->addSeparator();
    connect(compareEntry(menu, u"report-compare-site"_s,
                         group ? u"Mudar de comunidade no site…"_s : u"Escolher comunidade no site…"_s,
                         QString(), std::nullopt),
            &QAction::triggered, menu, account);
    menu->popup(_compareMenuButton->mapToGlobal(QPoint(0, _compareMenuButton->height())));
}

// Moves the hover to another bar, or to none. Repeated pointer moves over the same bar stop at the
// comparison, which spares a rebuild of the detail box.
void StudyTimeline::hover(std::optional<int> index)
{
    if (index == _hovered)
        return;
    // The new index is passed along because it is not yet hovered when the opacities are recorded;
    // the bar being left is found through _hovered.
    changeWithFades(
        [&] {
            _hovered = index;
            refresh();
        },
        {index});
}

// Sets the hovered piece of a bar, a pair of bucket index and discipline id. Moving the argument
// inside the change is fine because changeWithFades() runs the change exactly once on either path.
void StudyTimeline::hoverSegment(std::optional<Segment> segment)
{
    if (segment == _hoveredSegment)
        return;
    changeWithFades(
        [&] {
            _hoveredSegment = std::move(segment);
            refresh();
        },
        {});
}

// The user's own switch of kind, as opposed to setStoredLines(): it reports through
// _onLinesChanged so the choice can be saved. The saved value returning later finds the kind
// already in place.
void StudyTimeline::setLines(bool lines)
{
    if (lines == _lines)
        return;
    const qreal from = kindLevel();
    _lines = lines;
    ++_switches;
    // Segment hover and fades belong to the bars; left in place they would still be there when the
    // bars return.
    _hoveredSegment.reset();
    _segmentFades.clear();
    startGrowIn();
    startKindFade(from);
    refresh();
    layoutChart();
    if (_onLinesChanged)
        _onLinesChanged(lines);
}

// Hides or shows the standing labels; the hovered and the selected bar keep theirs in both cases.
// No extra index is needed, since labelled, hovered and selected bars are recorded anyway.
void StudyTimeline::setHideValues(bool hide)
{
    changeWithFades(
        [&] {
            _hideValues = hide;
            refresh();
        },
        {});
}

// The goal is per day, so a bucket holding one or more months has none to be measured against.
std::optional<qint64> StudyTimeline::goal() const
{
    if (_inputs.report->monthly)
        return std::nullopt;
    return _inputs.goalMs;
}

// Highest value the chart has to fit: with a goal of 2 h, a best day of 3 h and a comparison peak
// of 4 h it is 4 h. Including the goal keeps its line in view on weak weeks. The result is 0 when
// all are zero or absent.
qint64 StudyTimeline::scaleMax() const
{
    qint64 top = goal().value_or(0);
    for (qint64 total : _totals)
        top = std::max(top, total);
    if (_compareValues) {
        for (const std::optional<qint64> &value : *_compareValues)
            top = std::max(top, value.value_or(0));
    }
    return top;
}

ChartLineColors StudyTimeline::lineColors() const
{
    return chartLineColors(brandAccent(this));
}

// Returns an empty text for an index outside the report, so callers need no check of their own.
QString StudyTimeline::label(int index) const
{
    const QList<ReportBucket> &buckets = _inputs.report->buckets;
    if (index < 0 || index >= buckets.size())
        return {};
    return timelineLabel(*_inputs.report, buckets[index]);
}

// Width kept for one bar's texts, measured from a sample date in regular weight and a sample
// duration in bold, each at the scaled size. The wider one counts, plus 12 px so neighbours do not
// touch.
qreal StudyTimeline::labelWidth() const
{
    const qreal day = QFontMetricsF(TirFonts::text(11 * _textScale, 400)).horizontalAdvance(u"qua 30/09"_s);
    const qreal time = QFontMetricsF(TirFonts::text(11 * _textScale, 700)).horizontalAdvance(u"10h 00min"_s);
    return std::max(day, time) + 12;
}

// Resting rule for a value label. Hiding the values affects only the standing labels: pointing at
// a bar or selecting it still reveals its value.
bool StudyTimeline::showsValue(int index, const QList<int> &labeled) const
{
    return (!_hideValues && labeled.contains(index)) || _hovered == index || _selected == index;
}

// The discipline to keep bright. A hovered segment outranks the selected discipline, which takes
// over again when the pointer leaves; without either, none is dimmed.
std::optional<QString> StudyTimeline::highlighted() const
{
    if (_hoveredSegment)
        return _hoveredSegment->second;
    return _selectedDiscipline;
}

QWidget *StudyTimeline::chart() const
{
    return _lines ? _lineChart : _bars;
}

// Starts the growth from zero for the current kind. Under reduced motion the duration is 0 and the
// chart stands at full size at once. Callers raise _switches first, because a count of zero also
// means no animation.
void StudyTimeline::startGrowIn()
{
    const int duration = _switches != 0 && !reducedMotion() ? kGrowInMs : 0;
    _growMs = _lines ? 2 * duration : duration;
    // Remembered with the animation so that growIn() uses the curve matching the duration set
    // here.
    _growLines = _lines;
    _growStartUs = _clock.elapsedUs();
    if (_growMs > 0)
        ensureMotion();
}

// Growth from 0 to 1, eased. The clock counts microseconds and the duration is in milliseconds,
// hence the factor 1000: 350 ms after the start t is 0.5 for bars and 0.25 for lines.
qreal StudyTimeline::growIn() const
{
    if (_growMs <= 0)
        return 1;
    const qreal t = qreal(_clock.elapsedUs() - _growStartUs) / (_growMs * 1000.0);
    // A finished growth gives exactly 1, even if the tick that clears _growMs has not run yet.
    if (t >= 1)
        return 1;
    static const QEasingCurve linesCurve(QEasingCurve::InOutCubic);
    static const QEasingCurve barsCurve(QEasingCurve::OutCubic);
    return ease(_growLines ? linesCurve : barsCurve, t);
}

void StudyTimeline::startKindFade(qreal from)
{
    // No cross-fade where the grow-in has no time either.
    if (_switches == 0 || reducedMotion()) {
        _kindFade.reset();
        return;
    }
    // Starting from the level passed in lets a quick second click turn the fade around where it
    // stands, without a jump to either end.
    _kindFade = Fade{.from = from, .to = _lines ? 1.0 : 0.0, .startUs = _clock.elapsedUs()};
    ensureMotion();
}

// Linear level of a fade at this moment. A segment dimming from 1 to 0.25 is at 0.7 after 60 of
// its 150 ms: t is 0.4, and 0.4 × 0.75 is taken off. Once over, it returns the target itself,
// which makes exact comparisons with resting levels possible.
qreal StudyTimeline::fadeLevel(const Fade &fade, int durationMs) const
{
    const qreal t = qreal(_clock.elapsedUs() - fade.startUs) / (durationMs * 1000.0);
    if (t >= 1)
        return fade.to;
    return fade.from + (fade.to - fade.from) * std::max<qreal>(0, t);
}

// Position between the two kinds: 0 is bars, 1 is lines, values between them a running cross-fade.
qreal StudyTimeline::kindLevel() const
{
    return _kindFade ? fadeLevel(*_kindFade, kKindFadeMs) : (_lines ? 1.0 : 0.0);
}

// The two views get complementary opacities that add up to 1, so a level of 0.3 shows the lines at
// 0.3 and the bars at 0.7.
qreal StudyTimeline::kindOpacity(bool linesView) const
{
    const qreal level = kindLevel();
    return linesView ? level : 1 - level;
}

// A recorded fade outranks the resting rule. Bars without an entry are at rest, so the map holds
// just those in motion.
qreal StudyTimeline::valueOpacity(int index, const QList<int> &labeled) const
{
    if (const auto fade = _valueFades.constFind(index); fade != _valueFades.cend())
        return fadeLevel(*fade, kLabelFadeMs);
    return showsValue(index, labeled) ? 1 : 0;
}

// Same scheme for the segments: a running fade first, then full strength for the highlighted
// discipline, or for all when none is, and 0.25 for the rest.
qreal StudyTimeline::segmentOpacity(const QString &disciplineId) const
{
    if (const auto fade = _segmentFades.constFind(disciplineId); fade != _segmentFades.cend())
        return fadeLevel(*fade, kLabelFadeMs);
    const std::optional<QString> lit = highlighted();
    return !lit || *lit == disciplineId ? 1 : 0.25;
}

bool StudyTimeline::moving() const
{
    return _motion.isActive();
}

// Runs a state change so that labels and segments glide to their new look: record what is visible,
// apply the change, then start a fade wherever the new resting level differs. Pass in extra the
// bars that become hovered or selected by the change. Moving from bar 2 to bar 5, both unlabelled,
// records 1 and 0, then fades 2 out and 5 in.
void StudyTimeline::changeWithFades(const std::function<void()> &change,
                                    std::initializer_list<std::optional<int>> extra)
{
    // Only the bar row fades its labels and segments; the lines show theirs at once.
    if (_lines || reducedMotion()) {
        // Old fades are dropped before the change, otherwise their entries would still override
        // the resting levels.
        _valueFades.clear();
        _segmentFades.clear();
        change();
        return;
    }
    const QList<int> labeled = static_cast<TimelineBarsView *>(_bars)->labeled();
    QSet<int> touched(labeled.cbegin(), labeled.cend());
    // Takes the bars hovered and selected before the change; their labels may be about to
    // disappear, and without a recorded level they would vanish abruptly.
    for (const std::optional<int> &index : {_hovered, _selected})
        if (index)
            touched.insert(*index);
    for (const std::optional<int> &index : extra)
        if (index)
            touched.insert(*index);
    // Levels must be taken before the change, as they depend on hover and selection. A label
    // caught in the middle of a fade is recorded at its present opacity and continues from there.
    QHash<int, qreal> values;
    for (int index : std::as_const(touched))
        values.insert(index, valueOpacity(index, labeled));
    QHash<QString, qreal> segments;
    for (const DisciplineRef &d : std::as_const(_inputs.disciplines))
        segments.insert(d->id, segmentOpacity(d->id));

    change();

    const qint64 now = _clock.elapsedUs();
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const qreal to = showsValue(it.key(), labeled) ? 1 : 0;
        // Already at the target: removing the entry puts the label back under the resting rule and
        // also ends a fade that had led elsewhere. Exact comparison works because resting levels
        // are the constants 0 and 1.
        if (it.value() == to)
            _valueFades.remove(it.key());
        else
            _valueFades.insert(it.key(), Fade{.from = it.value(), .to = to, .startUs = now});
    }
    // Read again after the change, since the change may have moved the highlight to another
    // discipline.
    const std::optional<QString> lit = highlighted();
    for (auto it = segments.cbegin(); it != segments.cend(); ++it) {
        const qreal to = !lit || *lit == it.key() ? 1 : 0.25;
        if (it.value() == to)
            _segmentFades.remove(it.key());
        else
            _segmentFades.insert(it.key(), Fade{.from = it.value(), .to = to, .startUs = now});
    }
    if (!_valueFades.isEmpty() || !_segmentFades.isEmpty())
        ensureMotion();
}

// Starts the shared timer unless it is running, so each kind of animation may call this freely.
// tick() stops it when the last one ends.
void StudyTimeline::ensureMotion()
{
    if (!_motion.isActive())
        _motion = _clock.periodic(kFrameMs, [this] { tick(); });
}

// One frame: drops finished fades, ends the cross-fade and the growth, stops the timer when
// nothing is left, then repaints. The repaint follows the cleanup so that the last frame shows the
// resting state.
void StudyTimeline::tick()
{
    const qint64 now = _clock.elapsedUs();
    // Both times are in microseconds, so the 150 ms become 150000.
    const auto done = [now](const Fade &fade) { return now - fade.startUs >= kLabelFadeMs * 1000; };
    _valueFades.removeIf([&](const auto &it) { return done(it.value()); });
    _segmentFades.removeIf([&](const auto &it) { return done(it.value()); });
    if (_kindFade && now - _kindFade->startUs >= kKindFadeMs * 1000) {
        _kindFade.reset();
        // The outgoing chart was kept visible for the cross-fade; with the fade cleared this call
        // hides it.
        showKinds();
    }
    if (_growMs > 0 && now - _growStartUs >= qint64(_growMs) * 1000)
        _growMs = 0;
    if (_valueFades.isEmpty() && _segmentFades.isEmpty() && !_kindFade && _growMs == 0)
        _motion.cancel();
    _bars->update();
    _lineChart->update();
}

void StudyTimeline::showKinds()
{
    // While one kind fades into the other both stand in the chart area, one over the other.
    _bars->setVisible(!_lines || _kindFade.has_value());
    _lineChart->setVisible(_lines || _kindFade.has_value());
}

// Brings everything derived from the inputs and the user's state up to date. The order matters:
// the averages need the totals, and the header and the detail read the comparison values. It
// measures nothing, so callers that may change the chart's width follow it with layoutChart().
void StudyTimeline::refresh()
{
    const StudyReport &report = *_inputs.report;
    _totals.clear();
    for (const ReportBucket &bucket : report.buckets)
        _totals.append(bucket.totalMs());
    // Left empty for the bars; the detail checks both the kind and the list's length before
    // reading an average.
    _averages = _lines ? runningAverage(_totals) : QList<double>();
    refreshCompareValues();
    // The detail uses this index on the buckets unchecked, so a hover beyond the present report
    // must go before it is rebuilt.
    if (_hoveredSegment && _hoveredSegment->first >= report.buckets.size())
        _hoveredSegment.reset();
    refreshHeader();
    refreshDetail();
    showKinds();
    _bars->update();
    _lineChart->update();
}

// Keeps the comparison's value per bucket. No list at all means that nothing is to be shown or
// that the minutes have not arrived, which the legend presents as loading; a list with empty
// entries means days without enough people.
void StudyTimeline::refreshCompareValues()
{
    const std::optional<TimelineCompare> &compare = _inputs.compare;
    if (!compare || !compare->on || _inputs.report->monthly || !compare->minutes) {
        _compareValues.reset();
        return;
    }
    // Hover and selection refresh often: the values are kept per report object and minutes map.
    if (_compareValues && _compareCacheReport == _inputs.report.get() && _compareCacheMinutes
        && *_compareCacheMinutes == *compare->minutes)
        return;
    _compareValues = tirven::compareValues(_inputs.report->buckets, *compare->minutes);
    _compareCacheReport = _inputs.report.get();
    _compareCacheMinutes = compare->minutes;
}

// Updates trophy, menu button, note and comparison legend. It relies on refreshCompareValues()
// having run, because the legend's wording depends on those values.
void StudyTimeline::refreshCompareControl()
{
    const std::optional<TimelineCompare> &compare = _inputs.compare;
    _compareGroup->setVisible(compare.has_value());
    const bool shown = compare && compare->on && !_inputs.report->monthly;
    if (!compare) {
        _compareLegend->setVisible(false);
        _compareNote->setVisible(false);
        return;
    }
    // A monthly report disables the menu but leaves the trophy enabled: its tooltip explains why,
    // and its click handler ignores the press.
    const bool enabled = !_inputs.report->monthly;
    const bool active = compare->on && enabled;
    _compareToggle->setSelected(active);
    const QString tip = !enabled ? u"A comparação mostra dias, não meses"_s
        : compare->on            ? u"Esconder: "_s + compare->title
                                 : u"Comparar com: "_s + compare->title;
    _compareToggle->setToolTip(tip);
    _compareToggle->setAccessibleName(tip);
    _compareMenuButton->setEnabled(enabled);
    if (shown && compare->note) {
        _compareNote->setText(*compare->note);
        _compareNote->setAccessibleName(*compare->note);
    }
    _compareNote->setVisible(shown && compare->note);
    QList<TimelineLegend::Entry> legend;
    // A note replaces the legend, so the row shows one or the other.
    if (shown && !compare->note) {
        QString text = compare->title;
        // The title is followed by the state of the data: "Amigos (carregando…)" while there are
        // no values, "Amigos: ainda sem pessoas suficientes" when none of the days has one, and
        // the bare title once a single day does.
        if (!_compareValues)
            text += u" (carregando…)"_s;
        else if (std::all_of(_compareValues->cbegin(), _compareValues->cend(),
                             [](const std::optional<qint64> &v) { return !v; }))
            text += u": ainda sem pessoas suficientes"_s;
        legend.append({TirColors::withAlpha(QColor::fromRgba(TirColors::lightInk), 0.8), text});
    }
    static_cast<TimelineLegend *>(_compareLegend)->setEntries(legend);
    _compareLegend->setVisible(!legend.isEmpty());
}

void StudyTimeline::refreshHeader()
{
    const StudyReport &report = *_inputs.report;
    _title->setText(timelineTitle(report));
    // The empty case is handled first because max_element would return the end of the list, which
    // must not be read.
    const qint64 largest = _totals.isEmpty() ? 0 : *std::max_element(_totals.cbegin(), _totals.cend());
    _title->setToolTip(u"Maior valor: "_s + formatStudy(largest));
    _title->setAccessibleName(_title->text());
    _values->setValue(_hideValues);
    _values->setToolTip(_hideValues ? u"Mostrar todos os valores"_s
                                    : u"Esconder os valores (passe o mouse num dia para ver)"_s);
    _values->setAccessibleName(_values->toolTip());
    _barsKind->setSelected(!_lines);
    _linesKind->setSelected(_lines);

    QString caption;
    // Months need an explanation in either kind: three months per bucket read "Agrupado em blocos
    // de 3 meses; a média continua diária." Bars by day name the goal here, while lines by day
    // leave the caption empty because the legend names it.
    if (report.monthly)
        caption = u"Agrupado em "_s
            + (report.monthsPerBucket == 1
                   ? u"meses"_s
                   : u"blocos de "_s + QString::number(report.monthsPerBucket) + u" meses"_s)
            + u"; a média continua diária."_s;
    else if (!_lines)
        caption = u"Meta diária ("_s + formatStudy(_inputs.goalMs) + u')';
    _caption->setText(caption);
    _caption->setVisible(!caption.isEmpty());
    QList<TimelineLegend::Entry> legend;
    if (_lines) {
        const ChartLineColors colors = lineColors();
        legend.append({brandAccent(this), report.monthly ? u"Estudo"_s : u"Estudo do dia"_s});
        legend.append({colors.average,
                       !report.monthly                   ? u"Média diária"_s
                           : report.monthsPerBucket == 1 ? u"Média por mês"_s
                                                         : u"Média por bloco"_s});
        // goal() is empty for monthly reports, and a goal of zero gets no entry either.
        if (goal() && *goal() > 0)
            legend.append({colors.goal, u"Meta ("_s + formatStudy(*goal()) + u')'});
    }
    static_cast<TimelineLegend *>(_legend)->setEntries(legend);
    _legend->setVisible(!legend.isEmpty());
    // Part of the header's refresh, so the control and the header change together.
    refreshCompareControl();
}

// Rebuilds the detail box from scratch. The first match wins: a hovered bar segment, then the hint
// when nothing is selected, then the community's subjects for a chosen comparison bar, and finally
// the selected bucket with its disciplines.
void StudyTimeline::refreshDetail()
{
    const StudyReport &report = *_inputs.report;
    auto *content = new QWidget;
    content->setObjectName(u"report-detail"_s);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    const auto line = [&](const QString &key, const QString &text, qreal size, int weight, QRgb color) {
        QLabel *label = textLabel(key, size * _textScale, weight, color, content);
        label->setText(text);
        label->setAccessibleName(text);
        label->setWordWrap(true);
        column->addWidget(label);
        return label;
    };
    // Finds a discipline by id, or returns a null reference. With an unknown id the segment branch
    // is skipped and the box shows the selection or the hint.
    const auto disciplineOf = [this](const QString &id) -> DisciplineRef {
        for (const DisciplineRef &d : _inputs.disciplines) {
            if (d->id == id)
                return d;
        }
        return {};
    };
    const QString period = report.monthly ? u"do período"_s : u"do dia"_s;
    DisciplineRef segmentDiscipline;
    if (_hoveredSegment && !_lines)
        segmentDiscipline = disciplineOf(_hoveredSegment->second);
    if (segmentDiscipline) {
        const int index = _hoveredSegment->first;
        const ReportBucket &bucket = report.buckets[index];
        const qint64 ms = bucket.byDiscipline.value(segmentDiscipline->id);
        line(u"report-segment-detail"_s, label(index) + u" · "_s + formatStudy(bucket.totalMs()), 13, 600,
             TirColors::lightInk);
        line(u"report-segment-detail-subject"_s,
             segmentDiscipline->name + u": "_s + formatStudy(ms) + u" · "_s
                 + bucketShareText(ms, bucket.totalMs()) + u"% "_s + period,
             12, 400, segmentDiscipline->color);
    } else if (!_selected) {
        line(u"report-detail-hint"_s,
             _lines ? u"Clique num dia para ver os detalhes."_s
                    : u"Clique numa barra para ver os detalhes."_s,
             12, 400, TirColors::muted);
    } else if (_compareSelected && _inputs.compare && _compareValues) {
        addCommunitySubjects(column, *_selected);
    } else {
        // In range by construction: select() and selectCompare() check the index, and setInputs()
        // clears it together with the old report.
        const int index = *_selected;
        const ReportBucket &bucket = report.buckets[index];
        line(u"report-bar-detail"_s, label(index) + u" · "_s + formatStudy(bucket.totalMs()), 13, 600,
             TirColors::lightInk);
        if (_lines && index < _averages.size())
            line(u"report-average-detail"_s,
                 (report.monthly ? u"Média"_s : u"Média diária"_s) + u" até aqui: "_s
                     + formatStudy(qint64(std::round(_averages[index]))),
                 12, 400, lineColors().average.rgba());
        if (_compareValues && index < _compareValues->size()) {
            const std::optional<qint64> value = _compareValues->at(index);
            // The comparison exists whenever there are values, because refreshCompareValues()
            // clears them without one. An empty value says there were too few people, which
            // differs from a mean of zero.
            line(u"report-compare-detail"_s,
                 _inputs.compare->title + u": "_s
                     + (value ? formatStudy(*value) : u"sem pessoas suficientes neste dia"_s),
                 12, 400, TirColors::muted);
        }
        if (bucket.totalMs() <= 0) {
            line(u"report-detail-empty"_s, u"Nenhum estudo registrado."_s, 12, 400, TirColors::muted);
        } else {
            for (const DisciplineRef &d : _inputs.disciplines) {
                const qint64 ms = bucket.byDiscipline.value(d->id);
                // Lists what was studied in this bucket, or just the selected discipline when the
                // click was on one segment.
                if (ms <= 0 || (_selectedDiscipline && *_selectedDiscipline != d->id))
                    continue;
                line(u"report-detail-subject-"_s + d->id, d->name + u": "_s + formatStudy(ms), 12, 400,
                     d->color);
            }
        }
    }
    column->addStretch(1);
    // The old content is taken out first because setWidget() would delete it on the spot.
    // deleteLater() puts that off until control is back in the event loop, as this rebuild can be
    // started by an event still being handled.
    QWidget *old = _detailBox->takeWidget();
    _detailBox->setWidget(content);
    // Has to follow setWidget(), which switches background filling on.
    content->setAutoFillBackground(false);
    if (old)
        old->deleteLater();
    _add->setVisible(bool(_inputs.onAddStudy));
}

// Fills the detail with a community day: a title with the mean, then either a note or the subjects
// in two columns. It expects the comparison and its values to be present, which refreshDetail()
// checks before calling.
void StudyTimeline::addCommunitySubjects(QVBoxLayout *column, int index)
{
    const TimelineCompare &compare = *_inputs.compare;
    const ReportBucket &bucket = _inputs.report->buckets[index];
    const std::optional<qint64> value =
        index < _compareValues->size() ? _compareValues->at(index) : std::optional<qint64>();
    // The same local date that selectCompare() asks to load, so request and lookup meet on one
    // day.
    const QDate day = bucket.start.toLocal().date();
    const std::optional<CommunitySubjectsState> state =
        compare.communitySubjectsOf ? compare.communitySubjectsOf(day) : std::nullopt;
    const std::optional<CommunityDayDetail> detail = state ? state->detail : std::nullopt;
    QHash<QString, QRgb> colors;
    // Keyed by subjectKey() instead of the raw name, so a community subject takes the colour of
    // the user's discipline with the same key; subjects without a match are drawn muted.
    for (const DisciplineRef &d : _inputs.disciplines)
        colors.insert(subjectKey(d->name), d->color);
    QString note;
    // Without a detail the box shows the error if there is one, otherwise the loading text. A
    // loaded day with no people gets its own message.
    if (!detail)
        note = state && state->error ? *state->error : u"Carregando as disciplinas…"_s;
    else if (detail->people == 0)
        note = u"Ainda sem pessoas suficientes neste dia."_s;
    // With no named subjects the whole day counts as other, so the grid shows a single entry of
    // 100 percent instead of staying empty.
    const double others = detail && !detail->subjects.isEmpty() ? detail->otherPercent : 100;

    auto *block = new QWidget;
    block->setObjectName(u"report-community-subjects"_s);
    auto *rows = new QVBoxLayout(block);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(4);
    QLabel *title =
        textLabel(u"report-community-subjects-title"_s, 13 * _textScale, 600, TirColors::lightInk, block);
    title->setText(compare.title + u" · "_s + label(index)
                   + (value ? u" · "_s + formatStudy(*value) : QString()));
    title->setAccessibleName(title->text());
    title->setWordWrap(true);
    title->setToolTip(
        u"Média por pessoa do dia. Só as disciplinas do app aparecem pelo nome; o resto entra em "
        u"\"Outras disciplinas\"."_s);
    rows->addWidget(title);
    const auto item = [&](const QString &key, const QString &text, QColor dot, bool ring) {
        auto *row = new QWidget(block);
        row->setObjectName(key);
        row->setAccessibleName(text);
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(6);
        auto *mark = new SubjectDot(dot, ring, row);
        mark->setObjectName(key + u"-dot"_s);
        layout->addWidget(mark, 0, Qt::AlignVCenter);
        QLabel *name = textLabel(key + u"-text"_s, 12 * _textScale, 400,
                                 ring ? TirColors::muted : TirColors::lightInk, row);
        // Cut to 220 px so that a long name does not widen its column; the full text stays in the
        // tooltip and in the row's accessible name.
        name->setText(name->fontMetrics().elidedText(text, Qt::ElideRight, 220));
        name->setToolTip(text);
        layout->addWidget(name, 1);
        return row;
    };
    if (!note.isEmpty()) {
        QLabel *text =
            textLabel(u"report-community-subjects-note"_s, 12 * _textScale, 400, TirColors::muted, block);
        text->setText(note);
        text->setAccessibleName(note);
        text->setWordWrap(true);
        rows->addWidget(text);
    } else {
        auto *wrap = new QGridLayout;
        wrap->setContentsMargins(0, 0, 0, 0);
        wrap->setHorizontalSpacing(12);
        wrap->setVerticalSpacing(2);
        int k = 0;
        for (const CommunitySubject &subject : detail->subjects) {
            const QRgb color = colors.value(subjectKey(subject.name), TirColors::muted);
            // Mean minutes become milliseconds for formatStudy(): 12.5 minutes are 750000.
            QWidget *row =
                item(u"report-community-subject-"_s + QString::number(k),
                     subject.name + u": "_s + formatStudy(qint64(std::round(subject.meanMinutes * 60'000))),
                     QColor::fromRgba(color), false);
            // Fills the two columns row by row: subjects 0 and 1 stand in the first row, subject 2
            // starts the second.
            wrap->addWidget(row, k / 2, k % 2);
            ++k;
        }
        // Takes the cell after the last subject, since k already points there: with three subjects
        // it lands in the second row on the right. A share of zero is left out.
        if (others > 0)
            wrap->addWidget(item(u"report-community-others"_s,
                                 u"Outras disciplinas: "_s + formatShortPercent(others),
                                 QColor::fromRgba(TirColors::muted), true),
                            k / 2, k % 2);
        rows->addLayout(wrap);
    }
    column->addWidget(block);
}

// Fits both charts to the viewport, sizes their container and decides on scrolling. Both kinds are
// measured because they are visible together in a cross-fade, but only the current one decides
// about the scroll bar. With 600 px visible, a 900 px chart and an area 240 px high, the container
// becomes 900 × 228.
void StudyTimeline::layoutChart()
{
    const qreal visible = _scroll->viewport()->width();
    // Before the first layout the viewport can have no width; a later show or resize event calls
    // again.
    if (visible <= 0)
        return;
    auto *bars = static_cast<TimelineBarsView *>(_bars);
    auto *lines = static_cast<TimelineLinesView *>(_lineChart);
    bars->fitTo(visible);
    lines->fitTo(visible);
    const int widest = std::max(_lines ? lines->width() : bars->width(), int(visible));
    // Half a pixel of tolerance keeps rounding from bringing up a scroll bar that has nothing to
    // scroll.
    const bool scrolls = (_lines ? lines->width() : bars->width()) > visible + 0.5;
    // Leaves 12 px at the bottom for the scroll bar, so it does not cover the charts.
    const int chartHeight = std::max(0, _scroll->height() - (scrolls ? 12 : 0));
    _scroll->widget()->resize(widest, chartHeight);
    bars->setFixedHeight(chartHeight);
    lines->setFixedHeight(chartHeight);
    // Set explicitly to agree with the height just chosen; left to itself, the bar could appear
    // without the 12 px set aside for it.
    _scroll->setHorizontalScrollBarPolicy(scrolls ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    // The button stands beside the details from a width of 492 px, provided the text scale is at
    // most 1.3; at 600 px and a scale of 1.5 it goes below them.
    const bool row = width() >= 460 + 32 && _textScale <= 1.3;
    static_cast<QBoxLayout *>(_detailRow->layout())
        ->setDirection(row ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
}

bool StudyTimeline::eventFilter(QObject *watched, QEvent *event)
{
    // Watching the area and not its viewport avoids a loop: layoutChart() may resize the viewport
    // by switching the scroll bar, but it does not change the area's own size. The event is passed
    // on untouched.
    if (watched == _scroll && event->type() == QEvent::Resize)
        layoutChart();
    return QWidget::eventFilter(watched, event);
}

void StudyTimeline::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Needed besides the event filter because the direction of the detail row depends on the
    // timeline's own width.
    layoutChart();
}

void StudyTimeline::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Legend entries and detail lines take their colours when they are built, so a new palette or
    // style reaches them through a rebuild.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        refresh();
}

void StudyTimeline::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Coming back on screen replays the lines' grow-in; bars stay as they were.
    if (_wasShown && _lines) {
        ++_switches;
        startGrowIn();
    }
    // A cross-fade left over from before the panel was hidden is dropped, and showKinds() then
    // leaves just the current chart visible.
    _kindFade.reset();
    showKinds();
    // Set after the test above, so the first showing does not replay the growth.
    _wasShown = true;
    layoutChart();
}

} // namespace tirven
