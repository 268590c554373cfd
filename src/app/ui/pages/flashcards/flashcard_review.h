// The review of one place: a summary with today's counts, then one card at a time, rated with
// the buttons or the keys (Space/Enter shows the answer and rates it "Bom", 1–4 rate it, Ctrl+Z
// undoes the last answer), and a closing panel that turns into the next card by itself when a
// learning step comes due. The review stores nothing: every answer and undo goes through the
// flashcard controller, and the review follows the controller's changes.
#pragma once

#include "base/clock.h"
#include "base/listenable.h"
#include "domain/flashcards/card_scope.h"
#include "domain/flashcards/flashcard.h"
#include "domain/flashcards/flashcard_library.h"
#include "ui/pages/flashcards/flashcard_text.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace tirven {

class CardFace;
class FlashcardController;

struct FlashcardReviewArgs {
    FlashcardController *controller = nullptr;
    CardScope scope;
    /** The place's title, in the heading and the summary. */
    QString title;
    CardImageReader readImage;
    /** The look at opening: glass (true) or the dark panel. */
    bool glass = true;
    /** Stores a new look choice. */
    std::function<void(bool)> onGlass;
    std::function<void()> onClose;
    /** Opens the card manager over the review; none disables "Painel". */
    std::function<void()> onManage;
    /** Opens the editor for a new card in a place; none disables adding. */
    std::function<void(const CardScope &)> onAdd;
    /** Opens the editor on a card; none disables "Editar". */
    std::function<void(const FlashcardRef &)> onEdit;
    /** Runs the wait for the next learning step; the system clock when null. */
    Clock *clock = nullptr;
    qreal textScale = 1;
};

/** "Os cards estão sendo restaurados. Responda de novo em instantes." */
extern const QString kAnswerWhileRestoring;

/** The summary text under the counts and the closing panel's lines. */
struct FlashcardReviewTexts {
    /** "Nenhum card para estudar agora." or "Nenhum card agora. O próximo volta às 14:05." */
    [[nodiscard]] static QString wait(const std::optional<DateTime> &nextStep);
    /** "Nenhum card para estudar agora.", "1 card estudado.", "2 cards estudados." */
    [[nodiscard]] static QString studied(qint64 answered);
    /** "Nada mais para hoje aqui." or "O próximo card volta às 14:05." */
    [[nodiscard]] static QString comesBack(const std::optional<DateTime> &nextStep);
};

/**
 * Keys: the summary "card-review-summary" with "card-summary-title", "card-summary-new",
 * "card-summary-learning", "card-summary-review", "card-summary-wait", "card-review-close",
 * "card-review-start", "card-summary-add", "card-summary-panel"; the field "card-review-field"
 * with "card-review-close", "card-review-panel", "card-review-add", "card-review-edit",
 * "card-review-manage" (its menu "card-review-manage-menu"), "card-review-undo", "card-review-field-switch",
 * the card face, or the closing panel "card-review-done" with "card-review-finish".
 */
class FlashcardReview final : public QWidget {
public:
    static constexpr qsizetype kMaxUndo = 50;

    explicit FlashcardReview(FlashcardReviewArgs args, QWidget *parent = nullptr);
    ~FlashcardReview() override;

    [[nodiscard]] const FlashcardRef &currentCard() const { return _current; }
    [[nodiscard]] bool showsBack() const { return _showsBack; }
    [[nodiscard]] bool started() const { return _started; }
    [[nodiscard]] qint64 answeredCount() const { return _answered; }
    [[nodiscard]] qsizetype undoDepth() const { return _undo.size(); }
    [[nodiscard]] bool glass() const { return _glass; }
    [[nodiscard]] bool waiting() const { return _wait.isActive(); }

    /** Leaves the summary for the cards, when a card is available. */
    void start();
    /** Shows the answer side. */
    void flip();
    /** Rates the shown card; only on its answer side. */
    void answer(CardRating rating);
    /** Puts the last answered card's schedule back and shows that card. */
    void undoLast();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void changed();
    void watchWhenDone();
    void render();
    QWidget *buildSummary();
    QWidget *buildField();
    QWidget *buildDone();
    void showFace();
    void add();
    void openManage(QWidget *button);
    void switchField();
    void takeFocus();

    FlashcardReviewArgs _args;
    QPointer<FlashcardController> _cards;
    Clock &_clock;
    ListenerId _listener = 0;
    CardImageCache *_images;
    QList<FlashcardRef> _undo;
    // The library the last change left, to tell a restore's from an edit's. Not held: while
    // nothing else holds the library, an answer changes its card list in place instead of
    // copying every card.
    std::weak_ptr<const FlashcardLibrary> _seen;
    FlashcardRef _current;
    bool _showsBack = false;
    qint64 _answered = 0;
    Timer _wait;
    bool _started = false;
    bool _glass;

    QVBoxLayout *_layout;
    QWidget *_shown = nullptr;
    // The field's parts that follow each answer.
    QWidget *_fieldBody = nullptr;
    QVBoxLayout *_fieldBodyLayout = nullptr;
    CardFace *_face = nullptr;
    QWidget *_done = nullptr;
    QWidget *_headingState = nullptr;
};

} // namespace tirven
