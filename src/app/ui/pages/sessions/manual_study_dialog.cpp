/*
 * Lets the user record study time by hand, correct a stored record, or remove one after a
 * confirmation. The form takes the disciplines, the data revision and the current time once, when
 * it opens, and works from those until it closes. Input handlers change a choice and then run
 * `clearError` and `refresh`, which derives the labels, selected chips and summary again from the
 * choices. Saving checks the fields, works out the start and hands the result to the controller
 * with the revision from opening. An `Error` thrown there keeps the dialog open with its message;
 * success pops the route with true, which the awaiting coroutine returns to its caller.
 */
#include "ui/pages/sessions/manual_study_dialog.h"

#include "application/study/study_controller.h"
#include "base/errors.h"
#include "ui/kit/dialogs/date_picker_dialog.h"
#include "ui/kit/dialogs/time_picker_dialog.h"
#include "ui/kit/dialogs/tir_alert_dialog.h"
#include "ui/kit/formatters.h"
#include "ui/kit/kit_field.h"
#include "ui/kit/surfaces.h"
#include "ui/kit/tir_box.h"
#include "ui/kit/tir_colors.h"
#include "ui/kit/tir_dialog_route.h"
#include "ui/kit/tir_fonts.h"
#include "ui/kit/tir_form_button.h"
#include "ui/kit/tir_form_icon.h"
#include "ui/pages/sessions/session_dialog_parts.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPixmap>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <array>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

// Minutes, in the order the chips are made. `refresh` matches chips to these values by position,
// so `_presets` must keep the same order and length.
constexpr std::array kManualPresets{15, 30, 45, 60, 90, 120, 180};

// Pads with a zero on the left to two places: 7 gives "07", 12 stays "12".
QString manualTwoDigits(int value)
{
    return u"%1"_s.arg(value, 2, 10, QChar(u'0'));
}

// Hour and minute of an instant, in local time.
QString manualClock(const DateTime &value)
{
    const DateTime local = value.toLocal();
    return manualTwoDigits(local.hour()) + u':' + manualTwoDigits(local.minute());
}

// Gives nullopt for empty text, text longer than `maxDigits`, or any character outside ASCII 0 to
// 9, so a sign or a space is refused too. The length limit also keeps `toInt` from overflowing:
// the callers pass 4 and 2, so the largest results are 9999 and 99. The range that makes sense is
// left to the caller.
std::optional<int> manualNumber(const QString &text, int maxDigits)
{
    if (text.isEmpty() || text.size() > maxDigits)
        return std::nullopt;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
    }
    return text.toInt();
}

// A dot 12 px wide, centred on a 20 px canvas, which leaves 4 px clear on each side. The canvas
// has to be filled first, because a new pixmap starts with undefined content.
QIcon manualDot(quint32 color)
{
    QPixmap pixmap(20, 20);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(color));
    painter.drawEllipse(QPointF(10, 10), 6, 6);
    return QIcon(pixmap);
}

// The pattern accepts zero digits, so an empty field counts as acceptable input and Enter still
// emits `returnPressed`. `save` therefore has to deal with empty text itself, which it does
// through `manualNumber`.
QLineEdit *manualDigitsField(const QString &key, const QString &name, int maxDigits, QWidget *parent)
{
    auto *field = new QLineEdit(parent);
    field->setObjectName(key);
    field->setAccessibleName(name);
    field->setMaxLength(maxDigits);
    field->setValidator(
        new QRegularExpressionValidator(QRegularExpression(u"\\d{0,%1}"_s.arg(maxDigits)), field));
    field->setInputMethodHints(Qt::ImhDigitsOnly);
    styleSessionDialogField(field, parent);
    return field;
}

} // namespace

