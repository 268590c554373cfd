// The listenable owner of the self-update: watches the signed feed in the background, keeps the
// offer that may be installed, and on the user's request downloads, checks and starts the
// installer, then asks the app to exit. One network operation at a time; after dispose nothing
// changes and nobody is notified.
#pragma once

#include "base/clock.h"
#include "base/listenable.h"
#include "core/update/update_feed.h"
#include "core/update/update_policy.h"

#include <QCoroTask>

#include <functional>
#include <optional>

namespace tirven {

class WindowsAppUpdater;

enum class UpdateStage { idle, checking, upToDate, available, downloading, starting };

class UpdateController final : public ChangeNotifier {
    Q_OBJECT

public:
    using Judge = std::function<UpdateVerdict(const UpdateOffer &)>;
    /** The app's normal, cancellable exit request. */
    using Quit = std::function<void()>;

    static constexpr qint64 kFirstCheckMs = 20'000;
    static constexpr qint64 kCheckEveryMs = 21'600'000;

    /** `updater` and `clock` must outlive the controller; `judge` defaults to `judgeOffer`. */
    UpdateController(WindowsAppUpdater &updater, Quit quit, Clock &clock = systemClock(), Judge judge = {},
                     QObject *parent = nullptr);
    ~UpdateController() override;

    [[nodiscard]] UpdateStage stage() const { return _fields.stage; }
    [[nodiscard]] const std::optional<UpdateOffer> &offer() const { return _fields.offer; }
    [[nodiscard]] const std::optional<QString> &message() const { return _fields.message; }
    /** Download progress, 0 to 1. */
    [[nodiscard]] double progress() const { return _fields.progress; }
    [[nodiscard]] bool disposed() const { return _disposed; }
    [[nodiscard]] bool watching() const { return _timer.isActive(); }

    /**
     * Whether a download progress of `next` (clamped to 0..1) is told to the listeners when
     * `stored` is shown: a new whole percentage, the end, or a fraction that is not a number.
     */
    [[nodiscard]] static bool progressNotifies(double stored, double next);

    /** Restarts the watch: a quiet check after 20 s, then one every six hours. */
    void watch();
    /** One feed check; a quiet one keeps the message and skips while an offer stands. */
    QCoro::Task<> check(bool quiet = false);
    /** Downloads, checks and starts the offered installer, then asks the app to exit. */
    QCoro::Task<> install();
    /** The first call turns an installer's failure note into the message; later calls do nothing. */
    void readLastAttempt();
    void dispose();

private:
    struct Fields {
        UpdateStage stage = UpdateStage::idle;
        std::optional<UpdateOffer> offer;
        std::optional<QString> message;
        double progress = 0;
    };

    /** The one setter: applies `next` and notifies, unless disposed. */
    void set(Fields next, bool notify = true);
    void setProgress(double fraction);
    [[nodiscard]] bool busy() const;

    WindowsAppUpdater *_updater;
    Quit _quit;
    Clock *_clock;
    Judge _judge;
    Fields _fields;
    Timer _timer;
    bool _disposed = false;
    bool _lastAttemptRead = false;
};

} // namespace tirven
