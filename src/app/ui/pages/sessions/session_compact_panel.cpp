/*
 * Draws a small timer panel for one study block, with its discipline, remaining time, actions and
 * error lines. The widgets are built once in the constructor; refresh() then brings them in line
 * with the arguments and the controller's state, after each controller notification and each
 * setArgs(). Only the time is built anew, by buildTime(), which the clock region calls on its
 * ticks while the block runs and whenever refresh() asks. Completing and resetting go through
 * confirm(), which checks that the block is still the one shown before it acts.
 */
#include "ui/pages/sessions/session_compact_panel.h"

#include "application/study/study_controller.h"
#include "domain/sessions/session_forecast.h"
#include "ui/kit/dialogs/confirm_action.h"
#include "ui/kit/formatters.h"
#include "ui/kit/surfaces.h"
#include "ui/kit/tir_colors.h"
#include "ui/kit/tir_fonts.h"
#include "ui/kit/tir_icon_button.h"
#include "ui/kit/tir_reset_icon.h"
#include "ui/pages/sessions/session_clock_region.h"
#include "ui/pages/sessions/session_glyph.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QTextLayout>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

constexpr QRgb kCompactMissingColor = 0xFF76BFD7;
constexpr QRgb kCompactErrorColor = 0xFFEE8383;
constexpr int kCompactPadding = 16;
constexpr int kCompactTimeBox = 56;

// Setting the color does not repaint by itself; the caller must follow it with update().
class CompactDot final : public QWidget {
public:
    explicit CompactDot(QWidget *parent = nullptr)
        : QWidget(parent)
    {
        setFixedSize(8, 8);
    }
    QColor color;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawEllipse(rect());
    }
};

void setCompactColor(QLabel *label, QRgb color)
{
    // Starts from the label's own palette so that only the text role changes.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor::fromRgba(color));
    label->setPalette(palette);
}

// The label has no parent yet; the layout it is added to gives it one, and with it an owner.
QLabel *compactLabel(const QFont &font, QRgb color, const QString &key)
{
    auto *label = new QLabel;
    label->setObjectName(key);
    label->setFont(font);
    setCompactColor(label, color);
    return label;
}

// At most two lines of `width`, the second cut with an ellipsis.
QString compactTwoLines(const QString &text, const QFont &font, int width)
{
    QTextLayout layout(text, font);
    layout.beginLayout();
    QTextLine first = layout.createLine();
    if (!first.isValid()) {
        layout.endLayout();
        return text;
    }
    // The width must be set before the next createLine(), because it decides where the second line
    // starts.
    first.setLineWidth(width);
    QTextLine second = layout.createLine();
    if (!second.isValid()) {
        layout.endLayout();
        return text;
    }
    const int rest = second.textStart();
    layout.endLayout();
    // The break can leave a space at the cut, hence the trimming. If "Direito Penal Militar"
    // breaks before "Militar", rest is 14: the first part becomes "Direito Penal" and the second
    // "Militar", which is elided only if it is too wide.
    return text.left(rest).trimmed() + u'\n'
        + QFontMetrics(font).elidedText(text.mid(rest).trimmed(), Qt::ElideRight, width);
}

TirIconButton *compactButton(TirPaintedIcon *icon, const QString &key, const QString &tip)
{
    auto *button = new TirIconButton(icon);
    button->setObjectName(key);
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    return button;
}

// Tooltip and accessible name change together, so a screen reader hears the same action that the
// tooltip shows.
void setCompactTip(TirIconButton *button, const QString &tip)
{
    button->setToolTip(tip);
    button->setAccessibleName(tip);
}

} // namespace

// Looks the block up by id in the controller's state, so the remaining time follows changes made
// since the owner passed its copy. That copy is the fallback when the controller is gone or the
// block is no longer in the state.
StudyBlock SessionCompactPanel::currentBlock() const
{
    if (_controller) {
        for (const StudyBlockRef &block : _controller->state()->blocks()) {
            if (block->id == _args.block.id)
                return *block;
        }
    }
    return _args.block;
}

