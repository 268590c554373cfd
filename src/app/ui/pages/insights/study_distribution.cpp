/*
 * Shows how studied time divides among disciplines, as a donut beside or above a scrolling list of
 * rows, for either the whole period or one selected bucket. New data enters through setInputs,
 * which settles the chosen discipline, stores the inputs and lets rebuild derive totals, ranking
 * and rows before refreshFocus and arrange update the widgets. The ranked list is the shared key:
 * donut parts, pointer lookup and the focused index all follow its order. Pointer events on the
 * donut become discipline ids, and those ids, not indexes, are what hover and choice remember
 * between rebuilds.
 */
#include "ui/pages/insights/study_distribution.h"

#include "ui/pages/insights/insights_text.h"
#include "ui/pages/insights/study_distribution_list.h"

#include "ui/kit/formatters.h"
#include "ui/kit/motion.h"
#include "ui/kit/panel.h"
#include "ui/kit/section_title.h"
#include "ui/kit/study_donut.h"
#include "ui/kit/surfaces.h"
#include "ui/kit/thin_scroll_bar.h"
#include "ui/kit/tir_button.h"
#include "ui/kit/tir_colors.h"
#include "ui/kit/tir_fonts.h"
#include "ui/kit/widget_colors.h"

#include <QBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

// The donut scaled into a square of side a; the pointer goes to the distribution.
class DistributionDonutBox final : public QWidget {
public:
    // The owner must outlive this box, which keeps a reference to it and sends every hover and
    // click there.
    explicit DistributionDonutBox(StudyDistribution &owner)
        : _owner(owner)
    {
        setObjectName(u"report-distribution-donut"_s);
        // Without tracking, Qt delivers move events only while a button is held, and hovering
        // would do nothing.
        setMouseTracking(true);
        donut = new StudyDonut(this);
        donut->setObjectName(u"report-distribution-hover"_s);
        // The donut stays hidden because paintEvent draws it through the box's scaled painter;
        // shown, it would also paint itself unscaled on top.
        donut->hide();
    }
    void setSide(int side)
    {
        setFixedSize(side, side);
        update();
    }
    /** A point of this box in the 260 × 260 donut's own coordinates. */
    [[nodiscard]] QPointF toDonut(QPointF point) const
    {
        // The inverse of the scale in paintEvent: in a box 130 wide the factor is 2, so the point
        // (65, 65) becomes (130, 130), the donut's centre. The lower bound of 1 avoids dividing by
        // a zero width.
        const double scale = double(StudyDonut::kSize) / std::max(1, width());
        return point * scale;
    }
    StudyDonut *donut;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const double scale = double(width()) / StudyDonut::kSize;
        painter.scale(scale, scale);
        donut->paint(painter);
    }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        const std::optional<QString> at = _owner.subjectAt(toDonut(event->position()));
        _owner.hover(at);
        setCursor(at ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }
    void leaveEvent(QEvent *) override { _owner.hover(std::nullopt); }
    // Accepting the press keeps it from passing to the parent and makes this box receive the
    // matching release, where the choice is made.
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // The part under the release point counts, not the one under the press. A release outside
        // the parts yields no id, which choose ignores.
        if (event->button() == Qt::LeftButton)
            _owner.choose(_owner.subjectAt(toDonut(event->position())));
    }

private:
    StudyDistribution &_owner;
};

} // namespace

// Keeps the disciplines with time above zero, longest first. The sort is stable, so equal times
// keep the order of the input: A 10, B 30, C 10 gives B, A, C.
QList<DisciplineRef> rankedStudiedSubjects(const QList<DisciplineRef> &disciplines,
                                           const DisciplineTimes &totals)
{
    QList<DisciplineRef> ranked;
    for (const DisciplineRef &d : disciplines) {
        if (totals.value(d->id) > 0)
            ranked.append(d);
    }
    std::stable_sort(ranked.begin(), ranked.end(), [&totals](const DisciplineRef &a, const DisciplineRef &b) {
        return totals.value(a->id) > totals.value(b->id);
    });
    return ranked;
}

// One decimal with a decimal comma: 1 of 3 gives "33,3%". A total of zero gives "0,0%" instead of
// a division by zero.
QString distributionPercent(qint64 ms, qint64 total)
{
    const double share = total > 0 ? double(ms) * 100.0 / double(total) : 0.0;
    return QString::number(share, 'f', 1).replace(u'.', u',') + u"%"_s;
}

