/*
 * Drives the host's site-blocking session from the user's switch, the saved site list and the
 * study state. Each study notification and saved list runs sync, which derives the wanted hosts
 * and queues them on one chain, while a timer polls the host and copies its phase and applied
 * hosts back. Calls to the host suspend, so enable, disable and dispose advance a shared
 * generation number, and a reply carrying an older number is dropped. After a suspension the code
 * checks a QPointer to itself before touching members. load must finish before enable or change
 * does anything, and shutdown is disable followed by polls until the host confirms.
 */
#include "application/sites/site_blocker_controller.h"

#include "application/study/study_controller.h"
#include "base/errors.h"
#include "data/sites/site_blocker_store.h"

#include <QSet>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

// poll copies the host's reported phase straight into `_phase`, so these texts must match the
// host's letter for letter.
const QString kSitePhaseStopped = u"stopped"_s;
const QString kSitePhaseStarting = u"starting"_s;
const QString kSitePhaseReady = u"ready"_s;
const QString kSitePhaseStopping = u"stopping"_s;
const QString kSitePhaseError = u"error"_s;

const QString kSiteListReadError = u"Não foi possível ler sua lista. O arquivo foi preservado."_s;
const QString kSiteListSaveError = u"Não foi possível salvar a lista. As regras anteriores foram mantidas."_s;
const QString kSiteStartOnceError =
    u"Não foi possível iniciar. Confirme a permissão do Windows e tente novamente."_s;
const QString kSiteStartHelperError =
    u"Não foi possível ligar o bloqueador. Tente de novo ou autorize o ajudante outra vez."_s;
const QString kSiteUpdateError = u"Falha ao atualizar o bloqueio. Desative e tente novamente."_s;
const QString kSiteStopError = u"Não foi possível confirmar a liberação. Use Recuperar acesso."_s;
const QString kSiteConnectionError = u"Sem resposta. O auxiliar libera as regras ao perder a conexão."_s;
// The two helper texts go to `_helperError`, which error() leaves out, so a failed authorisation
// does not turn the label into a warning.
const QString kSiteInstallError = u"Não foi possível autorizar o ajudante. Tente novamente."_s;
const QString kSiteRemoveError = u"Não foi possível remover o ajudante. Tente novamente."_s;

// What a poll compares to decide whether listeners hear of it.
struct SitePollSnapshot {
    QString phase;
    QString applied;
    QString error;
    bool enabled = false;

    friend bool operator==(const SitePollSnapshot &, const SitePollSnapshot &) = default;
};

// An empty step for `_setChain`: awaiting it means the steps queued before it have had their turn.
QCoro::Task<> siteChainReached()
{
    co_return;
}

} // namespace

SiteBlockerController::SiteBlockerController(SiteBlocker &blocker, SiteBlockerStore &store,
                                             StudyController &study, Clock &clock, QObject *parent)
    : ChangeNotifier(parent)
    , _blocker(blocker)
    , _store(store)
    , _study(study)
    , _clock(clock)
    , _studyGuard(&study)
    , _helperState(u"missing"_s)
    , _phase(kSitePhaseStopped)
{
    // Every study change lands in sync, which returns early unless the wanted hosts differ from
    // those last sent.
    _studyListener = study.addListener([this] { sync(); });
}

SiteBlockerController::~SiteBlockerController()
{
    // The study may already be destroyed here; the QPointer is then null and there is no listener
    // left to remove.
    if (_studyGuard)
        _studyGuard->removeListener(_studyListener);
}

bool SiteBlockerController::busy() const
{
    return _phase == kSitePhaseStarting || _phase == kSitePhaseStopping;
}

bool SiteBlockerController::helperReady() const
{
    // The helper's state and the session's phase are separate values that share the text "ready".
    return _helperState == kSitePhaseReady;
}

QString SiteBlockerController::error() const
{
    // Two equal texts give one line: a run error equal to the connection error is listed once,
    // with a different list error on the second line.
    QStringList texts;
    for (const QString *text : {&_runError, &_connectionError, &_listError}) {
        if (!text->isEmpty() && !texts.contains(*text))
            texts.append(*text);
    }
    return texts.join(u'\n');
}

QStringList SiteBlockerController::desired() const
{
    // The result keeps the list's order, which matters because callers join it and compare it as
    // text. A recovery session wants no hosts even while a block runs.
    QStringList hosts;
    if (!_enabled || !_study.activeBlockId() || _recoverOnly)
        return hosts;
    for (const BlockedSite &site : _sites) {
        if (site.enabled)
            hosts.append(site.host);
    }
    return hosts;
}

bool SiteBlockerController::active() const
{
    // The host reports its applied hosts as one text with a line per host, so a.com and b.com
    // wanted must come back as "a.com\nb.com", in that order. An empty text does not count as
    // active.
    return error().isEmpty() && _phase == kSitePhaseReady && !_applied.isEmpty()
        && _applied == desired().join(u'\n');
}

