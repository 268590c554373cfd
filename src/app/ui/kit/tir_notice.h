// Undo notices: a short message with "Desfazer" for 6 s after a destructive or
// bulk edit, also undone once by Ctrl+Z through the nearest TirUndoScope; and
// the placement of notices in the window's bottom-right corner.
#pragma once

#include "ui/kit/tir_theme.h"

#include <functional>

class QWidget;

namespace tirven {

class TirNotice;

constexpr qint64 kUndoNoticeMs = 6'000;

/**
 * Replaces the notice shown by `context`'s notice host with `message` and "Desfazer";
 * the button and Ctrl+Z share one action, so `undo` runs at most once. Returns the
 * notice (null when `context` has no notice host).
 */
TirNotice *showUndoNotice(QWidget *context, const QString &message, std::function<void()> undo);

/** `theme` with notices placed 440 wide in the bottom-right corner of a window `width` wide. */
[[nodiscard]] TirThemeRef tirNoticeInCorner(const TirThemeData &theme, qreal width);

} // namespace tirven
