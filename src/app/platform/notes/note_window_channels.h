// The app's ends of the floating note channels. The main engine opens, titles, feeds and closes
// floating windows over tirvenapp/note-windows and answers their relayed requests there; each
// window's engine reads, saves and pastes over its own tirvenapp/floating-note.
#pragma once

#include "base/value.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>

namespace tirven {

class BinaryMessenger;
class MethodChannel;

/** The main engine's client of tirvenapp/note-windows. */
class WindowsNoteWindows final {
public:
    /** Answers a relayed request: the method, the window's key and its payload (null when the
     *  window sent none). An exception of the program's own kinds becomes an error reply. */
    using Handler = std::function<QCoro::Task<Value>(QString method, QString key, Value payload)>;

    /** `messenger` must outlive the client and every call. */
    explicit WindowsNoteWindows(BinaryMessenger &messenger);
    ~WindowsNoteWindows();
    WindowsNoteWindows(const WindowsNoteWindows &) = delete;
    WindowsNoteWindows &operator=(const WindowsNoteWindows &) = delete;

    /** True when the window was made and shown, or an open one was brought to the front. */
    [[nodiscard]] QCoro::Task<bool> open(QString key, QString title) const;
    [[nodiscard]] QCoro::Task<> close(QString key) const;
    /** `snapshot` is a snapshot's map or the gone marker. */
    [[nodiscard]] QCoro::Task<> publish(QString key, Value snapshot) const;
    /** `rgb` is 0xRRGGBB. */
    [[nodiscard]] QCoro::Task<> setAccent(qint32 rgb) const;
    [[nodiscard]] QCoro::Task<> setTitle(QString key, QString title) const;

    /** Installs the handler of the host's calls; an empty one removes it. */
    void listen(Handler handler);

private:
    BinaryMessenger *_messenger;
    std::unique_ptr<MethodChannel> _incoming;
};

/** A floating window's client of tirvenapp/floating-note. Replies are returned unread: the
 *  window's session checks them. Error replies arrive as PlatformException. */
class ChannelFloatingNoteBridge final {
public:
    explicit ChannelFloatingNoteBridge(BinaryMessenger &messenger);
    ~ChannelFloatingNoteBridge();
    ChannelFloatingNoteBridge(const ChannelFloatingNoteBridge &) = delete;
    ChannelFloatingNoteBridge &operator=(const ChannelFloatingNoteBridge &) = delete;

    /** A snapshot's map, or null when the page is gone. */
    [[nodiscard]] QCoro::Task<Value> read() const;
    [[nodiscard]] QCoro::Task<Value> save(qint64 base, QString documentText) const;
    [[nodiscard]] QCoro::Task<Value> paste(qint64 base, qint64 start, qint64 end) const;
    /** The PNG bytes of an image of the page; empty when there are none. */
    [[nodiscard]] QCoro::Task<QByteArray> image(QString id) const;

    /** Handles the host's "snapshot" (handed to `received`, which may refuse by throwing) and
     *  "prepareClose" (answered with what `prepareClose` gives); other methods are not
     *  implemented. */
    void listen(std::function<QCoro::Task<bool>()> prepareClose, std::function<void(const Value &)> received);

private:
    BinaryMessenger *_messenger;
    std::unique_ptr<MethodChannel> _incoming;
};

} // namespace tirven
