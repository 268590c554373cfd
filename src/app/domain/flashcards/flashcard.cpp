#include "domain/flashcards/flashcard.h"

#include "base/errors.h"
#include "base/text.h"
#include "domain/flashcards/flashcard_cloze.h"

#include <QSet>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

// Every card is asked this as it is read: through imageIds(), which lists no plain side.
void collectImageIds(const NoteDocument &document, QSet<QString> &ids)
{
    for (const QString &id : document.imageIds())
        ids.insert(id);
}

// The front of a mask card: exactly one image shown, and no other text than blanks.
bool isMaskFront(const NoteDocument &front)
{
    QSet<QString> ids;
    collectImageIds(front, ids);
    if (ids.size() != 1)
        return false;
    for (const NoteRun &run : front.runs()) {
        if (run.isText() && !text::trim(run.text()).isEmpty())
            return false;
    }
    return true;
}

} // namespace

QString nameOf(CardFlag flag)
{
    switch (flag) {
    case CardFlag::critical:
        return u"critical"_s;
    case CardFlag::veryImportant:
        return u"veryImportant"_s;
    case CardFlag::important:
        return u"important"_s;
    }
    return {};
}

std::optional<CardFlag> cardFlagNamed(QStringView name)
{
    for (CardFlag flag : kCardFlags) {
        if (name == nameOf(flag))
            return flag;
    }
    return std::nullopt;
}

NoteDocumentRef emptyCardSide()
{
    static const NoteDocumentRef empty = NoteDocument::make({});
    return empty;
}

bool hasCardContent(const NoteDocument &document)
{
    if (document.isPlain())
        return !text::trim(document.text()).isEmpty();
    for (const NoteRun &run : document.runs()) {
        if (run.isObject() || !text::trim(run.text()).isEmpty())
            return true;
    }
    return false;
}

Flashcard Flashcard::answered(const CardMemory &newMemory, const CardAnswer &answer) const
{
    Flashcard card = *this;
    card.memory = newMemory;
    card.answers.append(answer);
    card.notBefore.reset();
    return card;
}

Flashcard Flashcard::dueAt(const DateTime &time) const
{
    Flashcard card = *this;
    const DateTime t = time.toUtc();
    if (card.memory)
        card.memory->due = t;
    else
        card.notBefore = t;
    return card;
}

Flashcard Flashcard::flagged(std::optional<CardFlag> newFlag) const
{
    Flashcard card = *this;
    card.flag = newFlag;
    return card;
}

bool Flashcard::waitsAt(const DateTime &time) const
{
    return !memory && notBefore && *notBefore > time;
}

NoteImageRef Flashcard::image(QStringView imageId) const
{
    for (const NoteImageRef &record : images) {
        if (record->id == imageId)
            return record;
    }
    return nullptr;
}

QSet<QString> shownImageIds(const Flashcard &card)
{
    QSet<QString> ids;
    collectImageIds(*card.front, ids);
    collectImageIds(*card.back, ids);
    collectImageIds(*card.hint, ids);
    return ids;
}

void checkCardImages(const QList<NoteImageRef> &records, const QSet<QString> &shown)
{
    QSet<QString> recordIds;
    for (const NoteImageRef &record : records)
        recordIds.insert(record->id);
    if (recordIds.size() != records.size())
        throw FormatError(u"Imagens repetidas em um card."_s);
    for (const QString &id : shown) {
        if (!recordIds.contains(id))
            throw FormatError(u"Imagem de card sem descrição."_s);
    }
}

int checkedCardCloze(const NoteDocument &front, std::optional<qint64> n, bool grouped)
{
    if (!n || !grouped || !clozeNumbers(front).contains(*n))
        throw FormatError(u"Lacuna inválida em um card."_s);
    return int(*n);
}

QList<CardMask> withCardMask(QList<CardMask> masks, const CardMask &mask)
{
    if (std::any_of(masks.cbegin(), masks.cend(), [&](const CardMask &m) { return m.n == mask.n; }))
        throw FormatError(u"Máscaras repetidas em um card."_s);
    masks.append(mask);
    return masks;
}

int checkedCardMask(const Flashcard &card, std::optional<qint64> n, bool grouped)
{
    const bool valid = n && !card.cloze && grouped
        && std::any_of(card.masks.cbegin(), card.masks.cend(), [&](const CardMask &m) { return m.n == *n; })
        && isMaskFront(*card.front);
    if (!valid)
        throw FormatError(u"Máscara inválida em um card."_s);
    return int(*n);
}

void checkCardQuestion(const Flashcard &card, bool grouped)
{
    if (!card.mask && !card.masks.isEmpty())
        throw FormatError(u"Máscaras sem pergunta em um card."_s);
    if (!card.cloze && !card.mask && grouped)
        throw FormatError(u"Grupo sem lacuna em um card."_s);
}

} // namespace tirven
