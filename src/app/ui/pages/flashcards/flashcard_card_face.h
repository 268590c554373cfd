// One card inside the review: its topic path, the question (the card's text, or the picture with
// its masks), the hint on demand, the answer under a divider once flipped, and at the bottom
// "Mostrar resposta" or the four rating buttons, each with the wait its rating would give.
#pragma once

#include "base/date_time.h"
#include "domain/flashcards/card_memory.h"
#include "domain/flashcards/flashcard.h"

#include <QAbstractButton>
#include <QImage>
#include <QMap>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QVariantAnimation;
class QVBoxLayout;

namespace tirven {

class CardImageCache;
class TirIconButton;

/** "assets/flashcards/answer-good.png" for `good`. */
[[nodiscard]] QString answerFrameOf(CardRating rating);
/** "De novo", "Difícil", "Bom", "Fácil". */
[[nodiscard]] QString answerLabelOf(CardRating rating);
/** The front as the face shows it: a cloze card's question or answer, any other card's front. */
[[nodiscard]] NoteDocumentRef shownCardFront(const Flashcard &card, bool flipped);
/** The picture a mask card asks about: the first image of its front that it has a record of;
 *  none for a card without a mask or without that record. */
[[nodiscard]] NoteImageRef cardOcclusionImage(const Flashcard &card);

/** A rating as a picture button (key "card-answer-" + the rating's name). */
class CardAnswerButton final : public QAbstractButton {
public:
    CardAnswerButton(CardRating rating, std::optional<Duration> interval, qreal textScale = 1,
                     QWidget *parent = nullptr);
    ~CardAnswerButton() override;

    [[nodiscard]] CardRating rating() const { return _rating; }
    /** The wait text, empty without an interval. */
    [[nodiscard]] const QString &waitText() const { return _wait; }
    /** The four frames, read once for the asset folder in use, so that the flip shows them at once. */
    static void precache();

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void followHighlight();
    void followPress(bool pressed);

    CardRating _rating;
    QString _wait;
    qreal _textScale;
    bool _hovered = false;
    bool _focused = false;
    qreal _light = 0;
    qreal _scale = 1;
    QVariantAnimation *_lightAnimation;
    QVariantAnimation *_pressAnimation;
};

struct CardFaceArgs {
    FlashcardRef card;
    CardImageCache *images = nullptr;
    /** The topic path; empty for a card without topic. */
    QString path;
    bool flipped = false;
    /** The waits of the ratings; given only while flipped. */
    std::optional<QMap<CardRating, Duration>> intervals;
    std::function<void()> onFlip;
    std::function<void(CardRating)> onAnswer;
    qreal textScale = 1;
};

/** Keys: "card-review-path", "card-review-front" or "card-review-occlusion", "card-review-hint",
 *  "card-review-hint-text", "card-review-back", "card-review-show". */
class CardFace final : public QWidget {
public:
    explicit CardFace(CardFaceArgs args, QWidget *parent = nullptr);

    [[nodiscard]] const FlashcardRef &card() const { return _args.card; }
    [[nodiscard]] bool flipped() const { return _args.flipped; }
    [[nodiscard]] bool hintShown() const { return _hintShown; }
    /** Shows the card anew (an edit, the flip); the hint stays as it was. */
    void showCard(CardFaceArgs args);

private:
    void build();

    CardFaceArgs _args;
    bool _hintShown = false;
    // The front shown, computed once per card object and side.
    NoteDocumentRef _front;
    const Flashcard *_frontOf = nullptr;
    bool _frontFlipped = false;
    QVBoxLayout *_layout;
    QWidget *_body = nullptr;
    // The card whose hint button the body shows.
    QString _galaxyOf;
};

} // namespace tirven
