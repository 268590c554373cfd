/*
 * Shows a searchable list of subjects in a dialog and hands back the one picked. Construction
 * folds the discipline names once and keeps the built-in names still free; each change of the
 * search text then runs setQuery, which rebuilds the rows from the two matching functions. A click
 * on a row, Enter with a single match or an accepted draft from the nested dialog all end in
 * close, which packs the choice into a map and pops the route with it. _done lets only the first
 * of these through. blockSubjectDialog awaits that map and turns it back into a selection.
 */
#include "ui/pages/sessions/block_subject_dialog.h"

#include "base/text.h"
#include "domain/disciplines/discipline_palette.h"
#include "domain/disciplines/master_disciplines.h"
#include "ui/kit/dialogs/discipline_draft_dialog.h"
#include "ui/kit/dialogs/tir_alert_dialog.h"
#include "ui/kit/surfaces.h"
#include "ui/kit/thin_scroll_bar.h"
#include "ui/kit/tir_button.h"
#include "ui/kit/tir_button_base.h"
#include "ui/kit/tir_buttons.h"
#include "ui/kit/tir_colors.h"
#include "ui/kit/tir_dialog_route.h"
#include "ui/kit/tir_fonts.h"
#include "ui/kit/tir_form_button.h"
#include "ui/kit/tir_form_icon.h"
#include "ui/kit/tir_icon_button.h"
#include "ui/pages/sessions/session_dialog_parts.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QVBoxLayout>
#include <QVariantMap>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

// The shared search fold: lower case, the accent table, trimmed.
QString subjectSearchKey(QStringView text)
{
    // An empty or all-space query gives an empty key, which every string contains, so it matches
    // the whole list. Names and query must both pass through here, or capitals and accents would
    // stop them from meeting.
    return text::trim(text::foldForSearchKeepingMarks(text));
}

// One row of the list: a dot (filled in the discipline's colour, or a grey ring for a built-in
// name), the name, and a check mark on the current discipline.
class SubjectOptionRow final : public TirButtonBase {
public:
    SubjectOptionRow(const QString &name, std::optional<QColor> dot, bool current, QWidget *parent)
        : TirButtonBase(parent)
        , _dot(dot)
    {
        setText(name);
        setAccessibleName(name);
        setSelected(current);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFixedHeight(44);
    }

    [[nodiscard]] TirButtonStyle buttonStyle() const override
    {
        TirButtonStyle style = tirNeutralButtonStyle();
        const QColor accent = brandAccent(this);
        // The accent is copied because the function is used after this call returns. The selected
        // test comes first, so the current row keeps its accent wash under the pointer too.
        style.background = [accent](TirStates s) {
            if (s.testFlag(TirState::selected))
                return TirColors::withAlpha(accent, 0.18);
            return s.testFlag(TirState::hovered) ? TirColors::hairline(0.06) : QColor(Qt::transparent);
        };
        style.side = {};
        style.radius = 10;
        return style;
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        paintBox(painter, buttonStyle());
        painter.setRenderHint(QPainter::Antialiasing);
        const QPointF centre(20, height() / 2.0);
        if (_dot) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(*_dot);
            painter.drawEllipse(centre, 5, 5);
        } else {
            painter.setPen(QPen(QColor::fromRgba(TirColors::muted), 1.5));
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(centre, 4.5, 4.5);
        }
        const QColor ink =
            isSelected() ? brandAccent(this).lighter(115) : QColor::fromRgba(TirColors::lightInk);
        // A selected row gives up 44 pixels for the check mark. At a width of 400 its name may run
        // from 36 to 356 and the mark is drawn from 366 to 386; an unselected name may run to 388.
        const qreal right = isSelected() ? width() - 44 : width() - 12;
        const QFont font = TirFonts::text(14, isSelected() ? 600 : 500);
        painter.setFont(font);
        painter.setPen(ink);
        const QRectF textRect(36, 0, std::max(0.0, right - 36), height());
        painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                         QFontMetricsF(font).elidedText(text(), Qt::ElideRight, textRect.width()));
        if (isSelected()) {
            painter.translate(width() - 34, (height() - 20) / 2.0);
            TirFormIcon::paint(painter, 20, TirFormGlyph::check, ink);
        }
    }

private:
    std::optional<QColor> _dot;
};

} // namespace

