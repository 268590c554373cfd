/*
 * Exercises the host's channel handlers for the session alarm, the attention flash, the title bar
 * and the compact window, as well as the helpers behind them. Each test builds a method call,
 * passes it to a handler and compares the whole reply, then checks the state the handler should
 * have changed or left alone. The alarm and attention tests mostly swap the system's effects for
 * lambdas that count, so a refused call can be shown to have had no effect. The title bar and
 * compact window tests act on real window objects and read their colours, geometry and flags back.
 */
#include "host/alarm_sound_player.h"
#include "host/attention_flasher.h"
#include "host/compact_window.h"
#include "host/note_window_manager.h"
#include "host/title_bar_channel.h"
#include "host/win32_window.h"

#include <QGuiApplication>
#include <QScreen>
#include <QtEndian>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace tirven;

namespace {

// Three channels refuse with this same text, so only the error code tells which one answered.
const QString kNoArguments = u"Esta ação não aceita argumentos."_s;

// The default argument, an empty Value, means a call without arguments; the handlers tell it apart
// from false, 0, an empty string or an empty list.
MethodCall call(const QString &method, Value arguments = {})
{
    return {method, std::move(arguments)};
}

// Counts what the flasher asks of the system. The lambdas capture this, so the fake has to outlive
// the flasher and stay where it is. Because `ours` is read on each query, a test can change who is
// in front between two calls.
struct FakeAttention {
    bool ours = false;
    int flashes = 0;
    int stops = 0;

    AttentionFlasher::System system()
    {
        return {
            .flash = [this](QWidget *) { ++flashes; },
            .stopFlash = [this](QWidget *) { ++stops; },
            .foregroundIsOurs = [this] { return ours; },
        };
    }
};

} // namespace

// An unknown name with an argument gets the argument error, and the same name without one is not
// implemented, which fixes the order of the two checks.
TEST(SessionChannels, argumentsAreRefusedBeforeTheMethodName)
{
    QWidget window;
    CompactWindow compact(&window);
    AlarmSoundPlayer player{.play = [] { return true; }, .stop = [] {}};
    FakeAttention fake;
    AttentionFlasher flasher(fake.system());

    struct Row {
        std::function<MethodReply(const MethodCall &)> handle;
        QString code;
    };
    const Row rows[] = {
        {[&](const MethodCall &c) { return compact.handle(c); }, u"compact-arguments"_s},
        {[&](const MethodCall &c) { return handleSessionAlarm(player, c); }, u"alarm-arguments"_s},
        {[&](const MethodCall &c) { return handleSessionAttention(flasher, &window, c); },
         u"attention-arguments"_s},
    };
    for (const Row &row : rows) {
        // Each value here is empty or zero yet still present, so a handler that tested for a falsy
        // argument would let them through.
        for (const Value &argument : {Value(false), Value(qint32(0)), Value(u""_s), Value(ValueList{})}) {
            EXPECT_EQ(row.handle(call(u"nada"_s, argument)), MethodReply::error(row.code, kNoArguments));
            EXPECT_EQ(row.handle(call(u"stop"_s, argument)), MethodReply::error(row.code, kNoArguments));
        }
        EXPECT_TRUE(row.handle(call(u"nada"_s)).isNotImplemented()) << qPrintable(row.code);
        EXPECT_TRUE(row.handle(call(u"Stop"_s)).isNotImplemented()) << "names are case-sensitive";
    }
    // Neither counter can go below zero, so a sum of zero proves that both are zero.
    EXPECT_EQ(fake.flashes + fake.stops, 0);
    EXPECT_FALSE(compact.state().active);
}

// A sound that fails to start is a successful reply carrying false, not an error.
TEST(SessionChannels, alarmRepliesWhetherTheSoundStarted)
{
    int played = 0, stopped = 0;
    bool accepts = true;
    AlarmSoundPlayer player{.play =
                                [&] {
                                    ++played;
                                    return accepts;
                                },
                            .stop = [&] { ++stopped; }};
    EXPECT_EQ(handleSessionAlarm(player, call(u"play"_s)), MethodReply::success(true));
    // The lambda holds this flag by reference, so the player built above sees the change on its
    // next play.
    accepts = false;
    EXPECT_EQ(handleSessionAlarm(player, call(u"play"_s)), MethodReply::success(false));
    EXPECT_EQ(handleSessionAlarm(player, call(u"stop"_s)), MethodReply::success());
    EXPECT_EQ(handleSessionAlarm(player, call(u"play"_s, true)).code, u"alarm-arguments"_s);
    // Two, not three: the play with an argument was refused before it reached the sound.
    EXPECT_EQ(played, 2);
    EXPECT_EQ(stopped, 1);
}

