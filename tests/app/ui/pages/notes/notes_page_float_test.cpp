// The page menu's "Abrir em janela flutuante": the page shown goes to the windows controller,
// and a window the host could not open, or one too many, is told to the student.
#include "ui/pages/notes/notes_page.h"

#include "application/study/note_windows_controller.h"
#include "application/study/study_controller.h"
#include "base/messenger_link.h"
#include "base/method_channel.h"
#include "data/notes/floating_note_codec.h"
#include "ui/kit/tir_notice_host.h"
#include "ui/kit/tir_theme.h"

#include "support/builders/controller_fixture.h"
#include "support/wait_for.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>

using namespace Qt::StringLiterals;

namespace tirven::test {
namespace {

// Opens notes pages in floating windows through the page's menu and buttons, with a fake host on
// the other end of a MessengerLink. The fixture builds a study controller, a windows controller
// and a NotesPage on one FakeClock, and the host's handler records the key of each "open" call and
// answers with `hostOpens`. Tests act through widgets found by object name, then wait until the
// host's record or a notice shows the outcome. saveFromWindow() plays the other direction, sending
// a window's save from the host side back to the app. Fake time stands still between steps, so the
// helpers advance the clock and run Qt's events themselves.
QCoro::Task<std::optional<ImportedNoteImage>> floatNoImage()
{
    co_return std::nullopt;
}

class NotesPageFloatTest : public ::testing::Test {
protected:
    NotesPageFloatTest()
    {
        Notebooks notebooks;
        // value() hands back a copy of the list, which is put back with one page more on each
        // turn, giving p1 to p6 in order. Six pages are one more than the five windows that may be
        // open at once.
        for (const QString &id : {u"p1"_s, u"p2"_s, u"p3"_s, u"p4"_s, u"p5"_s, u"p6"_s})
            notebooks.insert(u"a"_s,
                             notebooks.value(u"a"_s) << makeRef<NotePage>(NotePage{.id = id, .title = id}));
        notebooks.insert(u"b"_s, {makeRef<NotePage>(NotePage{.id = u"q1"_s, .title = u"q1"_s})});
        controller = std::make_unique<StudyController>(
            StudyController::Stores{.repository = repository},
            makeRef<StudyState>(StudyState::Fields{
                .disciplines = {discipline(u"a"_s, u"Química"_s), discipline(u"b"_s, u"Física"_s)},
                .notebooks = notebooks}),
            clock);
        controller->selectDiscipline(u"a"_s);
        host.setMethodCallHandler([this](const MethodCall &call) {
            if (call.method != u"open"_s)
                return MethodReply::success();
            // The key is recorded before the answer is chosen, so a refused open shows up in
            // `opened` as well.
            opened.push_back(*memberOf(call.arguments, u"key"_s));
            return MethodReply::success(hostOpens);
        });
        windows = std::make_unique<NoteWindowsController>(
            *controller, link.appSide(), [] { return floatNoImage(); }, clock);
        setTirTheme(&window, tirThemeData(BrandTheme::tirven, AppTheme::navy));
        page = new NotesPage(
            NotesPageArgs{.study = controller.get(), .clock = &clock, .noteWindows = windows.get()}, &window);
        window.resize(1100, 900);
        page->resize(window.size());
        window.show();
    }
    ~NotesPageFloatTest() override
    {
        // The page goes first, while the controllers, the clock and the notice host it works with
        // still exist; left to its parent `window`, it would outlive `notices`. The windows
        // controller follows while `opened`, which the host's handler writes to, is still alive.
        delete page;
        windows.reset();
    }

