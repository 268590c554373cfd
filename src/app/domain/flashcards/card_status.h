// The short texts by which the screens describe one card at a given time: its review status and
// colour, the day of its next review, its type and its question on one line. Computed afresh at
// every use.
#pragma once

#include "base/date_time.h"
#include "domain/flashcards/flashcard.h"

#include <QRgb>
#include <QString>

#include <optional>

namespace tirven {

/** The colours of the status texts. */
struct CardStatusColors {
    static constexpr QRgb fresh = 0xFF6AA8FF;
    static constexpr QRgb learning = 0xFFFF7B7B;
    static constexpr QRgb due = 0xFF63D68F;
    static constexpr QRgb waiting = 0xFFA9B1C0;
};

struct CardDue {
    QString text;
    QRgb color = CardStatusColors::fresh;
    /** When the card is next asked; none for a new card that may be studied now. */
    std::optional<DateTime> at;

    friend bool operator==(const CardDue &, const CardDue &) = default;
};

/** The status of the card manager's table: "Novo", "Aprendendo", or the day of the review or of
 *  the end of a new card's wait ("Hoje", "Amanhã", "05/03/2027"). */
[[nodiscard]] CardDue cardDue(const Flashcard &card, const DateTime &now);

/** "hoje", "amanhã", or the date as "05/03/2027" (past days too). Days of 23 or 25 hours count
 *  as one. */
[[nodiscard]] QString formatReviewDay(const DateTime &day, const DateTime &now);

/** The flag's name as the student reads it: "Crítico", "Muito importante", "Importante". */
[[nodiscard]] QString flagLabel(CardFlag flag);

/** "Normal", "Lacuna 2", or "Máscara 3" with the mask's position in the card's mask list. */
[[nodiscard]] QString cardTypeLabel(const Flashcard &card);

/** The question on one line: the image's name for a mask card ("imagem" without one), the
 *  question with the asked gap hidden for a cloze card, else the front's text. */
[[nodiscard]] QString cardQuestionText(const Flashcard &card);

/** The local midnight `days` calendar days after `day`'s date. */
[[nodiscard]] DateTime addLocalDays(const DateTime &day, int days);
/** The local midnight of the same day number in the next month, carried over by the calendar
 *  (31 January gives 3 March, or 2 March in a leap year). */
[[nodiscard]] DateTime nextLocalMonth(const DateTime &day);

} // namespace tirven
