// The settings page over a study controller with a wallpaper store on disk and fake dialogs: the
// sections, the switches of each character, the glass sliders, the wallpaper import and its
// refusals, the stored picture, the busy backup buttons and a restore whose library changed.
#include "ui/pages/settings/settings_page.h"

#include "application/backup/study_backup_actions.h"
#include "application/study/study_controller.h"
#include "base/async.h"
#include "base/errors.h"
#include "base/listenable.h"
#include "data/settings/wallpaper_store.h"
#include "platform/settings/wallpaper_import.h"
#include "support/builders/controller_fixture.h"
#include "support/png_header.h"
#include "support/temp_dir.h"
#include "support/wait_for.h"
#include "ui/kit/motion.h"
#include "ui/kit/tir_dialog_route.h"
#include "ui/kit/tir_notice_host.h"
#include "ui/kit/tir_theme.h"
#include "ui/pages/settings/personalization_choices.h"

#include <QAbstractButton>
#include <QAnimationDriver>
#include <QBuffer>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTest>
#include <QVariantAnimation>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tirven::test {
namespace {

QByteArray settingsPng(QSize size, QColor color = QColor(40, 60, 90))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QCoro::Task<int> settingsPick(SettingsPage *page)
{
    co_await page->pickWallpaper();
    co_return 0;
}

QCoro::Task<int> settingsUseCustom(SettingsPage *page)
{
    co_await page->useCustomWallpaper();
    co_return 0;
}

QCoro::Task<int> settingsStore(FileWallpaperStore &store, WallpaperFiles files)
{
    co_await store.write(std::move(files));
    co_return 0;
}

QCoro::Task<int> settingsRestore(StudyController &controller, QString text)
{
    co_await StudyBackupActions::restoreBackup(controller, std::move(text), controller.dataRevision(),
                                               [] { return true; });
    co_return 0;
}

class SettingsPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setReducedMotion(true);
        setTirTheme(&window, tirThemeData(BrandTheme::tirven, AppTheme::navy));
        window.resize(1000, 900);
    }
    void TearDown() override
    {
        // Windows left open close first, so that nothing waits on them any longer.
        for (TirDialogRoute *route : window.findChildren<TirDialogRoute *>())
            route->pop();
        EXPECT_TRUE(waitFor([this] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return window.findChildren<TirDialogRoute *>().isEmpty();
        }));
        delete page;
        setReducedMotion(false);
    }

    StudyController &controller()
    {
        if (!_controller)
            _controller = std::make_unique<StudyController>(
                StudyController::Stores{.repository = repository, .wallpapers = &wallpapers},
                makeRef<StudyState>(), clock);
        return *_controller;
    }

    SettingsPage &open(std::optional<SettingsSection> section = std::nullopt)
    {
        page = new SettingsPage(
            SettingsPageArgs{
                .controller = &controller(),
                .section = section,
                .backupFiles = std::make_shared<const FileSelectorBackupFiles>(
                    [this](QString) -> QCoro::Task<std::optional<QString>> {
                        ++saveDialogs;
                        co_await delay(clock, 1'000);
                        co_return std::optional<QString>(saveTo); // a copy: co_return moves from a member
                    },
                    [this]() -> QCoro::Task<std::optional<QString>> {
                        co_await delay(clock, 1'000);
                        co_return std::optional<QString>(openFrom); // a copy: co_return moves from a member
                    },
                    [this] { return clock.now(); }),
                .pickWallpaper = [this] { return pickWallpaper(pickFile()); },
                .displaySize = [this] { return display; },
            },
            &window);
        page->resize(window.size());
        window.show();
        QCoreApplication::processEvents();
        return *page;
    }

    /** The fake picture dialog: counts its openings and answers `picked` after 1 s of fake time. */
    FileOpenPicker pickFile()
    {
        return [this](FileTypeGroup) -> QCoro::Task<std::optional<QString>> {
            ++pictureDialogs;
            co_await delay(clock, 1'000);
            co_return std::optional<QString>(picked); // a copy: co_return moves from a member
        };
    }

    template<class T = QWidget>
    T *find(const QString &key) const
    {
        return window.findChild<T *>(key);
    }
    bool shown(const QString &key) const
    {
        const QWidget *w = find(key);
        return w && w->isVisibleTo(&window);
    }
    void click(const QString &key)
    {
        auto *button = find<QAbstractButton>(key);
        ASSERT_NE(button, nullptr) << key.toStdString();
        button->click();
        QCoreApplication::processEvents();
    }
    QString notice() const
    {
        TirNotice *current = notices.current();
        const auto *label = current ? current->findChild<QLabel *>(u"notice-text"_s) : nullptr;
        return label ? label->text() : u"(no notice)"_s;
    }
    /** Runs fake time in steps while the event loop turns, until `done`. */
    template<class Condition>
    bool runUntil(Condition done, qint64 stepMs = 500)
    {
        return waitFor(
            [&] {
                clock.advance(stepMs);
                return done();
            },
            30'000);
    }
    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        dir.write(name, bytes);
        return dir.file(name);
    }
    const StudyPreferences &preferences() { return controller().state()->preferences(); }

    TempDir dir;
    FakeClock clock;
    MemoryRepository repository{clock};
    FileWallpaperStore wallpapers{dir.file(u"wallpaper"_s)};
    QWidget window;
    TirNoticeHost notices{&window, clock};
    SettingsPage *page = nullptr;
    std::optional<QString> picked;
    std::optional<QString> saveTo;
    std::optional<QString> openFrom;
    int pictureDialogs = 0;
    int saveDialogs = 0;
    QSize display{1920, 1080};

private:
    std::unique_ptr<StudyController> _controller;
};

TEST_F(SettingsPageTest, sectionsAreListedInOrderAndOneSectionShowsItsPanelAlone)
{
    EXPECT_EQ(availableSettingsSections(false),
              (QList{SettingsSection::profile, SettingsSection::personalization, SettingsSection::backup,
                     SettingsSection::about}));
    EXPECT_EQ(availableSettingsSections(true),
              (QList{SettingsSection::profile, SettingsSection::account, SettingsSection::personalization,
                     SettingsSection::backup, SettingsSection::about}));

    open();
    for (const QString &key : {u"personalization"_s, u"backup"_s, u"about"_s})
        EXPECT_TRUE(shown(u"settings-section-"_s + key)) << key.toStdString();
    page->setSection(SettingsSection::backup);
    QCoreApplication::processEvents();
    EXPECT_TRUE(shown(u"settings-section-backup"_s));
    EXPECT_FALSE(shown(u"settings-section-personalization"_s));
    EXPECT_FALSE(shown(u"settings-section-about"_s));
    EXPECT_EQ(find<QLabel>(u"about-version"_s), nullptr);
}

// Every section listed inside a scrolled page: the section asked for is brought to the top even
// when the scroll range grows in several steps, and a scroll of the student's stops the following.
TEST_F(SettingsPageTest, aRevealedSectionIsReachedWhileTheRangeGrowsInSteps)
{
    open();
    auto *scroll = new QScrollArea(&window);
    scroll->setWidgetResizable(true);
    scroll->setWidget(page);
    const int content = page->minimumSizeHint().height();
    ASSERT_GT(content, 600);
    scroll->resize(1000, content + 100);
    scroll->show();
    QCoreApplication::processEvents();
    QScrollBar *bar = scroll->verticalScrollBar();
    ASSERT_EQ(bar->maximum(), 0);

    page->revealSection(SettingsSection::backup);
    QCoreApplication::processEvents();
    QWidget *backup = find(u"settings-section-backup"_s);
    ASSERT_NE(backup, nullptr);
    const int top = backup->mapTo(page, QPoint(0, 0)).y();
    ASSERT_GT(top, 200);
    for (const int height : {content - 40, content - 120, 300}) {
        scroll->resize(1000, height);
        QCoreApplication::processEvents();
    }
    EXPECT_GT(bar->maximum(), top);
    EXPECT_EQ(bar->value(), top);

    // Asked again, then scrolled by the student before the view has room: it stays where they left it.
    scroll->resize(1000, content + 100);
    QCoreApplication::processEvents();
    page->revealSection(SettingsSection::about);
    QCoreApplication::processEvents();
    scroll->resize(1000, content - 40);
    QCoreApplication::processEvents();
    bar->triggerAction(QAbstractSlider::SliderToMinimum);
    scroll->resize(1000, 300);
    QCoreApplication::processEvents();
    EXPECT_EQ(bar->value(), 0);
}

// Animations that never move on their own: the test sets their time.
class StillAnimations final : public QAnimationDriver {
public:
    StillAnimations() { install(); }
    ~StillAnimations() override { uninstall(); }
    StillAnimations(const StillAnimations &) = delete;
    StillAnimations &operator=(const StillAnimations &) = delete;
    [[nodiscard]] qint64 elapsed() const override { return 0; }
};

// From one section to all of them, as a narrowing window does: the panels fade in while rising,
// and a panel above the revealed one may still change its height meanwhile (a picture arriving, a
// line wrapping again). The revealed section rests at the top once the panels are at rest.
TEST_F(SettingsPageTest, aRevealedSectionRestsAtTheTopAfterThePanelsAboveItSettle)
{
    setReducedMotion(false);
    // The fade moves only when the test sets its time, however slow the machine.
    const StillAnimations still;
    // A layout change travels up the nested layouts one posted request at a time.
    const auto settleLayouts = [] {
        for (int i = 0; i < 6; ++i)
            QCoreApplication::processEvents();
    };
    open();
    auto *scroll = new QScrollArea(&window);
    scroll->setWidgetResizable(true);
    scroll->setWidget(page);
    scroll->resize(1000, 400);
    scroll->show();
    // The page's fade is its newest animation of its own.
    const auto newestFade = [this] {
        const auto all = page->findChildren<QVariantAnimation *>(Qt::FindDirectChildrenOnly);
        return all.isEmpty() ? nullptr : all.back();
    };
    page->setSection(SettingsSection::backup);
    settleLayouts();
    auto *fade = newestFade();
    ASSERT_NE(fade, nullptr);
    fade->setCurrentTime(fade->duration());
    settleLayouts();

    page->setSection(std::nullopt);
    page->revealSection(SettingsSection::backup);
    fade = newestFade();
    ASSERT_NE(fade, nullptr);
    ASSERT_EQ(fade->state(), QAbstractAnimation::Running);
    fade->setCurrentTime(fade->duration() / 4);
    settleLayouts();
    QWidget *above = find(u"settings-section-personalization"_s);
    QWidget *backup = find(u"settings-section-backup"_s);
    ASSERT_NE(above, nullptr);
    ASSERT_NE(backup, nullptr);
    const auto rest = [&] { return backup->mapTo(scroll->viewport(), QPoint(0, 0)).y(); };
    // Mid-fade the panels stand lower by the fade's margin.
    ASSERT_GT(scroll->verticalScrollBar()->value(), 0);
    ASSERT_GT(rest(), 0);
    above->setMinimumHeight(above->height() + 37);
    fade->setCurrentTime(fade->duration() / 2);
    settleLayouts();
    fade->setCurrentTime(fade->duration());
    settleLayouts();

    EXPECT_EQ(rest(), 0);
    EXPECT_GT(scroll->verticalScrollBar()->value(), 0);
}

// A last section too short to reach the top leaves the view at the end; when the student then moves
// it by the keyboard (Tab brings a control into view without any scroll bar action), a later resize
// of the window must not pull the view back to that section.
TEST_F(SettingsPageTest, aViewMovedByTheKeyboardIsNotPulledBackByALaterResize)
{
    open();
    auto *scroll = new QScrollArea(&window);
    scroll->setWidgetResizable(true);
    scroll->setWidget(page);
    const int content = page->minimumSizeHint().height();
    scroll->resize(1000, content + 100);
    scroll->show();
    QCoreApplication::processEvents();
    QScrollBar *bar = scroll->verticalScrollBar();

    page->revealSection(SettingsSection::about);
    QCoreApplication::processEvents();
    scroll->resize(1000, 300);
    QCoreApplication::processEvents();
    QWidget *about = find(u"settings-section-about"_s);
    ASSERT_NE(about, nullptr);
    ASSERT_GT(about->mapTo(page, QPoint(0, 0)).y(), bar->maximum());
    ASSERT_EQ(bar->value(), bar->maximum());

    // What Tab onto the first panel does inside a scroll area.
    QWidget *first = find(u"settings-section-personalization"_s);
    ASSERT_NE(first, nullptr);
    scroll->ensureWidgetVisible(first, 0, 0);
    const int moved = bar->value();
    ASSERT_LT(moved, bar->maximum());

    scroll->resize(1000, 280);
    QCoreApplication::processEvents();
    EXPECT_EQ(bar->value(), moved);
}

// The play effect's texts and the ambient switches follow the character; each switch stores its
// preference at once.
TEST_F(SettingsPageTest, eachCharacterShowsItsOwnSwitches)
{
    struct Case {
        CharacterTheme character;
        QString smokeTitle;
        bool butterflies;
        bool embers;
    };
    const Case cases[] = {
        {CharacterTheme::book, u"Animação ao dar play"_s, false, false},
        {CharacterTheme::mage, u"Borboletas no play"_s, true, false},
        {CharacterTheme::tir, u"Fogo no play"_s, false, true},
    };
    open(SettingsSection::personalization);
    for (const Case &c : cases) {
        SCOPED_TRACE(nameOf(c.character).toStdString());
        controller().setCharacter(c.character);
        QCoreApplication::processEvents();
        auto *smoke = find<QAbstractButton>(u"settings-smoke"_s);
        ASSERT_NE(smoke, nullptr);
        EXPECT_EQ(smoke->text(), c.smokeTitle);
        EXPECT_EQ(shown(u"settings-butterflies"_s), c.butterflies);
        EXPECT_EQ(shown(u"settings-embers"_s), c.embers);
        EXPECT_EQ(find<QAbstractButton>(u"open-character"_s)->accessibleDescription(), labelOf(c.character));
    }
    click(u"settings-smoke"_s);
    EXPECT_FALSE(preferences().sessionSmoke);
    click(u"settings-embers"_s);
    EXPECT_FALSE(preferences().embers);
    EXPECT_FALSE(find<QAbstractButton>(u"settings-embers"_s)->isChecked());
    EXPECT_TRUE(preferences().butterflies);
}

TEST_F(SettingsPageTest, theThemeWindowStoresEachChoiceAndTheGlassLook)
{
    open(SettingsSection::personalization);
    click(u"open-theme"_s);
    ASSERT_TRUE(waitFor([this] { return find(u"appearance-green"_s) != nullptr; }));
    click(u"appearance-green"_s);
    EXPECT_EQ(preferences().appTheme, AppTheme::green);
    EXPECT_TRUE(find<ChoiceCard>(u"appearance-green"_s)->selected());
    EXPECT_FALSE(find<ChoiceCard>(u"appearance-black"_s)->selected());

    auto *reset = find<QAbstractButton>(u"glass-reset"_s);
    EXPECT_FALSE(reset->isEnabled());
    EXPECT_FALSE(shown(u"glass-sharp-warning"_s));
    QSlider *blur = find<GlassSlider>(u"glass-blur"_s)->slider();
    QSlider *transparency = find<GlassSlider>(u"glass-transparency"_s)->slider();
    struct Step {
        int blurStep;
        QString label;
        bool warning;
    };
    for (const Step &step : {Step{7, u"35%"_s, false}, Step{2, u"10%"_s, false}, Step{1, u"5%"_s, true}}) {
        blur->setValue(step.blurStep);
        QCoreApplication::processEvents();
        EXPECT_DOUBLE_EQ(preferences().glassBlur, step.blurStep / 20.0);
        EXPECT_EQ(find<GlassSlider>(u"glass-blur"_s)->valueLabel()->text(), step.label);
        EXPECT_EQ(shown(u"glass-sharp-warning"_s), step.warning) << step.label.toStdString();
        // The slider under the mouse is the same control: a drag goes on.
        EXPECT_EQ(find<GlassSlider>(u"glass-blur"_s)->slider(), blur);
    }
    transparency->setValue(12);
    EXPECT_DOUBLE_EQ(preferences().glassTransparency, 0.6);
    EXPECT_TRUE(reset->isEnabled());

    int notices = 0;
    const ListenerId counting = controller().addListener([&notices] { ++notices; });
    reset->click();
    controller().removeListener(counting);
    EXPECT_EQ(notices, 1);
    EXPECT_DOUBLE_EQ(preferences().glassBlur, 0.5);
    EXPECT_DOUBLE_EQ(preferences().glassTransparency, 1.0);
    EXPECT_EQ(blur->value(), 10);
    EXPECT_EQ(transparency->value(), 20);
    EXPECT_FALSE(reset->isEnabled());
}

// Choosing the mage also chooses her room; the book keeps whatever wallpaper there is.
TEST_F(SettingsPageTest, theCharacterWindowChoosesTheCharactersOwnWallpaper)
{
    open(SettingsSection::personalization);
    click(u"open-character"_s);
    ASSERT_TRUE(waitFor([this] { return find(u"character-mage"_s) != nullptr; }));
    auto *mage = find<CharacterPick>(u"character-mage"_s);
    mage->setFocus();
    QTest::keyClick(mage, Qt::Key_Space);
    QCoreApplication::processEvents();
    EXPECT_EQ(preferences().character, CharacterTheme::mage);
    EXPECT_EQ(preferences().wallpaper, Wallpaper::mage);
    EXPECT_TRUE(find<CharacterPick>(u"character-mage"_s)->selected());
    auto *book = find<CharacterPick>(u"character-book"_s);
    book->setFocus();
    QTest::keyClick(book, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(preferences().character, CharacterTheme::book);
    EXPECT_EQ(preferences().wallpaper, Wallpaper::mage);
}

TEST_F(SettingsPageTest, thePickedPictureBecomesTheWallpaperOnePreparationAtATime)
{
    display = QSize(2560, 1440);
    picked = writeFile(u"sea.jpg"_s, settingsPng({2600, 100}));
    open(SettingsSection::personalization);
    EXPECT_TRUE(page->wallpaperSizeHint().startsWith(u"Tamanho ideal: 2560 × 1440 px (16:9), na mesma"_s));
    click(u"open-wallpaper"_s);
    ASSERT_TRUE(waitFor([this] { return find(u"wallpaper-pick"_s) != nullptr; }));
    EXPECT_EQ(find<QLabel>(u"wallpaper-size-hint"_s)->text(), page->wallpaperSizeHint());

    click(u"wallpaper-pick"_s);
    EXPECT_TRUE(page->preparing().value());
    auto *pick = find<QAbstractButton>(u"wallpaper-pick"_s);
    EXPECT_EQ(pick->text(), u"Preparando…"_s);
    EXPECT_FALSE(pick->isEnabled());
    for (const Wallpaper wallpaper : kWallpapers)
        EXPECT_FALSE(find<QAbstractButton>(u"wallpaper-"_s + nameOf(wallpaper))->isEnabled());
    // A second press while preparing (the action itself, past the disabled button) opens nothing.
    (void)page->pickWallpaper();
    EXPECT_EQ(pictureDialogs, 1);

    ASSERT_TRUE(runUntil([this] { return !page->preparing().value(); }));
    EXPECT_EQ(preferences().wallpaper, Wallpaper::custom);
    EXPECT_EQ(controller().wallpaperRevision(), 1);
    Started<std::optional<WallpaperFiles>> stored(wallpapers.read());
    ASSERT_TRUE(runUntil([&stored] { return stored.done(); }));
    ASSERT_TRUE(stored.value().has_value());
    EXPECT_EQ(pngWidth(stored.value()->image()), 2560);
    EXPECT_EQ(find<QAbstractButton>(u"wallpaper-pick"_s)->text(), u"Escolher imagem…"_s);
    EXPECT_TRUE(find<ChoiceCard>(u"wallpaper-custom"_s)->selected());
    // The card shows the new picture once its read is done.
    EXPECT_TRUE(runUntil([this] {
        auto *card = find<ChoiceCard>(u"wallpaper-custom"_s);
        return card && !static_cast<WallpaperPreview *>(card->preview())->picture().isNull();
    }));
}

// The wallpaper window lies over the whole window: it stays usable when the page that opened it
// goes (its shell rebuilt for another library) and only the page's actions stop.
TEST_F(SettingsPageTest, theWallpaperWindowOutlivesThePageThatOpenedIt)
{
    open(SettingsSection::personalization);
    click(u"open-wallpaper"_s);
    ASSERT_TRUE(waitFor([this] { return find(u"wallpaper-plain"_s) != nullptr; }));
    delete page;
    page = nullptr;
    click(u"wallpaper-plain"_s);
    EXPECT_EQ(preferences().wallpaper, Wallpaper::plain);
    auto *pick = find<QAbstractButton>(u"wallpaper-pick"_s);
    ASSERT_NE(pick, nullptr);
    EXPECT_TRUE(pick->isEnabled());
    pick->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(pictureDialogs, 0);
}

// Refusals reach the notice with their own message; other failures with the general one; the
// wallpaper stays as it was.
TEST_F(SettingsPageTest, aRefusedPictureLeavesTheWallpaperAndSaysWhy)
{
    QFile large(dir.file(u"large.png"_s));
    ASSERT_TRUE(large.open(QIODevice::WriteOnly));
    ASSERT_TRUE(large.resize(30 * 1024 * 1024));
    large.close();
    const QByteArray gif("GIF89a\x01\x00\x01\x00\x00\x00\x00;", 14);
    QByteArray broken = settingsPng({40, 30});
    broken.truncate(broken.size() - 20);
    struct Case {
        QString file;
        QString message;
    };
    const Case cases[] = {
        {large.fileName(), u"Escolha uma imagem com até 25 MB."_s},
        {writeFile(u"a.gif"_s, gif), u"Use uma imagem PNG, JPEG ou WEBP estático com até 25 MB."_s},
        {writeFile(u"cut.png"_s, broken), u"Não foi possível usar essa imagem."_s},
        // 48 million pixels, above what a wallpaper may decode.
        {writeFile(u"huge.png"_s, test::pngHeaderOnly(8000, 6000)),
         u"Imagem com dimensões muito grandes. Use uma versão menor."_s},
    };
    open(SettingsSection::personalization);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        picked = c.file;
        Started<int> picking(settingsPick(page));
        ASSERT_TRUE(runUntil([&picking] { return picking.done(); }));
        EXPECT_EQ(notice(), c.message);
        notices.hideCurrent();
        runUntil([this] { return notices.current() == nullptr; });
        EXPECT_EQ(preferences().wallpaper, Wallpaper::library);
        EXPECT_EQ(controller().wallpaperRevision(), 0);
        EXPECT_FALSE(page->preparing().value());
    }
}

TEST_F(SettingsPageTest, theOwnPictureCardUsesTheStoredPairOrAsksForOne)
{
    open(SettingsSection::personalization);
    picked = std::nullopt;
    Started<int> none(settingsUseCustom(page));
    ASSERT_TRUE(runUntil([&none] { return none.done(); }));
    EXPECT_EQ(pictureDialogs, 1);
    EXPECT_EQ(preferences().wallpaper, Wallpaper::library);

    Started<WallpaperFiles> prepared(prepareWallpaper(settingsPng({64, 36})));
    ASSERT_TRUE(runUntil([&prepared] { return prepared.done(); }));
    Started<int> written(settingsStore(wallpapers, prepared.value()));
    ASSERT_TRUE(runUntil([&written] { return written.done(); }));
    controller().setWallpaper(Wallpaper::plain);
    Started<int> stored(settingsUseCustom(page));
    ASSERT_TRUE(runUntil([&stored] { return stored.done(); }));
    EXPECT_EQ(pictureDialogs, 1);
    EXPECT_EQ(preferences().wallpaper, Wallpaper::custom);
}

TEST_F(SettingsPageTest, theBackupButtonsWaitWhileASaveRunsWhateverItsEnd)
{
    const QStringList keys{u"backup-save-file"_s, u"backup-restore-file"_s, u"backup-copy"_s,
                           u"backup-restore"_s};
    open(SettingsSection::backup);
    EXPECT_FALSE(shown(u"backup-progress"_s));
    struct Case {
        std::optional<QString> destination;
        QString notice;
    };
    const Case cases[] = {
        {std::nullopt, u"(no notice)"_s},
        {dir.file(u"copia.json"_s), u"Backup completo salvo em arquivo."_s},
        {dir.file(u"copia.txt"_s),
         u"Não foi possível salvar o backup completo.\nSalve o backup com a extensão .json."_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.destination.value_or(u"cancelled"_s).toStdString());
        saveTo = c.destination;
        click(u"backup-save-file"_s);
        ASSERT_TRUE(waitFor([this] { return saveDialogs > 0; }));
        EXPECT_TRUE(page->isBusy());
        EXPECT_TRUE(shown(u"backup-progress"_s));
        for (const QString &key : keys)
            EXPECT_FALSE(find<QAbstractButton>(key)->isEnabled()) << key.toStdString();
        ASSERT_TRUE(runUntil([this] { return !page->isBusy(); }));
        for (const QString &key : keys)
            EXPECT_TRUE(find<QAbstractButton>(key)->isEnabled()) << key.toStdString();
        EXPECT_FALSE(shown(u"backup-progress"_s));
        EXPECT_EQ(notice(), c.notice);
        notices.hideCurrent();
        runUntil([this] { return notices.current() == nullptr; });
        saveDialogs = 0;
    }
    EXPECT_TRUE(QFile::exists(dir.file(u"copia.json"_s)));
    EXPECT_FALSE(QFile::exists(dir.file(u"copia.txt"_s)));
}

// Copying the backup is a backup action too: the others wait for it, with the progress shown.
TEST_F(SettingsPageTest, theCopyHoldsTheOtherBackupActionsUntilItEnds)
{
    const QStringList keys{u"backup-save-file"_s, u"backup-restore-file"_s, u"backup-copy"_s,
                           u"backup-restore"_s};
    open(SettingsSection::backup);
    QGuiApplication::clipboard()->clear();
    // The copy may end before the click returns on a fast machine: look at the page at the moment
    // the text reaches the clipboard, while the copy is still under way.
    int copies = 0;
    QStringList enabledWhileCopying;
    bool busyWhileCopying = false;
    bool progressWhileCopying = false;
    const QMetaObject::Connection watching =
        QObject::connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, page, [&] {
            if (QGuiApplication::clipboard()->text().isEmpty())
                return;
            ++copies;
            busyWhileCopying = page->isBusy();
            progressWhileCopying = shown(u"backup-progress"_s);
            for (const QString &key : keys)
                if (find<QAbstractButton>(key)->isEnabled())
                    enabledWhileCopying << key;
        });
    find<QAbstractButton>(u"backup-copy"_s)->click();
    ASSERT_TRUE(runUntil([this] { return !page->isBusy(); }));
    QObject::disconnect(watching);
    ASSERT_EQ(copies, 1);
    EXPECT_TRUE(busyWhileCopying);
    EXPECT_TRUE(progressWhileCopying);
    EXPECT_EQ(enabledWhileCopying, QStringList{});
    EXPECT_EQ(notice(), u"Backup copiado. Salve o texto em um arquivo JSON particular."_s);
    EXPECT_FALSE(QGuiApplication::clipboard()->text().isEmpty());
    for (const QString &key : keys)
        EXPECT_TRUE(find<QAbstractButton>(key)->isEnabled()) << key.toStdString();
}

// The library was replaced while the file dialog was open (another restore): the restore dialog
// does not open over it.
TEST_F(SettingsPageTest, aRestoreWhoseLibraryChangedMeanwhileDoesNotOpen)
{
    open(SettingsSection::backup);
    saveTo = dir.file(u"copia.json"_s);
    click(u"backup-save-file"_s);
    ASSERT_TRUE(runUntil([this] { return !page->isBusy(); }));
    notices.hideCurrent();
    runUntil([this] { return notices.current() == nullptr; });

    QFile saved(*saveTo);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(saved.readAll());

    openFrom = saveTo;
    click(u"backup-restore-file"_s);
    EXPECT_TRUE(page->isBusy());
    const qint64 before = controller().dataRevision();
    Started<int> other(settingsRestore(controller(), text));
    ASSERT_TRUE(runUntil([this] { return !page->isBusy(); }));
    ASSERT_TRUE(other.done());
    EXPECT_GT(controller().dataRevision(), before);
    EXPECT_EQ(notice(), u"A biblioteca mudou. Abra a restauração novamente."_s);
    EXPECT_EQ(find(u"backup-restore-dialog"_s), nullptr);
}

} // namespace
} // namespace tirven::test