SessionCompactPanel::SessionCompactPanel(StudyController &controller, SessionCompactPanelArgs args,
                                         QWidget *parent)
    : QWidget(parent)
    , _controller(&controller)
    , _args(std::move(args))
{
    setObjectName(u"compact-session"_s);
    setAccessibleName(u"Mini cronômetro"_s);
    // Lets the panel itself take the focus, which holdFocus() relies on to keep Esc working.
    setFocusPolicy(Qt::StrongFocus);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea;
    // Tab goes to the controls inside, which scroll into view; the area itself shows no focus.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(scroll);
    auto *body = new QWidget;
    scroll->setWidget(body);
    // The scroll area fills its widget; the panel's own tone shows through instead.
    body->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(kCompactPadding, 12, kCompactPadding, 12);
    column->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    _dot = new CompactDot;
    _dot->setObjectName(u"compact-dot"_s);
    header->addWidget(_dot, 0, Qt::AlignVCenter);
    _name = compactLabel(TirFonts::text(15, 600), TirColors::lightInk, u"compact-name"_s);
    header->addWidget(_name, 1);
    _exit = compactButton(new SessionGlyph(SessionGlyph::Kind::expand), u"compact-exit"_s,
                          u"Voltar ao app · Esc"_s);
    connect(_exit, &QAbstractButton::clicked, this, [this] {
        if (_args.onExit)
            _args.onExit();
    });
    header->addWidget(_exit, 0, Qt::AlignVCenter);
    column->addLayout(header);
    column->addSpacing(8);

    const bool live = _controller->activeBlockId() == _args.block.id;
    // The region runs the builder inside its own constructor, so buildTime() may use only what is
    // already set here: the controller and the arguments, not _clock or the buttons created below.
    _clock = new SessionClockRegion(
        controller, [this] { return buildTime(); }, live);
    _clock->setObjectName(u"compact-time"_s);
    column->addWidget(_clock);
    column->addSpacing(8);

    auto *actions = new QHBoxLayout;
    actions->setSpacing(16);
    actions->addStretch(1);
    _playGlyph = new SessionGlyph(SessionGlyph::Kind::play);
    _play = compactButton(_playGlyph, u"compact-play"_s, u"Estudar"_s);
    connect(_play, &QAbstractButton::clicked, this, [this] {
        if (!_controller)
            return;
        // Decided from the controller at the click, not from the glyph shown, so one button serves
        // for both starting and pausing.
        if (_controller->activeBlockId() == _args.block.id)
            _controller->pause();
        else
            _controller->start(_args.block.id);
    });
    _complete = compactButton(new SessionGlyph(SessionGlyph::Kind::check), u"compact-complete"_s,
                              u"Concluir bloco"_s);
    // The task is dropped on purpose: the coroutine runs on without its handle, which is why
    // confirm() guards the panel and the controller itself.
    connect(_complete, &QAbstractButton::clicked, this, [this] { (void)confirm(false); });
    _reset = compactButton(new TirResetIcon, u"compact-reset"_s, u"Reiniciar cronômetro"_s);
    connect(_reset, &QAbstractButton::clicked, this, [this] { (void)confirm(true); });
    for (TirIconButton *button : {_play, _complete, _reset})
        actions->addWidget(button);
    actions->addStretch(1);
    column->addLayout(actions);

    _error = compactLabel(TirFonts::text(12), kCompactErrorColor, u"compact-error"_s);
    _saveError = compactLabel(TirFonts::text(12), kCompactErrorColor, u"compact-save-error"_s);
    for (QLabel *error : {_error, _saveError}) {
        error->setWordWrap(true);
        error->setAlignment(Qt::AlignHCenter);
        error->setContentsMargins(0, 8, 0, 0);
        column->addWidget(error);
    }
    column->addStretch(1);

    // Registered last, since refresh() touches all the widgets made above and must not be called
    // before they exist.
    _listener = controller.addListener([this] { refresh(); });
    refresh();
}

SessionCompactPanel::~SessionCompactPanel()
{
    // The controller may be destroyed before the panel; the QPointer is then null and there is
    // nothing to unregister from.
    if (_controller)
        _controller->removeListener(_listener);
}

// The click handlers read _args when they run, so new arguments apply to them without connecting
// again.
void SessionCompactPanel::setArgs(SessionCompactPanelArgs args)
{
    _args = std::move(args);
    refresh();
}

// Needs the finished widgets and may run at any time after construction. Without a controller it
// leaves the panel as last shown.
void SessionCompactPanel::refresh()
{
    if (!_controller)
        return;
    const StudyState &state = *_controller->state();
    DisciplineRef discipline;
    for (const DisciplineRef &candidate : state.disciplines()) {
        if (candidate->id == _args.block.disciplineId) {
            discipline = candidate;
            break;
        }
    }
    // The cast holds because the constructor stores a CompactDot in _dot and nothing here replaces
    // it. A block whose discipline is not in the state gets the substitute color and the name
    // "Sessão".
    static_cast<CompactDot *>(_dot)->color =
        QColor::fromRgba(discipline ? QRgb(discipline->color) : kCompactMissingColor);
    _dot->update();
    const QString name = discipline ? discipline->name : u"Sessão"_s;
    // Takes the padding and the rest of the header row, 92 in all, from the panel's width: 320
    // leaves 228 for the name. A panel narrower than 172 still counts as 80, so the text is never
    // laid out in a tiny or negative width.
    const int nameWidth = std::max(80, width() - 2 * kCompactPadding - 8 - 8 - 36 - 8);
    _name->setText(compactTwoLines(name, _name->font(), nameWidth));
    // The full name, because the visible text may be cut with an ellipsis.
    _name->setAccessibleName(name);

    const bool running = _controller->activeBlockId() == _args.block.id;
    const bool left = _controller->remainingMs(currentBlock()) > 0;
    _exit->setEnabled(!_args.busy);
    _playGlyph->setKind(running ? SessionGlyph::Kind::pause : SessionGlyph::Kind::play);
    setCompactTip(_play, running ? u"Pausar"_s : u"Estudar"_s);
    // Playing and completing need time left on the block. Resetting does not, so a finished block
    // can be started over.
    _play->setEnabled(!_args.busy && _args.current && left);
    _complete->setEnabled(!_args.busy && _args.current && left);
    _reset->setEnabled(!_args.busy && _args.current);

    _error->setText(_args.error.value_or(QString()));
    _error->setVisible(_args.error.has_value());
    const std::optional<QString> &saveError = _controller->saveError();
    _saveError->setText(saveError.value_or(QString()));
    _saveError->setVisible(saveError.has_value());

    _clock->setLive(running);
    // A region that is not live ignores the ticks, so a pause, a reset or a finished block shows
    // only through this call.
    _clock->rebuild();
    // Comes after the setEnabled() calls, because disabling a focused button can take the focus
    // away from it.
    holdFocus();
}

