/*
 * Lets the user choose the disciplines that the charts cover: an absent filter stands for the
 * whole list, an empty set for no discipline. The picker copies the discipline list, its ids and
 * the data revision when it is built, and a change of the query or the selection ends in
 * rebuild(), which makes the rows anew from that copy. Applying compares the copy with the
 * controller's present state and yields a selection when the two agree. reportSubjectDialog puts
 * the picker in a dialog route and carries the selection out through a shared result, as the route
 * itself returns a mere flag.
 */
#include "ui/pages/insights/report_subject_dialog.h"

#include "application/study/study_controller.h"
#include "base/text.h"
#include "ui/kit/dialogs/tir_alert_dialog.h"
#include "ui/kit/thin_scroll_bar.h"
#include "ui/kit/tir_button.h"
#include "ui/kit/tir_colors.h"
#include "ui/kit/tir_dialog_route.h"
#include "ui/kit/tir_fonts.h"
#include "ui/kit/tir_form_button.h"
#include "ui/kit/widget_colors.h"
#include "ui/pages/sessions/session_dialog_parts.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

// The query and the names both go through this, so they are compared in the same folded form. A
// query of blanks trims to nothing and then filters nothing out.
QString searchKey(QStringView text)
{
    return text::trim(text::foldForSearchKeepingMarks(text));
}

// The discipline's colour at the end of its row.
class ColorDot final : public QWidget {
public:
    ColorDot(QColor color, QWidget *parent)
        : QWidget(parent)
        , _color(color)
    {
        setFixedSize(10, 10);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(_color);
        painter.drawEllipse(QRectF(rect()));
    }

private:
    QColor _color;
};

} // namespace

ReportSubjectPicker::ReportSubjectPicker(StudyController &controller, const DisciplineFilter &current,
                                         int windowHeight, QWidget *parent)
    : QWidget(parent)
    , _controller(&controller)
    , _disciplines(controller.state()->disciplines())
    , _revision(controller.dataRevision())
{
    setObjectName(u"report-subject-picker"_s);
    for (const DisciplineRef &d : std::as_const(_disciplines))
        _idsAtOpening.insert(d->id);
    // Ids that are no longer in the list are dropped here, so the count cannot exceed the total: a
    // filter {a, b} with just b left opens as {b}. If none is left, the result is an empty set,
    // not an absent filter.
    if (current)
        _selection = *current & _idsAtOpening;

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(
        sessionDialogLabel(u"Escolha as matérias dos gráficos. Alertas para estudar mais continuam "
                           u"considerando todas, nos últimos 7 dias."_s,
                           12, 400, TirColors::muted, this));
    _search = new QLineEdit(this);
    _search->setObjectName(u"report-subject-search"_s);
    _search->setPlaceholderText(u"Buscar disciplina"_s);
    _search->setAccessibleName(u"Buscar disciplina"_s);
    styleSessionDialogField(_search, this);
    connect(_search, &QLineEdit::textChanged, this, [this](const QString &text) { setQuery(text); });
    column->addWidget(_search);

    auto *shortcuts = new QHBoxLayout;
    shortcuts->setSpacing(8);
    auto *all = new TirFormButton(u"Todas"_s, TirFormButtonKind::text, std::nullopt, this);
    all->setObjectName(u"report-subject-all"_s);
    all->setAccessibleName(u"Todas"_s);
    connect(all, &QAbstractButton::clicked, this, [this] { selectAll(); });
    auto *none = new TirFormButton(u"Nenhuma"_s, TirFormButtonKind::text, std::nullopt, this);
    none->setObjectName(u"report-subject-none"_s);
    none->setAccessibleName(u"Nenhuma"_s);
    connect(none, &QAbstractButton::clicked, this, [this] { selectNone(); });
    shortcuts->addWidget(all);
    shortcuts->addWidget(none);
    shortcuts->addStretch(1);
    column->addLayout(shortcuts);

    _count = sessionDialogLabel(QString(), 12, 400, TirColors::muted, this, true);
    _count->setObjectName(u"report-subject-count"_s);
    column->addWidget(_count);

    // The list and the empty message share this box of fixed height and rebuild() shows one of
    // them at a time, so the dialog keeps its size while the user types a query.
    auto *box = new QWidget(this);
    box->setFixedHeight(listHeight(windowHeight));
    auto *boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(0, 0, 0, 0);
    _list = new QScrollArea(box);
    _list->setObjectName(u"report-subject-list"_s);
    _list->setAccessibleName(u"Disciplinas"_s);
    _list->setFrameShape(QFrame::NoFrame);
    _list->setWidgetResizable(true);
    _list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _list->viewport()->setAutoFillBackground(false);
    makeThinScrollBar(_list->verticalScrollBar());
    boxLayout->addWidget(_list);
    _empty = sessionDialogLabel(QString(), 13, 400, TirColors::muted, box);
    _empty->setObjectName(u"report-subject-empty"_s);
    _empty->setAlignment(Qt::AlignCenter);
    boxLayout->addWidget(_empty);
    column->addWidget(box);

    _error = sessionDialogLabel(QString(), 12, 500, tirWarningColor().rgba(), this);
    _error->setObjectName(u"report-subject-error"_s);
    _error->hide();
    column->addWidget(_error);
    // Comes last because it writes to _count, _list and _empty, which must exist by then.
    rebuild();
}

