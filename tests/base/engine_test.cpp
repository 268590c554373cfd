/*
 * Checks how an engine passes lifecycle changes and exit requests to its registered observers. A
 * stub engine supplies only what the abstract class demands, and recording observers note what
 * they are told and give a preset answer. Their hooks run in the middle of a notification, which
 * lets a test change the registrations while the engine is still going through them.
 */
#include "base/engine.h"

#include "support/sync_wait.h"

#include <QPointer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace tirven;

namespace {

class EventsEngine final : public Engine {
public:
    // A reference has to be returned and there is no messenger to give, so a test that reaches
    // this stops at once.
    BinaryMessenger &messenger() override { std::abort(); }
    void setRootView(QWidget *) override { }
    [[nodiscard]] QWidget *rootView() const override { return nullptr; }
    [[nodiscard]] QString assetFolder() const override { return {}; }
};

class RecordingObserver final : public AppEventObserver {
public:
    explicit RecordingObserver(AppExitResponse answer = AppExitResponse::exit)
        : answer(answer)
    {
    }
    void appLifecycleChanged(AppLifecycleState state) override
    {
        // Recorded before the hook runs, so the hook already sees this change in the list.
        states.push_back(state);
        if (onChange)
            onChange();
    }
    QCoro::Task<AppExitResponse> appExitRequested() override
    {
        ++asked;
        // The hook runs before the answer is given, so what it removes is gone before the engine
        // can go on to the next observer.
        if (onAsk)
            onAsk();
        co_return answer;
    }

    AppExitResponse answer;
    std::vector<AppLifecycleState> states;
    int asked = 0;
    std::function<void()> onChange;
    std::function<void()> onAsk;
};

} // namespace

TEST(EngineAppEvents, lifecycleReachesEveryObserverOncePerChange)
{
    EventsEngine engine;
    RecordingObserver a;
    RecordingObserver b;
    engine.addAppObserver(&a);
    engine.addAppObserver(&a); // registered once
    engine.addAppObserver(&b);
    EXPECT_EQ(engine.lifecycleState(), AppLifecycleState::resumed);
    // The engine starts as resumed, so this raise must leave no entry in either list.
    engine.raiseLifecycleState(AppLifecycleState::resumed); // no change
    engine.raiseLifecycleState(AppLifecycleState::inactive);
    engine.raiseLifecycleState(AppLifecycleState::inactive);
    engine.raiseLifecycleState(AppLifecycleState::paused);
    engine.removeAppObserver(&b);
    engine.raiseLifecycleState(AppLifecycleState::resumed);
    const std::vector<AppLifecycleState> all{AppLifecycleState::inactive, AppLifecycleState::paused,
                                             AppLifecycleState::resumed};
    // A second registration of the same observer would show here as each state listed twice.
    EXPECT_EQ(a.states, all);
    EXPECT_EQ(b.states,
              (std::vector<AppLifecycleState>{AppLifecycleState::inactive, AppLifecycleState::paused}));
}

TEST(EngineAppEvents, anObserverRemovedWhileOthersAreToldIsNotTold)
{
    EventsEngine engine;
    RecordingObserver first;
    RecordingObserver second;
    first.onChange = [&] { engine.removeAppObserver(&second); };
    first.onAsk = [&] { engine.removeAppObserver(&second); };
    engine.addAppObserver(&first);
    engine.addAppObserver(&second);
    engine.raiseLifecycleState(AppLifecycleState::paused);
    EXPECT_TRUE(second.states.empty());
    // The first observer's hook removed this one during the lifecycle change, so it is added
    // again; the exit request then removes it a second time, before its turn.
    engine.addAppObserver(&second);
    EXPECT_EQ(test::syncWait(engine.requestExit()), AppExitResponse::exit);
    EXPECT_EQ(second.asked, 0);
}

TEST(EngineAppEvents, exitGoesOnOnlyWhenNoObserverCancels)
{
    struct Case {
        const char *name;
        std::vector<AppExitResponse> answers;
        AppExitResponse expected;
        // How often each observer was asked, in the order of the answers; a 0 after a cancel shows
        // that the asking stopped there.
        std::vector<int> asked;
    };
    const std::vector<Case> cases{
        {"no observer", {}, AppExitResponse::exit, {}},
        {"all exit", {AppExitResponse::exit, AppExitResponse::exit}, AppExitResponse::exit, {1, 1}},
        {"first cancels, second not asked",
         {AppExitResponse::cancel, AppExitResponse::exit},
         AppExitResponse::cancel,
         {1, 0}},
        {"last cancels", {AppExitResponse::exit, AppExitResponse::cancel}, AppExitResponse::cancel, {1, 1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EventsEngine engine;
        std::vector<std::unique_ptr<RecordingObserver>> observers;
        for (AppExitResponse answer : c.answers) {
            // The engine is given a raw pointer, so each observer has its own allocation and keeps
            // its address when the vector grows.
            observers.push_back(std::make_unique<RecordingObserver>(answer));
            engine.addAppObserver(observers.back().get());
        }
        EXPECT_EQ(test::syncWait(engine.requestExit()), c.expected);
        for (size_t i = 0; i < observers.size(); ++i)
            EXPECT_EQ(observers[i]->asked, c.asked[i]);
    }
}
