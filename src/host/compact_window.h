// The mini timer: the main window turned into a small always-on-top window in the top-right
// corner of its screen's work area, and back to where and how it was.
#pragma once

#include "base/method_codec.h"

#include <QPointer>
#include <QRect>
#include <QWidget>

namespace tirven {

/** Where the window was before it became compact. */
struct SavedPlacement {
    QRect normalGeometry;
    bool maximised = false;
    bool visible = false; // false: the window goes back hidden
};

struct CompactWindowState {
    QPointer<QWidget> window;
    bool active = false;
    bool wasTopmost = false;
    SavedPlacement placement;
};

/** The compact window's frame in `workArea` (logical units): a 320 x 240 content area plus
 *  the caption band and the frame's borders, 16 units from the top-right corner. */
[[nodiscard]] QRect compactWindowGeometry(QRect workArea, int captionHeight = 40, int sideBorder = 4);

class CompactWindow {
public:
    explicit CompactWindow(QWidget *mainWindow)
        : _mainWindow(mainWindow)
    {
    }

    /** Handles a call of tirvenapp/compact-window. */
    [[nodiscard]] MethodReply handle(const MethodCall &call);
    /** Each returns the failure's message, empty on success. */
    QString enter();
    QString exit();

    [[nodiscard]] const CompactWindowState &state() const { return _state; }

private:
    QPointer<QWidget> _mainWindow;
    CompactWindowState _state;
};

} // namespace tirven
