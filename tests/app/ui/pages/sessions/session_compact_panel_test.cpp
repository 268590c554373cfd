// The mini timer's panel: its three states (paused, running, done), busy and Esc, the reset
// question and the checks after it, completing a running block, and its picture at 320 x 240 in
// the four themes.
#include "ui/pages/sessions/session_compact_panel.h"

#include "domain/sessions/session_forecast.h"
#include "support/builders/controller_fixture.h"
#include "support/render.h"
#include "support/wait_for.h"
#include "ui/kit/surfaces.h"
#include "ui/kit/tir_dialog_route.h"
#include "ui/kit/tir_theme.h"
#include "ui/pages/sessions/session_clock_region.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tirven::test {
namespace {

QCoro::Task<bool> compactConfirmed(QCoro::Task<> confirm)
{
    co_await confirm;
    co_return true;
}

class CompactPanelTest : public ControllerTest {
protected:
    SessionCompactPanel &panel(const QString &blockId = u"A"_s)
    {
        if (!_panel) {
            window.resize(320, 240);
            setTirTheme(&window, tirThemeData(BrandTheme::tirven, AppTheme::navy));
            auto *layout = new QVBoxLayout(&window);
            layout->setContentsMargins(0, 0, 0, 0);
            _panel = new SessionCompactPanel(controller(), args(blockId));
            layout->addWidget(_panel);
            window.show();
            QApplication::processEvents();
        }
        return *_panel;
    }
    SessionCompactPanelArgs args(const QString &blockId, bool busy = false)
    {
        return {.block = *blockOf(state(), blockId), .onExit = [this] { ++exits; }, .busy = busy};
    }
    QAbstractButton *button(const QString &key) { return window.findChild<QAbstractButton *>(key); }
    /** The label on screen: the time region's content is built anew each second. */
    QString label(const QString &key)
    {
        auto *region = window.findChild<SessionClockRegion *>(u"compact-time"_s);
        QWidget *scope = key.startsWith(u"compact-time"_s) || key == u"compact-forecast"_s
            ? region->content()
            : static_cast<QWidget *>(&window);
        auto *found = scope ? scope->findChild<QLabel *>(key) : nullptr;
        return found ? found->text() : u"<none>"_s;
    }
    QString enabled()
    {
        QString flags;
        for (const QString &key :
             {u"compact-exit"_s, u"compact-play"_s, u"compact-complete"_s, u"compact-reset"_s})
            flags += button(key)->isEnabled() ? u'1' : u'0';
        return flags;
    }
    /** The open confirmation's button, once the dialog is up. */
    // The button of the dialog now asking: an earlier dialog can still be fading out (its
    // animation runs on real time) with a button of the same key.
    QAbstractButton *dialogButton(const QString &key)
    {
        QApplication::processEvents();
        for (QAbstractButton *button : window.findChildren<QAbstractButton *>(key)) {
            QObject *route = button->parent();
            while (route && !qobject_cast<TirDialogRoute *>(route))
                route = route->parent();
            if (!route || !static_cast<TirDialogRoute *>(route)->isClosing())
                return button;
        }
        return nullptr;
    }