// Builds the list's rows: studied disciplines in ranked order and, for a whole period, the planned
// ones without study after them. A selected bucket takes precedence over the report, and with
// neither the totals are empty.
QList<DistributionRow> distributionRows(const DistributionInputs &inputs)
{
    const bool whole = !inputs.bucket;
    // A named local, so that the reference below can bind to it and stay valid until the function
    // returns.
    const DisciplineTimes empty;
    const DisciplineTimes &totals =
        inputs.bucket ? inputs.bucket->byDiscipline : (inputs.report ? inputs.report->byDiscipline : empty);
    const qint64 total = totals.total();
    qint64 planned = 0;
    // Only listed disciplines count, so the planned shares are relative to the current selection
    // even if plannedTime holds other ids.
    for (const DisciplineRef &d : inputs.disciplines)
        planned += inputs.plannedTime.value(d->id);
    QList<DisciplineRef> shown = rankedStudiedSubjects(inputs.disciplines, totals);
    // A planned discipline with no study appears with a zero share, in input order, but only once
    // the period has some time; an empty period adds no such rows.
    if (whole && total > 0) {
        for (const DisciplineRef &d : inputs.disciplines) {
            if (inputs.plannedTime.value(d->id) > 0 && totals.value(d->id) <= 0)
                shown.append(d);
        }
    }
    QList<DistributionRow> rows;
    rows.reserve(shown.size());
    for (const DisciplineRef &d : shown) {
        DistributionRow row{
            .discipline = d, .ms = totals.value(d->id), .share = 0, .minimum = {}, .tooltip = {}};
        row.share = total > 0 ? double(row.ms) / double(total) : 0;
        // The minimum is 40% of the discipline's share of the planned time, as a fraction of the
        // total. With 2 h of 5 h planned it is 0.4 * 0.4 = 0.16, which for 10 h studied makes 96
        // minutes in the tooltip.
        if (whole && planned != 0)
            row.minimum = double(inputs.plannedTime.value(d->id)) / double(planned) * 0.4;
        row.tooltip = d->name + u": "_s + formatStudy(row.ms) + u" ("_s
            + QString::number(row.share * 100, 'f', 2).replace(u'.', u',') + u"% "_s
            + (whole ? u"do período"_s : u"do dia"_s) + u")"_s;
        // This tests presence, not size: when there is a plan, a discipline without planned time
        // has a minimum of 0 and its tooltip still states it.
        if (row.minimum)
            row.tooltip += u" · mínimo "_s + formatStudy(std::llround(*row.minimum * double(total)));
        rows.append(row);
    }
    return rows;
}

// A text scale that is not finite or not positive falls back to 1, since heights and the layout
// choice are computed from it.
StudyDistribution::StudyDistribution(qreal textScale, QWidget *parent)
    : QWidget(parent)
    , _textScale(std::isfinite(textScale) && textScale > 0 ? textScale : 1)
{
    auto *content = new QWidget;
    auto *rows = new QVBoxLayout(content);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(16);
    auto *header = new QHBoxLayout;
    _header = header;
    header->setSpacing(8);
    header->addWidget(new SectionTitle(u"Por disciplina"_s));
    _label = insightsText(u"report-distribution-label"_s, QString(), TirFonts::text(12),
                          QColor::fromRgba(TirColors::muted));
    header->addWidget(_label, 1);
    _clear = new TirButton(u"Ver período"_s, TirButtonKind::text);
    _clear->setObjectName(u"report-distribution-clear-day"_s);
    _clear->setAccessibleName(u"Ver período"_s);
    // The callback is read at click time, so the button follows the latest inputs; an unset one
    // makes the click do nothing.
    connect(_clear, &QAbstractButton::clicked, this, [this] {
        if (_inputs.clearSelection)
            _inputs.clearSelection();
    });
    header->addWidget(_clear);
    rows->addLayout(header);

    _body = new QWidget;
    auto *body = new QBoxLayout(QBoxLayout::LeftToRight, _body);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(16);
    auto *box = new DistributionDonutBox(*this);
    _donutBox = box;
    body->addWidget(box, 0, Qt::AlignCenter);
    _list = new QScrollArea;
    _list->setObjectName(u"report-distribution-list"_s);
    _list->setAccessibleName(u"Por disciplina"_s);
    _list->setFrameShape(QFrame::NoFrame);
    _list->setWidgetResizable(true);
    _list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _list->viewport()->setAutoFillBackground(false);
    makeThinScrollBar(_list->verticalScrollBar());
    _rowsView = new DistributionList(*this);
    _list->setWidget(_rowsView);
    _rowsView->setAutoFillBackground(false);
    body->addWidget(_list, 1);
    _empty = insightsText(u"report-distribution-empty"_s, QString(), TirFonts::text(12),
                          QColor::fromRgba(TirColors::muted));
    _empty->setAlignment(Qt::AlignCenter);
    _empty->setWordWrap(true);
    body->addWidget(_empty);
    // Without rows the donut and its note stay together at the top.
    body->addStretch(0);
    rows->addWidget(_body, 1);
    // The donut's side follows the body's own width, which the panel settles after this control's
    // resize: a side taken from a stale width held the list to a sliver on the first wide layout.
    _body->installEventFilter(this);

    _panel = new Panel(content, 24, PanelVariant::chart, this);
    _panel->setObjectName(u"report-distribution-panel"_s);
    _panel->setAccessibleName(u"Por disciplina"_s);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(_panel);
    setPanelHeight(std::nullopt);
}

