#include "ui/pages/insights/study_distribution.h"

#include "ui/pages/insights/insights_text.h"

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
#include "ui/kit/tir_line_icon.h"
#include "ui/kit/widget_colors.h"

#include <QBoxLayout>
#include <QEnterEvent>
#include <QKeyEvent>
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

constexpr QRgb kBehindColor = 0xFFF2CA66;

// The donut scaled into a square of side a; the pointer goes to the distribution.
class DistributionDonutBox final : public QWidget {
public:
    explicit DistributionDonutBox(StudyDistribution &owner)
        : _owner(owner)
    {
        setObjectName(u"report-distribution-donut"_s);
        setMouseTracking(true);
        donut = new StudyDonut(this);
        donut->setObjectName(u"report-distribution-hover"_s);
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
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton)
            _owner.choose(_owner.subjectAt(toDonut(event->position())));
    }

private:
    StudyDistribution &_owner;
};

// A row's bar: the share on the highest surface tone, and the minimum's marker when behind.
class DistributionBar final : public QWidget {
public:
    DistributionBar(const DistributionRow &row, QColor color)
        : _share(std::clamp(row.share, 0.0, 1.0))
        , _color(std::move(color))
    {
        setFixedHeight(10);
        setObjectName(u"report-subject-progress-"_s + row.discipline->id);
        if (row.behind()) {
            _marker = new QWidget(this);
            _marker->setObjectName(u"report-minimum-"_s + row.discipline->id);
            _marker->setAttribute(Qt::WA_TransparentForMouseEvents);
            _minimum = *row.minimum;
        }
    }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        if (_marker) {
            const double w = width();
            const double x = std::clamp(std::clamp(_minimum, 0.0, 1.0) * w - 1, 0.0, std::max(0.0, w - 2));
            _marker->setGeometry(int(std::round(x)), 0, 2, height());
        }
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        const QRectF track(0, (height() - 4) / 2.0, width(), 4);
        painter.setBrush(surfaces(this).highest());
        painter.drawRoundedRect(track, 2, 2);
        painter.setBrush(_color);
        painter.drawRoundedRect(QRectF(track.topLeft(), QSizeF(track.width() * _share, 4)), 2, 2);
        if (_marker)
            painter.fillRect(_marker->geometry(), QColor::fromRgba(kBehindColor));
    }

private:
    double _share;
    QColor _color;
    QWidget *_marker = nullptr;
    double _minimum = 0;
};

// The tap target over a studied row: pointing focuses the discipline, a click or Enter chooses it.
class DistributionSelect final : public QWidget {
public:
    DistributionSelect(StudyDistribution &owner, const QString &id, const QString &name, QWidget *row)
        : QWidget(row)
        , _owner(owner)
        , _id(id)
    {
        setObjectName(u"report-distribution-select-"_s + id);
        setAccessibleName(name);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        row->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == parent() && event->type() == QEvent::Resize) {
            setGeometry(parentWidget()->rect());
            raise();
        }
        return QWidget::eventFilter(watched, event);
    }
    void paintEvent(QPaintEvent *) override
    {
        if (!hasFocus())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(brandAccent(this), 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 8, 8);
    }
    void focusInEvent(QFocusEvent *event) override
    {
        QWidget::focusInEvent(event);
        update();
    }
    void focusOutEvent(QFocusEvent *event) override
    {
        QWidget::focusOutEvent(event);
        update();
    }
    void enterEvent(QEnterEvent *) override { _owner.hover(_id); }
    void leaveEvent(QEvent *) override
    {
        if (_owner.hovered() == _id)
            _owner.hover(std::nullopt);
    }
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            _owner.choose(_id);
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)
            return _owner.choose(_id);
        QWidget::keyPressEvent(event);
    }

private:
    StudyDistribution &_owner;
    QString _id;
};

// A discipline's name on one line: its whole width when there is room, cut with an ellipsis when
// the row is narrower, so the arrow and the time beside it never cover it.
class DistributionName final : public QLabel {
public:
    using QLabel::QLabel;
    [[nodiscard]] QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }
    /** The text as it is painted at the label's width. */
    [[nodiscard]] QString shownText() const
    {
        return fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width());
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setFont(font());
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(contentsRect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shownText());
    }
};

