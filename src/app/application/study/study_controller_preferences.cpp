// Setters of one preference each. Validation comes first, so even a disposed controller raises
// the message; most setters then do nothing when disposed or when the value is the current one.
#include "application/study/study_controller.h"

#include "base/errors.h"
#include "data/settings/wallpaper_store.h"
#include "domain/settings/preference_rules.h"

#include <QPointer>

#include <utility>

namespace tirven {

bool StudyController::setPreferences(const StudyPreferences &preferences)
{
    if (preferences == _state->preferences())
        return false;
    commit(makeRef<StudyState>(_state->copyWith({.preferences = preferences})));
    return true;
}

void StudyController::setSessionView(const QString &view)
{
    validateSessionView(view);
    (void)setPreferences(_state->preferences().copyWith({.sessionView = view}));
}

void StudyController::setHideGoalCountdown(bool hide)
{
    // Not through setPreferences: the current value too is saved and announced.
    commit(makeRef<StudyState>(
        _state->copyWith({.preferences = _state->preferences().copyWith({.hideGoalCountdown = hide})})));
}

void StudyController::setDailyGoal(int minutes)
{
    validateDailyGoal(minutes);
    if (!_disposed)
        (void)setPreferences(_state->preferences().copyWith({.dailyGoalMinutes = minutes}));
}

void StudyController::setRestWeekdays(const QList<int> &days)
{
    QList<int> normalized = normalizedRestWeekdays(days);
    if (!_disposed)
        (void)setPreferences(_state->preferences().copyWith({.restWeekdays = std::move(normalized)}));
}

void StudyController::setBrandTheme(BrandTheme theme)
{
    if (!_disposed)
        (void)setPreferences(_state->preferences().copyWith({.brandTheme = theme}));
}

void StudyController::setAppTheme(AppTheme theme)
{
    if (!_disposed)
        (void)setPreferences(_state->preferences().copyWith({.appTheme = theme}));
}

void StudyController::setCharacter(CharacterTheme character)
{
    const StudyPreferences &current = _state->preferences();
    if (_disposed || current.character == character)
        return;
    (void)setPreferences(
        current.copyWith({.wallpaper = chosenWith(current.wallpaper, character), .character = character}));
}

void StudyController::setWallpaper(Wallpaper wallpaper)
{
    if (!_disposed)
        (void)setPreferences(_state->preferences().copyWith({.wallpaper = wallpaper}));
}

QCoro::Task<> StudyController::setCustomWallpaper(WallpaperFiles files)
{
    // Nothing is written while a restore runs, and a restore that began during the write refuses
    // the choice: its commit would be dropped, and the student told the wallpaper was set. One
    // that also ended meanwhile replaced the state the choice was made on: refused as well.
    if (_restoring)
        throw StateError(kRestoringText);
    const QPointer<StudyController> alive(this);
    const qint64 revision = _dataRevision;
    co_await _stores.wallpapers->write(std::move(files));
    if (!alive || _disposed)
        co_return;
    if (_restoring || _dataRevision != revision)
        throw StateError(kRestoringText);
    // Raised even when the custom wallpaper was already chosen: the shell reloads the new picture.
    commit(makeRef<StudyState>(_state->copyWith(
               {.preferences = _state->preferences().copyWith({.wallpaper = Wallpaper::custom})})),
           {.wallpaper = true});
}

void StudyController::setGlassLook(std::optional<double> blur, std::optional<double> transparency)
{
    validateGlassValue(blur);
    validateGlassValue(transparency);
    if (_disposed)
        return;
    const StudyPreferences &current = _state->preferences();
    (void)setPreferences(
        current.copyWith({.glassBlur = blur.value_or(current.glassBlur),
                          .glassTransparency = transparency.value_or(current.glassTransparency)}));
}

void StudyController::setCardsGlass(bool on)
{
    if (!_disposed)
        (void)setPreferences(_state->preferences().copyWith({.cardsGlass = on}));
}

void StudyController::setReportLines(bool on)
{
    if (!_disposed)
        (void)setPreferences(_state->preferences().copyWith({.reportLines = on}));
}

void StudyController::setEmbers(bool on)
{
    if (!_disposed)
        (void)setPreferences(_state->preferences().copyWith({.embers = on}));
}

void StudyController::setButterflies(bool on)
{
    if (!_disposed)
        (void)setPreferences(_state->preferences().copyWith({.butterflies = on}));
}

void StudyController::setSessionSmoke(bool on)
{
    if (!_disposed)
        (void)setPreferences(_state->preferences().copyWith({.sessionSmoke = on}));
}

} // namespace tirven