BlockSubjectPicker::BlockSubjectPicker(QList<DisciplineRef> disciplines, std::optional<QString> disciplineId,
                                       std::optional<DisciplineDraft> draft, TirDialogRoute &route,
                                       QWidget *parent)
    : QWidget(parent)
    , _route(route)
    , _disciplines(std::move(disciplines))
    , _disciplineId(std::move(disciplineId))
    , _draft(std::move(draft))
{
    setObjectName(u"block-subject-picker"_s);
    QSet<QString> usedKeys;
    for (const DisciplineRef &discipline : std::as_const(_disciplines)) {
        // Folded names are kept per id, so a keystroke folds only the query and the built-in
        // names. Whether a built-in name is taken is decided by another rule,
        // normalizeDisciplineName, and not by the search key.
        _names.insert(discipline->id, subjectSearchKey(discipline->name));
        usedKeys.insert(normalizeDisciplineName(discipline->name));
    }
    for (const QString &name : masterDisciplines()) {
        if (!usedKeys.contains(normalizeDisciplineName(name)))
            _masters.append(name);
    }

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *searchRow = new QWidget(this);
    auto *searchLayout = new QHBoxLayout(searchRow);
    searchLayout->setContentsMargins(0, 0, 0, 0);
    searchLayout->setSpacing(6);
    _search = new QLineEdit(searchRow);
    _search->setObjectName(u"block-subject-search"_s);
    _search->setAccessibleName(u"Buscar disciplina"_s);
    _search->setPlaceholderText(u"Buscar disciplina"_s);
    styleSessionDialogField(_search, parent ? parent : this);
    // The signal leads to setQuery and rebuildList, which use _clear, _count, _list and _empty.
    // Those are made further down, so the field's text must stay untouched until the constructor
    // has built them all.
    connect(_search, &QLineEdit::textChanged, this, [this](const QString &text) { setQuery(text); });
    connect(_search, &QLineEdit::returnPressed, this, [this] { submitSearch(); });
    searchLayout->addWidget(_search, 1);
    _clear = new TirIconButton(new TirFormIcon(TirFormGlyph::close), searchRow);
    _clear->setObjectName(u"block-subject-clear"_s);
    _clear->setToolTip(u"Limpar busca"_s);
    _clear->setAccessibleName(u"Limpar busca"_s);
    _clear->hide();
    // Clearing the text emits textChanged, so setQuery brings back the full list and hides this
    // button. The focus then returns to the field, as a hidden button cannot keep it.
    connect(_clear, &QAbstractButton::clicked, this, [this] {
        _search->clear();
        _search->setFocus();
    });
    searchLayout->addWidget(_clear);
    column->addWidget(searchRow);

    if (_draft) {
        column->addSpacing(10);
        QLabel *current = sessionDialogLabel(u"Seleção atual: "_s + _draft->name + u" · nova disciplina"_s,
                                             13, 500, TirColors::lightInk, this);
        current->setObjectName(u"block-subject-current"_s);
        column->addWidget(current);
    }
    column->addSpacing(10);
    _count = sessionDialogLabel(QString(), 12, 500, TirColors::muted, this, true);
    _count->setObjectName(u"block-subject-count"_s);
    column->addWidget(_count);
    column->addSpacing(6);

    _list = new QScrollArea(this);
    _list->setObjectName(u"block-subject-list"_s);
    _list->setAccessibleName(u"Disciplinas"_s);
    _list->setFrameShape(QFrame::NoFrame);
    _list->setWidgetResizable(true);
    _list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    _list->viewport()->setAutoFillBackground(false);
    _list->setAutoFillBackground(false);
    makeThinScrollBar(_list->verticalScrollBar());
    column->addWidget(_list);
    _empty = sessionDialogLabel(u"Nenhuma disciplina encontrada."_s, 14, 500, TirColors::muted, this, true);
    _empty->setObjectName(u"block-subject-empty"_s);
    _empty->setAlignment(Qt::AlignCenter);
    column->addWidget(_empty);
    rebuildList();
}

void BlockSubjectPicker::setNewButton(TirFormButton *button)
{
    _new = button;
    connect(button, &QAbstractButton::clicked, this, [this] {
        // Kept running past this click: the draft dialog outlives it.
        if (!_done && !_creating)
            createDiscipline();
    });
}

// Keeps the order in which the disciplines were given. The key may sit anywhere in a name: "mat"
// finds both "Matemática" and "Informática".
QList<DisciplineRef> BlockSubjectPicker::matchingDisciplines(const QString &query) const
{
    const QString key = subjectSearchKey(query);
    QList<DisciplineRef> found;
    for (const DisciplineRef &discipline : _disciplines) {
        if (_names.value(discipline->id).contains(key))
            found.append(discipline);
    }
    return found;
}

QStringList BlockSubjectPicker::matchingMasters(const QString &query) const
{
    const QString key = subjectSearchKey(query);
    QStringList found;
    for (const QString &name : _masters) {
        if (subjectSearchKey(name).contains(key))
            found.append(name);
    }
    return found;
}

