// The part of a screen that shows the running time: while live and shown, it builds its
// content again at each whole second of the running block, so the rest of the page never
// redraws once a second. Otherwise it builds once, and again whenever its owner asks.
#pragma once

#include "base/listenable.h"

#include <QPointer>
#include <QWidget>

#include <functional>

namespace tirven {

class StudyController;

class SessionClockRegion final : public QWidget {
public:
    using Builder = std::function<QWidget *()>;

    SessionClockRegion(StudyController &controller, Builder builder, bool live, QWidget *parent = nullptr);
    ~SessionClockRegion() override;

    void setLive(bool live) { _live = live; }
    [[nodiscard]] bool isLive() const { return _live; }
    /** Builds the content again now (the owner's own redraw). */
    void rebuild();
    [[nodiscard]] QWidget *content() const { return _content; }

private:
    void tick();

    QPointer<StudyController> _controller;
    ListenerId _listener = 0;
    Builder _builder;
    bool _live;
    bool _building = false;
    bool _pending = false;
    QPointer<QWidget> _content;
};

} // namespace tirven