// The cast relies on the constructor having stored a DistributionDonutBox; the box's class is
// local to this file.
StudyDonut *StudyDistribution::donut() const
{
    return static_cast<DistributionDonutBox *>(_donutBox)->donut;
}

// Replaces the extra widget at the end of the header; null just removes it. The held widget is
// scheduled for deletion, so a call must pass a different one.
void StudyDistribution::setHeaderAction(QWidget *action)
{
    if (_headerAction)
        _headerAction->deleteLater();
    _headerAction = action;
    if (action)
        _header->addWidget(action);
}

// Exactly one of the two heights is fixed. With a given height the control is fixed and the body
// fills what remains; without one the body is fixed and the control follows it. Each branch resets
// both limits of the other, because setFixedHeight sets minimum and maximum together.
void StudyDistribution::setPanelHeight(std::optional<int> height)
{
    if (height) {
        setFixedHeight(*height);
        _body->setMinimumHeight(0);
        _body->setMaximumHeight(QWIDGETSIZE_MAX);
    } else {
        setMinimumHeight(0);
        setMaximumHeight(QWIDGETSIZE_MAX);
        // Above a scale of 1.3 the donut stands over the list and needs more room: a scale of 1.5
        // gives 735, while 1.3 still gives 300.
        _body->setFixedHeight(int(_textScale > 1.3 ? 490 * _textScale : 300));
    }
}

// Compares the new bucket with the stored one by label and discipline, so a refresh of the same
// bucket keeps what the user chose in the donut. A changed bucket without a discipline clears the
// choice.
void StudyDistribution::setInputs(DistributionInputs inputs)
{
    const std::optional<DistributionBucket> &before = _inputs.bucket;
    // These are copies because the reference above sees the new bucket once the inputs are moved
    // in, and the label is compared again after that.
    const std::optional<QString> beforeLabel = before ? std::optional(before->label) : std::nullopt;
    const std::optional<QString> beforeSubject = before ? before->disciplineId : std::nullopt;
    const std::optional<QString> label = inputs.bucket ? std::optional(inputs.bucket->label) : std::nullopt;
    const std::optional<QString> subject = inputs.bucket ? inputs.bucket->disciplineId : std::nullopt;
    // Choosing a segment in the timeline chooses its discipline here.
    if (label != beforeLabel || subject != beforeSubject)
        _chosen = subject;
    _inputs = std::move(inputs);
    rebuild();
    if (label != beforeLabel) {
        // Another bucket (or back to the period): the donut grows in with its new parts.
        ++_motion;
        // Created on first need and reused afterwards. The first inputs without a bucket do not
        // get here, as both labels are then absent.
        if (!_grow) {
            _grow = new QVariantAnimation(this);
            _grow->setStartValue(0.0);
            _grow->setEndValue(1.0);
            _grow->setDuration(900);
            _grow->setEasingCurve(QEasingCurve::InOutCubic);
            connect(_grow, &QVariantAnimation::valueChanged, this,
                    [this](const QVariant &value) { donut()->setProgress(value.toDouble()); });
        }
        // A run still in progress is ended first, so that quick changes of bucket each grow from
        // zero.
        _grow->stop();
        if (reducedMotion()) {
            donut()->setProgress(1);
        } else {
            donut()->setProgress(0);
            _grow->start();
        }
    }
}

