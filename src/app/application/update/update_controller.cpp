/*
 * Drives the self-update through its stages: a check fetches an offer and has it judged, and an
 * installation takes the kept offer through download and launch to the quit request. What
 * listeners can read sits in `_fields`; a step copies it, changes the copy and puts it back with
 * `set`. The stage doubles as the lock, since `check` and `install` return at once while `busy`
 * holds. Both are suspended while the updater works, so afterwards they look again whether the
 * controller still exists and is not disposed.
 */
#include "application/update/update_controller.h"

#include "platform/update/app_updater.h"

#include <QPointer>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

const QString kRejectedText =
    u"A atualização do site não passou na conferência de segurança. Nada foi baixado."_s;
const QString kCheckFailedText = u"Não foi possível procurar atualização agora."_s;
const QString kDownloadFailedText = u"Não foi possível baixar a atualização."_s;
const QString kLastAttemptText =
    u"A última atualização não terminou e nada foi mudado. Procure de novo para tentar outra vez."_s;

} // namespace

UpdateController::UpdateController(WindowsAppUpdater &updater, Quit quit, Clock &clock, Judge judge,
                                   QObject *parent)
    : ChangeNotifier(parent)
    , _updater(&updater)
    , _quit(std::move(quit))
    , _clock(&clock)
    , _judge(judge ? std::move(judge) : Judge([](const UpdateOffer &offer) { return judgeOffer(offer); }))
{
}

UpdateController::~UpdateController() = default;

bool UpdateController::busy() const
{
    const UpdateStage stage = _fields.stage;
    return stage == UpdateStage::checking || stage == UpdateStage::downloading
        || stage == UpdateStage::starting;
}

void UpdateController::set(Fields next, bool notify)
{
    if (_disposed)
        return;
    _fields = std::move(next);
    if (notify)
        notifyListeners();
}

// Compares whole percentages, so that small steps of a download stay quiet: 0.421 and 0.428 both
// give 42, while 0.431 gives 43 and is told.
bool UpdateController::progressNotifies(double stored, double next)
{
    if (std::isnan(next) || next >= 1)
        return true;
    return std::floor(std::clamp(next, 0.0, 1.0) * 100) != std::floor(stored * 100);
}

void UpdateController::setProgress(double fraction)
{
    if (_disposed)
        return;
    // Asked before the new value is stored, since it is compared with the old one. The value is
    // stored even when nobody is told.
    const bool notify = progressNotifies(_fields.progress, fraction);
    Fields next = _fields;
    next.progress = std::isnan(fraction) ? 0.0 : std::clamp(fraction, 0.0, 1.0);
    set(std::move(next), notify);
}

void UpdateController::watch()
{
    if (_disposed)
        return;
    // Calling this again drops the earlier timer, so two watches do not run side by side.
    _timer.cancel();
    _timer = _clock->singleShot(kFirstCheckMs, [this] {
        // The handle may be replaced from inside its own callback.
        _timer = _clock->periodic(kCheckEveryMs, [this] { (void)check(true); });
        (void)check(true);
    });
}

QCoro::Task<> UpdateController::check(bool quiet)
{
    // A quiet check leaves a standing offer alone; one that is not quiet may replace or withdraw
    // it.
    if (_disposed || busy() || (quiet && _fields.stage == UpdateStage::available))
        co_return;
    // Remembered because the stage is about to be overwritten, and the outcome below depends on
    // it.
    const UpdateStage before = _fields.stage;
    Fields checking = _fields;
    checking.stage = UpdateStage::checking;
    if (!quiet)
        checking.message.reset();
    set(std::move(checking));

    // The controller may be destroyed during the wait; this pointer then turns null, and no member
    // may be read.
    QPointer<UpdateController> self(this);
    WindowsAppUpdater *updater = _updater;
    std::optional<UpdateOffer> fetched;
    std::optional<QString> failure;
    try {
        fetched = co_await updater->fetchOffer();
    } catch (const UpdateException &error) {
        failure = error.message();
    } catch (const std::exception &) {
        failure = kCheckFailedText;
    }
    if (!self || _disposed)
        co_return;

    Fields next = _fields;
    if (failure) {
        next.stage = before == UpdateStage::upToDate ? UpdateStage::upToDate : UpdateStage::idle;
        if (!quiet)
            next.message = failure;
        set(std::move(next));
        co_return;
    }
    switch (_judge(*fetched)) {
    case UpdateVerdict::install:
        next.offer = std::move(fetched);
        next.stage = UpdateStage::available;
        break;
    case UpdateVerdict::upToDate:
        next.offer.reset();
        // A quiet check that finds nothing new leaves an idle stage idle, so it shows no result
        // that nobody asked for.
        next.stage = quiet && before == UpdateStage::idle ? UpdateStage::idle : UpdateStage::upToDate;
        break;
    case UpdateVerdict::rejected:
        next.offer.reset();
        next.stage = UpdateStage::idle;
        if (!quiet)
            next.message = kRejectedText;
        break;
    }
    set(std::move(next));
}

QCoro::Task<> UpdateController::install()
{
    if (_disposed || !_fields.offer || busy())
        co_return;
    // Own copy, so the download does not depend on `_fields` while it is suspended.
    const UpdateOffer offer = *_fields.offer;
    Fields downloading = _fields;
    downloading.stage = UpdateStage::downloading;
    downloading.progress = 0;
    downloading.message.reset();
    set(std::move(downloading));

    QPointer<UpdateController> self(this);
    WindowsAppUpdater *updater = _updater;
    const Quit quit = _quit;
    std::optional<QString> failure;
    try {
        // Holds the guarded pointer, so a progress report that comes after the controller is gone
        // is dropped.
        const std::function<void(double)> progress = [self](double fraction) {
            if (self)
                self->setProgress(fraction);
        };
        VerifiedInstaller installer = co_await updater->download(offer, progress);
        if (!self || self->_disposed)
            co_return;
        Fields starting = _fields;
        starting.stage = UpdateStage::starting;
        set(std::move(starting));
        co_await updater->launch(std::move(installer));
        if (!self || self->_disposed)
            co_return;
        if (quit)
            quit();
        // The stage stays at starting, so `busy` still holds and refuses further checks and
        // installations.
        co_return;
    } catch (const UpdateException &error) {
        failure = error.message();
    } catch (const std::exception &) {
        failure = kDownloadFailedText;
    }
    if (!self || _disposed)
        co_return;
    Fields next = _fields;
    // The offer is still in `_fields`, so the user can try the installation again.
    next.stage = UpdateStage::available;
    next.message = failure;
    set(std::move(next));
}

void UpdateController::readLastAttempt()
{
    if (_lastAttemptRead)
        return;
    _lastAttemptRead = true;
    if (!_updater->lastAttemptFailed())
        return;
    // The note is shown only on an idle stage without a message, so it does not cover newer news.
    if (_disposed || _fields.stage != UpdateStage::idle || _fields.message)
        return;
    Fields next = _fields;
    next.message = kLastAttemptText;
    set(std::move(next));
}

void UpdateController::dispose()
{
    _disposed = true;
    _timer.cancel();
    // Cuts the receivers of the change signal as well, so none of them is reached through this
    // controller again unless it connects anew.
    disconnect(this, &ChangeNotifier::changed, nullptr, nullptr);
}

} // namespace tirven
