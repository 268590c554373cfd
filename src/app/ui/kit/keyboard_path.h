// Widgets made after their window join the end of its keyboard (Tab) path. A holder that makes
// its content anew puts the new content's stretch of the path back where the holder stands.
#pragma once

class QWidget;

namespace tirven {

/** Moves `content`, just added to `holder` and so the last stretch of the window's keyboard path,
    with all it holds, to right after `holder` in the path. Nothing moves when the content holds
    no stop, stands there already or is not the path's last stretch, or while `holder` is a window
    of its own (the path then moves with the holder when it joins a window). */
void placeContentInKeyboardPath(QWidget *holder, QWidget *content);

/** Moves `content`, with all it holds, to right after `anchor` in the keyboard path of their
    window: after what `anchor` holds too, unless `content` is among it. For a list whose items
    come and go, each new item placed after the one before it. Nothing moves when the content
    holds no stop or stands there already, when the two are in different windows, or when a
    focus proxy is involved. */
void placeInKeyboardPathAfter(QWidget *anchor, QWidget *content);

} // namespace tirven
