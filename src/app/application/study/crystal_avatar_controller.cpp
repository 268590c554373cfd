#include "application/study/crystal_avatar_controller.h"

#include "application/study/study_controller.h"

namespace tirven {

namespace {

using AvatarCall = std::function<QCoro::Task<>(const WindowsCrystalAvatar &)>;

// A free coroutine: it holds the chain and its own copy of the client while it waits, and swallows
// every failure so the next call still goes.
QCoro::Task<> crystalAvatarSend(std::shared_ptr<SerialChain> chain, WindowsCrystalAvatar avatar,
                                AvatarCall call)
{
    auto op = [avatar, call = std::move(call)] { return call(avatar); };
    QCoro::Task<> queued = chain->run(std::move(op));
    try {
        co_await std::move(queued);
    } catch (...) {
        // The avatar keeps its previous state; the next change sends again.
    }
}

} // namespace

CrystalAvatarController::CrystalAvatarController(StudyController &study, WindowsCrystalAvatar avatar)
    : _study(&study)
    , _avatar(avatar)
{
    _listener = study.addListener([this] { changed(); });
    changed();
}

CrystalAvatarController::~CrystalAvatarController()
{
    dispose();
}

void CrystalAvatarController::dispose()
{
    if (_disposed)
        return;
    if (_study)
        _study->removeListener(_listener);
    _disposed = true;
    changed();
}

void CrystalAvatarController::changed()
{
    if (!_disposed && _study) {
        const StudyPreferences &preferences = _study->state()->preferences();
        if (_lastTheme != preferences.brandTheme) {
            const BrandTheme theme = preferences.brandTheme;
            _lastTheme = theme;
            send([theme](const WindowsCrystalAvatar &avatar) { return avatar.setTheme(theme); });
        }
        if (_lastCharacter != preferences.character) {
            const CharacterTheme character = preferences.character;
            _lastCharacter = character;
            send([character](const WindowsCrystalAvatar &avatar) { return avatar.setCharacter(character); });
        }
    }
    const bool active = !_disposed && _study && _study->activeBlockId().has_value();
    if (_lastActive != active) {
        // Disposing before anything was ever shown sends nothing.
        if (_disposed && !_lastActive.value_or(false))
            return;
        _lastActive = active;
        send([active](const WindowsCrystalAvatar &avatar) { return avatar.setActive(active); });
    }
}

void CrystalAvatarController::send(AvatarCall call)
{
    (void)crystalAvatarSend(_chain, _avatar, std::move(call));
}

} // namespace tirven
