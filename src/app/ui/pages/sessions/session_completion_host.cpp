/*
 * Lays a modal notice over the window while the controller's completion value is set, and runs an
 * alarm player and an attention binding beside it. A change of that value reaches noticeChanged,
 * which saves the focus and builds the notice, or drops the notice and gives the focus back. The
 * button and Esc only tell the controller, so the notice goes by way of the same listener. Errors
 * of the player and the binding come in through listeners of their own and fill two labels. After
 * a change of controller, the old pair's dispose tasks are awaited before a new pair is bound.
 */
#include "ui/pages/sessions/session_completion_host.h"

#include "application/sessions/session_alarm_player.h"
#include "application/sessions/session_attention_binding.h"
#include "application/study/study_controller.h"
#include "ui/kit/dialogs/tir_alert_dialog.h"
#include "ui/kit/overlay_host.h"
#include "ui/kit/tir_button.h"
#include "ui/kit/tir_colors.h"
#include "ui/kit/tir_fonts.h"
#include "ui/kit/tir_theme.h"
#include "ui/pages/sessions/session_glyph.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tirven {

const QString SessionCompletionHost::kTitle = u"Sessão concluída"_s;
const QString SessionCompletionHost::kMessage =
    u"Seu cronômetro chegou a zero. O tempo foi contado; nenhuma outra sessão foi iniciada."_s;

namespace {

// The alpha 0x8A is 138 of 255, so the window stays visible behind the notice at a little under
// half strength.
constexpr QRgb kCompletionBarrier = 0x8A000000;
constexpr int kCompletionContentWidth = 440;
constexpr int kCompletionMargin = 24;

// The barrier and the centred dialog: it swallows every click and wheel turn, keeps Tab inside
// and answers Esc (repeats included) by acknowledging.
class CompletionNoticeOverlay final : public QWidget {
public:
    CompletionNoticeOverlay(std::function<void()> acknowledge, QWidget *parent)
        : QWidget(parent)
        , _acknowledge(std::move(acknowledge))
    {
        setAttribute(Qt::WA_NoMousePropagation);
        // The overlay never holds the focus itself; key presses reach it after the focused child
        // inside it has ignored them.
        setFocusPolicy(Qt::NoFocus);
    }

    // These pointers are filled in by showNotice after construction, so a resize or Tab before
    // that finds them null and does nothing.
    QWidget *scope = nullptr;
    QWidget *dialog = nullptr;
    QWidget *ack = nullptr;
    QLabel *soundError = nullptr;
    QLabel *attentionError = nullptr;

    void layoutDialog()
    {
        if (!scope || !dialog)
            return;
        const int available = std::max(0, width() - 2 * kCompletionMargin);
        // The margin counts twice, inside and outside the dialog. In a 1000 px window the width is
        // min(440 + 48, 952) = 488 and the left edge is 256; in a 400 px window it is 352,
        // starting at 24.
        const int w = std::min(kCompletionContentWidth + 2 * kCompletionMargin, available);
        const int wanted =
            dialog->hasHeightForWidth() ? dialog->heightForWidth(w) : dialog->sizeHint().height();
        // The dialog gets its wanted height, but no less than its minimum hint; the window's
        // height less 48 px is applied last and wins when both cannot be met.
        const int h = std::min(std::max(wanted, dialog->minimumSizeHint().height()),
                               std::max(0, height() - 2 * kCompletionMargin));
        scope->setGeometry((width() - w) / 2, (height() - h) / 2, w, h);
        dialog->setGeometry(0, 0, w, h);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor::fromRgba(kCompletionBarrier));
    }
    void resizeEvent(QResizeEvent *) override { layoutDialog(); }
    // A line that arrives once the notice is on screen (a sound or attention failure) asks the
    // dialog for room: it is measured again instead of scrolling within its first height.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == dialog && event->type() == QEvent::LayoutRequest)
            layoutDialog();
        // The base filter returns false, so the dialog still handles the layout request itself.
        return QWidget::eventFilter(watched, event);
    }
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent *event) override { event->accept(); }
    void mouseDoubleClickEvent(QMouseEvent *event) override { event->accept(); }
    void wheelEvent(QWheelEvent *event) override { event->accept(); }
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
            event->accept();
            // This may take the notice down through the completion listener while the key event is
            // still running; dropCompletionNotice defers the deletion, so the overlay outlives the
            // call.
            _acknowledge();
            return;
        }
        QWidget::keyPressEvent(event);
    }
    // Qt passes Tab from a child up through its parents until one handles it. Ending the search
    // here, with true even when there is no button, keeps it from moving on to the widgets behind
    // the notice.
    bool focusNextPrevChild(bool) override
    {
        if (ack)
            ack->setFocus(Qt::TabFocusReason);
        return true;
    }

