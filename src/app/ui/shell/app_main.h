// The app library's two entry points: `main` for the main window's engine and
// `floatingNoteMain` for each note window's engine.
#pragma once

#include "base/clock.h"

#include <QCoro/QCoroTask>
#include <QStringList>

#include <functional>

namespace tirven {

class Engine;

/** The steps of `main` after the preview, replaceable so that tests can make one fail. */
struct StartupSteps {
    std::function<QCoro::Task<>()> prepareFonts;
    std::function<void()> registerNotices;
    /** Time of the controllers and timers. */
    Clock *clock = &systemClock();

    [[nodiscard]] static StartupSteps real();
};

/** Whether the arguments ask for an isolated start: one of them is exactly
 *  "--verify-startup-isolated". */
[[nodiscard]] bool verifyStartupIsolated(const QStringList &arguments);

QCoro::Task<> main(Engine &engine, QStringList arguments);
QCoro::Task<> main(Engine &engine, QStringList arguments, StartupSteps steps);
QCoro::Task<> floatingNoteMain(Engine &engine);

} // namespace tirven
