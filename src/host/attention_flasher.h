// The flashing taskbar button of tirvenapp/session-attention: it asks for the user's attention
// only while another program is in front, and remembers which window owns the signal.
#pragma once

#include "base/method_codec.h"

#include <QPointer>
#include <QWidget>

#include <functional>

namespace tirven {

class AttentionFlasher {
public:
    /** Replaceable system calls: flash a window until it is activated, stop that, and
     *  whether one of this program's windows is in front. */
    struct System {
        std::function<void(QWidget *)> flash;
        std::function<void(QWidget *)> stopFlash;
        std::function<bool()> foregroundIsOurs;

        [[nodiscard]] static System real();
    };

    explicit AttentionFlasher(System system = System::real())
        : _system(std::move(system))
    {
    }

    /** Each returns the failure's message, empty on success. */
    QString start(QWidget *window);
    QString stop(QWidget *window);

    [[nodiscard]] QWidget *owner() const { return _owner; }

private:
    System _system;
    QPointer<QWidget> _owner;
};

/** Handles a call of tirvenapp/session-attention for `mainWindow`. */
[[nodiscard]] MethodReply handleSessionAttention(AttentionFlasher &flasher, QWidget *mainWindow,
                                                 const MethodCall &call);

} // namespace tirven
