// The host's desktop avatar, reached over tirvenapp/crystal-avatar: which accent theme and which
// character it shows, and whether it is on the desktop at all.
#pragma once

#include "domain/settings/brand_theme.h"
#include "domain/settings/character_theme.h"

#include <QCoroTask>

namespace tirven {

class BinaryMessenger;

/** One method call per operation; each completes when the host replied, and a refusal or a
 *  missing channel arrives as the call's error. */
class WindowsCrystalAvatar {
public:
    /** `messenger` must outlive every call. */
    explicit WindowsCrystalAvatar(BinaryMessenger &messenger)
        : _messenger(&messenger)
    {
    }

    [[nodiscard]] QCoro::Task<> setTheme(BrandTheme theme) const;
    [[nodiscard]] QCoro::Task<> setCharacter(CharacterTheme character) const;
    [[nodiscard]] QCoro::Task<> setActive(bool active) const;

private:
    BinaryMessenger *_messenger;
};

} // namespace tirven