private:
    std::function<void()> _acknowledge;
};

// Returns a label without a parent; the caller has to put it in a layout, which takes it over.
// `key` is the object name.
QLabel *completionText(const QString &text, const QFont &font, QRgb color, const QString &key)
{
    auto *label = new QLabel(text);
    label->setObjectName(key);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignHCenter);
    label->setFont(font);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor::fromRgba(color));
    label->setPalette(palette);
    label->setAccessibleName(text);
    return label;
}

// The line shows whenever there is a value, even an empty string; without one it is emptied and
// hidden. A null label is ignored.
void setCompletionError(QLabel *label, const std::optional<QString> &text)
{
    if (!label)
        return;
    label->setText(text.value_or(QString()));
    label->setAccessibleName(text.value_or(QString()));
    label->setVisible(text.has_value());
}

// Off the screen at once, deleted later: the notice may go from inside its own button's click.
void dropCompletionNotice(QPointer<QWidget> &notice)
{
    QWidget *old = notice;
    // Cleared before hide(), because hiding can move the focus: focusChanged must then find no
    // notice, or it would pull the focus back to the button.
    notice = nullptr;
    if (!old)
        return;
    old->hide();
    old->deleteLater();
}

// A task with nothing to wait for, so that the rebind can await both tasks even when there was no
// player or binding.
QCoro::Task<> completionNothingQueued()
{
    co_return;
}

} // namespace

// Waits for the previous controller's calls, then binds the new player and binding.
struct SessionCompletionRebind {
    // Static, with each argument taken by value: they live in the coroutine's frame, so the awaits
    // can outlast both the host and the lambda that started them.
    static QCoro::Task<> run(QPointer<SessionCompletionHost> host, std::weak_ptr<bool> alive,
                             QCoro::Task<> playerDone, QCoro::Task<> bindingDone, quint64 generation,
                             QPointer<StudyController> controller)
    {
        co_await playerDone;
        co_await bindingDone;
        // Only the newest switch may bind. After two quick switches the generation is 2, so the
        // run started with 1 stops here and the run with 2 binds. A host or controller that has
        // gone ends it as well.
        if (alive.expired() || !host || !controller || host->_rebindGeneration != generation
            || host->_controller != controller)
            co_return;
        host->bindPlayer();
    }
};

SessionCompletionHost::SessionCompletionHost(StudyController &controller,
                                             std::shared_ptr<const SessionAlarmSound> sound,
                                             std::shared_ptr<const SessionAttention> attention,
                                             QWidget *child, Clock &clock, QWidget *parent)
    : QWidget(parent)
    , _controller(&controller)
    , _sound(std::move(sound))
    , _attention(std::move(attention))
    , _clock(clock)
    , _child(child)
{
    setObjectName(u"session-completion-host"_s);
    if (_child)
        _child->setParent(this);
    _completionListener = controller.completion().addListener([this] { noticeChanged(); });
    _focusConnection = connect(qApp, &QApplication::focusChanged, this,
                               [this](QWidget *, QWidget *now) { focusChanged(now); });
    // There is no earlier pair to wait for here, so binding is immediate, unlike in setController.
    bindPlayer();
    _shown = controller.completion().value();
    // A completion already present is shown from the event loop, once the caller has had the
    // chance to place the host in its window, since showNotice looks up the overlay host from this
    // widget.
    if (_shown)
        QTimer::singleShot(0, this, [this] {
            // The value may have been acknowledged, or the notice built by the listener, before
            // the timer ran.
            if (_shown && !_notice)
                showNotice();
        });
}

