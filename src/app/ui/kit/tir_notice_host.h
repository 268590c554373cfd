// The window's host of transient notices: one notice at a time at the bottom of
// its area, the next one waiting until the current one has left. Display times
// run on the injectable clock; the fades honour reduced motion.
#pragma once

#include "base/clock.h"

#include <QPointer>
#include <QWidget>

#include <deque>
#include <functional>

class QGraphicsOpacityEffect;
class QLabel;
class QVariantAnimation;

namespace tirven {

class TirButton;
class TirNoticeHost;
struct TirNoticeTheme;

/** One notice: a message and an optional action, shown by a TirNoticeHost. Key "notice". */
class TirNotice final : public QWidget {
    Q_OBJECT

public:
    [[nodiscard]] QString message() const;
    /** The action's button, or null; key "notice-action". */
    [[nodiscard]] TirButton *action() const { return _action; }
    [[nodiscard]] bool isShowing() const { return _showing; }
    [[nodiscard]] bool isClosing() const { return _closing; }
    /** Leaves with its exit motion (or drops out of the queue); runs the closed callbacks once gone. */
    void close();
    /** Called once when the notice has left, whatever closed it. */
    void onClosed(std::function<void()> callback) { _closed.push_back(std::move(callback)); }

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    friend class TirNoticeHost;
    TirNotice(TirNoticeHost &host, const QString &message, const QString &actionLabel,
              std::function<void()> action, qint64 durationMs, QWidget *parent);
    void applyTheme(const TirNoticeTheme &theme);

    TirNoticeHost &_host;
    QLabel *_text;
    TirButton *_action = nullptr;
    std::function<void()> _onAction;
    qint64 _durationMs;
    bool _showing = false;
    bool _closing = false;
    Timer _timeout;
    QVariantAnimation *_fade = nullptr;
    QGraphicsOpacityEffect *_opacity = nullptr;
    std::vector<std::function<void()>> _closed;
    QColor _background;
    QColor _border;
    qreal _radius = 12;
};

class TirNoticeHost final : public QObject {
    Q_OBJECT

public:
    static constexpr int kFadeMs = 250;

    /** Hosts the notices of `area` (placed over its bottom edge). */
    explicit TirNoticeHost(QWidget *area, Clock &clock = systemClock());
    ~TirNoticeHost() override;

    /** The host of `widget`'s nearest area that has one, or null. */
    [[nodiscard]] static TirNoticeHost *of(const QWidget *widget);

    /**
     * Queues a notice; it shows once the notices before it have left and closes after
     * `durationMs`, even though it has an action. The action closes it too.
     */
    TirNotice *showNotice(const QString &message, const QString &actionLabel = {},
                          std::function<void()> action = {}, qint64 durationMs = 4'000);
    /** Sends the current notice away with its exit motion. */
    void hideCurrent();
    /** The notice on screen (or entering or leaving), or null. */
    [[nodiscard]] TirNotice *current() const { return _current; }
    [[nodiscard]] QWidget *area() const { return _area; }
    [[nodiscard]] Clock &clock() const { return _clock; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class TirNotice;
    void showNext();
    void place(TirNotice *notice) const;
    void closeNotice(TirNotice *notice);
    void gone(TirNotice *notice);

    QWidget *_area;
    Clock &_clock;
    TirNotice *_current = nullptr;
    std::deque<TirNotice *> _queue;
};

} // namespace tirven