// `_endsNow` reads the member `_editing`, not the parameter, which has been moved from by then. A
// new record starts in "ends now" mode; an edited one never does, so its day row stays visible.
ManualStudyDialog::ManualStudyDialog(StudyController &controller, StudyEntryRef editing,
                                     TirDialogRoute &route, QWidget *parent)
    : QWidget(parent)
    , _controller(&controller)
    , _editing(std::move(editing))
    , _route(route)
    , _revision(controller.dataRevision())
    , _disciplines(controller.state()->disciplines())
    , _opened(controller.now().toLocal())
    , _endsNow(!_editing)
{
    setObjectName(u"manual-study-dialog"_s);
    _today = _opened.date();
    _yesterday = _today.addDays(-1);
    // A new record's custom start begins one hour back, in step with the 60 minutes filled in
    // below. Opened at 14:37:20, it offers 13:37, since `_time` keeps no seconds.
    const DateTime start =
        _editing ? _editing->startedAt.toLocal() : (_opened - Duration::fromHours(1)).toLocal();
    _day = start.date();
    _time = QTime(start.hour(), start.minute());
    // The edited record's discipline wins, then the controller's selected one, then the first in
    // the list. With none of these the id is left as it was.
    if (_editing) {
        _disciplineId = _editing->disciplineId;
    } else if (const DisciplineRef selected = controller.selectedDiscipline()) {
        _disciplineId = selected->id;
    } else if (!_disciplines.isEmpty()) {
        _disciplineId = _disciplines.first()->id;
    }

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(sessionDialogLabel(
        _editing ? u"Corrige o registro completo, não apenas o trecho do filtro. Blocos, notas, materiais e "
                   "planejamento ficam intactos. Pause o cronômetro antes de salvar."_s
                 : u"Estudou fora do cronômetro? Entra nos gráficos, sem mudar seus blocos."_s,
        13, 400, TirColors::muted, this));
    column->addSpacing(16);

    // Discipline.
    column->addWidget(sessionDialogLabel(u"Disciplina"_s, 12, 500, TirColors::muted, this, true));
    column->addSpacing(6);
    _discipline = new QComboBox(this);
    _discipline->setObjectName(u"manual-study-discipline"_s);
    _discipline->setAccessibleName(u"Disciplina"_s);
    _discipline->setFont(TirFonts::text(14, 500));
    _discipline->setMinimumHeight(42);
    {
        KitFieldLook look = kitFieldLook(parent ? parent : this);
        look.selectedText = QColor::fromRgba(TirColors::darkInk);
        look.padding = {10, 6, 10, 6};
        makeKitField(_discipline, look);
    }
    // Measured after the font is set, so that long names are cut to the width they are drawn at.
    // The full name goes into the tooltip and the id into the item's data, which is what the
    // handler below reads.
    const QFontMetrics metrics(_discipline->font());
    // A record of a discipline that is gone shows none: the list must not show one that a save
    // would not send.
    int current = -1;
    for (qsizetype i = 0; i < _disciplines.size(); ++i) {
        const DisciplineRef &discipline = _disciplines[i];
        _discipline->addItem(manualDot(discipline->color),
                             metrics.elidedText(discipline->name, Qt::ElideRight, kContentWidth - 80),
                             discipline->id);
        _discipline->setItemData(int(i), discipline->name, Qt::ToolTipRole);
        if (discipline->id == _disciplineId)
            current = int(i);
    }
    // Needed even for -1: a combo box selects the first item added to it by itself, which would
    // show a discipline that `_disciplineId` does not hold.
    _discipline->setCurrentIndex(current);
    // `activated` fires for the user's choices and not for the `setCurrentIndex` above, so
    // building the list cannot overwrite `_disciplineId`.
    connect(_discipline, &QComboBox::activated, this, [this](int index) {
        _disciplineId = _discipline->itemData(index).toString();
        clearError();
        refresh();
    });
    column->addWidget(_discipline);
    column->addSpacing(18);

    // How long.
    column->addWidget(sessionDialogLabel(u"Quanto tempo?"_s, 15, 600, TirColors::lightInk, this, true));
    column->addSpacing(8);
    auto *presetRow = new QHBoxLayout;
    presetRow->setSpacing(6);
    for (const int minutes : kManualPresets) {
        auto *chip = new TirFormButton(presetLabel(minutes), TirFormButtonKind::chip, std::nullopt, this);
        chip->setObjectName(u"manual-study-preset-"_s + QString::number(minutes));
        // `setText` does not emit `textEdited`, so the chip has to clear the error and refresh by
        // itself.
        connect(chip, &QAbstractButton::clicked, this, [this, minutes] {
            _minutes->setText(QString::number(minutes));
            clearError();
            refresh();
        });
        presetRow->addWidget(chip);
        _presets.append(chip);
    }
    presetRow->addStretch();
    column->addLayout(presetRow);
    column->addSpacing(12);
    column->addWidget(sessionDialogLabel(u"Ou digite os minutos"_s, 12, 500, TirColors::muted, this, true));
    column->addSpacing(6);
    auto *minutesRow = new QHBoxLayout;
    minutesRow->setSpacing(10);
    _minutes = manualDigitsField(u"manual-study-minutes"_s, u"Ou digite os minutos"_s, 4, this);
    // Whole minutes only. A record of 3,725,500 ms shows 62 here and 5 in the seconds field;
    // `save` adds the last 500 ms back.
    _minutes->setText(_editing ? QString::number(_editing->durationMs / 60'000) : u"60"_s);
    _minutes->setFixedWidth(120);
    minutesRow->addWidget(_minutes);
    _minutesSuffix = sessionDialogLabel(QString(), 14, 600, TirColors::lightInk, this, true);
    _minutesSuffix->setObjectName(u"manual-study-minutes-suffix"_s);
    minutesRow->addWidget(_minutesSuffix, 1);
    column->addLayout(minutesRow);
    connect(_minutes, &QLineEdit::textEdited, this, [this] {
        clearError();
        refresh();
    });
    connect(_minutes, &QLineEdit::returnPressed, this, [this] { save(); });
    _minutesError = sessionDialogLabel(QString(), 12, 500, tirDangerColor().rgba(), this);
    _minutesError->setObjectName(u"manual-study-minutes-error"_s);
    _minutesError->hide();
    column->addSpacing(4);
    column->addWidget(_minutesError);
    // The seconds field exists only while editing. `save` tests the `_seconds` pointer to know
    // whether there is anything to check.
    if (_editing) {
        column->addWidget(sessionDialogLabel(u"Até 1440 minutos. Segundos adicionais abaixo."_s, 12, 400,
                                             TirColors::muted, this));
        column->addSpacing(12);
        column->addWidget(
            sessionDialogLabel(u"Segundos adicionais"_s, 12, 500, TirColors::muted, this, true));
        column->addSpacing(6);
        _seconds = manualDigitsField(u"study-record-seconds"_s, u"Segundos adicionais"_s, 2, this);
        const qint64 ms = _editing->durationMs;
        // Total seconds less those already counted as whole minutes: for 3,725,500 ms, 3725 - 60 *
        // 62 = 5.
        _seconds->setText(QString::number(ms / 1'000 - 60 * (ms / 60'000)));
        _seconds->setFixedWidth(120);
        connect(_seconds, &QLineEdit::textEdited, this, [this] {
            clearError();
            refresh();
        });
        connect(_seconds, &QLineEdit::returnPressed, this, [this] { save(); });
        column->addWidget(_seconds);
        _secondsError = sessionDialogLabel(QString(), 12, 500, tirDangerColor().rgba(), this);
        _secondsError->setObjectName(u"study-record-seconds-error"_s);
        _secondsError->hide();
        column->addSpacing(4);
        column->addWidget(_secondsError);
        column->addWidget(sessionDialogLabel(u"De 0 a 59 segundos."_s, 12, 400, TirColors::muted, this));
    }
    column->addSpacing(18);

    // When.
    column->addWidget(sessionDialogLabel(u"Quando?"_s, 15, 600, TirColors::lightInk, this, true));
    column->addSpacing(8);
    // An edited record has no "ends now" choice, so these two chips are not made and `refresh`
    // tests `_whenNow` before using them.
    if (!_editing) {
        auto *whenRow = new QHBoxLayout;
        whenRow->setSpacing(6);
        _whenNow = new TirFormButton(u"Terminei agora"_s, TirFormButtonKind::chip, std::nullopt, this);
        _whenNow->setObjectName(u"manual-study-when-now"_s);
        connect(_whenNow, &QAbstractButton::clicked, this, [this] { setEndsNow(true); });
        _whenCustom =
            new TirFormButton(u"Escolher dia e hora"_s, TirFormButtonKind::chip, std::nullopt, this);
        _whenCustom->setObjectName(u"manual-study-when-custom"_s);
        connect(_whenCustom, &QAbstractButton::clicked, this, [this] { setEndsNow(false); });
        whenRow->addWidget(_whenNow);
        whenRow->addWidget(_whenCustom);
        whenRow->addStretch();
        column->addLayout(whenRow);
        column->addSpacing(8);
    }
    // The four buttons share one parent so that `refresh` can show or hide them with a single
    // call.
    _dayRow = new QWidget(this);
    auto *dayLayout = new QHBoxLayout(_dayRow);
    dayLayout->setContentsMargins(0, 0, 0, 0);
    dayLayout->setSpacing(6);
    _todayChip = new TirFormButton(u"Hoje"_s, TirFormButtonKind::chip, std::nullopt, _dayRow);
    _todayChip->setObjectName(u"manual-study-today"_s);
    connect(_todayChip, &QAbstractButton::clicked, this, [this] { setDay(_today); });
    _yesterdayChip = new TirFormButton(u"Ontem"_s, TirFormButtonKind::chip, std::nullopt, _dayRow);
    _yesterdayChip->setObjectName(u"manual-study-yesterday"_s);
    connect(_yesterdayChip, &QAbstractButton::clicked, this, [this] { setDay(_yesterday); });
    _dateButton = new TirFormButton(QString(), TirFormButtonKind::chip, TirFormGlyph::calendar, _dayRow);
    _dateButton->setObjectName(u"manual-study-date"_s);
    connect(_dateButton, &QAbstractButton::clicked, this, [this] {
        // Kept running past this click: the picker outlives it.
        if (!_picking)
            chooseDate();
    });
    _timeButton = new TirFormButton(QString(), TirFormButtonKind::chip, TirFormGlyph::schedule, _dayRow);
    _timeButton->setObjectName(u"manual-study-time"_s);
    // `_picking` stays true while either picker is open, so the day and time buttons cannot open a
    // second one on top.
    connect(_timeButton, &QAbstractButton::clicked, this, [this] {
        if (!_picking)
            chooseTime();
    });
    dayLayout->addWidget(_todayChip);
    dayLayout->addWidget(_yesterdayChip);
    dayLayout->addWidget(_dateButton);
    dayLayout->addWidget(_timeButton);
    dayLayout->addStretch();
    column->addWidget(_dayRow);

    // The summary is for new records. While editing `_summary` is not made, and `refresh` skips
    // it.
    if (!_editing) {
        column->addSpacing(14);
        const QColor accent = brandAccent(parent ? parent : this);
        auto *box = new TirBox(TirBoxDecoration{TirColors::withAlpha(accent, 0.12), 10,
                                                TirBorderSide{TirColors::withAlpha(accent, 0.35), 1}},
                               this);
        auto *boxColumn = new QVBoxLayout(box);
        boxColumn->setContentsMargins(0, 0, 0, 0);
        _summary = sessionDialogLabel(QString(), 13, 500, TirColors::lightInk, box);
        _summary->setObjectName(u"manual-study-summary"_s);
        _summary->setContentsMargins(12, 10, 12, 10);
        boxColumn->addWidget(_summary);
        column->addWidget(box);
    }
    _error = sessionDialogLabel(QString(), 13, 500, tirWarningColor().rgba(), this);
    _error->setObjectName(u"manual-study-error"_s);
    _error->hide();
    column->addSpacing(10);
    column->addWidget(_error);
    // Must come last: it uses the widgets made above without testing most of them, and fills in
    // the texts that were created empty.
    refresh();
}

// Below an hour the minutes stand alone, above it a zero remainder is dropped: 45 gives "45min",
// 60 gives "1h", 90 gives "1h30".
QString ManualStudyDialog::presetLabel(int minutes)
{
    if (minutes < 60)
        return QString::number(minutes) + u"min"_s;
    const int rest = minutes % 60;
    return QString::number(minutes / 60) + u'h' + (rest ? QString::number(rest) : QString());
}

// Tests `isHidden` rather than visibility, because a label inside a window that is not shown yet
// is not visible even when its message is set. Messages under the minutes and seconds fields are
// not reported here.
QString ManualStudyDialog::error() const
{
    return _error->isHidden() ? QString() : _error->text();
}

// Checks the form of the number, not its range: "0" and "9999" both come back as values, and
// callers apply their own limits.
std::optional<int> ManualStudyDialog::minutesValue() const
{
    return manualNumber(_minutes->text(), 4);
}

// In "ends now" mode the end is the minute in which the dialog opened, not the time of the call,
// so the summary and the saved start agree however long the dialog stays open. Opened at 14:37:20
// with 90 minutes, the end is 14:37:00 and the start 13:07:00. Otherwise the chosen day and time
// are the start and `minutes` plays no part.
DateTime ManualStudyDialog::startFor(int minutes) const
{
    if (_endsNow) {
        // Cut as an instant: read back from the wall clock, a repeated hour would give the first one.
        constexpr qint64 kMinuteUs = 60'000'000;
        // The remainder of a negative number is negative in C++. Adding a minute and taking the
        // remainder again keeps the result between 0 and 59,999,999, so the subtraction below
        // moves back in time and never forward: -1 becomes 59,999,999.
        const qint64 intoMinute = ((_opened.us() % kMinuteUs) + kMinuteUs) % kMinuteUs;
        const DateTime minute = _opened - Duration::fromUs(intoMinute);
        return (minute - Duration::fromMinutes(minutes)).toLocal();
    }
    return DateTime::local(_day.year(), _day.month(), _day.day(), _time.hour(), _time.minute());
}

// Relative to the day on which the dialog opened, so the wording does not change if midnight
// passes while it is open.
QString ManualStudyDialog::dayName(QDate date) const
{
    if (date == _today)
        return u"hoje"_s;
    if (date == _yesterday)
        return u"ontem"_s;
    return formatDate(DateTime::startOfDay(date));
}

// Leaves `_day` and `_time` alone, so switching to "ends now" and back brings the earlier choice
// back.
void ManualStudyDialog::setEndsNow(bool on)
{
    _endsNow = on;
    clearError();
    refresh();
}

// Marks the day as changed even when the same day is chosen again. `save` then builds the start
// from its parts, but keeps the recorded seconds and fraction as long as the time was not changed.
void ManualStudyDialog::setDay(QDate day)
{
    _day = day;
    _dayChanged = true;
    clearError();
    refresh();
}

// Drops the seconds. Once this has run, an edited record's start is saved on the full minute and
// the time button stops showing seconds.
void ManualStudyDialog::setTime(QTime time)
{
    _time = QTime(time.hour(), time.minute());
    _timeChanged = true;
    clearError();
    refresh();
}

// Clears the general message only. Those under the minutes and seconds fields stay until the next
// `save` judges the fields again.
void ManualStudyDialog::clearError()
{
    _error->clear();
    _error->hide();
}

// Derives what the form shows from its current choices and changes none of them, so it can run
// after any edit.
void ManualStudyDialog::refresh()
{
    const std::optional<int> minutes = minutesValue();
    // The upper limit is 24 hours. `save` also takes 0 minutes while editing; here 0 just leaves
    // the plain "min" suffix.
    const bool valid = minutes && *minutes >= 1 && *minutes <= 1'440;
    _minutesSuffix->setText(valid ? u"= "_s + formatStudy(qint64(*minutes) * 60'000) : u"min"_s);
    // Typing a preset's value selects its chip as well: 90 lights the fifth. An unreadable number
    // lights none.
    for (qsizetype i = 0; i < _presets.size(); ++i)
        _presets[i]->setSelected(minutes && *minutes == kManualPresets[size_t(i)]);
    if (_whenNow) {
        _whenNow->setSelected(_endsNow);
        _whenCustom->setSelected(!_endsNow);
    }
    _dayRow->setVisible(!_endsNow);
    _todayChip->setSelected(_day == _today);
    _yesterdayChip->setSelected(_day == _yesterday);
    _dateButton->setText(formatDate(DateTime::startOfDay(_day)));
    QString clock = u"Início: "_s + manualTwoDigits(_time.hour()) + u':' + manualTwoDigits(_time.minute());
    // Until the time is picked anew, the recorded seconds are shown because `save` will keep them:
    // a start at 09:05:42 reads 09:05:42, and after picking 09:05 it reads 09:05.
    if (_editing && !_timeChanged)
        clock += u':' + manualTwoDigits(_editing->startedAt.toLocal().second());
    _timeButton->setText(clock);
    _timeButton->setAccessibleName(clock);
    _dateButton->setAccessibleName(u"Dia: "_s + _dateButton->text());
    // The new texts may need another width, so the row's layout is told to ask for the size hints
    // again.
    for (TirFormButton *button : {_todayChip, _yesterdayChip, _dateButton, _timeButton})
        button->updateGeometry();
    if (_summary) {
        if (valid) {
            QString name;
            for (const DisciplineRef &discipline : std::as_const(_disciplines)) {
                if (discipline->id == _disciplineId)
                    name = discipline->name;
            }
            // The same `startFor` that `save` uses for a new record, so the times shown are those
            // that will be sent. Only the start's day is named: 60 minutes from 23:30 read as
            // 23:30 → 00:30 under the first day.
            const DateTime start = startFor(*minutes);
            _summary->setText(formatStudy(qint64(*minutes) * 60'000) + u" de "_s + name + u" · "_s
                              + dayName(start.toLocal().date()) + u", "_s + manualClock(start) + u" → "_s
                              + manualClock(start + Duration::fromMinutes(*minutes)));
        } else {
            _summary->setText(u"Informe de 1 a 1440 minutos."_s);
        }
    }
}

// Both fields are judged before the early return, so two bad fields show their messages together.
// Nothing reaches the controller until both pass.
void ManualStudyDialog::save()
{
    // Field checks first; a failing field keeps its message under it.
    const std::optional<int> minutes = minutesValue();
    // A stored record may be shorter than a minute: one of 40 seconds shows 0 minutes and 40
    // seconds, and must be possible to save again.
    const int lowest = _editing ? 0 : 1;
    const bool minutesOk = minutes && *minutes >= lowest && *minutes <= 1'440;
    _minutesError->setText(_editing ? u"Use de 0 a 1440 minutos."_s : u"Use de 1 a 1440 minutos."_s);
    _minutesError->setVisible(!minutesOk);
    std::optional<int> seconds;
    bool secondsOk = true;
    if (_seconds) {
        seconds = manualNumber(_seconds->text(), 2);
        // Empty text gives no value and fails here, so `seconds` can be dereferenced further down
        // whenever a record is being edited.
        secondsOk = seconds && *seconds <= 59;
        _secondsError->setText(u"Use de 0 a 59 segundos."_s);
        _secondsError->setVisible(!secondsOk);
    }
    if (!minutesOk || !secondsOk)
        return;
    // The controller may have gone while the dialog was open. The dialog then stays, with a
    // message, instead of closing as if it had saved.
    if (!_controller) {
        _error->setText(u"Algo mudou enquanto esta janela estava aberta. Tente de novo."_s);
        _error->show();
        return;
    }

    // An edited start changes no more than the user changed. Untouched, the stored instant goes
    // back as it is. With only the day changed, the recorded time is kept down to the microsecond:
    // 09:05:42 stays 09:05:42 on the new day. With a new time, the seconds become zero.
    DateTime start;
    if (!_editing) {
        start = startFor(*minutes);
    } else if (_dayChanged || _timeChanged) {
        const DateTime recorded = _editing->startedAt.toLocal();
        start = _timeChanged
            ? DateTime::local(_day.year(), _day.month(), _day.day(), _time.hour(), _time.minute())
            : DateTime::local(_day.year(), _day.month(), _day.day(), _time.hour(), _time.minute(),
                              recorded.second(), recorded.millisecond(), recorded.microsecond());
    } else {
        start = _editing->startedAt;
    }
    try {
        if (_editing) {
            // The fields hold whole seconds, so the recorded milliseconds are added back. Saving
            // 62 minutes and 5 seconds for a record of 3,725,500 ms gives 3,720,000 + 5,000 + 500,
            // the same duration, and an untouched record does not lose its fraction.
            const qint64 durationMs =
                qint64(*minutes) * 60'000 + qint64(*seconds) * 1'000 + _editing->durationMs % 1'000;
            (void)_controller->editStudyEntry(_editing, _disciplineId, durationMs, _revision, start);
        } else {
            (void)_controller->addManualStudy(_disciplineId, _revision, *minutes, start);
        }
    } catch (const Error &error) {
        _error->setText(error.message());
        _error->show();
        return;
    }
    // Reached only when the controller call did not throw. The value true is what tells
    // `manualStudyDialog` that something was saved; cancelling pops without a value.
    _route.pop(true);
}

// Cancelling the picker leaves `_day` and `_dayChanged` as they were, so the start counts as
// changed only after a real choice.
QCoro::Task<> ManualStudyDialog::chooseDate()
{
    _picking = true;
    // The dialog may be deleted while the picker is open. This guard lives in the coroutine's
    // frame, not in the dialog, so it can still be tested afterwards; no member may be touched
    // before that test.
    QPointer<ManualStudyDialog> self(this);
    const QDate first(2000, 1, 1);
    const QDate last = _today;
    // The picker covers 1 January 2000 to the day of opening. A record dated outside that span
    // opens at the nearer end, but keeps its own day unless one is picked.
    const QDate initial = std::clamp(_day, first, last);
    QCoro::Task<std::optional<QDate>> picking = pickDate(this, initial, first, last, _today);
    const std::optional<QDate> picked = co_await std::move(picking);
    if (!self)
        co_return;
    _picking = false;
    if (picked)
        setDay(*picked);
}

// Follows `chooseDate`: the guard is tested after the wait and before any member is used, and
// cancelling changes nothing.
QCoro::Task<> ManualStudyDialog::chooseTime()
{
    _picking = true;
    QPointer<ManualStudyDialog> self(this);
    QCoro::Task<std::optional<QTime>> picking = pickTime(this, _time);
    const std::optional<QTime> picked = co_await std::move(picking);
    if (!self)
        co_return;
    _picking = false;
    if (picked)
        setTime(*picked);
}

// A null `editing` means a new record. With no disciplines there is nothing to assign the time to,
// so the result is false and no dialog opens.
QCoro::Task<bool> manualStudyDialog(QWidget *context, StudyController &controller, StudyEntryRef editing)
{
    if (controller.state()->disciplines().isEmpty())
        co_return false;
    // Read before the builder runs, because the builder moves `editing` away and the titles and
    // button texts still depend on it.
    const bool isEditing = editing != nullptr;
    // Captures by reference, which holds because this coroutine's frame lives on while the dialog
    // is awaited. It is fit for a single call: `editing` is moved into the form the first time.
    const TirDialogRoute::Builder build = [&](TirDialogRoute &route) -> QWidget * {
        auto *form = new ManualStudyDialog(controller, std::move(editing), route, &route);
        auto *cancel = new TirFormButton(u"Cancelar"_s, TirFormButtonKind::text);
        cancel->setObjectName(u"manual-study-cancel"_s);
        QObject::connect(cancel, &QAbstractButton::clicked, &route, [&route] { route.pop(); });
        auto *save =
            new TirFormButton(isEditing ? u"Salvar alterações"_s : u"Registrar"_s, TirFormButtonKind::filled);
        save->setObjectName(u"manual-study-save"_s);
        QObject::connect(save, &QAbstractButton::clicked, form, [form] { form->save(); });
        route.setInitialFocus(form->minutesField());
        return new TirAlertDialog(isEditing ? u"Editar registro de estudo"_s : u"Registrar estudo"_s, form,
                                  {cancel, save}, true, ManualStudyDialog::kContentWidth);
    };
    // Cancelling gives no value, which counts as false along with an explicit false.
    const QVariant result = co_await showOwnedDialog(build, context, {});
    co_return result.isValid() && result.toBool();
}

// True only after the controller accepted the removal; a null entry or a cancelled dialog gives
// false.
QCoro::Task<bool> removeStudyRecordDialog(QWidget *context, StudyController &controller, StudyEntryRef entry)
{
    if (!entry)
        co_return false;
    // Taken before the dialog opens and passed on at confirmation, so the controller receives the
    // revision the user was looking at.
    const qint64 revision = controller.dataRevision();
    // The fallback shown when the entry's discipline is no longer in the list.
    QString name = u"Disciplina"_s;
    for (const DisciplineRef &discipline : controller.state()->disciplines()) {
        if (discipline->id == entry->disciplineId)
            name = discipline->name;
    }
    // The confirm handler runs at a later click, when the controller may be gone; a guarded
    // pointer lets it find out.
    QPointer<StudyController> owner(&controller);
    const TirDialogRoute::Builder build = [&](TirDialogRoute &route) -> QWidget * {
        auto *body = new QWidget;
        auto *column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(10);
        const DateTime start = entry->startedAt.toLocal();
        const QString when = QLocale().toString(QTime(start.hour(), start.minute()), QLocale::ShortFormat);
        QLabel *first = sessionDialogLabel(name + u" · "_s + formatDate(start) + u" · "_s + when + u'\n'
                                               + formatStudy(entry->durationMs) + u" no registro completo."_s,
                                           14, 600, TirColors::lightInk, body);
        first->setObjectName(u"study-record-delete-summary"_s);
        column->addWidget(first);
        column->addWidget(TirAlertDialog::bodyText(u"Esse tempo será retirado de todo o histórico, não "
                                                   u"apenas do filtro atual. Os blocos, materiais, notas "
                                                   "e planejamento ficam intactos."_s,
                                                   body));
        QLabel *error = sessionDialogLabel(QString(), 13, 500, tirWarningColor().rgba(), body);
        error->setObjectName(u"study-record-delete-error"_s);
        error->hide();
        column->addWidget(error);
        auto *cancel = new TirFormButton(u"Cancelar"_s, TirFormButtonKind::text);
        cancel->setObjectName(u"study-record-delete-cancel"_s);
        QObject::connect(cancel, &QAbstractButton::clicked, &route, [&route] { route.pop(); });
        auto *confirm =
            new TirFormButton(u"Excluir registro"_s, TirFormButtonKind::danger, TirFormGlyph::remove);
        confirm->setObjectName(u"study-record-delete-confirm"_s);
        // `owner`, `entry` and `revision` are copied into the handler, so they do not depend on
        // this function's variables. `error` is a child of `body`, and `body` is the connection's
        // context, so the handler is disconnected when they are destroyed.
        QObject::connect(confirm, &QAbstractButton::clicked, body, [&route, owner, entry, revision, error] {
            if (!owner) {
                error->setText(u"Algo mudou enquanto esta janela estava aberta. Tente de novo."_s);
                error->show();
                return;
            }
            // A refused removal keeps the dialog open with the reason, and the user can try again
            // or cancel.
            try {
                owner->removeStudyEntry(entry, revision);
            } catch (const Error &failure) {
                error->setText(failure.message());
                error->show();
                return;
            }
            route.pop(true);
        });
        return new TirAlertDialog(u"Excluir registro de estudo?"_s, body, {cancel, confirm}, false, 420);
    };
    const QVariant result = co_await showTirDialog(build, context);
    co_return result.isValid() && result.toBool();
}

} // namespace tirven