TEST(SessionChannels, alarmChimeIsAShortCleanWav)
{
    const QByteArray wav = alarmChimeWav();
    // The reads below go through a raw pointer into the 44-byte header, so a shorter array has to
    // end the test here.
    ASSERT_GT(wav.size(), 44);
    const auto le32 = [&](int at) { return qFromLittleEndian<quint32>(wav.constData() + at); };
    const auto le16 = [&](int at) { return qFromLittleEndian<quint16>(wav.constData() + at); };
    EXPECT_EQ(wav.left(4), "RIFF");
    // The RIFF size leaves out the first 8 bytes, which are the tag and the size field itself.
    EXPECT_EQ(le32(4), quint32(wav.size() - 8));
    EXPECT_EQ(wav.mid(8, 8), "WAVEfmt ");
    EXPECT_EQ(le16(20), 1); // PCM
    EXPECT_EQ(le16(22), 1); // mono
    EXPECT_EQ(le32(24), 22'050u);
    EXPECT_EQ(le16(34), 16);
    EXPECT_EQ(wav.mid(36, 4), "data");
    const quint32 dataSize = le32(40);
    EXPECT_EQ(dataSize, quint32(wav.size() - 44));
    // Under a second, and it starts and ends at silence (no click) and is loud in between.
    EXPECT_LT(dataSize / 2, 22'050u);
    // Samples are 2 bytes each and follow the header, so sample 3 starts at byte 50. The cast to
    // qint16 brings back the sign: 0xFFFF reads as -1.
    const auto sample = [&](quint32 i) { return qint16(le16(44 + 2 * int(i))); };
    EXPECT_EQ(sample(0), 0);
    EXPECT_LT(std::abs(sample(dataSize / 2 - 1)), 200);
    int loudest = 0;
    for (quint32 i = 0; i < dataSize / 2; ++i)
        loudest = std::max(loudest, std::abs(int(sample(i))));
    EXPECT_GT(loudest, 10'000);
    // A peak below full scale shows that the chime is not clipped.
    EXPECT_LT(loudest, 32'767);
}

// The rows drop the preferred player one at a time, so each shows the next choice; the arguments
// differ for each program.
TEST(SessionChannels, alarmPlaysThroughTheFirstSoundServerFound)
{
    struct Row {
        QStringList installed;
        std::optional<AlarmSoundCommand> expected;
    };
    const Row rows[] = {
        {{u"pw-play"_s, u"paplay"_s, u"aplay"_s}, AlarmSoundCommand{u"/usr/bin/pw-play"_s, {u"-"_s}}},
        {{u"paplay"_s, u"aplay"_s}, AlarmSoundCommand{u"/usr/bin/paplay"_s, {}}},
        {{u"aplay"_s}, AlarmSoundCommand{u"/usr/bin/aplay"_s, {u"-q"_s, u"-"_s}}},
        {{}, std::nullopt},
    };
    for (const Row &row : rows) {
        // Stands in for the search of installed programs; an empty string means not found.
        const auto find = [&](const QString &name) {
            return row.installed.contains(name) ? u"/usr/bin/"_s + name : QString();
        };
        EXPECT_EQ(alarmSoundCommand(find), row.expected) << qPrintable(row.installed.join(u' '));
    }
    // Without a display nothing plays, and the app hears so.
    AlarmSoundPlayer system = AlarmSoundPlayer::system();
    EXPECT_EQ(handleSessionAlarm(system, call(u"play"_s)), MethodReply::success(false));
    EXPECT_EQ(handleSessionAlarm(system, call(u"stop"_s)), MethodReply::success());
}

TEST(SessionChannels, attentionFlashesOnlyWhenAnotherProgramIsInFront)
{
    QWidget window, other;
    FakeAttention fake;
    AttentionFlasher flasher(fake.system());
    const auto start = [&](QWidget *w) { return handleSessionAttention(flasher, w, call(u"start"_s)); };
    const auto stop = [&](QWidget *w) { return handleSessionAttention(flasher, w, call(u"stop"_s)); };

    // With the app already in front, start succeeds but neither flashes nor takes ownership.
    fake.ours = true;
    EXPECT_TRUE(start(&window).isSuccess());
    EXPECT_EQ(fake.flashes, 0);
    EXPECT_EQ(flasher.owner(), nullptr);

    fake.ours = false;
    EXPECT_TRUE(start(&window).isSuccess());
    EXPECT_EQ(fake.flashes, 1);
    EXPECT_EQ(flasher.owner(), &window);
    // A repeated start by the owner succeeds without a second flash.
    EXPECT_TRUE(start(&window).isSuccess());
    EXPECT_EQ(fake.flashes, 1);

    EXPECT_EQ(start(&other),
              MethodReply::error(u"session-attention"_s, u"Outra janela já possui o aviso."_s));
    // While one window owns the flash, a stop from another gets the same error as a null window.
    EXPECT_EQ(stop(&other), MethodReply::error(u"session-attention"_s, u"Janela de aviso inválida."_s));
    EXPECT_EQ(stop(nullptr), MethodReply::error(u"session-attention"_s, u"Janela de aviso inválida."_s));
    EXPECT_EQ(start(nullptr), MethodReply::error(u"session-attention"_s, u"Janela de aviso inválida."_s));

    EXPECT_TRUE(stop(&window).isSuccess());
    EXPECT_EQ(fake.stops, 1);
    EXPECT_EQ(flasher.owner(), nullptr);
    // Once nobody owns the flash, stop succeeds and does not reach the system again.
    EXPECT_TRUE(stop(&window).isSuccess());
    EXPECT_EQ(fake.stops, 1);
}

TEST(SessionChannels, titleBarTakesA24BitInt32Colour)
{
    Win32Window window;
    EXPECT_EQ(handleTitleBar(window, call(u"setColor"_s, qint32(0x1E2A3B))), MethodReply::success());
    // Red is the high byte: 0x1E, 0x2A and 0x3B are 30, 42 and 59. The border comes out 18 higher
    // in each channel, as in 30 + 18 = 48.
    EXPECT_EQ(window.captionColor(), QColor(30, 42, 59));
    EXPECT_EQ(window.borderColor(), QColor(48, 60, 77));
    EXPECT_EQ(handleTitleBar(window, call(u"setNameColor"_s, qint32(0xFFFFFF))), MethodReply::success());
    EXPECT_EQ(window.nameColor(), QColor(255, 255, 255));

    const MethodReply invalid = MethodReply::error(u"title-bar-arguments"_s, u"Cor inválida."_s);
    // The first two lie just outside 0 to 0xFFFFFF. The qint64 would fit that range but is refused
    // for its type, as is the double.
    for (const Value &bad : {Value(qint32(-1)), Value(qint32(0x1000000)), Value(qint64(0x10)), Value(),
                             Value(u"#ff0000"_s), Value(16.0)}) {
        EXPECT_EQ(handleTitleBar(window, call(u"setColor"_s, bad)), invalid) << qPrintable(describe(bad));
        EXPECT_EQ(handleTitleBar(window, call(u"setNameColor"_s, bad)), invalid);
    }
    EXPECT_EQ(window.captionColor(), QColor(30, 42, 59));
    EXPECT_TRUE(handleTitleBar(window, call(u"setcolor"_s, qint32(1))).isNotImplemented());
}

// Only an accepted setColor reaches the note windows; a refused colour and a name colour both
// leave theirs unset.
TEST(SessionChannels, theMainCaptionColourIsTheNoteWindowsCaptionColour)
{
    Win32Window window;
    NoteWindowManager notes;
    EXPECT_FALSE(notes.noteCaptionColor().has_value());
    EXPECT_FALSE(handleTitleBar(window, call(u"setColor"_s, u"#ff0000"_s), &notes).isSuccess());
    EXPECT_FALSE(notes.noteCaptionColor().has_value());
    EXPECT_TRUE(handleTitleBar(window, call(u"setNameColor"_s, qint32(0xFFFFFF)), &notes).isSuccess());
    EXPECT_FALSE(notes.noteCaptionColor().has_value());
    EXPECT_TRUE(handleTitleBar(window, call(u"setColor"_s, qint32(0x1E2A3B)), &notes).isSuccess());
    EXPECT_EQ(notes.noteCaptionColor(), QColor(30, 42, 59));
}

TEST(CompactWindow, sitsInTheTopRightCornerOfTheWorkArea)
{
    // 320 of content plus both side borders; 240 plus the 40 of the caption and the bottom border.
    EXPECT_EQ(compactWindowGeometry(QRect(0, 0, 1920, 1040)), QRect(1920 - 328 - 16, 16, 328, 284));
    // The offset of the work area carries over: x is 2020 - 328 - 16 = 1676 and y is 50 + 16 = 66.
    EXPECT_EQ(compactWindowGeometry(QRect(100, 50, 1920, 1040)), QRect(100 + 1920 - 328 - 16, 66, 328, 284));
    // A work area smaller than the window: capped, and never left of or below the area.
    EXPECT_EQ(compactWindowGeometry(QRect(0, 0, 300, 200)), QRect(0, 0, 300, 200));
}

TEST(CompactWindow, enterTwiceKeepsTheFirstPlacementAndExitRestoresIt)
{
    Win32Window window;
    window.setGeometry(200, 150, 900, 600);
    window.show();
    CompactWindow compact(&window);
    const QRect before = window.geometry();

    EXPECT_TRUE(compact.handle(call(u"enter"_s)).isSuccess());
    const QRect work = window.screen()->availableGeometry();
    EXPECT_EQ(window.geometry(), compactWindowGeometry(work));
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // Qt hides a shown window when its flags change, so entering has to show it again.
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(compact.handle(call(u"enter"_s)).isSuccess());
    // Had the second enter saved the placement again, it would have stored the compact geometry
    // and exit could not bring back the first one.
    EXPECT_EQ(compact.state().placement.normalGeometry, before);

    EXPECT_TRUE(compact.handle(call(u"exit"_s)).isSuccess());
    EXPECT_EQ(window.geometry(), before);
    EXPECT_FALSE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_FALSE(compact.state().active);
    EXPECT_TRUE(compact.handle(call(u"exit"_s)).isSuccess()); // nothing to undo
    EXPECT_EQ(window.geometry(), before);
}

TEST(CompactWindow, maximisedWindowComesBackMaximised)
{
    Win32Window window;
    window.setGeometry(100, 100, 800, 500);
    window.showMaximized();
    CompactWindow compact(&window);
    ASSERT_TRUE(compact.handle(call(u"enter"_s)).isSuccess());
    EXPECT_FALSE(window.isMaximized());
    // The saved flag is needed because the window itself is no longer maximised while compact.
    EXPECT_TRUE(compact.state().placement.maximised);
    ASSERT_TRUE(compact.handle(call(u"exit"_s)).isSuccess());
    EXPECT_TRUE(window.isMaximized());
}

TEST(CompactWindow, hiddenWindowStaysHiddenAndGoneWindowsAreRefused)
{
    // Allocated on the heap so that the test can delete the window while the compact mode is still
    // active.
    auto *window = new Win32Window;
    window->setGeometry(100, 100, 800, 500);
    CompactWindow compact(window);
    ASSERT_TRUE(compact.handle(call(u"enter"_s)).isSuccess());
    // The window was never shown, and entering must not make it appear.
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(compact.state().placement.visible);
    delete window;
    // With the window gone, exit and enter are both refused under one code, but with different
    // texts.
    EXPECT_EQ(compact.handle(call(u"exit"_s)),
              MethodReply::error(u"compact-window"_s, u"Janela compacta inválida."_s));
    EXPECT_EQ(compact.handle(call(u"enter"_s)),
              MethodReply::error(u"compact-window"_s, u"Janela inválida."_s));
}