QString SiteBlockerController::label() const
{
    // The first match wins, so an error hides every other status and the two transitions come
    // before the checks on applied hosts.
    if (!error().isEmpty())
        return u"Bloqueador: requer atenção"_s;
    if (_phase == kSitePhaseStopping)
        return u"Liberando sites…"_s;
    if (_phase == kSitePhaseStarting)
        return _recoverOnly ? u"Recuperando acesso…"_s : u"Preparando bloqueador…"_s;
    if (active())
        return u"Bloqueio ativo"_s;
    if (_enabled && _phase == kSitePhaseReady && _applied != desired().join(u'\n'))
        return u"Atualizando bloqueio…"_s;
    if (!_enabled)
        return u"Bloqueador de sites"_s;
    const bool ticked =
        std::any_of(_sites.cbegin(), _sites.cend(), [](const BlockedSite &s) { return s.enabled; });
    return ticked ? u"Bloqueio pronto para estudar"_s : u"Nenhum site marcado"_s;
}

void SiteBlockerController::notify()
{
    if (!_disposed)
        notifyListeners();
}

void SiteBlockerController::startPolling()
{
    if (_pollTimer.isActive())
        return;
    // The timer goes with the controller, so the callback never outlives it.
    _pollTimer = _clock.periodic(kPollMs, [this] { (void)poll(); });
}

void SiteBlockerController::stopPolling()
{
    _pollTimer.cancel();
}

QCoro::Task<> SiteBlockerController::load()
{
    QPointer<SiteBlockerController> self(this);
    std::optional<QList<BlockedSite>> read;
    try {
        read = co_await _store.load();
    } catch (...) {
    }
    // A controller destroyed or disposed during the read must not be written to or notify anyone.
    if (!self || _disposed)
        co_return;
    if (read) {
        _sites = std::move(*read);
    } else {
        // The file stays as it is; the list is frozen for this run.
        _listFailed = true;
        _listError = kSiteListReadError;
    }
    // Set after a failed read too: enable requires it, and a recovery session is still allowed
    // with an unreadable list.
    _loaded = true;
    notify();
    co_await refreshHelper();
    if (!self || _disposed)
        co_return;
    // With the helper installed the blocker switches itself on at every start, without asking.
    if (helperReady() && !_listFailed)
        co_await enable();
}

QCoro::Task<> SiteBlockerController::refreshHelper()
{
    if (!_blocker.isAvailable() || _disposed)
        co_return;
    QPointer<SiteBlockerController> self(this);
    std::optional<HelperStatus> status;
    try {
        status = co_await _blocker.helper();
    } catch (...) {
    }
    if (!self || _disposed)
        co_return;
    if (status) {
        _helperState = status->state;
        _helperWorking = status->working;
    } else {
        // A helper that cannot be asked counts as missing, so the next enable starts a one-time
        // session instead of relying on it. `_helperWorking` keeps its value.
        _helperState = u"missing"_s;
    }
    notify();
}

QCoro::Task<> SiteBlockerController::enable(bool once, bool recoverOnly)
{
    // Refused calls return silently. An unreadable list blocks a normal start but not a recovery,
    // which sends no site from it.
    if (_enabled || busy() || !_loaded || (_listFailed && !recoverOnly) || !_blocker.isAvailable()
        || _disposed)
        co_return;
    _recoverOnly = recoverOnly;
    // From here on, replies to polls of an earlier session are out of date and get dropped.
    const quint64 generation = ++_generation;
    _enabled = true;
    _phase = kSitePhaseStarting;
    _runError.clear();
    _connectionError.clear();
    // No value differs from an empty text, so the first sync sends even an empty list.
    _sentHosts.reset();
    notify();
    startPolling();
    // Read before the wait, so the error chosen below matches the kind of start that was tried.
    const bool persistent = helperReady() && !once;
    QPointer<SiteBlockerController> self(this);
    bool started = true;
    try {
        co_await _blocker.start(persistent);
    } catch (...) {
        started = false;
    }
    // A disable or dispose during the start has moved the generation on; that later call now owns
    // the phase and this one leaves it alone.
    if (!self || !isCurrent(generation))
        co_return;
    if (started) {
        sync();
        co_return;
    }
    _enabled = false;
    _phase = kSitePhaseError;
    _runError = persistent ? kSiteStartHelperError : kSiteStartOnceError;
    stopPolling();
    notify();
}