// One discipline's row: its texts and bar; studied rows carry a tap target over them.
class DistributionRowView final : public QWidget {
public:
    DistributionRowView(StudyDistribution &owner, const DistributionRow &row, bool inset)
        : _id(row.discipline->id)
        , _interactive(row.ms > 0)
        , _color(QColor::fromRgba(row.discipline->color))
    {
        setObjectName(u"report-distribution-subject-"_s + _id);
        setToolTip(row.tooltip);
        setAccessibleName(row.tooltip);
        auto *rows = new QVBoxLayout(this);
        rows->setContentsMargins(inset ? 8 : 0, 8, inset ? 8 : 0, 8);
        rows->setSpacing(4);
        auto *line = new QHBoxLayout;
        line->setSpacing(8);
        auto *dot = new QWidget;
        dot->setFixedSize(9, 9);
        dot->setObjectName(u"report-distribution-dot-"_s + _id);
        _dot = dot;
        line->addWidget(dot);
        auto *name = new DistributionName(row.discipline->name);
        name->setObjectName(u"report-distribution-name-"_s + _id);
        name->setTextFormat(Qt::PlainText);
        name->setFont(TirFonts::text(12));
        setTextColor(name, QColor::fromRgba(TirColors::lightInk));
        name->setAccessibleName(row.discipline->name);
        // The arrow follows the name closely; the time and share keep to the right.
        auto *named = new QHBoxLayout;
        named->setSpacing(4);
        named->addWidget(name);
        if (row.behind()) {
            auto *arrow = new TirLineIcon(TirLineGlyph::arrowUpward);
            arrow->setObjectName(u"report-behind-"_s + _id);
            arrow->setIconSize(15);
            arrow->setColor(QColor::fromRgba(kBehindColor));
            arrow->setAccessibleName(u"Abaixo do mínimo planejado"_s);
            named->addWidget(arrow);
        }
        line->addLayout(named);
        line->addStretch(1);
        line->addWidget(insightsText(u"report-distribution-time-"_s + _id, formatStudy(row.ms),
                                     TirFonts::text(12, 600), _color));
        QLabel *percent = insightsText(u"report-distribution-share-"_s + _id,
                                       QString::number(row.share * 100, 'f', 1).replace(u'.', u',') + u"%"_s,
                                       TirFonts::text(11), QColor::fromRgba(TirColors::muted));
        percent->setFixedWidth(44);
        percent->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        line->addWidget(percent);
        rows->addLayout(line);
        rows->addWidget(new DistributionBar(row, _color));
        if (_interactive)
            _select = new DistributionSelect(owner, _id, row.tooltip, this);
    }
    [[nodiscard]] QWidget *select() const { return _select; }
    void setFocused(bool focused)
    {
        if (focused != _focused) {
            _focused = focused;
            update();
        }
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        if (_focused) {
            QColor fill = _color;
            fill.setAlphaF(0.12);
            painter.setBrush(fill);
            painter.drawRoundedRect(QRectF(rect()), 8, 8);
        }
        painter.setBrush(_color);
        painter.drawEllipse(QRectF(_dot->geometry()));
    }

private:
    QString _id;
    bool _interactive;
    QColor _color;
    QWidget *_dot = nullptr;
    QWidget *_select = nullptr;
    bool _focused = false;
};

} // namespace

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

QString distributionPercent(qint64 ms, qint64 total)
{
    const double share = total > 0 ? double(ms) * 100.0 / double(total) : 0.0;
    return QString::number(share, 'f', 1).replace(u'.', u',') + u"%"_s;
}

QList<DistributionRow> distributionRows(const DistributionInputs &inputs)
{
    const bool whole = !inputs.bucket;
    const DisciplineTimes empty;
    const DisciplineTimes &totals =
        inputs.bucket ? inputs.bucket->byDiscipline : (inputs.report ? inputs.report->byDiscipline : empty);
    const qint64 total = totals.total();
    qint64 planned = 0;
    for (const DisciplineRef &d : inputs.disciplines)
        planned += inputs.plannedTime.value(d->id);
    QList<DisciplineRef> shown = rankedStudiedSubjects(inputs.disciplines, totals);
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
        if (whole && planned != 0)
            row.minimum = double(inputs.plannedTime.value(d->id)) / double(planned) * 0.4;
        row.tooltip = d->name + u": "_s + formatStudy(row.ms) + u" ("_s
            + QString::number(row.share * 100, 'f', 2).replace(u'.', u',') + u"% "_s
            + (whole ? u"do período"_s : u"do dia"_s) + u")"_s;
        if (row.minimum)
            row.tooltip += u" · mínimo "_s + formatStudy(std::llround(*row.minimum * double(total)));
        rows.append(row);
    }
    return rows;
}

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
    // The rows' inset follows the list's width, which is only known once the layout has run.
    _list->installEventFilter(this);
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

