// The app's text font: "Manrope" with the system fallbacks, at a pixel size
// and weight (figures use the display style of the app fonts instead).
#pragma once

#include <QFont>
#include <QStringList>

namespace tirven {

struct TirFonts {
    /** "Manrope", "Segoe UI", "Segoe UI Symbol", "Segoe UI Emoji". */
    [[nodiscard]] static QStringList families();
    /** The app font at `pixelSize` logical pixels, CSS weight (400, 600…) and letter spacing in pixels. */
    [[nodiscard]] static QFont text(qreal pixelSize, int weight = 400, qreal letterSpacing = 0);
};

} // namespace tirven
