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

QCoro::Task<std::optional<ImportedNoteImage>> floatNoImage()
{
    co_return std::nullopt;
}

class NotesPageFloatTest : public ::testing::Test {
protected:
    NotesPageFloatTest()
    {
        Notebooks notebooks;
        for (const QString &id : {u"p1"_s, u"p2"_s, u"p3"_s, u"p4"_s, u"p5"_s, u"p6"_s})
            notebooks.insert(u"a"_s,
                             notebooks.value(u"a"_s) << makeRef<NotePage>(NotePage{.id = id, .title = id}));
        controller = std::make_unique<StudyController>(
            StudyController::Stores{.repository = repository},
            makeRef<StudyState>(StudyState::Fields{.disciplines = {discipline(u"a"_s, u"Química"_s)},
                                                   .notebooks = notebooks}),
            clock);
        controller->selectDiscipline(u"a"_s);
        host.setMethodCallHandler([this](const MethodCall &call) {
            if (call.method != u"open"_s)
                return MethodReply::success();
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
        delete page;
        windows.reset();
    }

    void settle()
    {
        for (int round = 0; round < 4; ++round) {
            clock.advance(0);
            QCoreApplication::processEvents();
        }
    }
    bool chooseFloat()
    {
        settle();
        auto *options = window.findChild<QAbstractButton *>(u"note-page-tabs-options"_s);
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
        if (auto *menu = window.findChild<QMenu *>(u"note-page-menu"_s))
            menu->close();
        settle();
        return true;
    }
    QString noticeShown()
    {
        QString text;
        waitFor([&] {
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
    MessengerLink link;
    MethodChannel host{link.hostSide(), u"tirvenapp/note-windows"_s};
    std::unique_ptr<NoteWindowsController> windows;
    std::vector<Value> opened;
    bool hostOpens = true;
    QWidget window;
    TirNoticeHost notices{&window, clock};
    NotesPage *page = nullptr;
};

TEST_F(NotesPageFloatTest, theMenuOpensTheShownPageInAFloatingWindow)
{
    controller->selectNotePage(u"p2"_s);
    ASSERT_TRUE(chooseFloat());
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
    EXPECT_EQ(windows->windowCount(), 0);

    hostOpens = true;
    for (const QString &id : {u"p1"_s, u"p2"_s, u"p3"_s, u"p4"_s, u"p5"_s})
        ASSERT_EQ(syncWait(windows->open(u"a"_s, id)), NoteWindowOpening::opened);
    notices.hideCurrent();
    controller->selectNotePage(u"p6"_s);
    ASSERT_TRUE(chooseFloat());
    ASSERT_TRUE(waitFor([&] {
        clock.advance(50);
        TirNotice *current = notices.current();
        return current && current->message() == u"Feche uma nota flutuante para abrir outra (máximo de 5)."_s;
    }));
}

} // namespace
} // namespace tirven::test
