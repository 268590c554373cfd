// The whole start-up on a prepared data folder: the error screen for each refusal with every file
// left as it was, and a run that is closed through the exit request and started again.
#include "application/shell/app_services.h"
#include "application/study/study_controller.h"
#include "base/engine.h"
#include "base/errors.h"
#include "base/files.h"
#include "core/asset_bundle.h"
#include "data/study/storage_session.h"
#include "domain/settings/wallpaper.h"
#include "support/builders/state_file_fixtures.h"
#include "support/failures.h"
#include "support/fakes/fake_clock.h"
#include "support/fakes/fake_engine.h"
#include "support/sync_wait.h"
#include "support/temp_dir.h"
#include "support/wait_for.h"
#include "ui/kit/tir_dialog_route.h"
#include "ui/shell/app_lifetime.h"
#include "ui/shell/app_main.h"
#include "ui/shell/shell_background.h"
#include "ui/shell/shell_wallpaper.h"
#include "ui/shell/tirven_app.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace tirven;

namespace {

// Points the XDG data folder at a folder of the test for the test's length.
class StartupHome {
public:
    StartupHome()
        : _previous(qgetenv("XDG_DATA_HOME"))
    {
        qputenv("XDG_DATA_HOME", QFile::encodeName(_dir.path()));
    }
    ~StartupHome() { qputenv("XDG_DATA_HOME", _previous); }
    StartupHome(const StartupHome &) = delete;
    StartupHome &operator=(const StartupHome &) = delete;

    /** The student's data folder as the storage session finds it. */
    [[nodiscard]] QString folder() const { return _dir.path() + u"/Tirven/tirven-daxo-development"_s; }
    void write(const QString &relative, const QByteArray &bytes) const
    {
        _dir.write(u"Tirven/tirven-daxo-development/"_s + relative, bytes);
    }

private:
    test::TempDir _dir;
    QByteArray _previous;
};

QMap<QString, QByteArray> startupSnapshot(const QString &folder)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        const QString relative = QDir(folder).relativeFilePath(path);
        if (it.fileInfo().isDir())
            files.insert(relative + u'/', {});
        else if (file.open(QIODevice::ReadOnly))
            files.insert(relative, file.readAll());
    }
    return files;
}

QString startupErrorText(Engine &engine)
{
    QWidget *root = engine.rootView();
    if (!root || root->objectName() != u"startup-error"_s)
        return u"(no error screen)"_s;
    auto *label = root->findChild<QLabel *>(u"startup-error-text"_s);
    return label ? label->text() : u"(no text)"_s;
}

QString startupScreenText(const QString &failure)
{
    return u"Não foi possível abrir o Tirven.\n\n"_s + failure + u"\n\nOs dados foram preservados."_s;
}

StartupSteps startupStepsOn(std::optional<QString> folder, Clock &clock)
{
    StartupSteps steps = StartupSteps::real();
    steps.dataFolder = [folder](bool) { return folder; };
    steps.clock = &clock;
    return steps;
}

