/*
 * Edits either the study goal or one milestone in a single form and hands the result to the
 * caller's callbacks. goalDialog creates the text field and reads the clock, then its builder
 * makes the GoalDialog and the alert frame with its buttons. The constructor settles the mode and
 * fills in the starting values; after that the date changes through setChosenDate, whether from
 * the picker or the clear button, and refreshDate updates the buttons to match. save checks the
 * input, runs the matching callback and then pops the route.
 */
#include "ui/kit/dialogs/goal_dialog.h"

#include "ui/kit/dialogs/date_picker_dialog.h"
#include "ui/kit/dialogs/tir_alert_dialog.h"
#include "ui/kit/formatters.h"
#include "ui/kit/kit_field.h"
#include "ui/kit/surfaces.h"
#include "ui/kit/tir_button.h"
#include "ui/kit/tir_button_base.h"
#include "ui/kit/tir_buttons.h"
#include "ui/kit/tir_colors.h"
#include "ui/kit/tir_dialog_route.h"
#include "ui/kit/tir_fonts.h"
#include "ui/kit/tir_form_button.h"
#include "ui/kit/tir_line_icon.h"
#include "ui/kit/tir_theme.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include <cmath>

using namespace Qt::StringLiterals;

namespace tirven {

/** An outlined button with a calendar icon before its text. */
class TirDateButton final : public TirButtonBase {
public:
    explicit TirDateButton(QWidget *parent = nullptr)
        : TirButtonBase(parent)
    {
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }

    [[nodiscard]] TirButtonStyle buttonStyle() const override
    {
        const TirThemeRef theme = tirThemeOf(this);
        return theme ? theme->outlinedButton : tirNeutralButtonStyle();
    }

    // The 18 is the icon and the 8 the gap after it; paintEvent starts the text at their sum, 26,
    // so both must change together. With 16 of padding on both sides and 70.3 of text the width is
    // 128.3, rounded up to 129 so the text is not cut.
    [[nodiscard]] QSize sizeHint() const override
    {
        const TirButtonStyle style = buttonStyle();
        const qreal width = style.padding.left() + 18 + 8
            + QFontMetricsF(style.font).horizontalAdvance(text()) + style.padding.right();
        return QSize(int(std::ceil(width)), int(std::ceil(std::max(style.minimumSize.height(), 40.0))));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const TirButtonStyle style = buttonStyle();
        QPainter painter(this);
        paintBox(painter, style);
        const QColor ink = style.foregroundAt(states());
        const qreal left = style.padding.left();
        painter.save();
        // Centres the icon: a height of 40 puts it 11 from the top. The shift is undone before the
        // text, which is placed in widget coordinates.
        painter.translate(left, (height() - 18) / 2.0);
        TirLineIcon::paint(painter, 18, TirLineGlyph::calendar, ink);
        painter.restore();
        painter.setFont(style.font);
        painter.setPen(ink);
        painter.drawText(QRectF(left + 26, 0, width() - left - 26 - style.padding.right(), height()),
                         Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, text());
    }
};

namespace {

QLabel *mutedLabel(const QString &text, qreal size, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(TirFonts::text(size));
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, QColor::fromRgba(TirColors::muted));
    label->setPalette(p);
    return label;
}

} // namespace

// The mode is read from _args, not args, which has been moved from by then; this relies on _args
// being declared before _milestoneMode. A given milestone implies the milestone mode even when the
// flag is false.
GoalDialog::GoalDialog(GoalDialogArgs args, QLineEdit *field, const DateTime &now, QWidget *parent)
    : QWidget(parent)
    , _args(std::move(args))
    , _milestoneMode(_args.milestone || _args.editing != nullptr)
    , _today(now)
    , _field(field)
{
    setObjectName(u"goal-dialog"_s);
    if (_args.editing) {
        _field->setText(_args.editing->title);
        _date = _args.editing->date;
    } else if (_milestoneMode) {
        _date = now;
    } else {
        _field->setText(_args.goal);
        _date = _args.goalDate;
    }

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    column->addWidget(mutedLabel(_milestoneMode ? u"Nome do marco"_s : u"Seu objetivo"_s, 12, this));
    column->addSpacing(6);
    _field->setParent(this);
    _field->setObjectName(u"goal-dialog-field"_s);
    // QLineEdit cuts text that is already over the limit, so a longer title is shown, and saved,
    // at 120 units.
    _field->setMaxLength(kMaxLength);
    _field->setFont(TirFonts::text(14));
    makeKitField(_field, kitFieldLook(parent ? parent : this));
    column->addWidget(_field);
    // A milestone saved without a name stays open and says why, under the field it concerns.
    _error = mutedLabel(QString(), 12, this);
    _error->setObjectName(u"goal-dialog-error"_s);
    _error->setWordWrap(true);
    QPalette danger = _error->palette();
    danger.setColor(QPalette::WindowText, tirDangerColor());
    _error->setPalette(danger);
    _error->hide();
    column->addSpacing(4);
    column->addWidget(_error);
    // Typing spaces alone keeps the message, since save() would refuse that name as well.
    connect(_field, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (!text.trimmed().isEmpty())
            _error->hide();
    });
    _counter = mutedLabel(QString(), 12, this);
    _counter->setObjectName(u"goal-dialog-counter"_s);
    _counter->setAlignment(Qt::AlignRight);
    column->addSpacing(4);
    column->addWidget(_counter);
    const auto count = [this] { _counter->setText(u"%1/%2"_s.arg(_field->text().size()).arg(kMaxLength)); };
    connect(_field, &QLineEdit::textChanged, this, count);
    // The field was filled before the connection existed, so the first count is made by hand.
    count();

    column->addSpacing(16);
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    _dateButton = new TirDateButton(this);
    _dateButton->setObjectName(u"goal-dialog-date"_s);
    connect(_dateButton, &QAbstractButton::clicked, this, [this] {
        // Named and kept until it ends: the picker's frame outlives this click.
        if (!_picking)
            chooseDate();
    });
    row->addWidget(_dateButton);
    // A milestone needs a date, so it gets no clear button; _clearDate then stays null, which
    // refreshDate() checks.
    if (!_milestoneMode) {
        _clearDate = new TirButton(u"Sem data"_s, TirButtonKind::text, this);
        _clearDate->setObjectName(u"goal-dialog-clear-date"_s);
        connect(_clearDate, &QAbstractButton::clicked, this, [this] { setChosenDate(std::nullopt); });
        row->addWidget(_clearDate);
    }
    row->addStretch();
    column->addLayout(row);
    refreshDate();
}

