/*
 * Checks that notifying runs the callbacks before it returns, and that the set of listeners may
 * change, or the notifier itself may go, while a notification is under way. Each test records its
 * calls in a local list or counter and compares it after every round. The last test covers the
 * notifier that holds a value and stays silent when the new value equals the old.
 */
#include "base/listenable.h"

#include "base/ref.h"

#include <gtest/gtest.h>

#include <QString>

#include <vector>

using namespace Qt::StringLiterals;
using namespace tirven;

namespace {

class Counter : public ChangeNotifier {
public:
    void bump() { notifyListeners(); }
};

} // namespace

TEST(Listenable, callbacksAndSignalRunSynchronouslyInOrder)
{
    Counter counter;
    std::vector<QString> calls;
    QObject::connect(&counter, &ChangeNotifier::changed, [&] { calls.push_back(u"signal"_s); });
    counter.addListener([&] { calls.push_back(u"a"_s); });
    const ListenerId b = counter.addListener([&] { calls.push_back(u"b"_s); });
    counter.bump();
    EXPECT_EQ(calls, (std::vector{u"signal"_s, u"a"_s, u"b"_s}));
    counter.removeListener(b);
    // Removing an id a second time must do nothing.
    counter.removeListener(b);
    calls.clear();
    counter.bump();
    EXPECT_EQ(calls, (std::vector{u"signal"_s, u"a"_s}));
}

TEST(Listenable, removalDuringNotificationIsSafeAndTakesEffectAtOnce)
{
    Counter counter;
    std::vector<int> calls;
    ListenerId second = 0;
    ListenerId self = 0;
    // In the first round this callback removes itself and the second listener, which is then
    // skipped although it was registered when the round began. The listener added here waits for
    // the next round, so the rounds give 1, 3 and then 3, 4.
    self = counter.addListener([&] {
        calls.push_back(1);
        counter.removeListener(self);
        counter.removeListener(second);
        counter.addListener([&] { calls.push_back(4); });
    });
    second = counter.addListener([&] { calls.push_back(2); });
    counter.addListener([&] { calls.push_back(3); });
    counter.bump();
    EXPECT_EQ(calls, (std::vector{1, 3}));
    calls.clear();
    counter.bump();
    EXPECT_EQ(calls, (std::vector{3, 4}));
}

TEST(Listenable, notifierDeletedByItsListenerStopsTheNotification)
{
    auto *counter = new Counter;
    int later = 0;
    // Deletes the notifier while bump() is still running on it, so the loop may not touch its
    // members or the later listener afterwards.
    counter->addListener([&] { delete counter; });
    counter->addListener([&] { ++later; });
    counter->bump();
    EXPECT_EQ(later, 0);
}

TEST(Listenable, valueNotifierNotifiesOnlyOnChange)
{
    ValueNotifier<Ref<QString>> holder;
    int notified = 0;
    QObject::connect(&holder, &ChangeNotifier::changed, [&] { ++notified; });
    const Ref<QString> text = makeRef<QString>(u"x"_s);
    holder.setValue(text);
    // The same object again is no change, so the count stays at 1.
    holder.setValue(text);
    EXPECT_EQ(notified, 1);
    // An equal text in another object is another value for a Ref.
    holder.setValue(makeRef<QString>(u"x"_s));
    EXPECT_EQ(notified, 2);
    EXPECT_FALSE(same(holder.value(), text));
    EXPECT_TRUE(same(Ref<QString>(), Ref<QString>()));

    ValueNotifier<int> number(3);
    int calls = 0;
    number.addListener([&] { ++calls; });
    number.setValue(3);
    number.setValue(4);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(number.value(), 4);
}