SessionCompletionHost::~SessionCompletionHost()
{
    // The body's widgets give up the focus as they go, after this part of the host is gone.
    disconnect(_focusConnection);
    // Raising the generation and dropping the shared flag both stop a rebind that is still queued.
    ++_rebindGeneration;
    _alive.reset();
    if (_controller)
        _controller->completion().removeListener(_completionListener);
    unbindPlayer();
    // The notice is a child of the overlay host, not of this widget, so it has to be deleted here.
    // It cannot wait for the event loop, because its Esc callback holds `this`.
    QWidget *notice = _notice;
    _notice = nullptr;
    delete notice;
}

void SessionCompletionHost::setController(StudyController &controller)
{
    if (_controller == &controller)
        return;
    // The pointer is null when the old controller has already been destroyed, and then there is no
    // listener left to remove.
    if (_controller)
        _controller->completion().removeListener(_completionListener);
    _controller = &controller;
    _completionListener = controller.completion().addListener([this] { noticeChanged(); });

    // Moving the pair out leaves the members empty until the rebind, and a notice built in the
    // meantime shows no error lines.
    std::unique_ptr<SessionAlarmPlayer> player = std::move(_player);
    std::unique_ptr<SessionAttentionBinding> binding = std::move(_binding);
    // The listeners have to go while their ids are still known; bindPlayer later overwrites both
    // ids.
    if (player)
        player->errorText().removeListener(_playerErrorListener);
    if (binding)
        binding->errorText().removeListener(_bindingErrorListener);
    const quint64 generation = ++_rebindGeneration;
    // Both dispose calls are made at once; what is queued is the wait for them and the binding
    // that follows.
    QCoro::Task<> playerDone = player ? player->dispose() : completionNothingQueued();
    QCoro::Task<> bindingDone = binding ? binding->dispose() : completionNothingQueued();
    (void)_rebindChain.run([host = QPointer<SessionCompletionHost>(this), alive = std::weak_ptr<bool>(_alive),
                            playerDone = std::move(playerDone), bindingDone = std::move(bindingDone),
                            generation, next = QPointer<StudyController>(&controller)]() mutable {
        return SessionCompletionRebind::run(host, alive, std::move(playerDone), std::move(bindingDone),
                                            generation, next);
    });
    player.reset();
    binding.reset();

    // The new controller's value is taken over directly instead of through noticeChanged. The
    // saved focus is forgotten, so dropping the notice here moves the focus to no earlier widget.
    _shown = controller.completion().value();
    _savedFocus = nullptr;
    if (_shown)
        showNotice();
    else
        dropCompletionNotice(_notice);
}

// Creates the player and the binding for the current controller. The error listeners look up
// `_notice` on every call, because it may be missing or have been rebuilt since; the cast holds
// because showNotice is the one place that sets it to a widget.
void SessionCompletionHost::bindPlayer()
{
    if (!_controller)
        return;
    _player = std::make_unique<SessionAlarmPlayer>(*_controller, _sound, _clock);
    _playerErrorListener = _player->errorText().addListener([this] {
        if (auto *notice = static_cast<CompletionNoticeOverlay *>(_notice.data()))
            setCompletionError(notice->soundError, _player->errorText().value());
    });
    _binding = std::make_unique<SessionAttentionBinding>(*_controller, _attention);
    _bindingErrorListener = _binding->errorText().addListener([this] {
        if (auto *notice = static_cast<CompletionNoticeOverlay *>(_notice.data()))
            setCompletionError(notice->attentionError, _binding->errorText().value());
    });
    // After a rebind the notice may already be on screen, built while there was no player, so its
    // error lines are brought up to date here.
    if (auto *notice = static_cast<CompletionNoticeOverlay *>(_notice.data())) {
        setCompletionError(notice->soundError, _player->errorText().value());
        setCompletionError(notice->attentionError, _binding->errorText().value());
    }
}

