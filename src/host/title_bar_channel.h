// tirvenapp/title-bar: the caption colour and the wordmark's tint of the main window; the caption
// colour is the floating note windows' as well.
#pragma once

#include "base/method_codec.h"

namespace tirven {

class NoteWindowManager;
class Win32Window;

/** Handles a call of tirvenapp/title-bar for `window`; a caption colour also goes to `notes`. */
[[nodiscard]] MethodReply handleTitleBar(Win32Window &window, const MethodCall &call,
                                         NoteWindowManager *notes = nullptr);

} // namespace tirven
