// The host's floating note windows: the main engine's commands with their argument rules, the
// relay of a note engine's requests, the window's place and the close that asks the engine.
#include "host/note_window_manager.h"

#include "base/messenger_link.h"
#include "base/method_channel.h"
#include "support/sync_wait.h"
#include "support/wait_for.h"

#include <QTest>

#include <gtest/gtest.h>

#include <deque>

using namespace Qt::StringLiterals;
using namespace tirven;

namespace {

// A note engine that only mounts an empty view: the test speaks for it on its messenger.
void emptyNoteEntry(Engine *engine, const char *const *, int)
{
    engine->setRootView(new QWidget);
}

// Runs the manager on the host side of a link while the test plays the main engine on the app
// side. Both channels have the same name: toHost sends commands to the manager, and mainSide
// receives what the manager sends back.
class NoteWindowManagerTest : public ::testing::Test {
protected:
    NoteWindowManagerTest()
    {
        // Set before any command can open a window, so the engines opened here run the empty view.
        manager.setEntryPoint(&emptyNoteEntry);
        manager.setUp(link.hostSide(), nullptr, EngineProject::forFolder(u"/nowhere"_s));
        // Requests are stored unanswered, which lets a test choose when and in what order to
        // reply. Both containers grow together, so waiting[i] answers received[i].
        mainSide.setMethodCallHandler([this](const MethodCall &call, MethodResult result) {
            received.push_back(call);
            waiting.push_back(std::move(result));
        });
    }

    MethodReply command(const QString &method, Value argument)
    {
        return test::syncWait(toHost.invokeMethodForReply(method, std::move(argument)));
    }
    // Uses EXPECT because ASSERT cannot return from a function with a result; callers check the
    // pointer themselves. It also works for a key that is already open, which answers true again.
    FloatingNoteWindow *openWindow(const QString &key)
    {
        EXPECT_EQ(command(u"open"_s, ValueMap{{u"key"_s, key}, {u"title"_s, u"Resumo"_s}}).value,
                  Value(true));
        return manager.window(key);
    }

    // Declared first because the channels are built from it, and members are destroyed in reverse
    // order, so it outlives them and the manager.
    MessengerLink link;
    NoteWindowManager manager;
    MethodChannel toHost{link.appSide(), u"tirvenapp/note-windows"_s};
    MethodChannel mainSide{link.appSide(), u"tirvenapp/note-windows"_s};
    std::vector<MethodCall> received;
    std::deque<MethodResult> waiting;
};

} // namespace

// In the first area the window ends at 888 + 460 = 1348, 18 short of the right edge, and starts 36
// from the top. At a height of 500 the 540 no longer fit, so the height becomes 500 and the top
// moves to 0. An area smaller than the window both ways is filled exactly, keeping its own origin.
TEST(FloatingNoteGeometry, staysInTheWorkAreaAtItsRightAndTop)
{
    EXPECT_EQ(floatingNoteGeometry(QRect(0, 0, 1366, 728)), QRect(888, 36, 460, 540));
    EXPECT_EQ(floatingNoteGeometry(QRect(0, 0, 1366, 500)), QRect(888, 0, 460, 500));
    EXPECT_EQ(floatingNoteGeometry(QRect(100, 50, 400, 300)), QRect(100, 50, 400, 300));
}

