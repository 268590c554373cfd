// Laid over a session row at full size so that the play looks are drawn once, almost
// invisibly (every alpha times 0.02), before the first block runs with them: the butterflies of
// every kind, size and pose with the session card's looks (which the sessions page hands in)
// once per process by one row, and the fire at the row's size by every
// row once the fire is prepared and again after each settled window resize. It draws for one
// frame per claim, never in the frame in which its row appears (that one shows the page alone:
// the program's first frame among them), and takes no pointer events and no focus. A hidden row
// draws nothing.
#pragma once

#include <QWidget>

#include <functional>
#include <memory>

namespace tirven {

class Clock;

class PlayLookRehearsal final : public QWidget {
public:
    /** How long the window's size must rest before the fire is drawn again at the new size. */
    static constexpr int kResizeSettleMs = 300;
    static constexpr double kFaint = 0.02;

    /** `clock` none: the system clock (it must outlive every rehearsal). */
    explicit PlayLookRehearsal(QWidget *parent = nullptr, Clock *clock = nullptr);
    PlayLookRehearsal(const PlayLookRehearsal &) = delete;
    PlayLookRehearsal &operator=(const PlayLookRehearsal &) = delete;
    ~PlayLookRehearsal() override;

    /** The fire is prepared: only the first call of the process asks the rows to draw it. */
    static void rehearseFire();
    /** Forgets what this process rehearsed (tests). */
    static void resetProcess();

    /**
     * Paints, faintly, the looks a session card passes through over a row of the given size,
     * calling the last argument where the running look holds its butterflies.
     */
    using CardLooks =
        std::function<void(QPainter &, const QSizeF &, const std::function<void(QPainter &)> &)>;
    /** Drawn in the butterflies' frame, around them; none draws the butterflies alone. */
    void setCardLooks(CardLooks looks);

    /** Drawing this frame. */
    [[nodiscard]] bool showing() const;
    [[nodiscard]] bool showsButterflies() const;
    [[nodiscard]] bool showsFire() const;
    /** Frames drawn with the butterflies and with the fire since it was made (tests). */
    [[nodiscard]] int butterflyFrames() const;
    [[nodiscard]] int fireFrames() const;

    /** The 48 butterflies of the rehearsal over `size`, every alpha times `glow`. */
    static void paintButterflies(QPainter &painter, QSizeF size, double glow);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct State;
    friend struct PlayLookRehearsalShared;

    void dependenciesChanged();
    void claim();
    void draw();
    void drawn();
    void release();
    [[nodiscard]] bool tickersEnabled() const;

    std::unique_ptr<State> _s;
};

} // namespace tirven
