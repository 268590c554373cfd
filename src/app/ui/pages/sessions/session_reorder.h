// Reordering the block queue by hand: a tile dragged with the primary button onto another tile,
// or Alt with an arrow key on a focused tile. While a tile is dragged the others ease to the
// order a drop would give (list view) or a bar marks where it would land (cards view), and the
// list scrolls by itself near its top and bottom edges. Every decision is checked against the
// queue as it was when the drag began, so a drag never applies to a queue that changed meanwhile.
#pragma once

#include "base/clock.h"
#include "base/listenable.h"

#include <QColor>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QAbstractScrollArea;
class QGraphicsOpacityEffect;

namespace tirven {

class QueueMotionSlot;
class SessionDragRow;
class SessionOrderTarget;
class SessionReorderArea;
class StudyController;

/** What a drag carries: the block and the queue as it was when the drag began. */
struct SessionBlockDrag {
    QPointer<StudyController> controller;
    QString blockId;
    /** −1 until the drag begins, then the controller's data revision at that moment. */
    qint64 revision = -1;
    /** The queue's block ids at the start of the drag. */
    QStringList order;
};

using SessionBlockDragRef = std::shared_ptr<SessionBlockDrag>;

enum class SessionDropSide { none, before, after };

/** The drag shared by an area and its tiles; at most one at a time. */
class SessionDragActivity final : public ChangeNotifier {
    Q_OBJECT

public:
    [[nodiscard]] const SessionBlockDragRef &current() const { return _current; }
    [[nodiscard]] SessionOrderTarget *currentTarget() const { return _currentTarget; }
    /** Block id → vertical preview shift; empty without a preview. */
    [[nodiscard]] const QHash<QString, qreal> &shifts() const { return _shifts; }
    [[nodiscard]] qreal shiftOf(const QString &blockId) const { return _shifts.value(blockId, 0); }

    /** Starts `drag` unless one is active; false when ignored. */
    bool begin(const SessionBlockDragRef &drag);
    void update(const SessionBlockDragRef &drag, QPointF globalPos);
    [[nodiscard]] bool accepts(const SessionBlockDragRef &drag, const StudyController *controller,
                               const QString &targetId) const;
    /** Finds the target under the pointer and updates the preview. */
    void resolve(std::optional<QPointF> globalPos);
    void cancel();
    void finish(const SessionBlockDragRef &drag, QPointF globalPos);
    void end(const SessionBlockDragRef &drag);

private:
    friend class SessionReorderArea;
    friend class SessionOrderTarget;

    void previewOrder(SessionOrderTarget *target, SessionDropSide side);
    void publish();

    SessionBlockDragRef _current;
    QList<QPointer<SessionOrderTarget>> _targets;
    QPointer<SessionOrderTarget> _currentTarget;
    QHash<QString, qreal> _shifts;
    std::function<void(QPointF)> _pointer;
    std::function<void(const SessionBlockDragRef &, QPointF)> _finish;
    bool _cards = false;
};

/**
 * Holds every tile of the queue. Tracks the pointer of the drags of its rows itself, cancels a
 * drag when the queue moves, a completion arrives, Esc goes down, the app leaves the
 * foreground or the window gets narrower than 900 pixels, and scrolls near the edges.
 */
class SessionReorderArea final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kMinDragWidth = 900;
    static constexpr qreal kEdgeMaxSpeed = 480;
    static constexpr qreal kEdgeBand = 56;
    static constexpr int kEdgeFrameMs = 16;

    /** Takes ownership of `child`; `clock` times the automatic scrolling. */
    SessionReorderArea(StudyController &controller, bool cards, QWidget *child, Clock &clock = systemClock(),
                       QWidget *parent = nullptr);
    ~SessionReorderArea() override;

    [[nodiscard]] SessionDragActivity &activity() { return _activity; }
    [[nodiscard]] bool isCards() const { return _cards; }
    [[nodiscard]] StudyController *controller() const;
    /** A new controller or view cancels a drag in progress. */
    void reconfigure(StudyController &controller, bool cards);

    /** The nearest area above `widget`, or null. */
    [[nodiscard]] static SessionReorderArea *of(const QWidget *widget);

