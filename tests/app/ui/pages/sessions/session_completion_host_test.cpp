// The end-of-block notice over a window on the fake clock and a fake host: its texts, the alarm
// and taskbar calls until "Entendi" or Esc, the barrier, the focus going back, a completion
// present at start, the error lines, and the notice above an open dialog in the four themes.
#include "ui/pages/sessions/session_completion_host.h"

#include "application/sessions/session_alarm_player.h"
#include "application/sessions/session_attention_binding.h"
#include "base/messenger_link.h"
#include "platform/sessions/session_alarm_sound.h"
#include "platform/sessions/session_attention.h"
#include "support/builders/controller_fixture.h"
#include "support/fakes/fake_session_host.h"
#include "support/render.h"
#include "support/wait_for.h"
#include "ui/kit/dialogs/confirm_action.h"
#include "ui/kit/tir_theme.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tirven::test {
namespace {

// Runs a study block to its end and follows the notice, the alarm and the taskbar calls until the
// completion is acknowledged. The host wraps a body with an edit field; its sound and attention
// objects send over a link to a fake that logs each call with the clock's time. finish() brings a
// block to zero, and the tests then look into the notice through find() and text(), acknowledge by
// button, Esc or controller, and compare the log. settle() lets messages and replies through, so
// it comes before a check of the log.
class CompletionHostTest : public ControllerTest {
protected:
    void SetUp() override
    {
        window.resize(900, 600);
        setTirTheme(&window, tirThemeData(BrandTheme::tirven, AppTheme::navy));
        auto *body = new QWidget;
        auto *column = new QVBoxLayout(body);
        edit = new QLineEdit;
        edit->setObjectName(u"body-edit"_s);
        column->addWidget(edit);
        column->addStretch(1);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        host = new SessionCompletionHost(controller(), sound, attention, body, clock);
        layout->addWidget(host);
        window.show();
        // QApplication::focusWidget() is null while no window of the program is active, so the
        // window is activated before the field takes the focus.
        QApplication::setActiveWindow(&window);
        edit->setFocus();
        FakeSessionHost::settle();
    }
    void TearDown() override
    {
        // The acknowledgement comes first, so the stop calls go out from a live host; the host is
        // then deleted while the link and the fake still exist to take what that sends.
        if (controller().completion().value())
            controller().acknowledgeSession();
        FakeSessionHost::settle();
        delete host;
        FakeSessionHost::settle();
    }
    void advance(qint64 ms)
    {
        // Small steps with a settle after each let repeated alarms and their replies happen at
        // their own time instead of after one big jump. The last step takes the rest: 600 ms would
        // go as 250, 250 and 100.
        for (qint64 done = 0; done < ms; done += 250) {
            clock.advance(std::min<qint64>(250, ms - done));
            FakeSessionHost::settle();
        }
    }
    void finish(const QString &block)
    {
        controller().start(block);
        advance(60'000);
        // A failed ASSERT ends only this helper, not the test that called it.
        ASSERT_NE(controller().completion().value(), nullptr);
    }
    /** A part of the notice on screen (a replaced one may wait for its deletion). */
    template<class T = QWidget>
    T *find(const QString &key) const
    {
        return host->notice() ? host->notice()->findChild<T *>(key) : nullptr;
    }
    QString text(const QString &key) const
    {
        auto *label = find<QLabel>(key);
        // The same answer stands for no notice, no such label and a label not visible, so it does
        // not tell which.
        return label && label->isVisible() ? label->text() : u"<hidden>"_s;
    }

    // Members are destroyed in reverse order, so the link outlives the fake and the two objects
    // that send through it.
    MessengerLink link;
    FakeSessionHost fake{link.hostSide(), clock};
    std::shared_ptr<const SessionAlarmSound> sound =
        std::make_shared<WindowsSessionAlarmSound>(link.appSide());
    std::shared_ptr<const SessionAttention> attention =
        std::make_shared<WindowsSessionAttention>(link.appSide());
    QWidget window;
    QLineEdit *edit = nullptr;
    SessionCompletionHost *host = nullptr;
};

TEST_F(CompletionHostTest, blockEndShowsTheNoticeUntilEntendi)
{
    EXPECT_EQ(host->notice(), nullptr);
    ASSERT_EQ(QApplication::focusWidget(), edit);
    finish(u"A"_s);

    ASSERT_NE(host->notice(), nullptr);
    EXPECT_TRUE(host->notice()->isVisible());
    EXPECT_NE(find(u"session-completion-1"_s), nullptr);
    ASSERT_NE(find(u"session-completion-dialog"_s), nullptr);
    EXPECT_EQ(find<QLabel>(u"dialog-title"_s)->text(), u"Sessão concluída"_s);
    EXPECT_EQ(text(u"session-completion-discipline"_s), u"Química"_s);
    EXPECT_EQ(text(u"session-completion-message"_s),
              u"Seu cronômetro chegou a zero. O tempo foi contado; nenhuma outra sessão foi iniciada."_s);
    EXPECT_EQ(text(u"session-completion-sound-error"_s), u"<hidden>"_s);
    EXPECT_EQ(text(u"session-completion-attention-error"_s), u"<hidden>"_s);
    auto *ack = find<QAbstractButton>(u"session-completion-ack"_s);
    ASSERT_NE(ack, nullptr);
    EXPECT_EQ(ack->accessibleName(), u"Entendi"_s);
    EXPECT_EQ(QApplication::focusWidget(), ack);

    // The body cannot take the focus back while the notice is up.
    edit->setFocus();
    EXPECT_EQ(QApplication::focusWidget(), ack);

    // Played at 60 s and every 3 s after, the alarm sounds at 63 and 66 before the click at 67.
    // The 6 s after the click would hold plays at 69 and 72, which the log must not show.
    advance(7'000);
    QTest::mouseClick(ack, Qt::LeftButton);
    FakeSessionHost::settle();
    advance(6'000);
    EXPECT_EQ(controller().completion().value(), nullptr);
    EXPECT_EQ(host->notice(), nullptr);
    EXPECT_EQ(fake.log,
              (QStringList{u"alarm.play 60000"_s, u"attention.start 60000"_s, u"alarm.play 63000"_s,
                           u"alarm.play 66000"_s, u"alarm.stop 67000"_s, u"attention.stop 67000"_s}));
    EXPECT_EQ(QApplication::focusWidget(), edit);
}

TEST_F(CompletionHostTest, barrierClicksDoNothingAndEscAcknowledges)
{
    finish(u"A"_s);
    // This corner of the notice belongs to the barrier, away from the dialog.
    QTest::mouseClick(host->notice(), Qt::LeftButton, {}, QPoint(10, 10));
    FakeSessionHost::settle();
    EXPECT_NE(controller().completion().value(), nullptr);

    auto *ack = find(u"session-completion-ack"_s);
    QTest::keyClick(ack, Qt::Key_Escape, Qt::ShiftModifier);
    EXPECT_NE(controller().completion().value(), nullptr) << "only a plain Esc";
    // The last argument marks a key repeat, as from a key held down: unlike the shifted press, it
    // acknowledges. sendEvent() delivers at once, so the checks follow without a settle.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(ack, &repeat);
    EXPECT_EQ(controller().completion().value(), nullptr);
    EXPECT_EQ(host->notice(), nullptr);
}

TEST_F(CompletionHostTest, nextCompletionGetsAFreshNoticeAndTheOldRecordAcknowledgesNothing)
{
    finish(u"A"_s);
    const SessionCompletionRef first = controller().completion().value();
    controller().start(u"C"_s); // the controller's own acknowledgement
    FakeSessionHost::settle();
    EXPECT_EQ(host->notice(), nullptr);
    advance(60'000);
    ASSERT_NE(host->notice(), nullptr);
    EXPECT_EQ(find(u"session-completion-1"_s), nullptr);
    EXPECT_NE(find(u"session-completion-2"_s), nullptr);
    EXPECT_EQ(text(u"session-completion-discipline"_s), u"Física"_s);
    // The first record no longer matches the waiting completion, so it must not take down the
    // second notice.
    controller().acknowledgeSession(first);
    EXPECT_NE(host->notice(), nullptr);
    // The first completion's alarm and taskbar calls are both stopped before the second one's
    // start.
    EXPECT_EQ(fake.names(),
              (QStringList{u"alarm.play"_s, u"attention.start"_s, u"alarm.stop"_s, u"attention.stop"_s,
                           u"alarm.play"_s, u"attention.start"_s}));
}

TEST_F(CompletionHostTest, failuresShowTheirLinesAndNeverBlockTheAcknowledgement)
{
    // Set before the block ends, as the calls go out then. A plain false and an error reply both
    // have to bring up their line.
    fake.answers = {{u"alarm.play"_s, MethodReply::success(false)},
                    {u"attention.start"_s, MethodReply::error(u"session-attention"_s, u"Ocupado."_s)}};
    finish(u"A"_s);
    EXPECT_EQ(text(u"session-completion-sound-error"_s),
              u"Não foi possível tocar o som. O aviso visual continua disponível."_s);
    EXPECT_EQ(
        text(u"session-completion-attention-error"_s),
        u"Não foi possível destacar o ícone na barra de tarefas. O aviso dentro do app continua disponível."_s);
    // The lines come after the notice is on screen: it grows to hold them rather than scroll.
    auto *scroll = find<QScrollArea>(u"dialog-scroll"_s);
    ASSERT_NE(scroll, nullptr);
    EXPECT_FALSE(scroll->verticalScrollBar()->isVisible());
    auto *last = find<QLabel>(u"session-completion-attention-error"_s);
    // The label's bottom edge in the viewport's coordinates; past the viewport's height it would
    // be cut off.
    EXPECT_LE(last->mapTo(scroll->viewport(), QPoint(0, last->height())).y(), scroll->viewport()->height());
    QTest::mouseClick(find<QAbstractButton>(u"session-completion-ack"_s), Qt::LeftButton);
    EXPECT_EQ(controller().completion().value(), nullptr);
}

TEST_F(CompletionHostTest, rebindingWaitsForTheOldCallsAndHidesTheOldErrors)
{
    fake.answers = {{u"alarm.play"_s, MethodReply::success(false)}};
    finish(u"A"_s);
    ASSERT_EQ(text(u"session-completion-sound-error"_s),
              u"Não foi possível tocar o som. O aviso visual continua disponível."_s);

    // Another controller, with a completion of its own already waiting.
    MemoryRepository otherRepository{clock};
    StudyController other(StudyController::Stores{.repository = otherRepository}, sampleState(), clock);
    other.start(u"B"_s);
    clock.advance(60'000);
    ASSERT_NE(other.completion().value(), nullptr);
    fake.answers.clear();
    // Held replies leave the stop calls unanswered, so the new controller's alarm must not have
    // started yet.
    fake.hold = true;
    // Calls made for the first completion up to here do not count; the log now holds what the new
    // binding causes.
    fake.log.clear();
    host->setController(other);
    FakeSessionHost::settle();
    EXPECT_EQ(text(u"session-completion-sound-error"_s), u"<hidden>"_s);
    EXPECT_EQ(fake.names(), (QStringList{u"alarm.stop"_s, u"attention.stop"_s}));
    // Holding ends before the release, so that the calls which follow are answered too.
    fake.hold = false;
    fake.release();
    FakeSessionHost::settle();
    EXPECT_EQ(fake.names(),
              (QStringList{u"alarm.stop"_s, u"attention.stop"_s, u"alarm.play"_s, u"attention.start"_s}));
    QTest::mouseClick(find<QAbstractButton>(u"session-completion-ack"_s), Qt::LeftButton);
    EXPECT_EQ(other.completion().value(), nullptr);
    FakeSessionHost::settle();
    delete host; // before `other` goes
    // TearDown() deletes host again, which does nothing on null.
    host = nullptr;
    FakeSessionHost::settle();
}

TEST_F(CompletionHostTest, focusGoesBackEvenWhenTheBlockEndedWithAnotherProgramInFront)
{
    // The usual case: the student works elsewhere while the block runs out.
    auto *second = new QLineEdit;
    edit->parentWidget()->layout()->addWidget(second);
    second->show();
    // The focus is moved off the field that had it in SetUp(), so going back to `second` cannot be
    // mistaken for a default.
    second->setFocus();
    QWidget elsewhere;
    elsewhere.show();
    QApplication::setActiveWindow(&elsewhere);
    // window.focusWidget() keeps the window's own last focus while another window is active,
    // unlike QApplication::focusWidget().
    ASSERT_EQ(window.focusWidget(), second);
    finish(u"A"_s);

    QApplication::setActiveWindow(&window);
    QApplication::processEvents();
    QTest::mouseClick(find<QAbstractButton>(u"session-completion-ack"_s), Qt::LeftButton);
    FakeSessionHost::settle();
    EXPECT_EQ(QApplication::focusWidget(), second);
}

TEST(CompletionHostStart, completionPresentAtCreationIsShownAndSoundsAtOnce)
{
    FakeClock clock;
    MemoryRepository repository{clock};
    StudyController controller(StudyController::Stores{.repository = repository}, sampleState(), clock);
    controller.start(u"A"_s);
    // The block ends before any host exists, so the notice must come from the completion found
    // waiting, and the calls carry the unchanged time of 60000.
    clock.advance(60'000);
    MessengerLink link;
    FakeSessionHost fake{link.hostSide(), clock};
    // Declared after the controller, link and fake, so it is destroyed before them and takes its
    // child, the host, along.
    QWidget window;
    auto *host = new SessionCompletionHost(
        controller, std::make_shared<WindowsSessionAlarmSound>(link.appSide()),
        std::make_shared<WindowsSessionAttention>(link.appSide()), new QWidget, clock, &window);
    window.resize(800, 500);
    window.show();
    FakeSessionHost::settle();
    ASSERT_NE(host->notice(), nullptr);
    EXPECT_TRUE(host->notice()->isVisible());
    EXPECT_EQ(fake.log, (QStringList{u"alarm.play 60000"_s, u"attention.start 60000"_s}));
    controller.acknowledgeSession();
    FakeSessionHost::settle();
    // Skips the two calls made at the start.
    EXPECT_EQ(fake.names().mid(2), (QStringList{u"alarm.stop"_s, u"attention.stop"_s}));
}

TEST_F(CompletionHostTest, noticeLiesOverAnOpenDialogInEveryTheme)
{
    // The question stays open while the test goes on, so the block runs out with a dialog already
    // up.
    Started<bool> confirm(confirmAction(edit, u"Remover?"_s, u"Algo."_s, u"Remover"_s));
    FakeSessionHost::settle();
    finish(u"A"_s);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_NE(host->notice(), nullptr);
    // Later children are painted over earlier ones, so the last child is the one on top.
    EXPECT_EQ(window.children().last(), host->notice());
    // A dialog opened while the notice is up goes below it too.
    Started<bool> late(confirmAction(edit, u"Outro?"_s, u"Mais."_s, u"Sim"_s));
    FakeSessionHost::settle();
    QApplication::processEvents();
    EXPECT_EQ(window.children().last(), host->notice());

    for (const AppTheme theme : kAppThemes) {
        setTirTheme(&window, tirThemeData(BrandTheme::tirven, theme));
        setTirTheme(host->notice(), tirThemeData(BrandTheme::tirven, theme));
        const QImage image = QImage(saveWidgetPng(window, u"session-completion-notice-"_s + nameOf(theme)));
        ASSERT_FALSE(image.isNull());
        // The barrier darkens the window's corner; the dialog's centre is not the barrier.
        auto *dialog = find(u"session-completion-dialog"_s);
        const QPoint centre = dialog->mapTo(&window, dialog->rect().center());
        EXPECT_NE(image.pixelColor(2, 2), image.pixelColor(centre)) << qPrintable(nameOf(theme));
    }
    controller().acknowledgeSession();
    QApplication::processEvents();
    // Both questions answered: a question still open when the window goes never ends.
    for (QAbstractButton *cancel : window.findChildren<QAbstractButton *>(u"confirm-cancel"_s))
        QTest::mouseClick(cancel, Qt::LeftButton);
    // Cancelling lets the two coroutines finish through the event loop, so value() is read only
    // once both are done.
    ASSERT_TRUE(waitFor([&] { return confirm.done() && late.done(); }));
    EXPECT_FALSE(confirm.value());
    EXPECT_FALSE(late.value());
}

} // namespace
} // namespace tirven::test
