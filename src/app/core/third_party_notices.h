// The licence notices of the techniques, texts and icon sets the app uses, registered once
// with the licence registry, in a fixed order.
#pragma once

namespace tirven {

class ThirdPartyNotices {
public:
    /** Adds the seven notices on the first call; later calls do nothing. */
    static void registerNotices();
};

} // namespace tirven
