/*
 * Turns one card and a given time into the Portuguese texts, status colour and local dates used to
 * describe it. cardDue looks first at the card's memory, then at its phase or wait, and leaves the
 * wording of days to formatReviewDay. Days are counted between local midnights, so the hour of a
 * review never affects its text. Nothing is kept between calls.
 */
#include "domain/flashcards/card_status.h"

#include "domain/flashcards/card_time.h"
#include "domain/flashcards/flashcard_cloze.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

QString capitalised(QString text)
{
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    return text;
}

// Counts from 1 in list order, so masks numbered 4, 7 and 9 with 7 asked give 2. The result is 0
// when no mask is asked or the list lacks it.
int maskPosition(const Flashcard &card)
{
    for (qsizetype i = 0; i < card.masks().size(); ++i) {
        if (card.mask() && card.masks()[i].n == *card.mask())
            return int(i) + 1;
    }
    return 0;
}

QString folded(const QString &text)
{
    return text.simplified();
}

} // namespace

QString formatReviewDay(const DateTime &day, const DateTime &now)
{
    const QDate date = day.toLocal().date();
    const DateTime midnight = DateTime::startOfDay(date);
    const DateTime today = startOfLocalDay(now);
    // Midnights across a clock change lie 23 or 25 hours apart: 23 / 24 is about 0.96 and rounds
    // to 1, where whole-number division would give 0.
    const auto n = qint64(std::round(double((midnight - today).inHours()) / 24));
    if (n == 0)
        return u"hoje"_s;
    if (n == 1)
        return u"amanhã"_s;
    return u"%1/%2/%3"_s.arg(date.day(), 2, 10, QChar(u'0'))
        .arg(date.month(), 2, 10, QChar(u'0'))
        .arg(date.year());
}

CardDue cardDue(const Flashcard &card, const DateTime &now)
{
    if (!card.memory) {
        // waitsAt is true only when notBefore holds a time, so both dereferences below have a
        // value.
        if (card.waitsAt(now))
            return {capitalised(formatReviewDay(*card.notBefore(), now)), CardStatusColors::waiting,
                    *card.notBefore()};
        return {u"Novo"_s, CardStatusColors::fresh, std::nullopt};
    }
    const DateTime due = card.memory->due;
    if (card.memory->phase != CardPhase::review)
        return {u"Aprendendo"_s, CardStatusColors::learning, due};
    // A review due exactly at `now` already takes the due colour.
    return {capitalised(formatReviewDay(due, now)),
            due > now ? CardStatusColors::waiting : CardStatusColors::due, due};
}

QString flagLabel(CardFlag flag)
{
    switch (flag) {
    case CardFlag::critical:
        return u"Crítico"_s;
    case CardFlag::veryImportant:
        return u"Muito importante"_s;
    case CardFlag::important:
        return u"Importante"_s;
    }
    return {};
}

QString cardTypeLabel(const Flashcard &card)
{
    if (card.mask())
        return u"Máscara "_s + QString::number(maskPosition(card));
    if (card.cloze())
        return u"Lacuna "_s + QString::number(*card.cloze());
    return u"Normal"_s;
}

QString cardQuestionText(const Flashcard &card)
{
    if (card.mask()) {
        const QStringList ids = card.front->imageIds();
        // The reference stays null when the card has no record for the image, and the fixed word
        // is used then too.
        const NoteImageRef image = ids.isEmpty() ? NoteImageRef() : card.image(ids.first());
        return folded(image ? image->name : u"imagem"_s);
    }
    if (card.cloze())
        return folded(clozeQuestion(*card.front, *card.cloze())->plainText());
    return folded(card.front->plainText());
}

DateTime addLocalDays(const DateTime &day, int days)
{
    return DateTime::startOfDay(day.toLocal().date().addDays(days));
}

DateTime nextLocalMonth(const DateTime &day)
{
    const QDate date = day.toLocal().date();
    // Starting from day 1 keeps addMonths from shortening the date: 31 March becomes 1 April, and
    // 30 more days give 1 May.
    const QDate first = QDate(date.year(), date.month(), 1).addMonths(1);
    return DateTime::startOfDay(first.addDays(date.day() - 1));
}

} // namespace tirven
