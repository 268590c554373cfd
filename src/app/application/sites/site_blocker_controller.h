// The app's side of site blocking: owns the blocked-site list (read once, saved on every change),
// drives the host program's blocking session through a SiteBlocker and keeps what the lock button
// and the blocker dialog show. While switched on it keeps the host's list equal to the ticked
// sites exactly while a study block runs, and empty otherwise. Notifies on every visible change.
#pragma once

#include "base/async.h"
#include "base/clock.h"
#include "base/listenable.h"
#include "domain/sites/blocked_site.h"
#include "platform/sites/site_blocker.h"

#include <QCoroTask>
#include <QPointer>
#include <QStringList>

#include <optional>

namespace tirven {

class SiteBlockerStore;
class StudyController;

class SiteBlockerController final : public ChangeNotifier {
    Q_OBJECT

public:
    static constexpr qint64 kPollMs = 500;
    static constexpr qint64 kHelperPollMs = 300;
    static constexpr qint64 kShutdownPollMs = 200;
    static constexpr int kShutdownPolls = 30;

    /** `blocker`, `store`, `study` and `clock` must outlive the controller. */
    SiteBlockerController(SiteBlocker &blocker, SiteBlockerStore &store, StudyController &study,
                          Clock &clock = systemClock(), QObject *parent = nullptr);
    ~SiteBlockerController() override;

    [[nodiscard]] StudyController &studyController() const { return _study; }
    [[nodiscard]] SiteBlocker &blocker() const { return _blocker; }

    /** The list has been read (successfully or not). */
    [[nodiscard]] bool loaded() const { return _loaded; }
    /** The list could not be read; it stays empty and frozen for this run. */
    [[nodiscard]] bool listFailed() const { return _listFailed; }
    /** A list change is being saved. */
    [[nodiscard]] bool saving() const { return _saving; }
    /** The user wants blocking on. */
    [[nodiscard]] bool enabled() const { return _enabled; }
    /** "missing", "update" or "ready", as last read. */
    [[nodiscard]] const QString &helperState() const { return _helperState; }
    [[nodiscard]] const QString &helperError() const { return _helperError; }
    [[nodiscard]] bool helperWorking() const { return _helperWorking; }
    /** The session's phase as the controller keeps it. */
    [[nodiscard]] const QString &phase() const { return _phase; }

    [[nodiscard]] const QList<BlockedSite> &sites() const { return _sites; }
    [[nodiscard]] bool busy() const;
    [[nodiscard]] bool helperReady() const;
    /** The run, connection and list errors, without empty ones or repeats, one per line. */
    [[nodiscard]] QString error() const;
    /** The hosts to block right now: the ticked ones while enabled and a block runs. */
    [[nodiscard]] QStringList desired() const;
    /** The helper confirmed exactly the hosts wanted now, and they are not none. */
    [[nodiscard]] bool active() const;
    /** The one-line status of the dialog and the lock button's tooltip. */
    [[nodiscard]] QString label() const;

    /** Reads the list, then the helper; an installed helper switches blocking on by itself. */
    QCoro::Task<> load();
    QCoro::Task<> refreshHelper();
    /** `once`: a one-time session even with the helper installed; `recoverOnly`: a session that
     *  only clears old rules and ends itself. */
    QCoro::Task<> enable(bool once = false, bool recoverOnly = false);
    QCoro::Task<> disable();
    /** Reads the host's session; also renews the host's lease on it. */
    QCoro::Task<> poll();
    /** The dialog's one way to edit the list. FormatError "Use até 50 sites diferentes." (or a
     *  message of normalizeBlockedSite) for a list it refuses. */
    QCoro::Task<> change(QList<BlockedSite> sites);
    QCoro::Task<> installHelper();
    QCoro::Task<> removeHelper();
    /** Switches blocking off and waits for the host to confirm: true when nothing is blocked any
     *  more, false after an error or 30 polls without confirmation. */
    QCoro::Task<bool> shutdown();
    /** Stops the timer and listening and drops every late reply. It does not stop the session:
     *  the host ends it when its lease runs out. */
    void dispose();
    /** Completes when every write of the site list started so far has ended. */
    [[nodiscard]] QCoro::Task<> settled();

private:
    [[nodiscard]] bool isCurrent(quint64 generation) const { return !_disposed && _generation == generation; }
    void notify();
    void sync();
    void startPolling();
    void stopPolling();
    QCoro::Task<> changeHelper(bool install);
    QCoro::Task<HelperStatus> helperResult();
    static QCoro::Task<> sendHosts(QPointer<SiteBlockerController> self, quint64 generation,
                                   QStringList hosts);

    SiteBlocker &_blocker;
    SiteBlockerStore &_store;
    StudyController &_study;
    Clock &_clock;
    QPointer<StudyController> _studyGuard;
    ListenerId _studyListener = 0;

    QList<BlockedSite> _sites;
    bool _loaded = false;
    bool _listFailed = false;
    bool _saving = false;
    bool _enabled = false;
    bool _disposed = false;
    // The writes of the site list, awaited by the exit before the data folder is released.
    SerialChain _listWrites;
    bool _polling = false;
    bool _recoverOnly = false;
    bool _stopping = false;
    QString _helperState;
    QString _helperError;
    bool _helperWorking = false;
    quint64 _generation = 0;
    QString _phase;
    QString _applied;
    QString _listError;
    QString _runError;
    QString _connectionError;
    std::optional<QString> _sentHosts;
    Timer _pollTimer;
    // Host-list updates, one after another; a failed one never stops the later ones.
    SerialChain _setChain;
};

} // namespace tirven