// The floor is applied last, so it wins over both caps. In a window 700 high, 3 rows ask for 192
// and get it, while 10 rows ask for 640 and are cut to 224. At a window height of 250 the cap of
// 80 is raised to 100. Zero rows count as one and also end at 100.
int BlockSubjectPicker::listHeight(int rows, int windowHeight)
{
    double height = 64.0 * std::max(1, rows);
    height = std::min(height, 0.32 * windowHeight);
    height = std::min(height, 280.0);
    return int(std::max(height, 100.0));
}

void BlockSubjectPicker::setQuery(const QString &query)
{
    _query = query;
    _clear->setVisible(!query.isEmpty());
    rebuildList();
}

void BlockSubjectPicker::submitSearch()
{
    // Enter chooses only when both lists together hold exactly one match. With none or several it
    // does nothing, so an ambiguous search leaves the dialog open.
    const QString text = _search->text();
    const QList<DisciplineRef> disciplines = matchingDisciplines(text);
    const QStringList masters = matchingMasters(text);
    if (disciplines.size() == 1 && masters.isEmpty())
        chooseDiscipline(disciplines.first()->id);
    else if (disciplines.isEmpty() && masters.size() == 1)
        chooseMaster(masters.first());
}

void BlockSubjectPicker::rebuildList()
{
    const QList<DisciplineRef> disciplines = matchingDisciplines(_query);
    const QStringList masters = matchingMasters(_query);
    _count->setText(QString::number(disciplines.size()) + u" de "_s + QString::number(_disciplines.size())
                    + u" disciplinas"_s);

    if (_rows) {
        // A row may still be inside its click: the old list goes later, hidden and nameless.
        _rows->hide();
        // The new rows reuse the same keys, so a lookup by name must not find an old row that
        // still waits for its deletion.
        for (QWidget *child : _rows->findChildren<QWidget *>())
            child->setObjectName(QString());
        // takeWidget hands the ownership back. Without it, setWidget would delete the old rows at
        // once, perhaps in the middle of their own click.
        _list->takeWidget();
        _rows->deleteLater();
        _rows = nullptr;
    }
    // The heading above the built-in names counts as a row: 2 disciplines and 3 built-in names
    // give 6, and 2 disciplines alone give 2.
    const int rowCount = int(disciplines.size()) + (masters.isEmpty() ? 0 : int(masters.size()) + 1);
    const int windowHeight = window() ? window()->height() : 700;
    const int height = listHeight(rowCount, windowHeight);
    _list->setFixedHeight(height);
    _empty->setFixedHeight(height);
    if (rowCount == 0) {
        _list->hide();
        _empty->show();
        return;
    }
    _empty->hide();
    _list->show();

    _rows = new QWidget;
    _rows->setAutoFillBackground(false);
    auto *layout = new QVBoxLayout(_rows);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    for (const DisciplineRef &discipline : disciplines) {
        // While a draft is the current choice no discipline is marked, even if an id was passed
        // too.
        const bool current = !_draft && _disciplineId == discipline->id;
        auto *row =
            new SubjectOptionRow(discipline->name, QColor::fromRgba(discipline->color), current, _rows);
        row->setObjectName(u"block-subject-option-"_s + discipline->id);
        connect(row, &QAbstractButton::clicked, this, [this, id = discipline->id] { chooseDiscipline(id); });
        layout->addWidget(row);
    }
    if (!masters.isEmpty()) {
        QLabel *header = sessionDialogLabel(u"DO APP"_s, 11, 700, TirColors::muted, _rows, true);
        header->setObjectName(u"block-subject-masters"_s);
        header->setContentsMargins(12, 10, 0, 4);
        layout->addWidget(header);
        for (const QString &name : masters) {
            auto *row = new SubjectOptionRow(name, std::nullopt, false, _rows);
            row->setObjectName(u"block-subject-master-"_s + name);
            connect(row, &QAbstractButton::clicked, this, [this, name] { chooseMaster(name); });
            layout->addWidget(row);
        }
    }
    layout->addStretch();
    _list->setWidget(_rows);
    // QScrollArea::setWidget switches the widget's background filling on, so it has to be switched
    // off again after the call.
    _rows->setAutoFillBackground(false);
    _list->verticalScrollBar()->setValue(0);
}

quint32 BlockSubjectPicker::nextColor() const
{
    QSet<quint32> used;
    for (const DisciplineRef &discipline : _disciplines)
        used.insert(discipline->color);
    return nextDisciplineColor(used);
}

void BlockSubjectPicker::close(const BlockSubjectSelection &selection)
{
    // These keys are the agreement with blockSubjectDialog: "id" alone stands for an existing
    // discipline, "name" with "color" for a draft. A map with neither is read there as no choice.
    QVariantMap result;
    if (selection.disciplineId)
        result.insert(u"id"_s, *selection.disciplineId);
    if (selection.draft) {
        result.insert(u"name"_s, selection.draft->name);
        result.insert(u"color"_s, selection.draft->color);
    }
    _route.pop(result);
}