void SiteBlockerController::sync()
{
    if (!_enabled || _disposed)
        return;
    QStringList hosts = desired();
    const QString text = hosts.join(u'\n');
    // "set" goes only when the list really changes; after each enable the first one always goes.
    if (_sentHosts == text)
        return;
    // Remembered before the send, so further study notifications do not queue the same list again
    // while it waits its turn.
    _sentHosts = text;
    // The step holds a guarded pointer, the generation and its own hosts, since it may run after
    // this call returned and the session changed.
    const auto step = [self = QPointer<SiteBlockerController>(this), generation = _generation,
                       hosts = std::move(hosts)] { return sendHosts(self, generation, hosts); };
    (void)_setChain.run(step);
    notify();
}

QCoro::Task<> SiteBlockerController::sendHosts(QPointer<SiteBlockerController> self, quint64 generation,
                                               QStringList hosts)
{
    // Checked when the step's turn comes, not when it was queued: after a disable the waiting
    // updates end here without calling the host.
    if (!self || !self->_enabled || !self->isCurrent(generation))
        co_return;
    bool failed = false;
    try {
        co_await self->_blocker.setHosts(std::move(hosts));
    } catch (...) {
        failed = true;
    }
    if (failed && self && self->isCurrent(generation)) {
        self->_runError = kSiteUpdateError;
        self->notify();
    }
}

QCoro::Task<> SiteBlockerController::poll()
{
    // One status call at a time, and none while disable is waiting for its stop call, so a tick of
    // the timer then does nothing.
    if (_disposed || _polling || _stopping)
        co_return;
    const quint64 generation = _generation;
    // Taken before the wait, so changes made by others meanwhile also count as differences at the
    // end.
    const SitePollSnapshot before{_phase, _applied, error(), _enabled};
    _polling = true;
    QPointer<SiteBlockerController> self(this);
    std::optional<BlockerStatus> status;
    try {
        status = co_await _blocker.status();
    } catch (...) {
    }
    if (!self)
        co_return;
    // With an outdated generation the whole report is ignored, a failed connection included, but
    // `_polling` is still released below.
    if (isCurrent(generation)) {
        if (!status) {
            _connectionError = kSiteConnectionError;
        } else {
            _connectionError.clear();
            // A stop in progress is never undone by a late report.
            if (_phase != kSitePhaseStopping
                || (status->phase != kSitePhaseReady && status->phase != kSitePhaseStarting))
                _phase = status->phase;
            _applied = status->applied;
            if (_recoverOnly && _phase == kSitePhaseReady) {
                // The helper has removed the old rules: the recovery is done.
                _recoverOnly = false;
                // `_polling` stays set during this wait; disable advances the generation and
                // notifies by itself, so the rest of this poll is skipped.
                co_await disable();
                if (self)
                    _polling = false;
                co_return;
            }
            // An empty error from the host leaves the earlier text in place; the next enable
            // clears it.
            if (!status->error.isEmpty())
                _runError = status->error;
            // The session is over on the host's side, so the switch goes off and the timer rests
            // until the next enable or disable.
            if (_phase == kSitePhaseError || _phase == kSitePhaseStopped) {
                _enabled = false;
                stopPolling();
            }
        }
    }
    _polling = false;
    if (isCurrent(generation) && SitePollSnapshot{_phase, _applied, error(), _enabled} != before)
        notify();
}

QCoro::Task<> SiteBlockerController::disable()
{
    if (_disposed || _phase == kSitePhaseStopping)
        co_return;
    // Makes a pending enable and any poll under way outdated, so neither can overwrite the
    // stopping phase.
    const quint64 generation = ++_generation;
    _stopping = true;
    _recoverOnly = false;
    _enabled = false;
    _sentHosts.reset();
    _phase = kSitePhaseStopping;
    notify();
    QPointer<SiteBlockerController> self(this);
    // An update in progress ends first; the queued ones are skipped, as blocking is off.
    co_await _setChain.run(&siteChainReached);
    if (!self)
        co_return;
    bool stopped = true;
    try {
        co_await _blocker.stop();
    } catch (...) {
        stopped = false;
    }
    if (!self)
        co_return;
    // Polls may run again from here. Only dispose can have advanced the generation meanwhile, as
    // enable and disable both refuse during the stopping phase.
    _stopping = false;
    if (!isCurrent(generation))
        co_return;
    if (!stopped) {
        _phase = kSitePhaseError;
        _runError = kSiteStopError;
        notify();
        co_return;
    }
    // The polls follow the host to "stopped" or "error".
    startPolling();
}

