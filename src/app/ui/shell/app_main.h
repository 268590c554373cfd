// The app library's two entry points: `main` for the main window's engine and
// `floatingNoteMain` for each note window's engine.
#pragma once

#include "base/clock.h"

#include <QCoro/QCoroTask>
#include <QStringList>

#include <functional>
#include <optional>

namespace tirven {

class Engine;

/** The steps of `main` after the preview, replaceable so that tests can make one fail. */
struct StartupSteps {
    std::function<QCoro::Task<>()> prepareFonts;
    std::function<void()> registerNotices;
    /** The data folder for a start: a new "tirven-startup-check-…" folder in verify mode, else
     *  none (the student's own). */
    std::function<std::optional<QString>(bool verify)> dataFolder;
    /** Time of the controllers and timers. */
    Clock *clock = &systemClock();

    [[nodiscard]] static StartupSteps real();
};

/** Whether the arguments ask for an isolated start: one of them is exactly
 *  "--verify-startup-isolated". */
[[nodiscard]] bool verifyStartupIsolated(const QStringList &arguments);

QCoro::Task<> main(Engine &engine, QStringList arguments);
QCoro::Task<> main(Engine &engine, QStringList arguments, StartupSteps steps);
/** A floating note window: the fonts, then its session and page; `clock` times its saves. */
QCoro::Task<> floatingNoteMain(Engine &engine, Clock &clock = systemClock());

} // namespace tirven
