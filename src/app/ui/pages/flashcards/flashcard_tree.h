// The rows of the flashcards tree: which disciplines and topics show for the expanded nodes and
// the filter, and the controls of one row (toggle, glyph, name, count pills). A row is also the
// place where a dragged topic may be dropped; the page decides what a drop does.
#pragma once

#include "domain/flashcards/card_overview.h"
#include "domain/flashcards/card_scope.h"
#include "domain/flashcards/flashcard_topic.h"

#include <QList>
#include <QPoint>
#include <QSet>
#include <QString>
#include <QWidget>

#include <functional>

class QLabel;
class QMimeData;

namespace tirven {

class TirCardGlyph;
class TirIconButton;

/** A discipline as the tree lists it. */
struct CardTreeDiscipline {
    QString id;
    QString name;
};

struct CardTreeNode {
    CardScope place;
    QString name;
    int depth = 0;
    /** At least one topic stands directly under it, shown or not. */
    bool hasChildren = false;

    /** "t:" + topic id for a topic, "d:" + discipline id for a discipline. */
    [[nodiscard]] QString key() const;
    friend bool operator==(const CardTreeNode &, const CardTreeNode &) = default;
};

/**
 * The rows for `disciplines` (already ordered) and the library's `topics`: without a filter the
 * disciplines and the topics under expanded keys; with one, every node whose folded name holds
 * the folded filter and the nodes above it, all open. Children keep the library's order.
 */
[[nodiscard]] QList<CardTreeNode> cardTreeRows(const QList<CardTreeDiscipline> &disciplines,
                                               const QList<FlashcardTopicRef> &topics,
                                               const QSet<QString> &expanded, const QString &filter);

/** The colours of new, learning and to-review cards, in pills and legend alike. */
namespace CardCountColors {
inline constexpr QRgb fresh = 0xFF6AA8FF;
inline constexpr QRgb learning = 0xFFFF7B7B;
inline constexpr QRgb review = 0xFF63D68F;
} // namespace CardCountColors

/** A count as a pill shows it: up to 9999, "9999+" above. */
[[nodiscard]] QString cardPillText(qint64 count);

/** Three capsules (new, learning, to review), read as one label by assistive technology. */
class CardCountPills final : public QWidget {
    Q_OBJECT

public:
    explicit CardCountPills(CardCounts counts, QWidget *parent = nullptr);
    [[nodiscard]] const CardCounts &counts() const { return _counts; }
    /** "0 novos, 2 aprendendo, 5 para revisar". */
    [[nodiscard]] static QString spoken(const CardCounts &counts);
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    [[nodiscard]] qreal pillWidth(qint64 count) const;
    CardCounts _counts;
};

/** The mime type that carries a dragged topic's id between rows. */
inline constexpr char kCardTopicMime[] = "application/x-tirven-card-topic";

struct CardTreeRowArgs {
    CardTreeNode node;
    CardCounts counts;
    bool selected = false;
    bool expanded = false;
    /** The row replaces the one whose toggle was just pressed: its chevron turns from the
     *  other position into this one. */
    bool turning = false;
    std::function<void()> onTap;
    std::function<void()> onToggle;
    /** Whether a dragged topic with this id may be dropped here; none takes no drops. */
    std::function<bool(const QString &topicId)> accepts;
    std::function<void(const QString &topicId)> onDrop;
};

/** One row; key "card-tree-" + the node's key. */
class CardTreeRow final : public QWidget {
    Q_OBJECT

public:
    explicit CardTreeRow(CardTreeRowArgs args, QWidget *parent = nullptr);

    [[nodiscard]] const CardTreeNode &node() const { return _args.node; }
    [[nodiscard]] const CardCounts &counts() const { return _args.counts; }
    [[nodiscard]] bool selected() const { return _args.selected; }
    [[nodiscard]] bool expanded() const { return _args.expanded; }
    /** Set while an acceptable topic hovers over the row. */
    [[nodiscard]] bool dropHighlighted() const { return _dropping; }
    [[nodiscard]] TirIconButton *toggle() const { return _toggle; }
    [[nodiscard]] QLabel *nameLabel() const { return _name; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    [[nodiscard]] bool acceptable(const QMimeData *data) const;
    void startDrag();

    CardTreeRowArgs _args;
    TirIconButton *_toggle = nullptr;
    TirCardGlyph *_glyph;
    QLabel *_name;
    bool _hovered = false;
    bool _dropping = false;
    bool _pressed = false;
    QPoint _pressAt;
};

} // namespace tirven
