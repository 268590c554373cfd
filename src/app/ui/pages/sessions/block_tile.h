// One study block of the queue: its discipline, time left, progress and every action on it, as
// a row (list view) or a card with a progress ring (cards view). Only the parts that change each
// second redraw each second; the tile's surface is built again only when something it shows
// changed (`refresh`). Also the accent stripe and the page heading's reset-all button.
#pragma once

#include "base/clock.h"
#include "base/listenable.h"
#include "domain/disciplines/discipline.h"
#include "domain/sessions/study_block.h"
#include "ui/kit/dialogs/focus_dialog.h"
#include "ui/kit/tir_flash_icon_button.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace tirven {

class SessionFocusDim;
class SessionDragRow;
class SessionOrderTarget;
class SessionButterflies;
class SessionFire;
class SessionSmoke;
class StudyController;

/** A strip in the tile's colour: 3 px along the left edge (list) or the top edge (cards). */
class SessionAccentStripe final : public QWidget {
public:
    SessionAccentStripe(QColor color, bool cardView, qreal opacity, QWidget *parent = nullptr);

    [[nodiscard]] const QColor &color() const { return _color; }
    [[nodiscard]] qreal opacity() const { return _opacity; }
    /** Lays the strip along its edge of `parent`'s rect. */
    void place();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor _color;
    bool _cardView;
    qreal _opacity;
};

struct BlockTileArgs {
    /** The block's discipline is among the first focus alerts. */
    bool focusAlert = false;
    bool cardView = false;
    /** The mini timer for the block id. */
    std::function<void(const QString &blockId)> onEnterCompact;
    /** The rows of the focus dialog, computed when it opens. */
    std::function<QList<FocusAlertRow>()> focusRows;
    /** Opens the discipline editor; nothing happens without one. */
    std::function<void(QWidget *context, const Discipline &discipline)> editDiscipline;
    /** Compact list controls; none: the density rule of the window. */
    std::optional<bool> compact;
    /** Times the motions and the double click. */
    Clock *clock = nullptr;
    /** The app's text scale: a list row stacks its controls below 540 times it. */
    qreal textScale = 1;
};

class BlockTile final : public QWidget {
public:
    static constexpr int kRadius = 12;
    static constexpr qreal kRowThreshold = 540;
    static constexpr qreal kCompactRowThreshold = 350;
    static constexpr qreal kFinishedStripe = 0.28;
    static constexpr qreal kStripe = 0.9;

    BlockTile(StudyController &controller, StudyBlockRef block, BlockTileArgs args,
              QWidget *parent = nullptr);
    ~BlockTile() override;

    [[nodiscard]] const StudyBlockRef &block() const { return _block; }
    /**
     * The page's new values. The surface is built again only when the block, its discipline,
     * running, the density, the view, the alert flag, the character or the smoke preference
     * changed; the dimming follows the running block in any case.
     */
    void refresh(StudyBlockRef block, bool focusAlert);
    /** The widget built for the surface now (the same one while nothing it shows changed). */
    [[nodiscard]] QWidget *surface() const { return _surface; }
    [[nodiscard]] SessionOrderTarget *orderTarget() const { return _target; }
    [[nodiscard]] SessionFocusDim *focusDim() const { return _dim; }
    /** The play effect's smoke, or none before the block first ran with it on. */
    [[nodiscard]] const SessionSmoke *smoke() const { return _smoke.get(); }
    /** The play effect's fire, or none before the block first ran with it on. */
    [[nodiscard]] const SessionFire *fire() const { return _fire.get(); }
    /** The play effect's butterflies, or none before the block first ran with them on. */
    [[nodiscard]] const SessionButterflies *butterflies() const { return _butterflies.get(); }

    [[nodiscard]] bool isRunning() const;
    [[nodiscard]] bool hasFinishedLook() const;
    [[nodiscard]] bool isCompactList() const;
    /** The discipline's colour, or its finished tint. */
    [[nodiscard]] QColor tileColor() const;
    [[nodiscard]] DisciplineRef discipline() const;

    /** The context menu's entries for the block now: value, label, enabled. */
    struct MenuEntry {
        QString value;
        QString label;
        bool enabled = true;
    };
    [[nodiscard]] QList<MenuEntry> menuEntries() const;
    /** Runs the menu entry `value` as a choice in the menu would. */
    void choose(const QString &value);

    /** Whether a row this wide puts its controls under the title. */
    [[nodiscard]] static bool stacksControls(qreal width, bool compactList, qreal textScale = 1);

protected:
    bool event(QEvent *event) override;

private:
    // What the surface shows of the block: a checkpoint of the running block replaces the
    // record every few seconds, but only the parts that redraw each second show its time.
    struct Key {
        QString blockId;
        QString disciplineId;
        qint64 plannedMs = 0;
        bool finished = false;
        /** The stored time left, shown as it stands while the block does not run. */
        std::optional<qint64> stillRemainingMs;
        DisciplineRef discipline;
        bool running = false;
        bool compactList = false;
        bool cardView = false;
        bool focusAlert = false;
        /** The chosen character, as its enum value. */
        int character = 0;
        bool smoke = false;

        bool operator==(const Key &other) const;
    };

    class LazyLayout;

    [[nodiscard]] Key keyNow() const;
    /** Whether some of the tile lies inside the viewports of the lists that scroll it. */
    [[nodiscard]] bool inSight() const;
    [[nodiscard]] bool defersLayout(const QRect &next, const QRect &applied) const;
    void settleIfSeen();
    void watchScrolls();
    void build();
    void rebuildSurface();
    QWidget *buildSurface();
    QWidget *titleRow();
    QWidget *controlsRow();
    QWidget *timeText();
    QWidget *progressRing();
    void togglePlay();
    void complete();
    QCoro::Task<> reset();
    QCoro::Task<> editBlock();
    QCoro::Task<> removeBlock();
    QCoro::Task<> openFocus();
    void updateDim();
    void controllerChanged();

    QPointer<StudyController> _controller;
    StudyBlockRef _block;
    BlockTileArgs _args;
    Clock &_clock;
    std::optional<Key> _key;
    SessionOrderTarget *_target = nullptr;
    SessionDragRow *_row = nullptr;
    SessionFocusDim *_dim = nullptr;
    QWidget *_holder = nullptr;
    QPointer<QWidget> _surface;
    QWidget *_rowBody = nullptr;
    LazyLayout *_layout = nullptr;
    QList<QMetaObject::Connection> _scrollWatch;
    ListenerId _listener = 0;
    /** The running block's smoke (book character), made the first time it is on. */
    std::unique_ptr<SessionSmoke> _smoke;
    /** The running block's fire (tir character), made the first time it is on. */
    std::unique_ptr<SessionFire> _fire;
    /** The running block's butterflies (mage character), made the first time they are on. */
    std::unique_ptr<SessionButterflies> _butterflies;
};

/** The page heading's button that resets every timer of the queue, with an undo notice. */
class ResetBlocksButton final : public QWidget {
public:
    explicit ResetBlocksButton(StudyController &controller, QWidget *parent = nullptr);
    ~ResetBlocksButton() override;

    /** The button itself, key "sessions-reset-all". */
    [[nodiscard]] TirFlashIconButton *button() const { return _button; }

private:
    void press();
    void refresh();

    QPointer<StudyController> _controller;
    TirFlashIconButton *_button;
    ListenerId _listener = 0;
};

} // namespace tirven
