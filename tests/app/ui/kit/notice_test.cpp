// Undo notices: one undo per notice by button or Ctrl+Z, the keys that never
// undo, the 6 s display on the fake clock, replacement, and corner placement.
#include "ui/kit/motion.h"
#include "ui/kit/tir_button.h"
#include "ui/kit/tir_notice.h"
#include "ui/kit/tir_notice_host.h"
#include "ui/kit/tir_undo_scope.h"

#include "support/fakes/fake_clock.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include "support/wait_for.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tirven {
namespace {

// The page sits inside the undo scope, which sits inside the window, and the notice host works on
// the page. Notices are asked for with just a widget in the page, and key presses go to whatever
// has the focus, so the tests cover the whole path from a key or click to the undo callback.
class NoticeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Without fades a notice is shown and replaced directly, leaving just the posted closing
        // to wait for; the one test about fading turns motion back on.
        setReducedMotion(true);
        page = new QWidget;
        auto *layout = new QVBoxLayout(page);
        button = new QPushButton(u"x"_s, page);
        button->setFocusPolicy(Qt::StrongFocus);
        field = new QLineEdit(page);
        layout->addWidget(button);
        layout->addWidget(field);
        scope = new TirUndoScope(page, &window);
        auto *outer = new QVBoxLayout(&window);
        outer->addWidget(scope);
        setTirTheme(&window, tirThemeData(BrandTheme::tirven, AppTheme::navy));
        host = new TirNoticeHost(page, clock);
        window.resize(800, 500);
        window.show();
        QApplication::setActiveWindow(&window);
        // ctrlZ() sends its key to the application's focus widget, and there is none unless the
        // window is active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        // Focus starts on the button because a focused text field would keep Ctrl+Z for itself.
        button->setFocus();
    }
    void TearDown() override { setReducedMotion(_was); }

    void ctrlZ(Qt::KeyboardModifiers mods = Qt::ControlModifier)
    {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, mods);
    }
    // Lets posted closings finish.
    static void settle()
    {
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
    }

    // Initialised when the fixture is constructed, before SetUp changes the setting.
    bool _was = reducedMotion();
    // Declared before the window and therefore destroyed after it, so the clock outlives the
    // widgets that hold on to it.
    test::FakeClock clock;
    QWidget window;
    QWidget *page = nullptr;
    QPushButton *button = nullptr;
    QLineEdit *field = nullptr;
    TirUndoScope *scope = nullptr;
    TirNoticeHost *host = nullptr;
    int undone = 0;
};

TEST_F(NoticeTest, buttonUndoesOnceAndCtrlZAfterwardsDoesNothing)
{
    TirNotice *notice = showUndoNotice(button, u"Bloco removido."_s, [this] { ++undone; });
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ(notice->message(), u"Bloco removido."_s);
    EXPECT_EQ(notice->action()->text(), u"Desfazer"_s);
    EXPECT_TRUE(scope->isArmed());
    QTest::mouseClick(notice->action(), Qt::LeftButton);
    // The second click reaches the same notice before settle() has run its closing. With the key
    // press below that makes three attempts and one undo.
    QTest::mouseClick(notice->action(), Qt::LeftButton);
    ctrlZ();
    settle();
    EXPECT_EQ(undone, 1);
    EXPECT_EQ(host->current(), nullptr);
    EXPECT_FALSE(scope->isArmed());
}

TEST_F(NoticeTest, ctrlZUndoesOnceAndClosesTheNotice)
{
    showUndoNotice(button, u"Removido."_s, [this] { ++undone; });
    ctrlZ();
    // Checked before any events are processed: the callback runs inside the key press, not later.
    EXPECT_EQ(undone, 1);
    ctrlZ();
    settle();
    EXPECT_EQ(undone, 1);
    EXPECT_EQ(host->current(), nullptr);
    // The closed notice is gone from the page's children, not merely hidden.
    EXPECT_EQ(page->findChild<TirNotice *>(), nullptr);
}