// The saves wait for their quiet time on the fake clock: let it run while a task is awaited.
template<class T>
T startupRun(test::FakeClock &clock, QCoro::Task<T> task)
{
    QTimer ticks;
    QObject::connect(&ticks, &QTimer::timeout, [&clock] { clock.advance(1'000); });
    ticks.start(5);
    return test::syncWait(std::move(task));
}

QCoro::Task<> startupNothing()
{
    co_return;
}

// A state file of an earlier version, which the program reads and migrates.
constexpr const char *kStartupValidState = test::kStudyFileV6;

} // namespace

// Only the exact argument starts the isolated check: no updater, no account, no chat, and a
// site blocker that reports itself unavailable.
TEST(AppStartup, theArgumentsDecideTheIsolatedCheck)
{
    struct Case {
        QStringList arguments;
        bool verify;
    };
    const QList<Case> cases{
        {{}, false},
        {{u"--verify-startup-isolated"_s}, true},
        {{u"--outro"_s, u"--verify-startup-isolated"_s}, true},
        {{u"--verify-startup-isolatedx"_s}, false},
        {{u"--Verify-Startup-Isolated"_s}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        test::TempDir data;
        test::FakeClock clock;
        StartupSteps steps = startupStepsOn(data.path(), clock);
        std::optional<bool> askedVerify;
        steps.dataFolder = [&](bool verify) -> std::optional<QString> {
            askedVerify = verify;
            return data.path();
        };
        test::FakeEngine engine(test::builtAssetFolder());
        test::syncWait(tirven::main(engine, c.arguments, steps));
        EXPECT_EQ(askedVerify, c.verify);
        ASSERT_EQ(engine.rootView()->objectName(), u"app-lifetime"_s);
        const AppServices &services = *static_cast<AppLifetime *>(engine.rootView())->services();
        EXPECT_EQ(services.isVerify(), c.verify);
        EXPECT_EQ(services.update() == nullptr, c.verify);
        EXPECT_EQ(services.account() == nullptr, c.verify);
        EXPECT_EQ(services.chat() == nullptr, c.verify);
        engine.setRootView(nullptr);
    }
}

// Each refusal of the stored data: the error screen with the refusal's text, no file changed,
// and the data folder free again.
TEST(AppStartup, refusalsShowTheErrorScreenAndChangeNothing)
{
    struct Case {
        const char *name;
        QMap<QString, QByteArray> files;
        QString failure;
    };
    QByteArray newer = kStartupValidState;
    newer.replace("\"schemaVersion\": 6", "\"schemaVersion\": 35");
    const QList<Case> cases{
        {"newer schema",
         {{u"study.json"_s, newer}},
         u"Estes dados usam o formato 35. Abra uma versão mais recente do Tirven; nenhum arquivo foi substituído."_s},
        {"damaged state with a valid previous one",
         {{u"study.json"_s, QByteArray(kStartupValidState).left(40)},
          {u"study.previous.json"_s, kStartupValidState}},
         u"O arquivo de estudo não pôde ser lido. Ele foi preservado. Use uma cópia de segurança para recuperar."_s},
        {"newer discipline-folder layout",
         {{u"study.json"_s, kStartupValidState},
          {u"disciplinas/pastas.json"_s,
           R"({"format":"tirven-discipline-folders","version":3,"folders":{}})"}},
         u"A pasta de disciplinas é de uma versão mais nova do Tirven."_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        StartupHome home;
        for (auto it = c.files.begin(); it != c.files.end(); ++it)
            home.write(it.key(), it.value());
        home.write(u"session.lock"_s, {});
        const QMap<QString, QByteArray> before = startupSnapshot(home.folder());

        test::FakeEngine engine(test::builtAssetFolder());
        test::syncWait(tirven::main(engine, {}));
        EXPECT_EQ(startupErrorText(engine), startupScreenText(c.failure));
        EXPECT_EQ(startupSnapshot(home.folder()), before);
        LockFile lock;
        EXPECT_TRUE(lock.tryLock(home.folder() + u"/session.lock"_s));
    }
}

TEST(AppStartup, aSecondInstanceIsRefusedAndTheFirstOnesFilesStayAsTheyAre)
{
    StartupHome home;
    home.write(u"study.json"_s, kStartupValidState);
    home.write(u"session.lock"_s, {});
    LockFile first;
    ASSERT_TRUE(first.tryLock(home.folder() + u"/session.lock"_s));
    const QMap<QString, QByteArray> before = startupSnapshot(home.folder());

    test::FakeEngine engine(test::builtAssetFolder());
    test::syncWait(tirven::main(engine, {}));
    EXPECT_EQ(startupErrorText(engine),
              startupScreenText(u"Tirven já está aberto ou a pasta de dados está indisponível."_s));
    EXPECT_EQ(startupSnapshot(home.folder()), before);
    EXPECT_TRUE(first.isLocked());

    // The isolated check starts all the same, on a folder of its own.
    test::FakeEngine check(test::builtAssetFolder());
    test::syncWait(tirven::main(check, {u"--verify-startup-isolated"_s}));
    ASSERT_NE(check.rootView(), nullptr);
    ASSERT_EQ(check.rootView()->objectName(), u"app-lifetime"_s);
    auto *lifetime = static_cast<AppLifetime *>(check.rootView());
    const QString checkFolder = lifetime->services()->storage().directory();
    EXPECT_TRUE(QFileInfo(checkFolder).fileName().startsWith(u"tirven-startup-check-"_s));
    EXPECT_EQ(lifetime->services()->update(), nullptr);
    EXPECT_EQ(lifetime->services()->account(), nullptr);
    EXPECT_EQ(lifetime->services()->chat(), nullptr);
    EXPECT_EQ(test::syncWait(check.requestExit()), AppExitResponse::exit);
    check.setRootView(nullptr);
    QDir(checkFolder).removeRecursively();
    EXPECT_EQ(startupSnapshot(home.folder()), before);
}

// A block runs five minutes on the fake clock, a rename is made and the window is closed at once:
// the next start finds the rename and the block's study entry.
TEST(AppStartup, closingSavesTheRunAndThePendingEditForTheNextStart)
{
    test::TempDir data;
    test::FakeClock clock;
    clock.setNow(DateTime::parseIso(u"2026-03-02T09:00:00.000"));
    QString disciplineId;
    {
        test::FakeEngine engine(test::builtAssetFolder());
        test::syncWait(
            tirven::main(engine, {u"--verify-startup-isolated"_s}, startupStepsOn(data.path(), clock)));
        ASSERT_NE(engine.rootView(), nullptr);
        ASSERT_EQ(engine.rootView()->objectName(), u"app-lifetime"_s);
        StudyController &study = static_cast<AppLifetime *>(engine.rootView())->services()->study();
        disciplineId = study.createDiscipline(u"Leituras"_s, 0xFF3366CC);
        ASSERT_TRUE(study.addStudyBlock(25, disciplineId, study.queueRevision(), std::nullopt));
        study.start(study.state()->blocks().constFirst()->id);
        clock.advance(5 * 60'000);
        study.editDiscipline(disciplineId, u"Leituras livres"_s, 0, 0xFF3366CC);

        EXPECT_EQ(startupRun(clock, engine.requestExit()), AppExitResponse::exit);
        EXPECT_FALSE(study.activeBlockId().has_value());
        LockFile lock;
        EXPECT_TRUE(lock.tryLock(data.file(u"session.lock"_s)));
        engine.setRootView(nullptr);
    }
    test::FakeEngine engine(test::builtAssetFolder());
    test::syncWait(
        tirven::main(engine, {u"--verify-startup-isolated"_s}, startupStepsOn(data.path(), clock)));
    ASSERT_EQ(engine.rootView()->objectName(), u"app-lifetime"_s);
    auto *lifetime = static_cast<AppLifetime *>(engine.rootView());
    const StudyStateRef state = lifetime->services()->study().state();
    ASSERT_EQ(state->disciplines().size(), 1);
    EXPECT_EQ(state->disciplines().constFirst()->name, u"Leituras livres"_s);
    ASSERT_EQ(state->entries().size(), 1);
    EXPECT_EQ(state->entries().constFirst()->disciplineId, disciplineId);
    EXPECT_EQ(state->entries().constFirst()->durationMs, 5 * 60'000);
    EXPECT_EQ(startupRun(clock, engine.requestExit()), AppExitResponse::exit);
}

// The wallpaper is decoded in a worker from the moment the state is read, while the cards and the
// controllers follow; what the window shows first is unchanged: the state's wallpaper behind a
// sessions page that holds the state's blocks.
TEST(AppStartup, theStatesWallpaperIsDecodedAheadAndTheFirstPageShowsTheStatesBlocks)
{
    test::TempDir data;
    test::FakeClock clock;
    clock.setNow(DateTime::parseIso(u"2026-03-02T09:00:00.000"));
    QString blockId;
    {
        test::FakeEngine engine(test::builtAssetFolder());
        test::syncWait(
            tirven::main(engine, {u"--verify-startup-isolated"_s}, startupStepsOn(data.path(), clock)));
        ASSERT_EQ(engine.rootView()->objectName(), u"app-lifetime"_s);
        StudyController &study = static_cast<AppLifetime *>(engine.rootView())->services()->study();
        const QString disciplineId = study.createDiscipline(u"Leituras"_s, 0xFF3366CC);
        ASSERT_TRUE(study.addStudyBlock(25, disciplineId, study.queueRevision(), std::nullopt));
        blockId = study.state()->blocks().constFirst()->id;
        study.setWallpaper(Wallpaper::mage);
        EXPECT_EQ(startupRun(clock, engine.requestExit()), AppExitResponse::exit);
        engine.setRootView(nullptr);
    }
    const auto forget = qScopeGuard([] { forgetPrefetchedShellWallpaper(); });
    // A picture decoded for another wallpaper is replaced by the start-up's own, which the shell takes.
    prefetchShellWallpaper(Wallpaper::tir);
    test::FakeEngine engine(test::builtAssetFolder());
    test::syncWait(
        tirven::main(engine, {u"--verify-startup-isolated"_s}, startupStepsOn(data.path(), clock)));
    ASSERT_EQ(engine.rootView()->objectName(), u"app-lifetime"_s);
    EXPECT_TRUE(takePrefetchedShellWallpaper(shellWallpaperAsset(Wallpaper::tir)).isNull())
        << "the start-up did not decode the state's wallpaper ahead";
    EXPECT_TRUE(takePrefetchedShellWallpaper(shellWallpaperAsset(Wallpaper::mage)).isNull())
        << "the shell decoded the wallpaper again";
    const auto *background = engine.rootView()->findChild<ShellBackground *>(u"app-background-layer"_s);
    ASSERT_NE(background, nullptr);
    EXPECT_EQ(background->picture(), AssetBundle::png(shellWallpaperAsset(Wallpaper::mage)));
    // The page builds the tiles near the view once it is laid out on screen.
    engine.content().show();
    EXPECT_TRUE(test::waitFor([&] {
        return engine.rootView()->findChild<QWidget *>(u"block-tile-"_s + blockId) != nullptr;
    })) << "the first page does not show the state's block";
    EXPECT_EQ(startupRun(clock, engine.requestExit()), AppExitResponse::exit);
}

// The engine may tear the window's view down without asking for an exit (the host goes away): the
// last saves still land, on a repository that is still there, and the data folder stays locked
// until they have.
TEST(AppStartup, aViewTornDownWithoutAnExitWritesTheLastEditBeforeTheFolderIsFree)
{
    test::TempDir data;
    test::FakeClock clock;
    clock.setNow(DateTime::parseIso(u"2026-03-02T09:00:00.000"));
    test::FakeEngine engine(test::builtAssetFolder());
    test::syncWait(
        tirven::main(engine, {u"--verify-startup-isolated"_s}, startupStepsOn(data.path(), clock)));
    ASSERT_EQ(engine.rootView()->objectName(), u"app-lifetime"_s);
    StudyController &study = static_cast<AppLifetime *>(engine.rootView())->services()->study();
    const QString id = study.createDiscipline(u"Leituras"_s, 0xFF3366CC);
    clock.advance(0); // that save is under way now
    study.editDiscipline(id, u"Leituras livres"_s, 0, 0xFF3366CC); // and this one waits for it

    engine.setRootView(nullptr);
    LockFile lock;
    EXPECT_FALSE(lock.tryLock(data.file(u"session.lock"_s)));
    const auto onDisk = [&] {
        QFile file(data.file(u"study.json"_s));
        return file.open(QIODevice::ReadOnly) && file.readAll().contains("Leituras livres");
    };
    EXPECT_TRUE(test::waitFor(onDisk));
    EXPECT_TRUE(test::waitFor([&] { return lock.tryLock(data.file(u"session.lock"_s)); }));
}

// While the exit runs the window takes no input of any kind: keys, and the text that an input
// method (accents, dead keys) commits into the focused field.
TEST(AppStartup, theWindowTakesNoInputWhileTheExitRuns)
{
    test::TempDir data;
    test::FakeClock clock;
    test::FakeEngine engine(test::builtAssetFolder());
    test::syncWait(
        tirven::main(engine, {u"--verify-startup-isolated"_s}, startupStepsOn(data.path(), clock)));
    ASSERT_EQ(engine.rootView()->objectName(), u"app-lifetime"_s);
    auto *lifetime = static_cast<AppLifetime *>(engine.rootView());
    auto *field = new QLineEdit(lifetime);
    const auto type = [field] {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, u"a"_s);
        QCoreApplication::sendEvent(field, &press);
        QInputMethodEvent commit;
        commit.setCommitString(u"é"_s);
        QCoreApplication::sendEvent(field, &commit);
    };
    type();
    EXPECT_EQ(field->text(), u"aé"_s);

    lifetime->setExiting(true);
    type();
    EXPECT_EQ(field->text(), u"aé"_s);
    lifetime->setExiting(false);
    EXPECT_EQ(startupRun(clock, engine.requestExit()), AppExitResponse::exit);
}

// The host's window frame paints its title bar above the engine's content view: the app's dialogs
// lie over that content only, so the title bar keeps its clicks while one is open, and a dialog
// goes with the content when the window tears the view down.
TEST(AppStartup, dialogsLieOverTheContentAndLeaveTheTitleBarAlone)
{
    test::TempDir data;
    test::FakeClock clock;
    QWidget frame;
    frame.resize(1280, 720);
    test::FakeEngine engine(test::builtAssetFolder());
    engine.content().setParent(&frame);
    engine.content().setGeometry(0, 40, 1280, 680);
    frame.show();
    test::syncWait(
        tirven::main(engine, {u"--verify-startup-isolated"_s}, startupStepsOn(data.path(), clock)));
    ASSERT_EQ(engine.rootView()->objectName(), u"app-lifetime"_s);
    auto *lifetime = static_cast<AppLifetime *>(engine.rootView());

    auto *field = new QLineEdit;
    QCoro::Task<QVariant> dialog =
        showTirDialog([field](TirDialogRoute &) { return field; }, lifetime->app(), true);
    TirDialogRoute *route = TirDialogRoute::of(field);
    ASSERT_NE(route, nullptr);
    EXPECT_TRUE(lifetime->isAncestorOf(route));
    EXPECT_EQ(frame.childAt(640, 20), nullptr); // the title bar
    QTest::keyClicks(field, u"nota"_s);
    QTest::mouseClick(&frame, Qt::LeftButton, {}, QPoint(640, 20));
    EXPECT_FALSE(route->isClosing());
    EXPECT_EQ(field->text(), u"nota"_s);

    EXPECT_EQ(startupRun(clock, engine.requestExit()), AppExitResponse::exit);
    engine.setRootView(nullptr);
    EXPECT_TRUE(frame.findChildren<TirDialogRoute *>().isEmpty());
    QCoreApplication::processEvents();
    ASSERT_TRUE(dialog.isReady()) << "whoever awaits the dialog hears it was dismissed";
    EXPECT_FALSE(test::syncWait(std::move(dialog)).isValid());
}

// The window may go while the fonts load (the user closed it during start-up): the start-up ends
// quietly, without reaching into the engine that went with it, and leaves the data folder free.
TEST(AppStartup, anEngineGoneWhileTheFontsLoadEndsTheStartUp)
{
    test::TempDir data;
    test::FakeClock clock;
    auto *engine = new test::FakeEngine(test::builtAssetFolder());
    StartupSteps steps = startupStepsOn(data.path(), clock);
    steps.prepareFonts = [engine]() -> QCoro::Task<> {
        delete engine;
        return startupNothing();
    };
    test::syncWait(tirven::main(*engine, {u"--verify-startup-isolated"_s}, steps));
    LockFile lock;
    EXPECT_TRUE(lock.tryLock(data.file(u"session.lock"_s)));
}

// The data folder is opened and the state read while the preview's frame goes out and the fonts
// load; a font step that fails still shows its own error and gives the folder back.
TEST(AppStartup, theFolderIsOpenedWhileTheFontsLoadAndGivenBackWhenTheyFail)
{
    test::TempDir data;
    test::FakeClock clock;
    test::FakeEngine engine(test::builtAssetFolder());
    StartupSteps steps = startupStepsOn(data.path(), clock);
    bool openedMeanwhile = false;
    steps.prepareFonts = [&]() -> QCoro::Task<> {
        openedMeanwhile = test::waitFor([&] { return QFile::exists(data.file(u"session.lock"_s)); });
        throw FormatError(u"Fonte ilegível."_s);
        co_return;
    };
    test::syncWait(tirven::main(engine, {}, steps));
    EXPECT_TRUE(openedMeanwhile) << "the folder was locked before the fonts were ready";
    EXPECT_EQ(startupErrorText(engine), startupScreenText(u"Fonte ilegível."_s));
    LockFile lock;
    EXPECT_TRUE(lock.tryLock(data.file(u"session.lock"_s))) << "and it is free again";
}

// The isolated check's own folder is made after the fonts: when both fail, the fonts' error is the
// one shown, and a folder that cannot be made is reported with the fonts, notices and smoke
// already under way, as for any later step.
TEST(AppStartup, aCheckFolderThatCannotBeMadeFailsAfterTheFonts)
{
    struct Case {
        const char *name;
        bool fontsFail;
        QString failure;
    };
    const QString folderFailure = u"Não foi possível criar a pasta temporária da verificação."_s;
    const QList<Case> cases{
        {"fonts fail too", true, u"Fonte ilegível."_s},
        {"fonts ready", false, folderFailure},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        test::FakeClock clock;
        test::FakeEngine engine(test::builtAssetFolder());
        StartupSteps steps = StartupSteps::real();
        steps.clock = &clock;
        bool fontsAsked = false;
        steps.prepareFonts = [&]() -> QCoro::Task<> {
            fontsAsked = true;
            if (c.fontsFail)
                throw FormatError(u"Fonte ilegível."_s);
            co_return;
        };
        steps.dataFolder = [&](bool) -> std::optional<QString> {
            throw FileSystemError(folderFailure, QString());
        };
        test::syncWait(tirven::main(engine, {u"--verify-startup-isolated"_s}, steps));
        EXPECT_TRUE(fontsAsked);
        EXPECT_EQ(startupErrorText(engine), startupScreenText(c.failure));
    }
}

// The window may also go before the preview's frame is out, with the folder opening meanwhile: the
// start-up asks for no fonts and gives the folder back.
TEST(AppStartup, anEngineGoneBeforeThePreviewsFrameGivesTheFolderBack)
{
    test::TempDir data;
    test::FakeClock clock;
    auto *engine = new test::FakeEngine(test::builtAssetFolder());
    StartupSteps steps = startupStepsOn(data.path(), clock);
    bool fontsAsked = false;
    steps.prepareFonts = [&fontsAsked]() -> QCoro::Task<> {
        fontsAsked = true;
        return startupNothing();
    };
    // Queued ahead of the start-up's own wait for the preview's frame.
    QMetaObject::invokeMethod(
        qApp, [engine] { delete engine; }, Qt::QueuedConnection);
    test::syncWait(tirven::main(*engine, {}, steps));
    EXPECT_FALSE(fontsAsked);
    LockFile lock;
    EXPECT_TRUE(lock.tryLock(data.file(u"session.lock"_s)));
}
