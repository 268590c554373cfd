// The rows of the flashcards tree: which disciplines and topics show for the expanded nodes and
// the filter, the controls of one row (toggle, glyph, name, count pills), and the two wrappers
// that carry a topic from one row to another: the drag that a topic row sits in and the target
// every row sits in. The page decides what a drop does.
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
#include <optional>

class QDrag;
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
    [[nodiscard]] TirIconButton *toggle() const { return _toggle; }
    [[nodiscard]] QLabel *nameLabel() const { return _name; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    CardTreeRowArgs _args;
    TirIconButton *_toggle = nullptr;
    TirCardGlyph *_glyph;
    QLabel *_name;
    bool _hovered = false;
    bool _pressed = false;
};

/**
 * Where a dragged topic may land on one row; key "cards-drop-" + the node's key. It holds the
 * row (or the row's drag) and draws the accent border while an acceptable topic hovers over it.
 */
class CardTreeDropTarget final : public QWidget {
    Q_OBJECT

public:
    CardTreeDropTarget(const CardTreeNode &node, QWidget *content,
                       std::function<bool(const QString &topicId)> accepts,
                       std::function<void(const QString &topicId)> onDrop, QWidget *parent = nullptr);
    /** Set while an acceptable topic hovers over the row. */
    [[nodiscard]] bool highlighted() const { return _highlighted; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    [[nodiscard]] std::optional<QString> acceptable(const QMimeData *data) const;
    void highlight(bool on);

    std::function<bool(const QString &)> _accepts;
    std::function<void(const QString &)> _onDrop;
    bool _highlighted = false;
};

/** Runs a started drag until the pointer lets it go and gives what the target did with it. */
using CardDragLoop = std::function<Qt::DropAction(QDrag &drag)>;

/**
 * The drag of a topic row; key "cards-drag-" + the node's key. A press on the row and a move past
 * the start distance carry the topic's id under a panel with its name in bold, while the row left
 * behind is drawn at 40 % opacity; the release that ends a drag is no tap on the row.
 */
class CardTreeDragSource final : public QWidget {
    Q_OBJECT

public:
    CardTreeDragSource(const CardTreeNode &node, CardTreeRow *row, QWidget *parent = nullptr);
    /** The loop a drag runs in: the platform's own unless replaced (a test stands in for it). */
    void setDragLoop(CardDragLoop loop) { _loop = std::move(loop); }

Q_SIGNALS:
    /** A drag begins: from here on the pointer belongs to it until it is let go. */
    void dragStarted();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void startDrag();

    QString _topicId;
    QString _name;
    CardTreeRow *_row;
    CardDragLoop _loop;
    bool _pressed = false;
    /** A drag ended since the last press: the release that follows it is no tap. */
    bool _dragged = false;
    QPoint _pressAt;
};

} // namespace tirven