// Derives everything shown from the stored inputs. Totals and ranking must be set before
// refreshFocus and arrange, which read them.
void StudyDistribution::rebuild()
{
    const bool whole = !_inputs.bucket;
    const DisciplineTimes empty;
    _totals = _inputs.bucket ? _inputs.bucket->byDiscipline
                             : (_inputs.report ? _inputs.report->byDiscipline : empty);
    _total = _totals.total();
    _ranked = rankedStudiedSubjects(_inputs.disciplines, _totals);
    _rows = distributionRows(_inputs);

    if (whole) {
        _label->setFont(TirFonts::text(12));
        setTextColor(_label, QColor::fromRgba(TirColors::muted));
        _label->setText(_inputs.periodLabel);
    } else {
        _label->setFont(TirFonts::text(12, 600));
        setTextColor(_label, brandAccent(this));
        _label->setText(_inputs.bucket->label + u" · "_s + formatStudy(_total));
    }
    _label->setAccessibleName(_label->text());
    _clear->setVisible(!whole);

    QList<DonutPart> parts;
    for (const DisciplineRef &d : _ranked)
        parts.append({double(_totals.value(d->id)), QColor::fromRgba(d->color)});
    donut()->setParts(parts);

    const bool anything = !_ranked.isEmpty();
    _list->setVisible(anything);
    _empty->setVisible(!anything);
    _empty->setText(whole ? u"Nenhum estudo registrado para este período e seleção."_s
                          : u"Nenhum estudo registrado neste dia."_s);
    _empty->setAccessibleName(_empty->text());

    _rowsView->setRows(_rows);
    refreshFocus();
    arrange();
}

// The values are listed in the same order as the parts given to the donut in rebuild, so the part
// index is also an index into the ranking.
std::optional<QString> StudyDistribution::subjectAt(QPointF point) const
{
    QList<double> values;
    for (const DisciplineRef &d : _ranked)
        values.append(double(_totals.value(d->id)));
    const std::optional<int> index = donutPartAt(point, values);
    if (!index || *index >= _ranked.size())
        return std::nullopt;
    return _ranked[*index]->id;
}

// Pointer moves within one part repeat the same id; returning early spares a refresh for each of
// them.
void StudyDistribution::hover(const std::optional<QString> &id)
{
    if (id == _hovered)
        return;
    _hovered = id;
    refreshFocus();
}

// Choosing the chosen discipline again releases it. No id leaves the choice as it is, so a click
// beside the parts does not clear it.
void StudyDistribution::choose(const std::optional<QString> &id)
{
    if (!id)
        return;
    _chosen = _chosen == id ? std::nullopt : id;
    refreshFocus();
}

void StudyDistribution::refreshFocus()
{
    // An id that is not among the ranked disciplines stays stored and has no effect.
    const auto ranked = [this](const std::optional<QString> &id) -> std::optional<int> {
        if (!id)
            return std::nullopt;
        for (int i = 0; i < _ranked.size(); ++i) {
            if (_ranked[i]->id == *id)
                return i;
        }
        return std::nullopt;
    };
    // The hovered discipline wins over the chosen one, which shows again when the pointer leaves.
    // With neither, the centre shows the total.
    std::optional<int> focus = ranked(_hovered);
    if (!focus)
        focus = ranked(_chosen);
    const bool whole = !_inputs.bucket;
    StudyDonut *d = donut();
    d->setSelected(focus);
    if (focus) {
        const qint64 ms = _totals.value(_ranked[*focus]->id);
        d->setValue(formatStudy(ms));
        // For example, 30 minutes of 2 hours reads "25,0% DO PERÍODO" for the whole period and
        // "25,0% DO DIA" for a bucket.
        d->setCaption(distributionPercent(ms, _total) + (whole ? u" DO PERÍODO"_s : u" DO DIA"_s));
    } else {
        d->setValue(formatStudy(_total));
        d->setCaption(whole ? u"NO PERÍODO"_s : u"NO DIA"_s);
    }
    // The list receives the focus and the choice separately, since hovering moves the first
    // without changing the second.
    _rowsView->setFocusIds(focus ? std::optional(_ranked[*focus]->id) : std::nullopt, _chosen);
    _donutBox->setAccessibleName(d->value() + u" "_s + d->caption());
    _donutBox->update();
}

// Sets the body's direction and the donut's side from the body's current width, so it runs again
// after each resize as well as after a rebuild.
void StudyDistribution::arrange()
{
    auto *body = static_cast<QBoxLayout *>(_body->layout());
    const double w = _body->width();
    auto *box = static_cast<DistributionDonutBox *>(_donutBox);
    if (_ranked.isEmpty()) {
        body->setDirection(QBoxLayout::TopToBottom);
        box->setSide(180);
        return;
    }
    const bool beside = w >= 260 && _textScale <= 1.3;
    body->setDirection(beside ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    // Beside the list the donut takes 36% of the width, within 110 to 210: a width of 260 gives
    // 93.6, raised to 110; 400 gives 144; 600 gives 216, lowered to 210.
    box->setSide(beside ? int(std::clamp(0.36 * w, 110.0, 210.0)) : 210);
}

bool StudyDistribution::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _body && event->type() == QEvent::Resize)
        arrange();
    // The resize is only observed; passing it on lets the body still handle it.
    return QWidget::eventFilter(watched, event);
}

void StudyDistribution::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrange();
}

} // namespace tirven
