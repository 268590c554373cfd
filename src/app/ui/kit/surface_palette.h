// The fixed tone record of each app theme: every surface of every page takes
// its colour from one of these, never from a literal of its own.
#pragma once

#include "domain/settings/app_theme.h"
#include "domain/settings/brand_theme.h"

#include <QRgb>

#include <optional>

namespace tirven {

struct SurfaceTones {
    QRgb canvas = 0; // deepest background
    QRgb inset = 0; // text fields, wells inside panels
    QRgb panel = 0; // every panel
    QRgb raised = 0; // notices
    QRgb highest = 0; // popup menus, portrait backgrounds
    QRgb selected = 0; // a selected item
    QRgb border = 0; // dividers, popup-menu outlines
    QRgb controlBorder = 0; // outline of inputs
    std::optional<QRgb> glassTint; // optional tint of frosted glass
};

/** The tones of an app theme. */
[[nodiscard]] const SurfaceTones &surfaceTones(AppTheme theme);

} // namespace tirven
