// An in-window modal dialog: a barrier over the app's content view and the dialog's
// content centred on it, growing and fading in and out together. Input stays
// inside while it is open; focus moves in on opening and back on closing, and
// while it is the topmost dialog the keyboard never lands on what lies behind it.
#pragma once

#include "ui/kit/tir_window_grow.h"

#include <QCoroTask>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <coroutine>
#include <functional>
#include <memory>

class QGraphicsOpacityEffect;
class QVariantAnimation;

namespace tirven {

class TirDialogRoute final : public QWidget {
    Q_OBJECT

public:
    /** Builds the dialog's content; the route owns what it returns. */
    using Builder = std::function<QWidget *(TirDialogRoute &route)>;

    struct Options {
        /** A click on the barrier or Escape dismisses the dialog (with a null result). */
        bool barrierDismissible = true;
        /** No motion at all and no grow wrapper. */
        bool instant = false;
        /** Deleted in this order once the closing motion has completely finished. */
        QList<QObject *> owned;
    };

    /** The black-54 % barrier of dialogs. */
    static constexpr QRgb kBarrier = 0x8A000000;

    /** Opens over the content view of `context` (`overlayHostOf`), with the nearest theme of
     *  `context` carried in. */
    static TirDialogRoute *open(QWidget *context, const Builder &builder, Options options);
    /** The route that holds `widget`, or null. */
    [[nodiscard]] static TirDialogRoute *of(const QWidget *widget);

    ~TirDialogRoute() override;

    /** Closes with `result` (a null QVariant means dismissed); the first call wins. */
    void pop(const QVariant &result = {});
    /** Completes with the result as soon as the route pops (before its closing motion ends). */
    [[nodiscard]] QCoro::Task<QVariant> result();

    [[nodiscard]] bool isClosing() const { return _closing; }
    /** No dialog opened later lies over this one (a closing one no longer counts). */
    [[nodiscard]] bool isTopmost() const;
    [[nodiscard]] bool isBarrierDismissible() const { return _options.barrierDismissible; }
    [[nodiscard]] bool isInstant() const { return _options.instant; }
    /** The route's animation value: 0 closed, 1 open. */
    [[nodiscard]] qreal value() const { return _t; }
    /** The opacity of the content and barrier now (the value through the style's curve). */
    [[nodiscard]] qreal opacity() const;
    [[nodiscard]] QWidget *content() const { return _content; }
    [[nodiscard]] QWidget *frame() const { return _frame; }
    /** The widget that gets the focus on opening (else the first one Tab reaches). */
    void setInitialFocus(QWidget *widget) { _initialFocus = widget; }
    /** Called once the closing motion is over, before the owned objects go. */
    void onFinished(std::function<void()> callback) { _finished = std::move(callback); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    struct Waiter {
        bool done = false;
        QVariant result;
        std::coroutine_handle<> handle;
    };
    struct ResultAwaiter;

    TirDialogRoute(QWidget *window, Options options);
    static void complete(const std::shared_ptr<Waiter> &waiter, const QVariant &result);
    void setValue(qreal t);
    void layoutFrame();
    void finish();
    void focusChanged(QWidget *now);
    /** Whether `widget` lies under this dialog in its window: the content behind the barrier. */
    [[nodiscard]] bool liesBehind(const QWidget *widget) const;
    /** The control inside to give the keyboard back to. */
    [[nodiscard]] QWidget *focusInside() const;

    Options _options;
    /** Opening order: a later dialog lies above an earlier one. */
    quint64 _openedAs = 0;
    TirWindowStyle _style;
    qreal _t = 0;
    bool _closing = false;
    bool _finishedOnce = false;
    bool _pullingFocus = false;
    QWidget *_frame = nullptr;
    QWidget *_content = nullptr;
    TirWindowGrow *_grow = nullptr;
    QGraphicsOpacityEffect *_fade = nullptr;
    QVariantAnimation *_animation = nullptr;
    /** The objects of Options::owned, guarded from the start. */
    QList<QPointer<QObject>> _owned;
    QPointer<QWidget> _initialFocus;
    QPointer<QWidget> _previousFocus;
    /** The last control inside that had the keyboard. */
    QPointer<QWidget> _lastFocus;
    std::shared_ptr<Waiter> _waiter = std::make_shared<Waiter>();
    std::function<void()> _finished;
};

/**
 * Shows `builder`'s content in a dismissible dialog and completes with its result
 * (null when dismissed). With `instant`, no motion and no grow wrapper.
 */
[[nodiscard]] QCoro::Task<QVariant> showTirDialog(TirDialogRoute::Builder builder, QWidget *context,
                                                  bool instant = false);

/**
 * Like showTirDialog, with the barrier's dismissibility chosen and `owned` deleted, in
 * order, only after the closing motion has finished; the result comes before that.
 */
[[nodiscard]] QCoro::Task<QVariant> showOwnedDialog(TirDialogRoute::Builder builder, QWidget *context,
                                                    QList<QObject *> owned, bool barrierDismissible = true,
                                                    bool instant = false);

} // namespace tirven
