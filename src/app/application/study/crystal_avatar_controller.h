// Mirrors the accent theme, the character and whether a study block runs to the host's desktop
// avatar. Each change is one call, sent after the previous call's reply, in the order the
// changes came; a failed call is dropped and the chain goes on.
#pragma once

#include "base/async.h"
#include "base/listenable.h"
#include "domain/settings/brand_theme.h"
#include "domain/settings/character_theme.h"
#include "platform/settings/crystal_avatar.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

namespace tirven {

class StudyController;

class CrystalAvatarController {
public:
    /** Starts listening to `study` and sends the current theme, character and activity. */
    CrystalAvatarController(StudyController &study, WindowsCrystalAvatar avatar);
    /** Disposes, if that has not happened yet. */
    ~CrystalAvatarController();
    CrystalAvatarController(const CrystalAvatarController &) = delete;
    CrystalAvatarController &operator=(const CrystalAvatarController &) = delete;

    /** Stops listening; hides the avatar when it was last shown. */
    void dispose();

    [[nodiscard]] bool isDisposed() const { return _disposed; }

private:
    void changed();
    void send(std::function<QCoro::Task<>(const WindowsCrystalAvatar &)> call);

    QPointer<StudyController> _study;
    ListenerId _listener = 0;
    WindowsCrystalAvatar _avatar;
    // What was queued last, not what the host acknowledged.
    std::optional<bool> _lastActive;
    std::optional<BrandTheme> _lastTheme;
    std::optional<CharacterTheme> _lastCharacter;
    bool _disposed = false;
    // Shared with the calls still on their way, which may outlive the controller.
    std::shared_ptr<SerialChain> _chain = std::make_shared<SerialChain>();
};

} // namespace tirven
