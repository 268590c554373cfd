// How the sidebar asks the settings page to open the local profile's editor: one pending flag
// that the profile panel takes once it is on screen, so a request made while the page is still
// opening is served as soon as the panel can show the editor.
#pragma once

#include "base/listenable.h"

#include <utility>

namespace tirven {

class ProfileEditRequest final : public ChangeNotifier {
public:
    /** Sets the pending flag and notifies. */
    void ask()
    {
        _pending = true;
        notifyListeners();
    }
    /** Gives the pending flag and clears it. */
    [[nodiscard]] bool take() { return std::exchange(_pending, false); }
    [[nodiscard]] bool pending() const { return _pending; }

private:
    bool _pending = false;
};

} // namespace tirven