QCoro::Task<> SiteBlockerController::change(QList<BlockedSite> sites)
{
    // An edit during another save is dropped silently, not queued. Refusals below throw before
    // anything changes, and the error reaches whoever awaits the task.
    if (!_loaded || _listFailed || _saving || _disposed)
        co_return;
    const QString refused = u"Use até 50 sites diferentes."_s;
    if (sites.size() > kMaxBlockedSites)
        throw FormatError(refused);
    QSet<QString> hosts;
    for (const BlockedSite &site : sites) {
        // Hosts must arrive already normalised: one that normalising would alter is refused rather
        // than corrected, as is a repeat.
        if (normalizeBlockedSite(site.host) != site.host || hosts.contains(site.host))
            throw FormatError(refused);
        hosts.insert(site.host);
    }
    _saving = true;
    notify();
    QPointer<SiteBlockerController> self(this);
    bool saved = true;
    try {
        // The write captures the store and its own copy of the list, not the controller, which
        // leaves `sites` free to be moved into `_sites` afterwards.
        auto write = [store = &_store, sites]() -> QCoro::Task<> { co_await store->save(sites); };
        co_await _listWrites.run(std::move(write));
    } catch (...) {
        saved = false;
    }
    if (!self)
        co_return;
    if (saved) {
        // The list in memory changes after the file does, so sync sends hosts that are already
        // saved.
        _sites = std::move(sites);
        _listError.clear();
        sync();
    } else {
        // The previous list, and the rules sent for it, stay in force.
        _listError = kSiteListSaveError;
    }
    _saving = false;
    notify();
}

QCoro::Task<> SiteBlockerController::settled()
{
    // An empty step at the end of the write chain: its turn comes once the earlier writes have
    // ended.
    auto idle = []() -> QCoro::Task<> { co_return; };
    co_await _listWrites.run(std::move(idle));
}

QCoro::Task<> SiteBlockerController::installHelper()
{
    return changeHelper(true);
}

QCoro::Task<> SiteBlockerController::removeHelper()
{
    return changeHelper(false);
}

QCoro::Task<> SiteBlockerController::changeHelper(bool install)
{
    if (_helperWorking || !_blocker.isAvailable() || _disposed)
        co_return;
    // Kept now because shutdown switches `_enabled` off, and a removal that leaves the helper
    // ready must restore it.
    const bool wasEnabled = _enabled;
    _helperWorking = true;
    _helperError.clear();
    notify();
    QPointer<SiteBlockerController> self(this);
    // `_applied` counts as well: the host may still report blocked hosts when the switch is
    // already off.
    if (_enabled || busy() || !_applied.isEmpty()) {
        (void)co_await shutdown();
        if (!self)
            co_return;
    }
    std::optional<HelperStatus> result;
    try {
        if (install)
            co_await _blocker.installHelper();
        else
            co_await _blocker.removeHelper();
        if (self)
            result = co_await helperResult();
    } catch (...) {
    }
    if (!self || _disposed)
        co_return;
    if (result) {
        _helperState = result->state;
        _helperError = result->error;
    } else {
        _helperError = install ? kSiteInstallError : kSiteRemoveError;
    }
    _helperWorking = false;
    notify();
    if (!_loaded || _listFailed)
        co_return;
    // A fresh authorisation turns blocking on at once; a removal that did not take puts back what
    // was on.
    if (install ? (helperReady() && _helperError.isEmpty()) : (wasEnabled && helperReady()))
        co_await enable();
}

QCoro::Task<HelperStatus> SiteBlockerController::helperResult()
{
    QPointer<SiteBlockerController> self(this);
    // Asks again every 300 ms while the host reports work in progress. After a dispose the last
    // status is returned as it is, and changeHelper discards it.
    for (;;) {
        HelperStatus status = co_await _blocker.helper();
        if (!self || _disposed || !status.working)
            co_return status;
        co_await delay(_clock, kHelperPollMs);
        if (!self)
            co_return status;
    }
}

QCoro::Task<bool> SiteBlockerController::shutdown()
{
    if (!_enabled && !busy() && _applied.isEmpty())
        co_return true;
    QPointer<SiteBlockerController> self(this);
    // Returns at once when a stop is already under way; the loop below then waits for that same
    // stop.
    co_await disable();
    if (!self)
        co_return false;
    if (_phase != kSitePhaseError) {
        // 30 rounds with 200 ms between them give about 6 seconds, plus the time of the calls. If
        // a timer poll is under way, the call here returns at once and the round just checks the
        // phase.
        for (int round = 0; round < kShutdownPolls; ++round) {
            co_await poll();
            if (!self)
                co_return false;
            if (_phase == kSitePhaseStopped)
                co_return true;
            if (_phase == kSitePhaseError)
                break;
            co_await delay(_clock, kShutdownPollMs);
            if (!self)
                co_return false;
        }
    }
    co_return false;
}

void SiteBlockerController::dispose()
{
    if (_disposed)
        return;
    _disposed = true;
    // Together with `_disposed` this makes isCurrent false for every call still waiting, so late
    // replies change nothing.
    ++_generation;
    stopPolling();
    if (_studyGuard)
        _studyGuard->removeListener(_studyListener);
    _studyListener = 0;
}

} // namespace tirven