void SessionCompletionHost::unbindPlayer()
{
    if (_player) {
        // The listener goes first, so that an error reported during dispose no longer reaches the
        // host.
        _player->errorText().removeListener(_playerErrorListener);
        (void)_player->dispose();
        _player.reset();
    }
    if (_binding) {
        _binding->errorText().removeListener(_bindingErrorListener);
        (void)_binding->dispose();
        _binding.reset();
    }
}

void SessionCompletionHost::noticeChanged()
{
    if (!_controller)
        return;
    const SessionCompletionRef next = _controller->completion().value();
    // An unchanged value needs no work, with one exception: a completion taken over in the
    // constructor has no notice yet, so the same value still goes on to build one.
    if (same(next, _shown) && (!next || _notice))
        return;
    // The focus is saved only on the step from no completion to one. If one completion replaces
    // another, the focus may be on the notice's own button, and saving that would lose the widget
    // to return to.
    if (!_shown && next) {
        // The window's own focus child: while another program is in front (the usual case when a
        // block runs out) the application has no focus widget, but the window remembers its own.
        QWidget *focus = window()->focusWidget();
        if (focus && focus->window() == window()) {
            _savedFocus = focus;
            focus->clearFocus();
        }
    }
    _shown = next;
    if (_shown) {
        showNotice();
        return;
    }
    dropCompletionNotice(_notice);
    // A local guarded pointer carries the widget into the timer, as the member is cleared now; it
    // turns null if the widget is destroyed first.
    const QPointer<QWidget> saved = _savedFocus;
    _savedFocus = nullptr;
    if (!saved)
        return;
    // After the notice has gone from the screen; a control that left the window stays unfocused.
    QTimer::singleShot(0, this, [this, saved] {
        if (saved && saved->window() == window() && saved->isVisible() && saved->isEnabled())
            saved->setFocus(Qt::OtherFocusReason);
    });
}

