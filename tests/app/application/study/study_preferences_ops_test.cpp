// The preference setters: validation even when disposed, equal values, the character's wallpaper
// and the custom wallpaper written through the store.
#include "support/builders/controller_fixture.h"

#include "data/settings/wallpaper_store.h"
#include "support/sync_wait.h"
#include "support/temp_dir.h"

#include <QBuffer>
#include <QImage>

using namespace Qt::StringLiterals;

namespace tirven::test {
namespace {

using PreferencesTest = ControllerTest;

// The reference points into the current state object. Call this again after each setter, because
// an edit puts a new state in place and an older reference would not follow it.
const StudyPreferences &prefs(StudyController &c)
{
    return c.state()->preferences();
}

TEST_F(PreferencesTest, dailyGoalFromThirtyMinutesToADay)
{
    StudyController &c = controller();
    // The limits are inclusive: 30 minutes and 24 × 60 = 1440 minutes pass, and the values one
    // step beyond them raise.
    for (int minutes : {29, 1441})
        EXPECT_EQ(argumentErrorOf([&] { c.setDailyGoal(minutes); }), u"Defina de 30 minutos a 24 horas."_s);
    c.setDailyGoal(1440);
    EXPECT_EQ(prefs(c).dailyGoalMinutes, 1440);
    c.setDailyGoal(30);
    EXPECT_EQ(prefs(c).dailyGoalMinutes, 30);
    EXPECT_EQ(notifications, 2);

    // Validation comes before the check for disposal. An invalid goal still raises, while a valid
    // one such as 60 is silently ignored and the goal stays at 30.
    c.dispose();
    EXPECT_EQ(argumentErrorOf([&] { c.setDailyGoal(29); }), u"Defina de 30 minutos a 24 horas."_s);
    c.setDailyGoal(60);
    EXPECT_EQ(prefs(c).dailyGoalMinutes, 30);
}

TEST_F(PreferencesTest, equalValuesSaveNothingExceptTheGoalCountdown)
{
    StudyController &c = controller();
    EXPECT_EQ(argumentErrorOf([&] { c.setSessionView(u"grade"_s); }), u"Visualização inválida."_s);
    // This first call is the one real change, and accounts for the single save and notification
    // expected after the repeated values below.
    c.setSessionView(u"cards"_s);
    settle();
    c.setSessionView(u"cards"_s);
    c.setAppTheme(prefs(c).appTheme);
    c.setEmbers(prefs(c).embers);
    // An absent argument means "leave this one alone", so only the blur is compared, and it is
    // equal.
    c.setGlassLook(prefs(c).glassBlur, std::nullopt);
    settle();
    EXPECT_EQ(repository.saves.size(), 1u);
    EXPECT_EQ(notifications, 1);

    // This setter has no check for equal values, so it saves and notifies even when nothing
    // differs.
    c.setHideGoalCountdown(false);
    settle();
    EXPECT_EQ(repository.saves.size(), 2u);
    EXPECT_EQ(notifications, 2);
}

TEST_F(PreferencesTest, restDaysAndGlass)
{
    StudyController &c = controller();
    // Days are stored sorted and without duplicates, so {7, 1, 7} becomes {1, 7}.
    c.setRestWeekdays({7, 1, 7});
    EXPECT_EQ(prefs(c).restWeekdays, (QList<int>{1, 7}));
    // Seven rest days would leave no day to study, and 0 is not an accepted weekday.
    for (const QList<int> &days : {QList<int>{1, 2, 3, 4, 5, 6, 7}, QList<int>{0}})
        EXPECT_EQ(argumentErrorOf([&] { c.setRestWeekdays(days); }), u"Escolha até 6 dias de folga."_s);

    c.setGlassLook(0.3, std::nullopt);
    EXPECT_EQ(prefs(c).glassBlur, 0.3);
    EXPECT_EQ(prefs(c).glassTransparency, 1.0);
    EXPECT_EQ(argumentErrorOf([&] { c.setGlassLook(std::nullopt, 1.5); }), u"Ajuste do vidro inválido."_s);
    // NaN compares false with both limits, so a check that only looks for values below or above
    // the range would let it through.
    EXPECT_EQ(argumentErrorOf([&] { c.setGlassLook(std::nan(""), std::nullopt); }),
              u"Ajuste do vidro inválido."_s);
    EXPECT_EQ(prefs(c).glassBlur, 0.3);

    c.dispose();
    // The value is flipped so that a setter still working after disposal would show up as a
    // difference.
    c.setCardsGlass(!prefs(c).cardsGlass);
    c.setBrandTheme(BrandTheme::tirven == prefs(c).brandTheme ? kBrandThemes.back() : BrandTheme::tirven);
    EXPECT_EQ(c.state()->preferences().cardsGlass, StudyPreferences{}.cardsGlass);
}

TEST_F(PreferencesTest, characterBringsItsOwnWallpaper)
{
    StudyController &c = controller();
    c.setWallpaper(Wallpaper::plain);
    settle();
    // Choosing the current character again must not count. With the plain wallpaper and the mage,
    // that leaves exactly two saves and two notifications.
    c.setCharacter(CharacterTheme::book); // already the character
    c.setCharacter(CharacterTheme::mage);
    EXPECT_EQ(prefs(c).character, CharacterTheme::mage);
    EXPECT_EQ(prefs(c).wallpaper, Wallpaper::mage);
    settle();
    EXPECT_EQ(repository.saves.size(), 2u);
    EXPECT_EQ(notifications, 2);

    // Switching to book keeps the custom wallpaper, while switching to tir replaces it with the
    // character's own.
    c.setWallpaper(Wallpaper::custom);
    c.setCharacter(CharacterTheme::book);
    EXPECT_EQ(prefs(c).wallpaper, Wallpaper::custom);
    c.setCharacter(CharacterTheme::tir);
    EXPECT_EQ(prefs(c).wallpaper, Wallpaper::tir);
}

// Encodes a one-colour square in memory. Different sides give different images, so the two files
// of a wallpaper can be told apart.
QByteArray png(int side)
{
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(0xff204060);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

TEST_F(PreferencesTest, customWallpaperIsWrittenThenChosenEveryTime)
{
    TempDir temp;
    FileWallpaperStore store(temp.file(u"wallpaper"_s));
    StudyController c({.repository = repository, .wallpapers = &store}, sampleState(), clock);
    int seen = 0;
    c.addListener([&] { ++seen; });
    const WallpaperFiles files = WallpaperFiles::make(png(8), png(6));
    syncWait(c.setCustomWallpaper(files));
    // Advancing by zero runs the save that is already due, so the second call gets a save of its
    // own.
    clock.advance(0);
    syncWait(c.setCustomWallpaper(files));
    clock.advance(0);
    // The same files were set twice and the chosen wallpaper did not change the second time, yet
    // the revision, the listeners and the saves each count both calls.
    EXPECT_EQ(c.wallpaperRevision(), 2);
    EXPECT_EQ(c.state()->preferences().wallpaper, Wallpaper::custom);
    EXPECT_EQ(seen, 2);
    EXPECT_EQ(repository.saves.size(), 2u);
    EXPECT_EQ(temp.read(u"wallpaper/wallpaper.png"_s), files.image());

    // A failed write raises and changes nothing.
    FileWallpaperStore blocked(temp.write(u"in-the-way"_s, "file"));
    // The store's path is an ordinary file here, so no wallpaper can be written beneath it.
    StudyController d({.repository = repository, .wallpapers = &blocked}, sampleState(), clock);
    EXPECT_THROW(syncWait(d.setCustomWallpaper(files)), FileSystemError);
    // The write comes before any change to the state, so after a failure the revision is still 0
    // and the old wallpaper is still chosen.
    EXPECT_EQ(d.wallpaperRevision(), 0);
    EXPECT_EQ(d.state()->preferences().wallpaper, Wallpaper::library);
}

} // namespace
} // namespace tirven::test