int ReportSubjectPicker::listHeight(int windowHeight)
{
    // A 720 px window gives 230 (0.32 × 720 = 230.4, cut to a whole number); below 312.5 px the
    // floor of 100 holds, above 1000 px the cap of 320.
    return int(std::clamp(0.32 * windowHeight, 100.0, 320.0));
}

void ReportSubjectPicker::setQuery(const QString &query)
{
    _query = query;
    rebuild();
}

void ReportSubjectPicker::selectAll()
{
    // Absent rather than a set of the present ids: the result then means the whole list and not
    // these particular disciplines.
    _selection.reset();
    rebuild();
}

void ReportSubjectPicker::selectNone()
{
    // An empty set, which rebuild() and the caller tell apart from the absent filter of
    // selectAll().
    _selection = QSet<QString>();
    rebuild();
}

void ReportSubjectPicker::setChecked(const QString &id, bool on)
{
    // An absent filter shows each box ticked, so the first change has to start from the full set:
    // of a, b and c, unticking b leaves {a, c}.
    QSet<QString> next = _selection.value_or(_idsAtOpening);
    if (on)
        next.insert(id);
    else
        next.remove(id);
    // A selection that comes to hold every id stays a set.
    _selection = std::move(next);
    rebuild();
}

std::optional<ReportSubjectSelection> ReportSubjectPicker::apply()
{
    // Read afresh at this moment. If the controller is gone, ids stays empty and the test below
    // fails on the null pointer first.
    QSet<QString> ids;
    if (_controller) {
        for (const DisciplineRef &d : _controller->state()->disciplines())
            ids.insert(d->id);
    }
    // Both must agree: a moved revision refuses the choice even when the ids are the same.
    if (_controller && _controller->dataRevision() == _revision && ids == _idsAtOpening)
        return ReportSubjectSelection{.ids = _selection};
    _error->setText(u"A lista de disciplinas mudou. Feche e abra o filtro novamente."_s);
    _error->setAccessibleName(_error->text());
    _error->show();
    return std::nullopt;
}