StudyDonut *StudyDistribution::donut() const
{
    return static_cast<DistributionDonutBox *>(_donutBox)->donut;
}

void StudyDistribution::setHeaderAction(QWidget *action)
{
    if (_headerAction)
        _headerAction->deleteLater();
    _headerAction = action;
    if (action)
        _header->addWidget(action);
}

void StudyDistribution::setPanelHeight(std::optional<int> height)
{
    if (height) {
        setFixedHeight(*height);
        _body->setMinimumHeight(0);
        _body->setMaximumHeight(QWIDGETSIZE_MAX);
    } else {
        setMinimumHeight(0);
        setMaximumHeight(QWIDGETSIZE_MAX);
        _body->setFixedHeight(int(_textScale > 1.3 ? 490 * _textScale : 300));
    }
}

void StudyDistribution::setInputs(DistributionInputs inputs)
{
    const std::optional<DistributionBucket> &before = _inputs.bucket;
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
        if (!_grow) {
            _grow = new QVariantAnimation(this);
            _grow->setStartValue(0.0);
            _grow->setEndValue(1.0);
            _grow->setDuration(900);
            _grow->setEasingCurve(QEasingCurve::InOutCubic);
            connect(_grow, &QVariantAnimation::valueChanged, this,
                    [this](const QVariant &value) { donut()->setProgress(value.toDouble()); });
        }
        _grow->stop();
        if (reducedMotion()) {
            donut()->setProgress(1);
        } else {
            donut()->setProgress(0);
            _grow->start();
        }
    }
}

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

    auto *content = new QWidget;
    auto *rows = new QVBoxLayout(content);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    _rowWidgets.clear();
    const bool inset = _list->width() >= 260;
    for (const DistributionRow &row : std::as_const(_rows)) {
        auto *view = new DistributionRowView(*this, row, inset);
        rows->addWidget(view);
        _rowWidgets.append(view);
    }
    rows->addStretch(1);
    QWidget *old = _list->takeWidget();
    _list->setWidget(content);
    content->setAutoFillBackground(false);
    if (old) {
        old->hide();
        old->deleteLater();
    }
    refreshFocus();
    arrange();
}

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

void StudyDistribution::hover(const std::optional<QString> &id)
{
    if (id == _hovered)
        return;
    _hovered = id;
    refreshFocus();
}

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
    std::optional<int> focus = ranked(_hovered);
    if (!focus)
        focus = ranked(_chosen);
    const bool whole = !_inputs.bucket;
    StudyDonut *d = donut();
    d->setSelected(focus);
    if (focus) {
        const qint64 ms = _totals.value(_ranked[*focus]->id);
        d->setValue(formatStudy(ms));
        d->setCaption(distributionPercent(ms, _total) + (whole ? u" DO PERÍODO"_s : u" DO DIA"_s));
    } else {
        d->setValue(formatStudy(_total));
        d->setCaption(whole ? u"NO PERÍODO"_s : u"NO DIA"_s);
    }
    const QString focusId = focus ? _ranked[*focus]->id : QString();
    for (int i = 0; i < _rowWidgets.size() && i < _rows.size(); ++i) {
        auto *view = static_cast<DistributionRowView *>(_rowWidgets[i]);
        view->setFocused(focus && _rows[i].discipline->id == focusId);
        const QString state = _chosen == _rows[i].discipline->id ? u"selecionada"_s : QString();
        view->setAccessibleDescription(state);
        if (QWidget *select = view->select())
            select->setAccessibleDescription(state);
    }
    _donutBox->setAccessibleName(d->value() + u" "_s + d->caption());
    _donutBox->update();
}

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
    box->setSide(beside ? int(std::clamp(0.36 * w, 110.0, 210.0)) : 210);
}

void StudyDistribution::applyInset()
{
    const int side = _list->width() >= 260 ? 8 : 0;
    for (QWidget *view : std::as_const(_rowWidgets))
        view->layout()->setContentsMargins(side, 8, side, 8);
}

bool StudyDistribution::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _list && event->type() == QEvent::Resize)
        applyInset();
    if (watched == _body && event->type() == QEvent::Resize)
        arrange();
    return QWidget::eventFilter(watched, event);
}

void StudyDistribution::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrange();
}

} // namespace tirven
