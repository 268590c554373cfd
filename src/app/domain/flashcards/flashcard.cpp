/*
 * Holds the behaviour of a flashcard and the checks that bind its parts together. Getters for the
 * rare parts read the optional extras block and fall back to an empty value without one, while
 * setters go through changeExtras, which replaces the block instead of editing it. The methods
 * answered, dueAt and flagged copy the card, change the copy and return it, so the original stays
 * as it was. The checking functions throw FormatError and rely on the parts they read being set on
 * the card beforehand.
 */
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
    // The ids form a set, so one image placed twice in the front still counts as one.
    if (ids.size() != 1)
        return false;
    for (const NoteRun &run : front.runs()) {
        if (run.isText() && !text::trim(run.text()).isEmpty())
            return false;
    }
    return true;
}

} // namespace

// These names are also what cardFlagNamed accepts, so changing one changes which names can be read
// back.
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
    // Compares with nameOf instead of a second table, so the two directions cannot drift apart. A
    // flag left out of kCardFlags would never be found, and the match is case-sensitive.
    for (CardFlag flag : kCardFlags) {
        if (name == nameOf(flag))
            return flag;
    }
    return std::nullopt;
}

NoteDocumentRef emptyCardSide()
{
    // Built once on the first call. Later calls hand out the same document, which isPlain compares
    // a hint with.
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

// Decides whether changeExtras keeps the block. A part added to CardExtras must be tested here
// too, or a card whose only rare part is the new one would lose it on the next change.
bool CardExtras::isPlain() const
{
    return same(hint, emptyCardSide()) && !cloze && !group && !mask && masks.isEmpty() && !flag && !notBefore
        && images.isEmpty();
}

// Every setter passes through here. The change is applied to a copy, because copied cards share
// one block and an edit in place would show in all of them. When the change leaves nothing but
// empty parts the block is dropped, so clearing the flag of a card with no other rare part makes
// it plain again.
template<class Change>
void Flashcard::changeExtras(Change change)
{
    auto extras = _extras ? std::make_shared<CardExtras>(*_extras) : std::make_shared<CardExtras>();
    change(*extras);
    if (extras->isPlain())
        _extras.reset();
    else
        _extras = std::move(extras);
}

const NoteDocumentRef &Flashcard::hint() const
{
    if (_extras)
        return _extras->hint;
    // The getter returns a reference, so the fallback must outlive the call; a local value would
    // leave it dangling. The getters for group, masks and images do the same.
    static const NoteDocumentRef empty = emptyCardSide();
    return empty;
}

const std::optional<QString> &Flashcard::group() const
{
    static const std::optional<QString> none;
    return _extras ? _extras->group : none;
}

const QList<CardMask> &Flashcard::masks() const
{
    static const QList<CardMask> none;
    return _extras ? _extras->masks : none;
}

const QList<NoteImageRef> &Flashcard::images() const
{
    static const QList<NoteImageRef> none;
    return _extras ? _extras->images : none;
}

void Flashcard::setHint(NoteDocumentRef newHint)
{
    changeExtras([&](CardExtras &extras) { extras.hint = std::move(newHint); });
}

void Flashcard::setCloze(std::optional<int> n)
{
    changeExtras([&](CardExtras &extras) { extras.cloze = n; });
}

void Flashcard::setGroup(std::optional<QString> newGroup)
{
    changeExtras([&](CardExtras &extras) { extras.group = std::move(newGroup); });
}

void Flashcard::setMask(std::optional<int> n)
{
    changeExtras([&](CardExtras &extras) { extras.mask = n; });
}

void Flashcard::setMasks(QList<CardMask> newMasks)
{
    changeExtras([&](CardExtras &extras) { extras.masks = std::move(newMasks); });
}

void Flashcard::setFlag(std::optional<CardFlag> newFlag)
{
    changeExtras([&](CardExtras &extras) { extras.flag = newFlag; });
}

void Flashcard::setNotBefore(std::optional<DateTime> time)
{
    changeExtras([&](CardExtras &extras) { extras.notBefore = time; });
}

void Flashcard::setImages(QList<NoteImageRef> records)
{
    changeExtras([&](CardExtras &extras) { extras.images = std::move(records); });
}

// Copies the card, then replaces its memory and answer list, leaving the card it was called on
// untouched. The caller supplies the finished memory; nothing is scheduled here.
Flashcard Flashcard::answered(const CardMemory &newMemory, const CardAnswer &answer) const
{
    Flashcard card = *this;
    card.memory = makeRef<CardMemory>(newMemory);
    // A fresh list of its own size: the list read may be part of a larger shared block, and a
    // copy made by appending would keep room for all of the block before it.
    QList<CardAnswer> answers;
    answers.reserve(card.answers.size() + 1);
    answers.append(card.answers.cbegin(), card.answers.cend());
    answers.append(answer);
    card.answers = std::move(answers);
    // Testing first spares a card without a wait the copy of its extras that a setter makes.
    if (card.notBefore())
        card.setNotBefore(std::nullopt);
    return card;
}

// Which field moves depends on the memory: a studied card gets a new due time with the rest of its
// memory kept, a new one gets only a wait and stays new.
Flashcard Flashcard::dueAt(const DateTime &time) const
{
    Flashcard card = *this;
    const DateTime t = time.toUtc();
    if (card.memory) {
        // The memory may be shared with other copies of the card, so a changed copy takes its
        // place.
        CardMemory changed = *card.memory;
        changed.due = t;
        card.memory = makeRef<CardMemory>(changed);
    } else {
        card.setNotBefore(t);
    }
    return card;
}

Flashcard Flashcard::flagged(std::optional<CardFlag> newFlag) const
{
    Flashcard card = *this;
    card.setFlag(newFlag);
    return card;
}

bool Flashcard::waitsAt(const DateTime &time) const
{
    // A memory overrides any notBefore still stored, so a studied card never waits.
    if (memory || !_extras)
        return false;
    // Strictly later: a wait that ends exactly at `time` is over.
    return _extras->notBefore && *_extras->notBefore > time;
}

NoteImageRef Flashcard::image(QStringView imageId) const
{
    for (const NoteImageRef &record : images()) {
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
    collectImageIds(*card.hint(), ids);
    return ids;
}

void checkCardImages(const QList<NoteImageRef> &records, const QSet<QString> &shown)
{
    QSet<QString> recordIds;
    for (const NoteImageRef &record : records)
        recordIds.insert(record->id);
    // Repeated ids collapse in the set: records a, a and b leave 2 ids for 3 records and are
    // refused. A record whose image no side shows is accepted.
    if (recordIds.size() != records.size())
        throw FormatError(u"Imagens repetidas em um card."_s);
    for (const QString &id : shown) {
        if (!recordIds.contains(id))
            throw FormatError(u"Imagem de card sem descrição."_s);
    }
}

int checkedCardCloze(const NoteDocument &front, std::optional<qint64> n, bool grouped)
{
    // The test for a missing number comes first, since the later ones dereference it.
    if (!n || !grouped || !clozeNumbers(front).contains(*n))
        throw FormatError(u"Lacuna inválida em um card."_s);
    return int(*n);
}

// Takes the list by value and returns it extended, so a caller adds masks one at a time and each
// is compared with those before it.
QList<CardMask> withCardMask(QList<CardMask> masks, const CardMask &mask)
{
    if (std::any_of(masks.cbegin(), masks.cend(), [&](const CardMask &m) { return m.n == mask.n; }))
        throw FormatError(u"Máscaras repetidas em um card."_s);
    masks.append(mask);
    return masks;
}

// Reads the masks, cloze and front from the card, so they must be set before the call. The number
// comes as an argument because the card's own mask is set only after it passes.
int checkedCardMask(const Flashcard &card, std::optional<qint64> n, bool grouped)
{
    const QList<CardMask> &masks = card.masks();
    const bool valid = n && !card.cloze() && grouped
        && std::any_of(masks.cbegin(), masks.cend(), [&](const CardMask &m) { return m.n == *n; })
        && isMaskFront(*card.front);
    if (!valid)
        throw FormatError(u"Máscara inválida em um card."_s);
    return int(*n);
}

// Needs both cloze and mask already set on the card: run earlier, it would refuse a valid grouped
// card as having no question.
void checkCardQuestion(const Flashcard &card, bool grouped)
{
    if (!card.mask() && !card.masks().isEmpty())
        throw FormatError(u"Máscaras sem pergunta em um card."_s);
    if (!card.cloze() && !card.mask() && grouped)
        throw FormatError(u"Grupo sem lacuna em um card."_s);
}

} // namespace tirven