    void settle()
    {
        // Each round turns to the fake clock and then to Qt's queue, so work that one side starts
        // on the other is reached in a later round. Advancing by 0 lets no fake time pass.
        for (int round = 0; round < 4; ++round) {
            clock.advance(0);
            QCoreApplication::processEvents();
        }
    }
    // Gives false when the button or the item is missing, or the item is disabled, so callers can
    // assert that the action was on offer.
    bool chooseFloat()
    {
        settle();
        auto *options = window.findChild<QAbstractButton *>(u"note-page-tabs-options"_s);
        // The options button of the tab strip is preferred; where the strip is hidden, the other
        // options button opens the same menu.
        if (!options || !options->isVisibleTo(&window))
            options = window.findChild<QAbstractButton *>(u"note-page-options"_s);
        if (!options)
            return false;
        options->click();
        settle();
        auto *action = window.findChild<QAction *>(u"note-float"_s);
        if (!action || !action->isEnabled())
            return false;
        EXPECT_EQ(action->text(), u"Abrir em janela flutuante"_s);
        action->trigger();
        // trigger() runs the action without closing the menu, as a click on the item would, so it
        // is closed by hand.
        if (auto *menu = window.findChild<QMenu *>(u"note-page-menu"_s))
            menu->close();
        settle();
        return true;
    }
    /** What the window of `key` gets for saving `text` over the revision it holds. */
    QString saveFromWindow(const QString &key, const QString &text)
    {
        // The revision the windows controller holds for the key goes along as the base of the
        // save; without one, 1 is sent.
        const std::optional<qint64> base = windows->revisionOf(key);
        const MethodReply reply = syncWait(toApp.invokeMethodForReply(
            u"noteSave"_s,
            ValueMap{{u"key"_s, key},
                     {u"payload"_s,
                      ValueMap{{u"base"_s, base.value_or(1)},
                               {u"document"_s, noteDocumentText(*NoteDocument::plain(text))}}}}));
        // A failed reply, or one without a status, gives an empty string, which no expected status
        // equals.
        const Value *status = reply.isSuccess() ? memberOf(reply.value, u"status"_s) : nullptr;
        return status ? status->toString() : QString();
    }
    QString noticeShown()
    {
        QString text;
        // A notice that never comes leaves the text empty, which the caller's check reports.
        (void)waitFor([&] {
            clock.advance(50);
            if (TirNotice *current = notices.current())
                text = current->message();
            return !text.isEmpty();
        });
        return text;
    }