TEST_F(NoteWindowManagerTest, commandsCheckTheirArgumentsInOrder)
{
    struct Case {
        const char *name;
        QString method;
        Value argument;
        QString message; // empty: not implemented
    };
    // The accent must be a 32-bit integer: 0x1E90FF is in range but refused as 64-bit. The key is
    // checked before the method name, so an unknown method without a key answers with the key's
    // message, and only one with a key reaches not implemented.
    const Case cases[] = {
        {"accent below 0", u"setAccent"_s, qint32(-1), u"Cor inválida."_s},
        {"accent above 0xFFFFFF", u"setAccent"_s, qint32(0x1000000), u"Cor inválida."_s},
        {"accent as a 64-bit integer", u"setAccent"_s, qint64(0x1E90FF), u"Cor inválida."_s},
        {"open with an empty key", u"open"_s, ValueMap{{u"key"_s, u""_s}, {u"title"_s, u"t"_s}},
         u"Nota inválida."_s},
        {"open without a title", u"open"_s, ValueMap{{u"key"_s, u"k"_s}}, u"Título inválido."_s},
        {"unknown method without argument", u"foo"_s, Value(), u"Nota inválida."_s},
        {"unknown method with a key", u"foo"_s, ValueMap{{u"key"_s, u"k"_s}}, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const MethodReply reply = command(c.method, c.argument);
        if (c.message.isEmpty()) {
            EXPECT_TRUE(reply.isNotImplemented());
        } else {
            ASSERT_TRUE(reply.isError());
            EXPECT_EQ(reply.code, u"note-window-arguments"_s);
            EXPECT_EQ(reply.message, c.message);
        }
    }
    EXPECT_TRUE(command(u"setAccent"_s, qint32(0x1E90FF)).isSuccess());
    // Commands for a key without a window succeed and do nothing, even with a title that is not
    // text, and they must not create a window.
    EXPECT_EQ(command(u"publish"_s, ValueMap{{u"key"_s, u"k"_s}, {u"snapshot"_s, 1}}).value, Value());
    EXPECT_EQ(command(u"setTitle"_s, ValueMap{{u"key"_s, u"k"_s}, {u"title"_s, 5}}).value, Value());
    EXPECT_EQ(manager.windowCount(), 0);

    // The accent set before any window colours the pin of the next one.
    FloatingNoteWindow *window = openWindow(u"k"_s);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isTopmost());
    // Opening the same key again returns the existing window instead of a second one.
    EXPECT_EQ(openWindow(u"k"_s), window);
    EXPECT_EQ(manager.windowCount(), 1);
    EXPECT_TRUE(command(u"setTitle"_s, ValueMap{{u"key"_s, u"k"_s}, {u"title"_s, u"Novo"_s}}).isSuccess());
    EXPECT_EQ(window->windowTitle(), u"Novo"_s);
    // With the window open, a title that is not text is ignored and the old title stays, while the
    // reply is still a success.
    EXPECT_TRUE(command(u"setTitle"_s, ValueMap{{u"key"_s, u"k"_s}, {u"title"_s, 5}}).isSuccess());
    EXPECT_EQ(window->windowTitle(), u"Novo"_s);
}

