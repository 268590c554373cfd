#include "host/engine_view_controller.h"

#include <QApplication>
#include <QLibrary>
#include <QResizeEvent>
#include <QTimer>

#include <vector>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

// The content view: its one child, the app's root view, always fills it.
class EngineView final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        for (QWidget *child : findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            child->setGeometry(QRect(QPoint(0, 0), event->size()));
    }
};

} // namespace

class EngineViewController::LinkOwner final : public QObject {
public:
    using QObject::QObject;
    MessengerLink link;
};

EngineViewController::EngineViewController(EngineProject project)
    : _project(std::move(project))
    , _link((new LinkOwner(this))->link)
{
    // The engine's own platform services; the app's quiet binding answers the alert sound
    // itself, so this is only reached by engines without it.
    _platform = std::make_unique<MethodChannel>(hostMessenger(), Engine::platformChannel(),
                                                JsonMethodCodec::instance());
    _platform->setMethodCallHandler([](const MethodCall &call) {
        if (call.method == u"SystemSound.play"_s) {
            QApplication::beep();
            return MethodReply::success();
        }
        return MethodReply::notImplemented();
    });
}

EngineViewController::~EngineViewController()
{
    delete _view.data();
}

bool EngineViewController::create(QSize size)
{
    // The library stays loaded for the life of the process: widgets and objects made by its
    // code may outlive this engine during shutdown.
    QLibrary library(_project.appLibrary);
    if (!library.load()) {
        qWarning("%s", qUtf8Printable(library.errorString()));
        return false;
    }
    const auto entry = reinterpret_cast<EngineEntryPoint>(
        library.resolve(entryPointSymbol(_project.entryPoint).constData()));
    if (!entry)
        return false;
    return create(size, entry);
}

bool EngineViewController::create(QSize size, EngineEntryPoint entry)
{
    if (!entry || _view)
        return false;
    _entry = entry;
    _view = new EngineView;
    _view->setAttribute(Qt::WA_StyledBackground, false);
    _view->resize(size);
    QTimer::singleShot(0, this, [this] { runEntryPoint(); });
    return true;
}

void EngineViewController::runEntryPoint()
{
    std::vector<const char *> argv;
    argv.reserve(_project.arguments.size());
    for (const QByteArray &argument : std::as_const(_project.arguments))
        argv.push_back(argument.constData());
    _entry(this, argv.data(), int(argv.size()));
}

void EngineViewController::setRootView(QWidget *view)
{
    if (_root == view)
        return;
    if (_root)
        _root->deleteLater();
    _root = view;
    if (view && _view) {
        view->setParent(_view);
        view->setGeometry(_view->rect());
        view->show();
    }
    forceRedraw();
}

QWidget *EngineViewController::rootView() const
{
    return _root;
}

void EngineViewController::onNextFrame(std::function<void()> callback)
{
    _frameCallbacks.push_back(std::move(callback));
    forceRedraw();
}

void EngineViewController::forceRedraw()
{
    if (_frameScheduled)
        return;
    _frameScheduled = true;
    QTimer::singleShot(0, this, [this] {
        _frameScheduled = false;
        drawFrame();
    });
}

void EngineViewController::drawFrame()
{
    if (!_view || !_root)
        return;
    // Hidden (the window waits for this frame to be shown), the view has nowhere to draw: a
    // picture made off screen would be thrown away, and the window's first paint, right after the
    // callbacks show it, is the frame.
    if (_view->isVisible())
        _view->repaint();
    auto callbacks = std::exchange(_frameCallbacks, {});
    for (auto &callback : callbacks)
        callback();
}

} // namespace tirven