void BlockSubjectPicker::chooseDiscipline(const QString &id)
{
    if (_done)
        return;
    // Set before the route is popped, so a second click or an Enter that arrives while the dialog
    // closes cannot pop it again.
    _done = true;
    close({.disciplineId = id, .draft = std::nullopt});
}

void BlockSubjectPicker::chooseMaster(const QString &name)
{
    if (_done)
        return;
    _done = true;
    close({.disciplineId = std::nullopt, .draft = DisciplineDraft{.name = name, .color = nextColor()}});
}

QCoro::Task<> BlockSubjectPicker::createDiscipline()
{
    if (_done || _creating)
        co_return;
    // Set before the first suspension, so that a second call cannot open another draft dialog over
    // this one.
    _creating = true;
    if (_new)
        _new->setEnabled(false);
    // The typed search text is proposed as the name; with nothing typed, the name of the earlier
    // draft is offered again.
    QString name = text::trim(_search->text());
    if (name.isEmpty() && _draft)
        name = _draft->name;
    // The earlier draft's colour is narrowed to 32 bits, so it is kept only when it is valid.
    // Otherwise a colour is chosen from those the disciplines use.
    const quint32 color = _draft && _draft->hasValidColor() ? quint32(_draft->color) : nextColor();
    QSet<quint32> used;
    for (const DisciplineRef &discipline : std::as_const(_disciplines))
        used.insert(discipline->color);

    // The picker may be destroyed while the draft dialog is open. This pointer lives in the
    // coroutine's frame, so release and the test after the wait can tell before they touch a
    // member.
    QPointer<BlockSubjectPicker> self(this);
    const auto release = [&self] {
        if (!self)
            return;
        self->_creating = false;
        if (self->_new)
            self->_new->setEnabled(true);
    };
    std::optional<DisciplineDraft> draft;
    try {
        QCoro::Task<std::optional<DisciplineDraft>> asking =
            disciplineDraftDialog(this, color, std::move(name), std::move(used));
        draft = co_await std::move(asking);
    } catch (...) {
        // A failure must give the button back as well; the exception then goes on to whoever
        // awaits this task.
        release();
        throw;
    }
    // self is tested first because _done is a member. After a cancelled draft the picker stays
    // open and its button works again.
    if (!self || !draft || self->_done) {
        release();
        co_return;
    }
    _done = true;
    close({.disciplineId = std::nullopt, .draft = std::move(draft)});
    release();
}

QCoro::Task<std::optional<BlockSubjectSelection>> blockSubjectDialog(QWidget *context,
                                                                     QList<DisciplineRef> disciplines,
                                                                     std::optional<QString> disciplineId,
                                                                     std::optional<DisciplineDraft> draft)
{
    const TirDialogRoute::Builder build = [&](TirDialogRoute &route) -> QWidget * {
        // The arguments are moved out of the coroutine's own parameters, which live in its frame
        // during the wait. The builder can therefore serve one call only.
        auto *picker = new BlockSubjectPicker(std::move(disciplines), std::move(disciplineId),
                                              std::move(draft), route, &route);
        auto *create =
            new TirFormButton(u"Nova disciplina"_s, TirFormButtonKind::outlined, TirFormGlyph::plus);
        create->setObjectName(u"block-subject-new"_s);
        picker->setNewButton(create);
        auto *cancel = new TirButton(u"Cancelar"_s, TirButtonKind::text);
        cancel->setObjectName(u"block-subject-cancel"_s);
        cancel->setAccessibleName(cancel->text());
        QObject::connect(cancel, &QAbstractButton::clicked, &route, [&route] { route.pop(); });
        route.setInitialFocus(picker->searchField());
        auto *dialog = new TirAlertDialog(u"Escolher disciplina"_s, picker, {create, cancel}, true,
                                          BlockSubjectPicker::kContentWidth);
        dialog->titleLabel()->setContentsMargins(0, 0, 44, 0);
        addSessionDialogClose(dialog, u"block-subject-close"_s, u"Fechar escolha de disciplina"_s,
                              [&route] { route.pop(); });
        return dialog;
    };
    const QVariant result = co_await showTirDialog(build, context);
    // Cancel and the close button pop the route without a value, which gives an empty map here and
    // falls through both tests to none.
    const QVariantMap map = result.toMap();
    if (map.contains(u"id"_s))
        co_return BlockSubjectSelection{.disciplineId = map.value(u"id"_s).toString(), .draft = std::nullopt};
    if (map.contains(u"name"_s))
        co_return BlockSubjectSelection{.disciplineId = std::nullopt,
                                        .draft =
                                            DisciplineDraft{.name = map.value(u"name"_s).toString(),
                                                            .color = map.value(u"color"_s).toLongLong()}};
    co_return std::nullopt;
}

} // namespace tirven