// Builds a fresh notice in place of any present one. `_shown` must be set, since its sequence and
// discipline name are read without a check.
void SessionCompletionHost::showNotice()
{
    dropCompletionNotice(_notice);
    // Over the app's content view, not the window frame: the title bar keeps working.
    QWidget *host = overlayHostOf(this);
    auto *notice = new CompletionNoticeOverlay([this] { acknowledge(); }, host);
    // The notice is parented to the overlay host, so this widget's theme is handed to it
    // explicitly.
    if (const TirThemeRef theme = tirThemeOf(this))
        setTirTheme(notice, theme);
    notice->setObjectName(u"session-completion"_s);
    notice->setAccessibleName(kTitle);

    auto *scope = new QWidget(notice);
    scope->setObjectName(u"session-completion-"_s + QString::number(_shown->sequence));
    scope->setAccessibleName(kTitle);
    notice->scope = scope;

    auto *content = new QWidget;
    content->setObjectName(u"session-completion-content"_s);
    content->setMaximumWidth(kCompletionContentWidth);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(completionText(_shown->disciplineName, TirFonts::text(18, 600), TirColors::lightInk,
                                     u"session-completion-discipline"_s));
    column->addSpacing(12);
    column->addWidget(
        completionText(kMessage, TirFonts::text(14), TirColors::muted, u"session-completion-message"_s));
    notice->soundError =
        completionText({}, TirFonts::text(14), 0xFFEE8383, u"session-completion-sound-error"_s);
    notice->attentionError =
        completionText({}, TirFonts::text(14), 0xFFEE8383, u"session-completion-attention-error"_s);
    for (QLabel *error : {notice->soundError, notice->attentionError}) {
        // The gap goes with the line, so that a hidden line leaves none.
        error->setContentsMargins(0, 12, 0, 0);
        column->addWidget(error);
    }
    // Between two controllers there is no player or binding, and both lines then start hidden.
    setCompletionError(notice->soundError, _player ? _player->errorText().value() : std::nullopt);
    setCompletionError(notice->attentionError, _binding ? _binding->errorText().value() : std::nullopt);

    auto *ack = new TirButton(u"Entendi"_s, TirButtonKind::filled);
    ack->setObjectName(u"session-completion-ack"_s);
    ack->setAccessibleName(u"Entendi"_s);
    // The click acknowledges the completion this notice was built for, even if `_shown` has moved
    // on; Esc goes through acknowledge(), which takes the current one.
    const SessionCompletionRef shown = _shown;
    connect(ack, &QAbstractButton::clicked, this, [this, shown] {
        if (_controller)
            _controller->acknowledgeSession(shown);
    });
    notice->ack = ack;

    auto *dialog = new TirAlertDialog(kTitle, content, {ack}, true, std::nullopt, scope);
    dialog->setObjectName(u"session-completion-dialog"_s);
    dialog->setAccessibleName(kTitle);
    dialog->titleLabel()->setAlignment(Qt::AlignHCenter);
    // The bell and its 12 px gap go above the title, at positions 0 and 1; a dialog with another
    // kind of layout simply has no bell.
    if (auto *layout = qobject_cast<QVBoxLayout *>(dialog->layout())) {
        auto *bell = new SessionGlyph(SessionGlyph::Kind::bell);
        bell->setObjectName(u"session-completion-bell"_s);
        bell->setIconSize(28);
        bell->setColor(brandAccent(this));
        layout->insertWidget(0, bell, 0, Qt::AlignHCenter);
        layout->insertSpacing(1, 12);
    }
    notice->dialog = dialog;
    dialog->installEventFilter(notice);

    // The filter moves along when the overlay host changes. It stays installed after a notice is
    // dropped, which is why eventFilter checks `_notice` too.
    if (_noticeWindow != host) {
        if (_noticeWindow)
            _noticeWindow->removeEventFilter(this);
        _noticeWindow = host;
        host->installEventFilter(this);
    }
    // Must be set before placeNotice, which works through this pointer, and before the button
    // takes the focus, so that focusChanged sees it as inside the notice.
    _notice = notice;
    placeNotice();
    notice->show();
    notice->raise();
    raiseNoticeSoon();
    ack->setFocus(Qt::OtherFocusReason);
}

void SessionCompletionHost::raiseNoticeSoon()
{
    // Open dialogs answer a widget added to the window (the notice, a new dialog) with a deferred
    // raise of their own; two hops put this raise after theirs.
    QTimer::singleShot(0, this, [this] {
        QTimer::singleShot(0, this, [this] {
            // The notice may have been dropped during the two hops.
            if (_notice)
                _notice->raise();
        });
    });
}

void SessionCompletionHost::placeNotice()
{
    if (auto *notice = static_cast<CompletionNoticeOverlay *>(_notice.data())) {
        notice->setGeometry(notice->parentWidget()->rect());
        // Called explicitly because setGeometry causes a resize event only when the size really
        // changes.
        notice->layoutDialog();
    }
}

void SessionCompletionHost::acknowledge()
{
    if (_controller && _shown)
        _controller->acknowledgeSession(_shown);
}

void SessionCompletionHost::focusChanged(QWidget *now)
{
    auto *notice = static_cast<CompletionNoticeOverlay *>(_notice.data());
    // A null `now` (the application lost the focus) and other top-level windows are left alone.
    // Focus inside the notice is accepted, which also ends the round started by the setFocus
    // below.
    if (!notice || !now || now->window() != notice->window() || notice->isAncestorOf(now))
        return;
    // The body stays out of reach while the notice is up.
    if (notice->ack)
        notice->ack->setFocus(Qt::OtherFocusReason);
}

void SessionCompletionHost::resizeEvent(QResizeEvent *)
{
    if (_child)
        _child->setGeometry(rect());
}

bool SessionCompletionHost::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _noticeWindow && _notice) {
        // The overlay is in no layout, so it follows its parent's size from here; a newly added
        // child would be stacked above it, so it is raised again.
        if (event->type() == QEvent::Resize) {
            placeNotice();
        } else if (event->type() == QEvent::ChildAdded) {
            raiseNoticeSoon();
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace tirven
