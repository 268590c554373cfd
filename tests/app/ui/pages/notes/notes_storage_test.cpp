// The notes page on the app's real storage of a data folder: the pages added, renamed, moved and
// typed on the page are there, in order and with their text, at the next start.
#include "application/shell/app_services.h"
#include "application/study/study_controller.h"
#include "support/fakes/fake_clock.h"
#include "support/sync_wait.h"
#include "support/temp_dir.h"
#include "support/wait_for.h"
#include "ui/editor/note_inline_image.h"
#include "ui/kit/tir_notice_host.h"
#include "ui/kit/tir_theme.h"
#include "ui/pages/notes/notes_page.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tirven::test {
namespace {

// The saves wait for their quiet time on the fake clock: it runs while a task is awaited.
template<class T>
T notesRun(FakeClock &clock, QCoro::Task<T> task)
{
    // Each timeout moves the fake clock by 1,000 for every 5 ms of real time, so work that waits
    // on that clock can finish. The timer is local, so the clock stands still again once the task
    // is done.
    QTimer ticks;
    QObject::connect(&ticks, &QTimer::timeout, [&clock] { clock.advance(1'000); });
    ticks.start(5);
    return syncWait(std::move(task));
}

// One start of the app on a data folder with the notes page in a window.
class NotesHome {
public:
    // Opens the storage first, then builds the page on its study controller. `picked` is the path
    // the page's file picker hands back; without it the picker answers as if no file had been
    // chosen.
    NotesHome(FakeClock &clock, const QString &folder, std::optional<QString> picked = std::nullopt)
        : _clock(clock)
    {
        services = notesRun(
            clock, AppServices::open({.verify = true, .dataFolder = folder, .quit = [] {}, .clock = &clock}));
        // Only a folder without disciplines gets one. A second start on the same folder must work
        // on what was stored, and a new discipline here would hide a loss.
        if (services->study().state()->disciplines().isEmpty())
            services->study().selectDiscipline(services->study().createDiscipline(u"Química"_s, 0xFF73D2EA));
        setTirTheme(&window, tirThemeData(BrandTheme::tirven, AppTheme::navy));
        window.resize(1100, 900);
        page = new NotesPage(
            NotesPageArgs{.study = &services->study(),
                          .clock = &clock,
                          .openFile = [picked](FileTypeGroup) -> QCoro::Task<std::optional<QString>> {
                              co_return picked;
                          }},
            &window);
        // The window has no layout, so the page doesn't follow its size. Any later resize of the
        // window has to be repeated on the page.
        page->resize(window.size());
        window.show();
        QApplication::setActiveWindow(&window);
        (void)QTest::qWaitForWindowActive(&window);
        settle();
    }
    // The page goes first because it holds a pointer to the study controller inside the services.
    // The exit is then awaited with the clock running, so the folder can be opened again
    // afterwards. The clock is held by reference and must outlive this object.
    ~NotesHome()
    {
        delete page;
        if (services)
            (void)notesRun(_clock, AppServices::exit(services));
    }
    void settle()
    {
        // One pass can post new events, so several are made. The time itself doesn't move.
        // Deferred deletes are sent by hand because processEvents() leaves them pending when
        // called outside the event loop that would run them.
        for (int round = 0; round < 4; ++round) {
            _clock.advance(0);
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    template<class T = QWidget>
    T *find(const QString &key) const
    {
        // Searches the whole tree under the window by object name and gives null when nothing of
        // type T has that name.
        return window.findChild<T *>(key);
    }
    bool press(const QString &key)
    {
        // The button is looked up anew at each try, since the page may build it late or replace
        // it. Each try also moves the fake clock by 50. If the wait runs out, nothing is clicked
        // and the result is false.
        const bool ready = waitFor([&] {
            _clock.advance(50);
            auto *button = find<QAbstractButton>(key);
            return button && button->isVisibleTo(&window) && button->isEnabled();
        });
        if (ready)
            find<QAbstractButton>(key)->click();
        settle();
        return ready;
    }
    bool menu(const QString &key)
    {
        if (!press(u"note-page-tabs-options"_s))
            return false;
        auto *action = find<QAction>(key);
        const bool ok = action && action->isEnabled();
        if (ok)
            action->trigger();
        // Triggering the action from code doesn't close the popup as a mouse click would, so it is
        // closed here.
        if (auto *m = find<QMenu>(u"note-page-menu"_s))
            m->close();
        settle();
        return ok;
    }
    void type(const QString &text)
    {
        // The editor must already exist. Ctrl+End puts the cursor after the existing text, so
        // typing always appends.
        auto *field = find<QTextEdit>(u"note-editor"_s);
        field->setFocus();
        QTest::keyClick(field, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(field, text);
        settle();
    }
    QStringList titles() const
    {
        // Gives one "title: text" entry per page of the first discipline, in notebook order, so
        // one comparison covers titles, texts and order. At least one discipline must exist.
        QStringList out;
        const StudyState &state = *services->study().state();
        for (const NotePageRef &p : state.notebooks().value(state.disciplines().first()->id))
            out << p->title + u": "_s + p->document->plainText();
        return out;
    }

    std::shared_ptr<AppServices> services;
    // Declared before the notices, which take its address while being constructed.
    QWidget window;
    TirNoticeHost notices{&window};
    NotesPage *page = nullptr;

private:
    FakeClock &_clock;
};

// The inner block ends the first start completely before the second opens the same folder. The
// first page is there without being added, so one press on add gives two.
TEST(NotesStorage, everyPageIsThereAsItWasAfterARestart)
{
    FakeClock clock;
    TempDir folder;
    QStringList before;
    QString disciplineId;
    {
        NotesHome home(clock, folder.path());
        disciplineId = home.services->study().selectedDisciplineId().value_or(QString());
        ASSERT_FALSE(disciplineId.isEmpty());
        home.type(u"primeira"_s);
        ASSERT_TRUE(home.press(u"note-add-page"_s));
        home.type(u"segunda"_s);
        ASSERT_TRUE(home.menu(u"note-page-rename"_s));
        home.find<QLineEdit>(u"note-page-title"_s)->setText(u"Ácidos"_s);
        ASSERT_TRUE(home.press(u"note-page-title-save"_s));
        // The renamed page was added second; this puts it in front, so the order changes from
        // first, second to second, first.
        ASSERT_TRUE(home.menu(u"note-page-before"_s));
        before = home.titles();
        ASSERT_EQ(before.size(), 2);
        EXPECT_EQ(before.first(), u"Ácidos: segunda"_s);
    }
    NotesHome again(clock, folder.path());
    EXPECT_EQ(again.titles(), before);
    // Index 1 is the page typed first, now in second place. Looking it up under the discipline id
    // of the first start also shows that this id was kept.
    EXPECT_NE(again.find(u"note-tab-"_s
                         + again.services->study().state()->notebooks().value(disciplineId).at(1)->id),
              nullptr);
    EXPECT_FALSE(again.find<QTextEdit>(u"note-editor"_s)->toPlainText().isEmpty());
}

TEST(NotesStorage, anImageAddedToAPageIsShownAfterARestart)
{
    FakeClock clock;
    TempDir folder;
    TempDir files;
    // The picture lies in a folder of its own, apart from the app's data folder.
    const QString png = files.file(u"foto.png"_s);
    {
        QImage image(60, 30, QImage::Format_ARGB32);
        // A new QImage has undefined pixels until it is filled.
        image.fill(QColor(200, 80, 40));
        ASSERT_TRUE(image.save(png, "PNG"));
    }
    QString imageId;
    {
        NotesHome home(clock, folder.path(), png);
        home.type(u"antes "_s);
        // The add-image tool sits on the narrow toolbar.
        home.window.resize(700, 900);
        home.page->resize(home.window.size());
        home.settle();
        ASSERT_TRUE(home.press(u"note-add-image"_s));
        StudyController &study = home.services->study();
        // Picking and adding the file runs on after the click, so the test waits until the
        // selected page lists an image.
        ASSERT_TRUE(waitFor([&] {
            home.settle();
            const NotePageRef page = study.selectedNotePage();
            return page && !page->images.isEmpty();
        }));
        imageId = study.selectedNotePage()->images.first()->id;
        // The image has to be in two places: the page's image list and the document text that
        // refers to it by id.
        EXPECT_EQ(study.selectedNotePage()->document->imageIds(), QStringList{imageId});
    }
    NotesHome again(clock, folder.path());
    const NotePageRef page = again.services->study().selectedNotePage();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->document->imageIds(), QStringList{imageId});
    NoteInlineImage *shown = nullptr;
    // The image widget loads after the page is shown, so it is looked up again at each try until
    // it reports that it is loaded.
    ASSERT_TRUE(waitFor([&] {
        again.settle();
        shown = again.find<NoteInlineImage>(u"note-image-"_s + imageId);
        return shown && shown->isLoaded();
    }));
    EXPECT_TRUE(shown->failureText().isEmpty());
}

} // namespace
} // namespace tirven::test
