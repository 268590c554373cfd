// The settings page on the app's real storage of a data folder: what is set on the page is there
// at the next start, and a backup saved from the page restores into an empty folder through the
// restore dialog with every note, image, card, material and the profile photo.
#include "application/shell/app_services.h"
#include "application/study/study_controller.h"
#include "base/async.h"
#include "base/json.h"
#include "data/backup/note_backup.h"
#include "data/flashcards/flashcard_codec.h"
#include "data/settings/wallpaper_store.h"
#include "data/study/state_file_codec.h"
#include "platform/settings/wallpaper_import.h"
#include "support/builders/backup_builders.h"
#include "support/fakes/fake_clock.h"
#include "support/sync_wait.h"
#include "support/temp_dir.h"
#include "support/wait_for.h"
#include "ui/kit/motion.h"
#include "ui/kit/tir_notice_host.h"
#include "ui/kit/tir_theme.h"
#include "ui/pages/settings/personalization_choices.h"
#include "ui/pages/settings/settings_page.h"

#include <QAbstractButton>
#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QSlider>
#include <QTimer>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tirven::test {
namespace {

// The saves wait for their quiet time on the fake clock: it runs while a task is awaited.
template<class T>
T storageRun(FakeClock &clock, QCoro::Task<T> task)
{
    QTimer ticks;
    QObject::connect(&ticks, &QTimer::timeout, [&clock] { clock.advance(1'000); });
    ticks.start(5);
    return syncWait(std::move(task));
}

// The files a library keeps beside its state: note and card images, materials, card files.
QMap<QString, QByteArray> storageLibraryFiles(const QString &root)
{
    QMap<QString, QByteArray> files;
    for (QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();) {
        const QString relative = QDir(root).relativeFilePath(it.next());
        if (!relative.contains(u'/'))
            continue; // the state file, its generations, the lock and the small stores
        QFile file(it.filePath());
        if (file.open(QIODevice::ReadOnly))
            files.insert(relative, file.readAll());
    }
    return files;
}

// One start of the app on a data folder with the settings page in a window.
class SettingsHome {
public:
    SettingsHome(FakeClock &clock, const QString &folder)
        : _clock(clock)
    {
        services = storageRun(
            clock, AppServices::open({.verify = true, .dataFolder = folder, .quit = [] {}, .clock = &clock}));
        setTirTheme(&window, tirThemeData(BrandTheme::tirven, AppTheme::navy));
        window.resize(1100, 900);
        page = new SettingsPage(
            SettingsPageArgs{
                .controller = &services->study(),
                .backupFiles = std::make_shared<const FileSelectorBackupFiles>(
                    [this](QString) -> QCoro::Task<std::optional<QString>> {
                        co_return std::optional<QString>(saveTo);
                    },
                    [this]() -> QCoro::Task<std::optional<QString>> {
                        co_return std::optional<QString>(openFrom);
                    },
                    [&clock] { return clock.now(); }),
                .pickWallpaper = [this]() -> QCoro::Task<std::optional<WallpaperFiles>> {
                    co_return pickedWallpaper;
                },
            },
            &window);
        page->resize(window.size());
        window.show();
        QCoreApplication::processEvents();
    }
    ~SettingsHome()
    {
        delete page;
        if (services)
            (void)storageRun(_clock, AppServices::exit(services));
    }

    StudyController &study() const { return services->study(); }
    template<class T = QWidget>
    T *find(const QString &key) const
    {
        return window.findChild<T *>(key);
    }
    /** Presses the control once it is there and enabled. */
    bool press(const QString &key)
    {
        const bool ready = waitFor([&] {
            _clock.advance(100);
            auto *button = find<QAbstractButton>(key);
            return button && button->isVisibleTo(&window) && button->isEnabled();
        });
        if (ready)
            find<QAbstractButton>(key)->click();
        QCoreApplication::processEvents();
        return ready;
    }
    /** Waits, with fake time running, for the notice `text`. */
    bool noticeSays(const QString &text)
    {
        return waitFor([&] {
            _clock.advance(100);
            TirNotice *current = notices.current();
            const auto *label = current ? current->findChild<QLabel *>(u"notice-text"_s) : nullptr;
            return label && label->text() == text;
        });
    }
    /** Restores the backup file at `path` through the page and the restore dialog. */
    bool restoreFrom(const QString &path)
    {
        openFrom = path;
        return press(u"backup-restore-file"_s) && press(u"backup-restore-confirm"_s)
            && noticeSays(u"Backup restaurado."_s);
    }

    std::shared_ptr<AppServices> services;
    QWidget window;
    TirNoticeHost notices{&window};
    SettingsPage *page = nullptr;
    std::optional<QString> saveTo;
    std::optional<QString> openFrom;
    std::optional<WallpaperFiles> pickedWallpaper;

private:
    FakeClock &_clock;
};

class SettingsStorageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setReducedMotion(true);
        clock.setNow(DateTime::parseIso(u"2026-03-02T09:00:00.000"));
    }
    void TearDown() override { setReducedMotion(false); }

    FakeClock clock;
};

TEST_F(SettingsStorageTest, whatIsSetOnThePageIsThereAtTheNextStart)
{
    TempDir data;
    {
        SettingsHome home(clock, data.path());
        ASSERT_TRUE(home.press(u"settings-smoke"_s));
        ASSERT_TRUE(home.press(u"open-character"_s));
        ASSERT_TRUE(home.press(u"character-tir"_s));
        ASSERT_TRUE(home.press(u"character-close"_s));
        ASSERT_TRUE(home.press(u"settings-embers"_s));
        ASSERT_TRUE(home.press(u"open-theme"_s));
        ASSERT_TRUE(home.press(u"appearance-white"_s));
        home.find<GlassSlider>(u"glass-blur"_s)->slider()->setValue(3);
        home.find<GlassSlider>(u"glass-transparency"_s)->slider()->setValue(16);
        ASSERT_TRUE(home.press(u"theme-close"_s));
        ASSERT_TRUE(home.press(u"open-wallpaper"_s));
        ASSERT_TRUE(home.press(u"wallpaper-plain"_s));
    }
    // The student's own picture: the pair in its store and the choice in the state.
    QImage picture(64, 40, QImage::Format_RGB32);
    picture.fill(QColor(10, 120, 90));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    const WallpaperFiles own = syncWait(prepareWallpaper(png));
    {
        SettingsHome home(clock, data.path());
        EXPECT_EQ(home.study().state()->preferences().wallpaper, Wallpaper::plain);
        home.pickedWallpaper = own;
        storageRun(clock, home.page->pickWallpaper());
        ASSERT_EQ(home.study().state()->preferences().wallpaper, Wallpaper::custom);
    }
    SettingsHome again(clock, data.path());
    ASSERT_NE(again.study().wallpaperStore(), nullptr);
    const std::optional<WallpaperFiles> stored = syncWait(again.study().wallpaperStore()->read());
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->image(), own.image());
    EXPECT_EQ(stored->blurred(), own.blurred());
    const StudyPreferences &p = again.study().state()->preferences();
    EXPECT_FALSE(p.sessionSmoke);
    EXPECT_EQ(p.character, CharacterTheme::tir);
    EXPECT_FALSE(p.embers);
    EXPECT_TRUE(p.butterflies);
    EXPECT_EQ(p.appTheme, AppTheme::white);
    EXPECT_DOUBLE_EQ(p.glassBlur, 0.15);
    EXPECT_DOUBLE_EQ(p.glassTransparency, 0.8);
    EXPECT_EQ(p.wallpaper, Wallpaper::custom);
    EXPECT_FALSE(again.find<QAbstractButton>(u"settings-embers"_s)->isChecked());
}

TEST_F(SettingsStorageTest, aBackupSavedFromThePageRestoresIntoAnEmptyFolder)
{
    // A library with notes and their images, cards with images, materials and a profile photo,
    // brought into the first folder through the page as well.
    BackupLibrary library = backupLibrary();
    StudyStateFields fields = library.state->fields();
    fields.profile =
        LocalProfile::edit(u"Ana"_s, u"Vestibulanda"_s, ProfilePhoto::fromPng(backupPng(48, 48, 7)));
    library.state = makeRef<StudyState>(StudyState::make(std::move(fields)));
    const Json cards = toJson(*library.cards);
    TempDir files;
    files.write(u"origem.json"_s,
                encodeNoteBackup(*library.state, library.noteImages, library.cardImages, &cards,
                                 library.materials, clock.nowUtc())
                    .toUtf8());

    TempDir first;
    TempDir second;
    QString savedState;
    {
        SettingsHome home(clock, first.path());
        ASSERT_TRUE(home.restoreFrom(files.file(u"origem.json"_s)));
        ASSERT_TRUE(home.study().state()->profile().photo.has_value());
        home.saveTo = files.file(u"copia.json"_s);
        ASSERT_TRUE(home.press(u"backup-save-file"_s));
        ASSERT_TRUE(home.noticeSays(u"Backup completo salvo em arquivo."_s));
        savedState = StateCodec::encodeAt(*home.study().state(), DateTime::utc(2026, 1, 1));
    }
    {
        SettingsHome home(clock, second.path());
        ASSERT_TRUE(home.restoreFrom(files.file(u"copia.json"_s)));
        EXPECT_EQ(StateCodec::encodeAt(*home.study().state(), DateTime::utc(2026, 1, 1)), savedState);
        EXPECT_EQ(home.study().state()->profile().photo, library.state->profile().photo);
        EXPECT_EQ(home.study().state()->disciplines().size(), 2);
    }
    const QMap<QString, QByteArray> restored = storageLibraryFiles(second.path());
    EXPECT_EQ(restored, storageLibraryFiles(first.path()));
    EXPECT_GE(restored.size(),
              library.noteImages.size() + library.cardImages.size() + library.materials.size());
}

} // namespace
} // namespace tirven::test
