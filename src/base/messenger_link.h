// Two messengers joined back to back: what one side sends reaches the handler the other side
// registered. Delivery and replies go through the event loop, never inside the caller's stack,
// and only bytes cross, so the two sides share no objects.
#pragma once

#include "base/binary_messenger.h"

#include <QHash>
#include <QObject>

#include <memory>

namespace tirven {

class MessengerLink {
public:
    MessengerLink();
    ~MessengerLink();
    MessengerLink(const MessengerLink &) = delete;
    MessengerLink &operator=(const MessengerLink &) = delete;

    /** The host's end: it registers the native handlers and sends to the app. */
    [[nodiscard]] BinaryMessenger &hostSide();
    /** The app's end: it sends to the host and registers the app's handlers. */
    [[nodiscard]] BinaryMessenger &appSide();

private:
    class End;
    // Owns the queued deliveries: destroying the link drops the ones not yet delivered, and
    // their senders resume with an empty reply.
    QObject _context;
    std::unique_ptr<End> _host;
    std::unique_ptr<End> _app;
};

} // namespace tirven