void ReportSubjectPicker::rebuild()
{
    // Counts over the whole list, not over the rows that the query lets through, so the search
    // does not change the numbers.
    const int chosen = _selection ? int(_selection->size()) : int(_disciplines.size());
    const QString count =
        QString::number(chosen) + u" de "_s + QString::number(_disciplines.size()) + u" selecionadas"_s;
    _count->setText(count);
    _count->setAccessibleName(count);

    const QString query = searchKey(_query);
    QList<DisciplineRef> shown;
    for (const DisciplineRef &d : std::as_const(_disciplines)) {
        if (query.isEmpty() || searchKey(d->name).contains(query))
            shown.append(d);
    }
    // Read before the content is swapped and put back afterwards, so that ticking a box does not
    // send the list to its top.
    const int scroll = _list->verticalScrollBar()->value();
    auto *content = new QWidget;
    auto *rows = new QVBoxLayout(content);
    rows->setContentsMargins(0, 0, 8, 0);
    rows->setSpacing(0);
    for (const DisciplineRef &d : std::as_const(shown)) {
        auto *row = new QWidget(content);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        auto *check = new QCheckBox(d->name, row);
        check->setObjectName(u"report-subject-"_s + d->id);
        check->setAccessibleName(d->name);
        check->setFont(TirFonts::text(14));
        setTextColor(check, QColor::fromRgba(TirColors::lightInk));
        // Set before the signal is connected; the other way round, the initial tick would call
        // setChecked() and start another rebuild in the middle of this one.
        check->setChecked(!_selection || _selection->contains(d->id));
        const QString id = d->id;
        connect(check, &QCheckBox::toggled, this, [this, id](bool on) { setChecked(id, on); });
        line->addWidget(check, 1);
        line->addWidget(new ColorDot(QColor::fromRgba(d->color), row));
        rows->addWidget(row);
    }
    rows->addStretch(1);
    // Taken out first because setWidget() deletes the widget it replaces at once. The old content
    // may hold the very check box whose toggled signal led here, so it has to live until control
    // is back in the event loop, hence deleteLater() below.
    QWidget *old = _list->takeWidget();
    _list->setWidget(content);
    // setWidget() switches the background filling on, so this has to follow it.
    content->setAutoFillBackground(false);
    _list->verticalScrollBar()->setValue(scroll);
    if (old)
        old->deleteLater();
    _list->setVisible(!shown.isEmpty());
    _empty->setVisible(shown.isEmpty());
    _empty->setText(_disciplines.isEmpty() ? u"Adicione disciplinas nas Sessões para filtrar."_s
                                           : u"Nenhuma disciplina encontrada."_s);
    _empty->setAccessibleName(_empty->text());
}

QCoro::Task<std::optional<ReportSubjectSelection>>
reportSubjectDialog(QWidget *context, StudyController &controller, DisciplineFilter current)
{
    // Shared between the click handler and the coroutine, so it outlives whichever of them ends
    // first.
    auto result = std::make_shared<std::optional<ReportSubjectSelection>>();
    const int windowHeight = context && context->window() ? context->window()->height() : 720;
    // Captures by reference: controller, current and windowHeight live in the coroutine frame,
    // which stays in place across the co_await.
    const TirDialogRoute::Builder build = [&](TirDialogRoute &route) -> QWidget * {
        auto *picker = new ReportSubjectPicker(controller, current, windowHeight);
        auto *cancel = new TirFormButton(u"Cancelar"_s, TirFormButtonKind::text);
        cancel->setObjectName(u"report-subject-cancel"_s);
        cancel->setAccessibleName(u"Cancelar"_s);
        QObject::connect(cancel, &QAbstractButton::clicked, &route, [&route] { route.pop(); });
        auto *apply = new TirFormButton(u"Aplicar"_s, TirFormButtonKind::filled);
        apply->setObjectName(u"report-subject-apply"_s);
        apply->setAccessibleName(u"Aplicar"_s);
        QObject::connect(apply, &QAbstractButton::clicked, picker, [picker, &route, result] {
            // A refused choice does not pop the route, so the dialog stays open with the picker's
            // error showing.
            if (std::optional<ReportSubjectSelection> chosen = picker->apply()) {
                *result = std::move(chosen);
                route.pop(true);
            }
        });
        route.setInitialFocus(picker->searchField());
        return new TirAlertDialog(u"Filtrar disciplinas"_s, picker, {cancel, apply}, true,
                                  ReportSubjectPicker::kContentWidth);
    };
    const QVariant closed = co_await showOwnedDialog(build, context, {});
    // Cancelling pops without a value, which arrives as an invalid QVariant. The absent outer
    // optional means no decision, whereas a present selection with absent ids means that the whole
    // list was chosen.
    if (!closed.isValid() || !closed.toBool())
        co_return std::nullopt;
    co_return *result;
}

} // namespace tirven