    FakeClock clock;
    MemoryRepository repository{clock};
    std::unique_ptr<StudyController> controller;
    // Declared before the channels and the windows controller that use its two sides, so it is
    // destroyed after them.
    MessengerLink link;
    // Both channels share the host's side and one name: `host` answers the app's calls, `toApp`
    // makes calls into the app.
    MethodChannel host{link.hostSide(), u"tirvenapp/note-windows"_s};
    MethodChannel toApp{link.hostSide(), u"tirvenapp/note-windows"_s};
    std::unique_ptr<NoteWindowsController> windows;
    std::vector<Value> opened;
    // Read when an "open" call arrives, so a test can change the host's answer between two
    // attempts.
    bool hostOpens = true;
    QWidget window;
    TirNoticeHost notices{&window, clock};
    NotesPage *page = nullptr;
};

TEST_F(NotesPageFloatTest, theMenuOpensTheShownPageInAFloatingWindow)
{
    controller->selectNotePage(u"p2"_s);
    ASSERT_TRUE(chooseFloat());
    // chooseFloat() may return before the call has reached the host, so the record is waited for.
    ASSERT_TRUE(waitFor([&] { return !opened.empty(); }));
    EXPECT_EQ(opened.back(), Value(floatingNoteKey(u"a"_s, u"p2"_s)));
    EXPECT_EQ(windows->windowCount(), 1);
}

TEST_F(NotesPageFloatTest, theButtonBesideThePageTabsOpensTheSelectedPage)
{
    controller->selectNotePage(u"p3"_s);
    settle();
    auto *button = window.findChild<QAbstractButton *>(u"note-float-open"_s);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->accessibleName(), u"Abrir em janela flutuante"_s);
    ASSERT_TRUE(button->isVisibleTo(&window) && button->isEnabled());
    button->click();
    ASSERT_TRUE(waitFor([&] {
        settle();
        return !opened.empty();
    }));
    EXPECT_EQ(opened.back(), Value(floatingNoteKey(u"a"_s, u"p3"_s)));
}

TEST_F(NotesPageFloatTest, aRefusedOpenAndASixthWindowAreTold)
{
    hostOpens = false;
    ASSERT_TRUE(chooseFloat());
    EXPECT_EQ(noticeShown(), u"Não foi possível abrir a janela flutuante."_s);
    // A refused open must take up none of the five places, or the loop below could not open five.
    EXPECT_EQ(windows->windowCount(), 0);

    hostOpens = true;
    // Opened on the controller directly, p1 to p5 use up the limit, p1 being a page of the
    // notebook whose selected page was just refused. The menu is then tried with p6.
    for (const QString &id : {u"p1"_s, u"p2"_s, u"p3"_s, u"p4"_s, u"p5"_s})
        ASSERT_EQ(syncWait(windows->open(u"a"_s, id)), NoteWindowOpening::opened);
    notices.hideCurrent();
    controller->selectNotePage(u"p6"_s);
    ASSERT_TRUE(chooseFloat());
    // The exact text is awaited: noticeShown() returns the first message it meets, which could
    // still be the earlier refusal on its way out.
    ASSERT_TRUE(waitFor([&] {
        clock.advance(50);
        TirNotice *current = notices.current();
        return current && current->message() == u"Feche uma nota flutuante para abrir outra (máximo de 5)."_s;
    }));
}

// The window's last edits may still be on their way: moving its page away would retire the window
// and answer them "gone", so the move is refused while the window is open.
TEST_F(NotesPageFloatTest, aPageWithAnOpenWindowIsNotMovedAwayFromIt)
{
    const QString key = floatingNoteKey(u"a"_s, u"p2"_s);
    ASSERT_EQ(syncWait(windows->open(u"a"_s, u"p2"_s)), NoteWindowOpening::opened);
    controller->selectNotePage(u"p2"_s);
    settle();
    auto *options = window.findChild<QAbstractButton *>(u"note-page-tabs-options"_s);
    if (!options || !options->isVisibleTo(&window))
        options = window.findChild<QAbstractButton *>(u"note-page-options"_s);
    ASSERT_NE(options, nullptr);
    options->click();
    settle();
    auto *action = window.findChild<QAction *>(u"note-page-transfer"_s);
    ASSERT_TRUE(action && action->isEnabled());
    action->trigger();
    if (auto *menu = window.findChild<QMenu *>(u"note-page-menu"_s))
        menu->close();
    // Should the destinations be offered, "Física" is chosen and confirmed.
    ASSERT_TRUE(waitFor([&] {
        // Either outcome ends the wait, so a move that is wrongly offered is carried through below
        // and caught by the expectations instead of timing out here.
        clock.advance(50);
        return window.findChild<QAbstractButton *>(u"note-transfer-b"_s) != nullptr
            || notices.current() != nullptr;
    }));
    if (auto *row = window.findChild<QAbstractButton *>(u"note-transfer-b"_s)) {
        row->click();
        settle();
        if (auto *confirm = window.findChild<QAbstractButton *>(u"note-transfer-confirm"_s))
            confirm->click();
        settle();
    }

    EXPECT_EQ(noticeShown(), u"Feche a janela flutuante desta página antes de movê-la."_s);
    EXPECT_EQ(controller->selectedDisciplineId(), u"a"_s);
    // "b" starts with q1 alone, so a size of 1 shows that p2 did not arrive there.
    EXPECT_EQ(controller->state()->notebooks().find(u"b"_s)->size(), 1);
    EXPECT_EQ(windows->windowCount(), 1);
    // An "ok" proves that the window still owns its page: its late edit is accepted and, as the
    // next check shows, stored in p2.
    EXPECT_EQ(saveFromWindow(key, u"última frase"_s), u"ok"_s);
    EXPECT_EQ(controller->selectedNotePage()->document->plainText(), u"última frase"_s);
}

} // namespace
} // namespace tirven::test
