// tirvenapp/title-bar: the caption colour and the wordmark's tint of the main window.
#pragma once

#include "base/method_codec.h"

namespace tirven {

class Win32Window;

/** Handles a call of tirvenapp/title-bar for `window`. */
[[nodiscard]] MethodReply handleTitleBar(Win32Window &window, const MethodCall &call);

} // namespace tirven