TEST_F(NoticeTest, onlyControlOrMetaWithZAlone)
{
    showUndoNotice(button, u"Removido."_s, [this] { ++undone; });
    // One notice serves the whole loop, so a combination that wrongly closed or disarmed it would
    // also fail the Meta+Z check at the end.
    for (const auto mods :
         {Qt::KeyboardModifiers(Qt::ControlModifier | Qt::ShiftModifier),
          Qt::KeyboardModifiers(Qt::ControlModifier | Qt::AltModifier), Qt::KeyboardModifiers(Qt::NoModifier),
          Qt::KeyboardModifiers(Qt::ShiftModifier)}) {
        ctrlZ(mods);
        EXPECT_EQ(undone, 0) << int(mods);
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(undone, 0);
    EXPECT_TRUE(scope->isArmed());
    // Meta+Z counts like Ctrl+Z, and it still works after all the rejected keys.
    ctrlZ(Qt::MetaModifier);
    EXPECT_EQ(undone, 1);
}

TEST_F(NoticeTest, aFocusedTextFieldKeepsCtrlZForItself)
{
    TirNotice *notice = showUndoNotice(button, u"Removido."_s, [this] { ++undone; });
    field->setFocus();
    // Typing gives the field an undo step of its own, which the next Ctrl+Z takes back.
    QTest::keyClicks(field, u"abc"_s);
    ctrlZ();
    EXPECT_EQ(undone, 0);
    EXPECT_NE(field->text(), u"abc"_s); // the field's own undo took it
    EXPECT_TRUE(notice->isVisible());
    EXPECT_TRUE(scope->isArmed());
    // With the focus off the field, the same key reaches the notice that stayed open and armed.
    button->setFocus();
    ctrlZ();
    EXPECT_EQ(undone, 1);
}

TEST_F(NoticeTest, goneAfterSixSecondsOnTheClock)
{
    TirNotice *notice = showUndoNotice(button, u"Removido."_s, [this] { ++undone; });
    // One millisecond short of the limit; the next step brings the total to exactly 6000.
    clock.advance(5'999);
    EXPECT_TRUE(notice->isVisible());
    clock.advance(1);
    settle();
    EXPECT_EQ(host->current(), nullptr);
    EXPECT_FALSE(scope->isArmed());
    // A late press finds nothing armed, so the removal stands.
    ctrlZ();
    EXPECT_EQ(undone, 0);
}

TEST_F(NoticeTest, aNewerNoticeReplacesTheOlderAndKeepsTheArming)
{
    int first = 0;
    TirNotice *old = showUndoNotice(button, u"Primeiro"_s, [&] { ++first; });
    TirNotice *newer = showUndoNotice(button, u"Segundo"_s, [this] { ++undone; });
    // Read before settle(), while the older notice is closing but still exists; the pointer must
    // not be used after that.
    EXPECT_TRUE(old->isClosing());
    settle();
    // The older notice has left (and disarmed nothing); the newer one is shown.
    EXPECT_EQ(host->current(), newer);
    EXPECT_TRUE(newer->isVisible());
    EXPECT_TRUE(scope->isArmed());
    ctrlZ();
    EXPECT_EQ(undone, 1);
    // Replacing a notice drops its undo: Ctrl+Z goes to the newer callback and the older one is
    // not run.
    EXPECT_EQ(first, 0);
}

TEST_F(NoticeTest, withoutAScopeTheButtonStillUndoes)
{
    QWidget bare;
    auto *area = new QWidget(&bare);
    // Declared after the window, so it is destroyed first, while the area it works on still
    // exists.
    TirNoticeHost own(area, clock);
    bare.resize(600, 300);
    area->resize(600, 300);
    bare.show();
    TirNotice *notice = showUndoNotice(area, u"Removido."_s, [this] { ++undone; });
    QTest::mouseClick(notice->action(), Qt::LeftButton);
    EXPECT_EQ(undone, 1);
}

TEST_F(NoticeTest, withMotionTheNoticeFadesOutBeforeTheNextShows)
{
    setReducedMotion(false);
    TirNotice *old = showUndoNotice(button, u"Primeiro"_s, [] {});
    TirNotice *newer = showUndoNotice(button, u"Segundo"_s, [] {});
    // While the older notice fades, it stays the current one and the newer waits hidden.
    EXPECT_EQ(host->current(), old);
    EXPECT_FALSE(newer->isVisible());
    // The fade runs in real time, so the test waits for it instead of advancing the fake clock.
    EXPECT_TRUE(test::waitFor([&] { return host->current() == newer; }));
    EXPECT_TRUE(newer->isVisible());
}

TEST(NoticeInCorner, leftMarginFollowsTheWindowWidth)
{
    const TirThemeRef theme = tirThemeData(BrandTheme::tirven, AppTheme::navy);
    // The left margin is the width less 464 (440 for the notice and 24 on the right), but at least
    // 16. So 1000 gives 536, 300 would give -164 and is raised to 16, and 480 gives exactly 16.
    for (const auto &[width, left] :
         {std::pair{1000.0, 536.0}, std::pair{300.0, 16.0}, std::pair{480.0, 16.0}}) {
        const TirThemeRef corner = tirNoticeInCorner(*theme, width);
        ASSERT_TRUE(corner->notice.margin.has_value());
        EXPECT_EQ(corner->notice.margin->left(), left) << width;
        EXPECT_EQ(*corner->notice.margin, QMarginsF(left, 4, 24, 24));
        // No fixed width is set, so the margins alone decide it: 1000 - 536 - 24 = 440, and 300 -
        // 16 - 24 = 260.
        EXPECT_FALSE(corner->notice.width.has_value());
        EXPECT_EQ(corner->notice.background, theme->notice.background);
        EXPECT_EQ(corner->notice.actionColor, theme->notice.actionColor);
    }
}

TEST_F(NoticeTest, cornerThemePlacesTheNotice440WideBottomRight)
{
    // Computed from the page's width, not the window's, because the notice is placed inside the
    // page. The theme is set before the notice is shown.
    setTirTheme(&window, tirNoticeInCorner(*tirThemeData(BrandTheme::tirven, AppTheme::navy), page->width()));
    TirNotice *notice = showUndoNotice(button, u"Removido."_s, [] {});
    // QRect::right() and bottom() give the last pixel inside the rectangle, so 1 is added to get
    // the edge.
    EXPECT_EQ(notice->geometry().right() + 1, page->width() - 24);
    EXPECT_EQ(notice->geometry().bottom() + 1, page->height() - 24);
    EXPECT_EQ(notice->width(), page->width() - std::max(16, page->width() - 464) - 24);
}

} // namespace
} // namespace tirven