    /** The automatic scroll speed now (pixels per second, negative upwards). */
    [[nodiscard]] qreal edgeSpeed() const;
    [[nodiscard]] bool isEdgeScrolling() const { return _edgeTicker.isActive(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool event(QEvent *event) override;

private:
    struct Geometry {
        QAbstractScrollArea *scroll = nullptr;
        QRectF viewport;
        QRectF visible;
    };

    [[nodiscard]] std::optional<Geometry> geometry() const;
    void subscribe();
    void unsubscribe();
    void controllerChanged();
    void completionChanged();
    void activityChanged();
    void updatePointer(QPointF globalPos);
    void resolvePointer();
    void finishDrag(const SessionBlockDragRef &drag, QPointF globalPos);
    void scrollEdge();
    void stopScroll();
    void checkSurroundings();
    bool pointerEvent(QWidget *target, QEvent *event);

    QPointer<StudyController> _controller;
    bool _cards;
    Clock &_clock;
    SessionDragActivity _activity;
    ListenerId _controllerListener = 0;
    ListenerId _completionListener = 0;
    ListenerId _activityListener = 0;
    Timer _edgeTicker;
    std::optional<QPointF> _pointer;
    std::optional<qint64> _lastTickUs;

    // The press that may become a drag.
    QPointer<SessionDragRow> _pressedRow;
    QPointF _pressAt;
    bool _dragging = false;
};

/**
 * The drop target and keyboard handler around one tile. The tile gives it the widget that
 * holds the keyboard focus for the tile (`setFocusNode`); the target never takes the focus.
 */
class SessionOrderTarget final : public QWidget {
public:
    using Builder = std::function<QWidget *(SessionOrderTarget &target)>;

    SessionOrderTarget(StudyController &controller, QString blockId, bool cards, const Builder &builder,
                       QWidget *parent = nullptr);
    ~SessionOrderTarget() override;

    [[nodiscard]] const QString &blockId() const { return _blockId; }
    [[nodiscard]] StudyController *controller() const;
    [[nodiscard]] QWidget *focusNode() const { return _focusNode; }
    void setFocusNode(QWidget *node) { _focusNode = node; }
    [[nodiscard]] SessionDropSide shownSide() const { return _shown; }

    /** The side of the tile `globalPos` lies on, measured on the tile's undisplaced place. */
    [[nodiscard]] SessionDropSide side(QPointF globalPos) const;
    /** The tile's place in global coordinates, without any motion displacement. */
    [[nodiscard]] QRectF restingGlobalRect() const;

    /** Places `blockId` before (or after) `targetId` and offers the undo notice. */
    void move(QString blockId, QString targetId, bool after, qint64 revision, QStringList order);

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    friend class SessionDragActivity;

    void attach();
    void show(SessionDropSide side);
    void refreshIndicator();

    QPointer<StudyController> _controller;
    QString _blockId;
    bool _cards;
    QPointer<QWidget> _focusNode;
    QWidget *_child = nullptr;
    QWidget *_indicator = nullptr;
    SessionDropSide _shown = SessionDropSide::none;
    QPointer<SessionReorderArea> _area;
    ListenerId _listener = 0;
};

/** The draggable part of one tile: fades while dragged and shows the ghost under the pointer. */
class SessionDragRow final : public QWidget {
public:
    static constexpr qreal kDraggedOpacity = 0.35;
    static constexpr int kFadeMs = 120;

    /** Takes ownership of `child`. */
    SessionDragRow(StudyController &controller, QString blockId, QString title, QColor color, QWidget *child,
                   Clock &clock = systemClock(), QWidget *parent = nullptr);
    ~SessionDragRow() override;

    [[nodiscard]] const SessionBlockDragRef &drag();
    [[nodiscard]] const QString &blockId() const { return _blockId; }
    /** The ghost shown while this row is dragged, or null. */
    [[nodiscard]] QWidget *ghost() const { return _ghost; }
    [[nodiscard]] double childOpacity() const;

private:
    friend class SessionReorderArea;

    void dragStarted(QPointF globalPos);
    void dragMoved(QPointF globalPos);
    void dragEnded(QPointF globalPos);
    void activityChanged();
    void placeGhost();

    QPointer<StudyController> _controller;
    QString _blockId;
    QString _title;
    QColor _color;
    QWidget *_child;
    Clock &_clock;
    SessionBlockDragRef _drag;
    QSize _sizeAtStart;
    QPointF _grabOffset;
    std::optional<QPointF> _lastPointer;
    QPointer<QWidget> _ghost;
    QGraphicsOpacityEffect *_fade = nullptr;
    QPointer<SessionReorderArea> _area;
    ListenerId _listener = 0;
    bool _current = false;
    std::unique_ptr<class SessionTween> _fadeMotion;
};

/** Hands one queue slot its preview shift while a drag is shown. */
class SessionDragShift final : public QObject {
public:
    /** Follows `area`'s drag for `blockId` and moves `slot` (which owns this object). */
    SessionDragShift(SessionReorderArea &area, QString blockId, QueueMotionSlot &slot);
    ~SessionDragShift() override;

private:
    void apply();

    QPointer<SessionReorderArea> _area;
    QString _blockId;
    QueueMotionSlot &_slot;
    ListenerId _listener = 0;
};

/** A press inside its child never starts a drag of the tile (the tile's own buttons). */
class ExcludeSessionDrag final : public QWidget {
public:
    explicit ExcludeSessionDrag(QWidget *child, QWidget *parent = nullptr);
};

/** The drop order a drag onto `targetId` would give: `order` without `movedId`, put back beside the target.
 */
[[nodiscard]] QStringList sessionDropOrder(const QStringList &order, const QString &movedId,
                                           const QString &targetId, bool after);

/**
 * The preview shifts of a drop order: each block of `newOrder` moves to the top of the block
 * at its position in `oldOrder`, carried by the height differences before it; shifts of at most
 * half a pixel are left out.
 */
[[nodiscard]] QHash<QString, qreal> sessionPreviewShifts(const QStringList &oldOrder,
                                                         const QStringList &newOrder,
                                                         const QHash<QString, qreal> &tops,
                                                         const QHash<QString, qreal> &heights);

/** The automatic scroll speed for a pointer at `y` in a viewport from `top` to `bottom`. */
[[nodiscard]] qreal sessionEdgeSpeed(qreal y, qreal top, qreal bottom, bool canScrollUp, bool canScrollDown);

} // namespace tirven