TEST_F(NoteWindowManagerTest, aNoteRequestReachesTheMainEngineTaggedAndItsAnswerComesBack)
{
    FloatingNoteWindow *window = openWindow(u"k"_s);
    ASSERT_NE(window, nullptr);
    // Speaks as the note engine, on the messenger of the window's own engine.
    MethodChannel note(window->engine()->messenger(), u"tirvenapp/floating-note"_s);

    const Value payload = ValueMap{{u"base"_s, 1}, {u"document"_s, u"[]"_s}};
    MethodReply saveReply;
    bool saveDone = false;
    // Method and argument are taken by value so that they live in the coroutine after the call
    // returns. The channel, the reply and the flag are references and must outlive the task.
    auto ask = [](MethodChannel &channel, QString method, Value argument, MethodReply &out,
                  bool &done) -> QCoro::Task<> {
        out = co_await channel.invokeMethodForReply(std::move(method), std::move(argument));
        done = true;
    };
    auto saving = ask(note, u"save"_s, payload, saveReply, saveDone);
    ASSERT_TRUE(test::waitFor([&] { return received.size() == 1; }));
    // The request is renamed from save to noteSave, and its argument is wrapped beside the
    // window's key, which tells the main engine which note is asking.
    EXPECT_EQ(received[0].method, u"noteSave"_s);
    EXPECT_EQ(received[0].arguments, Value(ValueMap{{u"key"_s, u"k"_s}, {u"payload"_s, payload}}));

    // Two reads answered in reverse order each reach their own caller.
    MethodReply firstRead, secondRead;
    bool firstDone = false, secondDone = false;
    auto reading1 = ask(note, u"read"_s, Value(), firstRead, firstDone);
    auto reading2 = ask(note, u"read"_s, Value(), secondRead, secondDone);
    // One save and two reads. The save is still unanswered, so a waiting request does not hold
    // back later ones.
    ASSERT_TRUE(test::waitFor([&] { return received.size() == 3; }));
    // A request without an argument still carries the payload key, with an empty value.
    EXPECT_EQ(received[1].arguments, Value(ValueMap{{u"key"_s, u"k"_s}, {u"payload"_s, Value()}}));
    waiting[2].success(u"segunda"_s);
    waiting[1].success(u"primeira"_s);
    // Code, message and details must all reach the note unchanged.
    waiting[0].error(u"note-windows"_s, u"Disco cheio."_s, qint32(7));
    ASSERT_TRUE(test::waitFor([&] { return saveDone && firstDone && secondDone; }));
    EXPECT_EQ(firstRead.value, Value(u"primeira"_s));
    EXPECT_EQ(secondRead.value, Value(u"segunda"_s));
    EXPECT_EQ(saveReply, MethodReply::error(u"note-windows"_s, u"Disco cheio."_s, qint32(7)));

    MethodReply other;
    bool otherDone = false;
    auto unknown = ask(note, u"delete"_s, Value(), other, otherDone);
    // The test answers nothing here, so the reply can only come from the host itself; a relayed
    // request would have kept waiting.
    ASSERT_TRUE(test::waitFor([&] { return otherDone; }));
    EXPECT_TRUE(other.isNotImplemented());
}

// The same window is closed twice: first the engine refuses and the window stays, then it agrees
// and the window goes.
TEST_F(NoteWindowManagerTest, aWindowClosesOnlyWhenItsEngineAgrees)
{
    FloatingNoteWindow *window = openWindow(u"k"_s);
    ASSERT_NE(window, nullptr);
    // The handler reads this when it replies, so changing it later changes the engine's answer.
    bool ready = false;
    int asked = 0;
    // A bare handler: it goes with the engine, which the close destroys.
    window->engine()->messenger().setMessageHandler(
        u"tirvenapp/floating-note"_s, [&](const QByteArray &message, BinaryReply reply) {
            const StandardMethodCodec &codec = StandardMethodCodec::instance();
            if (codec.decodeMethodCall(message).method != u"prepareClose"_s) {
                reply({});
                return;
            }
            ++asked;
            reply(codec.encodeReply(MethodReply::success(ready)));
        });

    window->close();
    // The question being asked is not enough, as the refusal may still be on its way. isClosing
    // turning false shows that it has arrived.
    ASSERT_TRUE(test::waitFor([&] { return asked == 1 && !window->isClosing(); }));
    EXPECT_EQ(manager.window(u"k"_s), window);
    EXPECT_FALSE(window->isDestroyed());

    ready = true;
    EXPECT_TRUE(command(u"close"_s, ValueMap{{u"key"_s, u"k"_s}}).isSuccess());
    // The command's reply does not prove that the window is gone, so this waits for it. The window
    // pointer must not be used after this point.
    ASSERT_TRUE(test::waitFor([&] { return manager.window(u"k"_s) == nullptr; }));
    // The notice is waited for separately, and back() needs at least one entry.
    ASSERT_TRUE(test::waitFor([&] { return !received.empty(); }));
    EXPECT_EQ(received.back().method, u"noteClosed"_s);
    EXPECT_EQ(received.back().arguments, Value(ValueMap{{u"key"_s, u"k"_s}}));
}
