#include "ui/pages/sessions/session_clock_region.h"

#include "application/study/study_controller.h"
#include "ui/kit/keyboard_path.h"

#include <QVBoxLayout>

namespace tirven {

SessionClockRegion::SessionClockRegion(StudyController &controller, Builder builder, bool live,
                                       QWidget *parent)
    : QWidget(parent)
    , _controller(&controller)
    , _builder(std::move(builder))
    , _live(live)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _listener = controller.secondTicks().addListener([this] { tick(); });
    rebuild();
}

SessionClockRegion::~SessionClockRegion()
{
    if (_controller)
        _controller->secondTicks().removeListener(_listener);
}

void SessionClockRegion::tick()
{
    // A region out of sight (a hidden page, a closed section) stays as it is.
    if (!_live || !isVisible())
        return;
    rebuild();
}

void SessionClockRegion::rebuild()
{
    if (_building) {
        // Asked again while building: once more, after this build has ended.
        if (!_pending) {
            _pending = true;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    _pending = false;
                    rebuild();
                },
                Qt::QueuedConnection);
        }
        return;
    }
    _building = true;
    QWidget *next = _builder ? _builder() : nullptr;
    if (_content) {
        // Later, not now: the rebuild may run inside an event of a widget in the old content.
        layout()->removeWidget(_content);
        _content->hide();
        _content->deleteLater();
    }
    _content = next;
    if (_content) {
        layout()->addWidget(_content);
        placeContentInKeyboardPath(this, _content);
    }
    _building = false;
}

} // namespace tirven