    QWidget window;
    int exits = 0;

private:
    SessionCompactPanel *_panel = nullptr;
};

TEST_F(CompactPanelTest, pausedRunningAndDoneStates)
{
    panel();
    EXPECT_EQ(label(u"compact-name"_s), u"Química"_s);
    EXPECT_EQ(label(u"compact-time-value"_s), u"00:01:00"_s);
    EXPECT_EQ(label(u"compact-forecast"_s), u"Pausado"_s);
    EXPECT_EQ(button(u"compact-play"_s)->toolTip(), u"Estudar"_s);
    EXPECT_EQ(button(u"compact-exit"_s)->toolTip(), u"Voltar ao app · Esc"_s);
    EXPECT_EQ(enabled(), u"1111"_s);

    QTest::mouseClick(button(u"compact-play"_s), Qt::LeftButton);
    EXPECT_EQ(controller().activeBlockId(), u"A"_s);
    clock.advance(20'000);
    EXPECT_EQ(button(u"compact-play"_s)->toolTip(), u"Pausar"_s);
    EXPECT_EQ(label(u"compact-time-value"_s), u"00:00:40"_s);
    EXPECT_EQ(label(u"compact-forecast"_s),
              u"Fim previsto · "_s + sessionForecast(controller().now(), 40'000));
    QTest::mouseClick(button(u"compact-play"_s), Qt::LeftButton);
    EXPECT_EQ(controller().activeBlockId(), std::nullopt);
    EXPECT_EQ(label(u"compact-forecast"_s), u"Pausado"_s);

    // A block with no time left: only reset (and the way back) stay enabled.
    controller().start(u"A"_s);
    clock.advance(60'000);
    controller().acknowledgeSession();
    EXPECT_EQ(label(u"compact-forecast"_s), u"Concluído"_s);
    EXPECT_EQ(label(u"compact-time-value"_s), u"00:00:00"_s);
    EXPECT_EQ(enabled(), u"1001"_s);
}

TEST_F(CompactPanelTest, busyDisablesEveryButtonAndEscStillAsksToLeave)
{
    panel().setArgs(args(u"A"_s, true));
    EXPECT_EQ(enabled(), u"0000"_s);
    QTest::keyClick(button(u"compact-play"_s), Qt::Key_Escape);
    EXPECT_EQ(exits, 1);
    panel().setArgs(args(u"A"_s));
    QTest::mouseClick(button(u"compact-exit"_s), Qt::LeftButton);
    EXPECT_EQ(exits, 2);
    SessionCompactPanelArgs stale = args(u"A"_s);
    stale.current = false;
    stale.error = u"Não foi possível restaurar a janela. Tente Voltar ao app novamente."_s;
    panel().setArgs(stale);
    EXPECT_EQ(enabled(), u"1000"_s);
    EXPECT_EQ(label(u"compact-error"_s),
              u"Não foi possível restaurar a janela. Tente Voltar ao app novamente."_s);
}

// Esc where a real key goes (the window's focused control, else the window): it leaves also when
// the panel appears with the focus dropped (as the shell enters the mini timer) and after the
// focused button was disabled by a window change.
TEST_F(CompactPanelTest, escLeavesWithNoControlOfThePanelFocused)
{
    const auto pressEsc = [this] {
        QWidget *focused = window.focusWidget();
        QTest::keyClick(focused ? focused : &window, Qt::Key_Escape);
    };
    panel().hide();
    if (QWidget *focused = window.focusWidget())
        focused->clearFocus();
    panel().show();
    pressEsc();
    EXPECT_EQ(exits, 1);

    button(u"compact-play"_s)->setFocus();
    panel().setArgs(args(u"A"_s, true));
    pressEsc();
    EXPECT_EQ(exits, 2);
}

TEST_F(CompactPanelTest, resetAsksFirstAndActsOnlyOnTheUnchangedBlock)
{
    ASSERT_TRUE(
        controller().updateBlock(*blockOf(state(), u"A"_s), 5, u"a"_s, controller().dataRevision(), {}));
    controller().start(u"A"_s);
    clock.advance(90'000);
    controller().pause();
    const qint64 spent = blockOf(state(), u"A"_s)->spentMs;
    ASSERT_GT(spent, 0);
    panel();

    // Cancelled: nothing changes.
    Started<bool> cancelled(compactConfirmed(panel().confirm(true)));
    QAbstractButton *cancel = dialogButton(u"confirm-cancel"_s);
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(window.findChild<QLabel *>(u"confirm-message"_s)->text(),
              u"O tempo estudado será mantido no histórico."_s);
    QTest::mouseClick(cancel, Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return cancelled.done(); }));
    EXPECT_EQ(blockOf(state(), u"A"_s)->spentMs, spent);

    // Confirmed after the block got other minutes elsewhere: nothing changes either.
    Started<bool> stale(compactConfirmed(panel().confirm(true)));
    ASSERT_TRUE(
        controller().updateBlock(*blockOf(state(), u"A"_s), 2, u"a"_s, controller().dataRevision(), {}));
    QTest::mouseClick(dialogButton(u"confirm-ok"_s), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return stale.done(); }));
    EXPECT_EQ(blockOf(state(), u"A"_s)->spentMs, spent);

    // Confirmed on the block as shown: reset.
    panel().setArgs(args(u"A"_s));
    Started<bool> confirmed(compactConfirmed(panel().confirm(true)));
    QTest::mouseClick(dialogButton(u"confirm-ok"_s), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return confirmed.done(); }));
    EXPECT_EQ(blockOf(state(), u"A"_s)->spentMs, 0);
}

TEST_F(CompactPanelTest, completingARunningBlockRaisesNoNotice)
{
    panel();
    controller().start(u"A"_s);
    clock.advance(10'000);
    QTest::mouseClick(button(u"compact-complete"_s), Qt::LeftButton);
    QApplication::processEvents();
    const StudyBlockRef a = blockOf(state(), u"A"_s);
    EXPECT_EQ(a->remainingMs(), 0);
    EXPECT_EQ(blockIds(state()).last(), u"A"_s);
    EXPECT_EQ(controller().completion().value(), nullptr);
    EXPECT_EQ(controller().activeBlockId(), std::nullopt);
}

TEST_F(CompactPanelTest, pictureInEveryTheme)
{
    // A long name of the user's own, cut on its second line.
    ASSERT_TRUE(
        controller().updateBlock(*blockOf(state(), u"A"_s), 50, u"u"_s, controller().dataRevision(), {}));
    controller().editDiscipline(
        u"u"_s, u"Cálculo Avançado e Equações Diferenciais Ordinárias para Engenharia"_s, 60, 0xFFE77F4D);
    panel();
    controller().start(u"A"_s);
    clock.advance(1'000);
    for (const AppTheme theme : kAppThemes) {
        setTirTheme(&window, tirThemeData(BrandTheme::tirven, theme));
        const QImage image(
            saveWidgetPng(window, u"session-compact-panel-"_s + nameOf(theme), QSize(320, 240)));
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), QSize(320, 240) * image.devicePixelRatio());
        EXPECT_EQ(image.pixelColor(2, 2), surfaces(&window).panel()) << qPrintable(nameOf(theme));
    }
    EXPECT_TRUE(label(u"compact-name"_s).endsWith(u"…"_s)) << qPrintable(label(u"compact-name"_s));
    EXPECT_EQ(label(u"compact-name"_s).count(u'\n'), 1);
}

} // namespace
} // namespace tirven::test
