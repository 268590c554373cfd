// The app's fonts: the display style of titles and figures, and the font files of the asset
// bundle, which are the only source of the app's families (nothing is downloaded).
#pragma once

#include "core/text_style.h"

#include <QCoro/QCoroTask>

namespace tirven {

class AppFonts {
public:
    /** "Cormorant Garamond" 600, 44 px, line height 1.08, 0xFFF4F0FA, tabular figures. Made
     *  on the first read, which also registers the two font licences. */
    [[nodiscard]] static const TextStyle &studyDisplay();
    /** Makes the display style and loads every font file of "assets/fonts/". */
    [[nodiscard]] static QCoro::Task<> prepare();
    /** Starts reading the font files in a worker, for a `prepare` that comes later; the asset
     *  folder must be set. */
    static void prefetch();
};

} // namespace tirven
