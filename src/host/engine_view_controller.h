// The engine of one window: the content view that the app fills, the linked messengers of its
// channels, the app library's entry point and the frames. While the window is hidden a frame
// is drawn off screen, so the host can show the window once there is something to see.
#pragma once

#include "base/engine.h"
#include "base/messenger_link.h"
#include "base/method_channel.h"
#include "host/engine_project.h"

#include <QPointer>
#include <QSize>
#include <QWidget>

#include <functional>
#include <memory>

namespace tirven {

class EngineViewController final : public Engine {
public:
    explicit EngineViewController(EngineProject project);
    ~EngineViewController() override;

    /** Loads the app library, resolves the project's entry point and creates the view of
     *  `size`; the entry point runs from the event loop. False when anything is missing. */
    bool create(QSize size);
    /** The same with an entry point given directly (for tests, and engines without a library). */
    bool create(QSize size, EngineEntryPoint entry);

    /** The content view; the host makes it the child of its window. */
    [[nodiscard]] QWidget *view() const { return _view; }
    /** The host's end of the channels. */
    [[nodiscard]] BinaryMessenger &hostMessenger() { return _link.hostSide(); }

    /** Runs `callback` once, after the next frame has been drawn. */
    void onNextFrame(std::function<void()> callback);
    /** Asks for a frame; it is drawn once the app has mounted a root view. */
    void forceRedraw();

    BinaryMessenger &messenger() override { return _link.appSide(); }
    void setRootView(QWidget *view) override;
    [[nodiscard]] QWidget *rootView() const override;
    [[nodiscard]] QString assetFolder() const override { return _project.assetFolder; }

private:
    void runEntryPoint();
    void drawFrame();

    class LinkOwner;

    EngineProject _project;
    // Held by a child object, so the link goes when the engine's QObject deletes its children:
    // by then every QPointer to the engine reads null, and an app coroutine that the closing
    // link resumes (with an empty reply) sees the engine gone instead of reading its members
    // as they are destroyed.
    MessengerLink &_link;
    std::unique_ptr<MethodChannel> _platform;
    EngineEntryPoint _entry = nullptr;
    QPointer<QWidget> _view;
    QPointer<QWidget> _root;
    std::vector<std::function<void()>> _frameCallbacks;
    bool _frameScheduled = false;
};

} // namespace tirven