QString GoalDialog::title() const
{
    if (_args.editing)
        return u"Editar marco"_s;
    return _milestoneMode ? u"Novo marco"_s : u"Objetivo de estudo"_s;
}

void GoalDialog::setChosenDate(std::optional<DateTime> date)
{
    _date = std::move(date);
    refreshDate();
}

void GoalDialog::refreshDate()
{
    _dateButton->setText(_date ? formatDate(*_date) : u"Escolher data"_s);
    // The size hint depends on the text, so the layout has to ask for it again.
    _dateButton->updateGeometry();
    _dateButton->update();
    if (_clearDate)
        _clearDate->setVisible(_date.has_value());
}

QCoro::Task<> GoalDialog::chooseDate()
{
    _picking = true;
    // The dialog can be destroyed while the picker is open. The guard is a local in the coroutine
    // frame, so it can be tested after the wait before any member is touched.
    QPointer<GoalDialog> self(this);
    const QDate initial = (_date ? *_date : _today).date();
    std::optional<QDate> picked;
    if (_picker) {
        picked = co_await _picker(this, initial);
    } else {
        picked = co_await pickDate(this, initial, QDate(2000, 1, 1), QDate(2100, 1, 1), _today.date());
    }
    if (!self)
        co_return;
    _picking = false;
    // A cancelled picker leaves the old date. A picked day is stored as its start, while the
    // default for a new milestone keeps the time of now.
    if (picked)
        setChosenDate(DateTime::startOfDay(*picked));
}

// Trimming serves the emptiness check alone: " Prova " reaches the callback with its spaces. In
// goal mode an empty text and a missing date are both passed on. A callback that is not set is
// skipped and the dialog still closes.
void GoalDialog::save()
{
    const QString text = _field->text();
    if (_milestoneMode) {
        if (text.trimmed().isEmpty()) {
            const QString message = u"Digite o nome do marco."_s;
            _error->setText(message);
            _error->setAccessibleName(message);
            _error->show();
            _field->setFocus(Qt::OtherFocusReason);
            return;
        }
        // No button clears a milestone's date, but setChosenDate() can be called with none; then
        // nothing is applied and the dialog stays open.
        if (!_date)
            return;
        if (_args.editing) {
            if (_args.editMilestone)
                _args.editMilestone(_args.editing->id, text, *_date);
        } else if (_args.addMilestone) {
            _args.addMilestone(text, *_date);
        }
    } else if (_args.setGoal) {
        _args.setGoal(text, _date);
    }
    if (TirDialogRoute *route = TirDialogRoute::of(this))
        route->pop(true);
}

QCoro::Task<> goalDialog(QWidget *context, GoalDialogArgs args, Clock &clock)
{
    // The opener owns the text controller and deletes it once the dialog has gone.
    auto *field = new QLineEdit;
    const DateTime now = clock.now();
    const TirDialogRoute::Builder build = [&](TirDialogRoute &route) -> QWidget * {
        // Moves args out of the coroutine frame, so the builder is good for a single run.
        auto *form = new GoalDialog(std::move(args), field, now, &route);
        auto *cancel = new TirButton(u"Cancelar"_s, TirButtonKind::text);
        cancel->setObjectName(u"goal-dialog-cancel"_s);
        QObject::connect(cancel, &QAbstractButton::clicked, &route, [&route] { route.pop(); });
        auto *save = new TirButton(u"Salvar"_s, TirButtonKind::filled);
        save->setObjectName(u"goal-dialog-save"_s);
        QObject::connect(save, &QAbstractButton::clicked, form, [form] { form->save(); });
        route.setInitialFocus(field);
        return new TirAlertDialog(form->title(), form, {cancel, save}, true, 380);
    };
    QList<QObject *> owned{field};
    co_await showOwnedDialog(build, context, std::move(owned));
}

} // namespace tirven
