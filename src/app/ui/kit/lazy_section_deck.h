// Shows one of several sections (the shell's pages, a page's tabs), building
// each on its first visit and keeping every visited one alive but dormant:
// hidden sections cost no layout, painting or input and keep their state.
#pragma once

#include <QMap>
#include <QWidget>

#include <functional>

class QGraphicsOpacityEffect;
class QVariantAnimation;

namespace tirven {

class DormantSection;

/**
 * A switch fades the old section out rising 40 px (225 ms) and the new one in
 * from 40 px below (after 150 ms, over 350 ms), mirrored when going back;
 * instantly when `animate` is false or motion is reduced.
 */
class LazySectionDeck final : public QWidget {
public:
    using Builder = std::function<QWidget *(int index)>;

    /** `build` makes a section's content on its first visit; the deck owns what it returns. */
    LazySectionDeck(Builder build, int index = 0, bool loose = false, bool animate = true,
                    QWidget *parent = nullptr);

    [[nodiscard]] int index() const { return _index; }
    /** Shows section `index`, building it when it was never visited. */
    void setIndex(int index);
    [[nodiscard]] bool loose() const { return _loose; }
    /** Loose sections take the deck's width (unless held narrower) and the height they need at
        it; otherwise they fill the deck. */
    void setLoose(bool loose);
    [[nodiscard]] bool animate() const { return _animate; }
    void setAnimate(bool animate);

    /** +1 after a move to a higher index, −1 after a move to a lower one. */
    [[nodiscard]] int direction() const { return _direction; }
    /** True once the deck's first frame has been drawn; sections entered later animate in. */
    [[nodiscard]] bool isReady() const { return _ready; }
    /** The content of a visited section, or null. */
    [[nodiscard]] QWidget *section(int index) const;
    /** The wrapper of a visited section (key "section-<index>"), or null. */
    [[nodiscard]] DormantSection *sectionHolder(int index) const;
    /** Visited sections in first-visit order. */
    [[nodiscard]] QList<int> visited() const { return _order; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;
    [[nodiscard]] bool hasHeightForWidth() const override;
    [[nodiscard]] int heightForWidth(int width) const override;

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    /** What the deck's parent reads of it: hints and the height at the current width. */
    struct Hints {
        QSize size;
        QSize minimum;
        int height = -1;
        bool operator==(const Hints &) const = default;
    };
    [[nodiscard]] Hints hints() const;
    /** Tells the parent when what it reads of the deck changed. */
    void followHints();

    /** The widest a loose section may be: its own and its layout's maximum. */
    [[nodiscard]] static int looseWidth(const DormantSection *section);
    friend class DormantSection;
    void visit(int index);
    void place(DormantSection *section) const;

    Builder _build;
    int _index;
    bool _loose;
    bool _animate;
    int _direction = 1;
    bool _ready = false;
    QMap<int, DormantSection *> _sections;
    QList<int> _order;
    Hints _hints;
};

/** One section of the deck: hidden while inactive, moving while it enters or leaves. */
class DormantSection final : public QWidget {
public:
    enum class Move { none, enter, exit };

    DormantSection(LazySectionDeck *deck, int index, QWidget *content);

    [[nodiscard]] QWidget *content() const { return _content; }
    [[nodiscard]] bool isActive() const { return _active; }
    [[nodiscard]] Move move() const { return _move; }
    /** Progress of the current move (0…1); 1 when none runs. */
    [[nodiscard]] qreal progress() const;
    /** Opacity and vertical offset of the current move at its progress. */
    [[nodiscard]] qreal opacity() const;
    [[nodiscard]] qreal offset() const;
    /** The move's animation, created on the first animated move (tests drive its time). */
    [[nodiscard]] QVariantAnimation *animation() const { return _animation; }

private:
    friend class LazySectionDeck;
    void setActive(bool active, bool animates, int direction);
    void run(Move move, int direction);
    void stop();
    void apply();

    LazySectionDeck *_deck;
    QWidget *_content;
    bool _active = false;
    bool _entered = false;
    Move _move = Move::none;
    int _moveDirection = 1;
    QVariantAnimation *_animation = nullptr;
    QGraphicsOpacityEffect *_fade = nullptr;
};

} // namespace tirven