void SessionCompactPanel::holdFocus()
{
    // Esc leaves from anywhere in the panel: a window whose focus went nowhere (cleared on the way
    // in, or with a control that became disabled) gives it to the panel, so keys reach it. A
    // focus held elsewhere (the end-of-block notice) stays where it is.
    if (!isVisible())
        return;
    const QWidget *focused = window()->focusWidget();
    if (!focused || !focused->isVisible() || !focused->isEnabled())
        setFocus(Qt::OtherFocusReason);
}

void SessionCompactPanel::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The refresh() in the constructor ran before the panel was visible and so could not take the
    // focus; this is the first chance.
    holdFocus();
}

// Returns a new widget at each call; the region adopts it and deletes the previous one later.
// Pointers to these labels must not be kept between builds.
QWidget *SessionCompactPanel::buildTime()
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    if (!_controller)
        return box;
    const bool running = _controller->activeBlockId() == _args.block.id;
    const qint64 remaining = _controller->remainingMs(currentBlock());

    const QString time = formatTime(remaining);
    QFont font = TirFonts::text(40, 600);
    // Held in a box 56 high and as wide as the panel: a long time shrinks to fit.
    const int room = std::max(60, width() - 2 * kCompactPadding);
    const int advance = QFontMetrics(font).horizontalAdvance(time);
    if (advance > room)
        font.setPixelSize(std::max(12, 40 * room / advance));
    auto *value = compactLabel(font, TirColors::lightInk, u"compact-time-value"_s);
    value->setText(time);
    value->setAlignment(Qt::AlignCenter);
    value->setFixedHeight(kCompactTimeBox);
    value->setAccessibleName(time);
    column->addWidget(value);

    QString caption;
    if (running)
        caption = u"Fim previsto · "_s + sessionForecast(_controller->now(), remaining);
    else
        caption = remaining > 0 ? u"Pausado"_s : u"Concluído"_s;
    auto *forecast = compactLabel(TirFonts::text(12), TirColors::muted, u"compact-forecast"_s);
    forecast->setText(caption);
    forecast->setAlignment(Qt::AlignHCenter);
    forecast->setAccessibleName(caption);
    column->addWidget(forecast);
    return box;
}

// A reset asks first; a completion goes straight to the checks. While the question is open the
// panel, the controller and the arguments can all change, so what is needed afterwards is kept in
// locals.
QCoro::Task<> SessionCompactPanel::confirm(bool reset)
{
    const QPointer<SessionCompactPanel> self = this;
    const QPointer<StudyController> controller = _controller;
    if (!controller)
        co_return;
    // Taken before the question, so that any change of the data while it is open cancels the
    // action.
    const qint64 revision = controller->dataRevision();
    const StudyBlock shown = _args.block;
    if (reset) {
        const bool yes =
            co_await confirmAction(this, u"Reiniciar este bloco?"_s,
                                   u"O tempo estudado será mantido no histórico."_s, u"Reiniciar"_s, true);
        if (!yes)
            co_return;
    }
    // The panel pointer is tested before anything of the panel is used, since it may have been
    // destroyed during the wait.
    if (!self || !self->isVisible() || !controller || controller->dataRevision() != revision)
        co_return;
    for (const StudyBlockRef &block : controller->state()->blocks()) {
        if (block->id != shown.id)
            continue;
        // The revision covers only the time since the click. This comparison also catches a panel
        // that was already showing an older plan or discipline than the state holds. A block that
        // is gone matches nothing, and the coroutine ends without acting.
        if (block->plannedMs != shown.plannedMs || block->disciplineId != shown.disciplineId)
            co_return;
        if (reset)
            controller->resetBlock(shown.id);
        else
            controller->completeBlock(shown.id);
        // Leaves at once, so the loop does not go on over a list that the call may have changed.
        co_return;
    }
}

void SessionCompactPanel::keyPressEvent(QKeyEvent *event)
{
    // Qt hands a key that a focused child ignores to its parent, so Esc pressed on a button
    // arrives here too. With a modifier held it is treated like any other key.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        // Also while busy: the shell carries the request out when the window change ends.
        if (_args.onExit)
            _args.onExit();
        return;
    }
    QWidget::keyPressEvent(event);
}

void SessionCompactPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), surfaces(this).panel());
}

} // namespace tirven
