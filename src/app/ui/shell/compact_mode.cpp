/*
 * Runs the switch of a window into and out of its compact form as coroutines, with the block id,
 * the switching flag and the error as the state that listeners draw from. Entering records the
 * controller, data revision and window it began with; each later notification compares the present
 * against that record and leaves once they differ. The switching flag keeps two window calls of
 * this object from overlapping, and a leave asked for meanwhile is remembered until the entry
 * ends.
 */
#include "ui/shell/compact_mode.h"

#include "application/study/study_controller.h"
#include "base/async.h"
#include "platform/sessions/compact_window.h"

using namespace Qt::StringLiterals;

namespace tirven {

const QString CompactMode::kEnterFailedText = u"Não foi possível abrir o mini cronômetro. Tente novamente."_s;
const QString CompactMode::kExitFailedText =
    u"Não foi possível restaurar a janela. Tente Voltar ao app novamente."_s;

namespace {

// Turns any exception into false, so callers handle one kind of failure. The window is taken by
// value so the coroutine's own copy keeps it alive, even when the mode that started the call is
// destroyed.
QCoro::Task<bool> compactWindowCall(std::shared_ptr<const CompactWindow> window, bool enter)
{
    try {
        if (enter)
            co_await window->enter();
        else
            co_await window->exit();
    } catch (...) {
        co_return false;
    }
    co_return true;
}

} // namespace

CompactMode::CompactMode(StudyController &controller, std::shared_ptr<const CompactWindow> window, Args args,
                         Clock &clock, QObject *parent)
    : ChangeNotifier(parent)
    , _controller(&controller)
    , _window(std::move(window))
    , _args(std::move(args))
    , _clock(clock)
{
    watch();
}

CompactMode::~CompactMode()
{
    if (_controller) {
        _controller->removeListener(_controllerListener);
        _controller->completion().removeListener(_completionListener);
    }
    // The task is not awaited: a QCoro task starts at once and runs on after its handle is
    // dropped.
    if (_blockId && _compactWindow)
        (void)compactWindowCall(_compactWindow, false);
}

void CompactMode::watch()
{
    _controllerListener = _controller->addListener([this] { check(); });
    _completionListener = _controller->completion().addListener([this] { check(); });
}

void CompactMode::setController(StudyController &controller)
{
    if (_controller == &controller)
        return;
    // Must come before the pointer changes, since watch() overwrites the listener ids that belong
    // to the old controller.
    if (_controller) {
        _controller->removeListener(_controllerListener);
        _controller->completion().removeListener(_completionListener);
    }
    _controller = &controller;
    watch();
    check();
}

void CompactMode::changed()
{
    notifyListeners();
}

bool CompactMode::isCurrent() const
{
    // The revision must match exactly: a mode entered at revision 7 is no longer current at 8,
    // even if a block with the same id is still listed.
    if (!_blockId || !_controller || _compactController != _controller || _compactWindow != _window
        || _compactDataRevision != _controller->dataRevision() || _controller->completion().value())
        return false;
    for (const StudyBlockRef &block : _controller->state()->blocks()) {
        if (block->id == *_blockId)
            return true;
    }
    return false;
}

void CompactMode::check()
{
    // Several notifications in a row lead to a single queued check.
    if (!_blockId || isCurrent() || _checkQueued)
        return;
    // After the current frame: the panel has drawn the change that ended the mode.
    _checkQueued = true;
    const QPointer<CompactMode> self = this;
    _checkTimer = _clock.singleShot(0, [self] {
        if (!self)
            return;
        self->_checkQueued = false;
        // Tested again because the mode may have ended, or become current again, between queueing
        // and running.
        if (self->_blockId && !self->isCurrent())
            (void)self->leave();
    });
}

QCoro::Task<> CompactMode::enter(QString blockId)
{
    if (_switching || _blockId || !_controller)
        co_return;
    if (_args.isTopmost && !_args.isTopmost())
        co_return;
    if (_controller->completion().value())
        co_return;
    bool queued = false;
    for (const StudyBlockRef &block : _controller->state()->blocks())
        queued = queued || block->id == blockId;
    if (!queued)
        co_return;
    if (_args.dropFocus)
        _args.dropFocus();
    // Set before the first suspension, so a second enter() is turned away and listeners can
    // already draw the panel for this block.
    _blockId = blockId;
    _compactController = _controller;
    _compactDataRevision = _controller->dataRevision();
    _compactWindow = _window;
    _switching = true;
    _error.reset();
    _leaveRequested = false;
    changed();

    const QPointer<CompactMode> self = this;
    const std::shared_ptr<const CompactWindow> window = _window;
    // The panel is drawn before the window changes form.
    co_await delay(_clock, 0);
    if (!self) {
        co_return;
    }
    const bool entered = co_await compactWindowCall(window, true);
    // The mode can be destroyed during any co_await, so members are touched only after this test.
    // A window that did shrink is restored through the local copy.
    if (!self) {
        if (entered)
            (void)compactWindowCall(window, false);
        co_return;
    }
    if (!entered) {
        _blockId.reset();
        _switching = false;
        changed();
        if (_args.showNotice)
            _args.showNotice(kEnterFailedText);
        co_return;
    }
    // Cleared before leave() is called, which would otherwise only record another request and
    // return.
    _switching = false;
    changed();
    if (_leaveRequested || !isCurrent())
        co_await leave();
}

QCoro::Task<> CompactMode::leave()
{
    if (!_blockId)
        co_return;
    if (_switching) {
        _leaveRequested = true;
        co_return;
    }
    _switching = true;
    _error.reset();
    changed();
    const QPointer<CompactMode> self = this;
    const std::shared_ptr<const CompactWindow> window = _compactWindow ? _compactWindow : _window;
    const bool left = co_await compactWindowCall(window, false);
    if (!self)
        co_return;
    // The block id is dropped only after the window is restored. On failure it stays, so the panel
    // remains with its error text and leave() can be called again.
    if (left) {
        _blockId.reset();
        _leaveRequested = false;
        _compactController = nullptr;
        _compactWindow.reset();
    } else {
        _error = kExitFailedText;
    }
    _switching = false;
    changed();
}

} // namespace tirven
