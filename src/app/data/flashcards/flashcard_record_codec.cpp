/*
 * Reads and writes the single records of the card file: cards, topics, masks, answers and
 * memories. Cards and topics can be read in two ways. The pull readers take the members straight
 * from the text, in the order `toJson` sets them, and refuse other layouts with Unexpected; the
 * readers of parsed JSON take the members in any order and report the format's own errors. Both
 * run a card through the same checks of its images, cloze, masks and question, so a change to a
 * member or a rule has to be made in `toJson` and in both readers.
 */
#include "data/flashcards/flashcard_record_codec.h"

#include "base/errors.h"
#include "base/json_pull_reader.h"
#include "data/flashcards/card_text_arena.h"
#include "data/flashcards/flashcard_json.h"
#include "data/notes/note_document_codec.h"
#include "data/notes/note_page_codec.h"

#include <QSet>
#include <QVarLengthArray>

#include <nlohmann/json.hpp>

#include <cmath>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

// Four decimals, half away from zero (std::round), as the file keeps them.
double rounded(double fraction)
{
    // 0.12346 becomes 1234.6, rounds to 1235 and is kept as 0.1235.
    return std::round(fraction * 10'000) / 10'000;
}

// A number member when present and not null: TypeError for another kind.
std::optional<double> optionalNumber(const Json &object, const char *key)
{
    const Json *value = cardjson::present(object, key);
    if (!value)
        return std::nullopt;
    // Integers count as numbers here, so a stability written as 3 reads as 3.0.
    if (!value->is_number())
        throw TypeError();
    return value->get<double>();
}

// A document of one unstyled text run is written as that text; the empty one as "".
Json sideJson(const NoteDocument &document)
{
    if (document.isEmpty())
        return "";
    if (document.isPlain())
        return utf8(document.text());
    return toJson(document);
}

// The counterpart of `sideJson`: a text is a plain side, an array a note document. Anything else
// fails, including the null that stands for a missing front or back.
NoteDocumentRef sideOf(const Json &value)
{
    if (value.is_string()) {
        const QString text = qstr(value.get_ref<const std::string &>());
        return text.isEmpty() ? emptyCardSide() : NoteDocument::plain(text);
    }
    if (value.is_array())
        return noteDocumentFromJson(value);
    throw FormatError(u"Lado do card inválido."_s);
}

// A list member that may be absent or null (then empty); TypeError for another kind.
const Json *optionalList(const Json &object, const char *key)
{
    const Json *value = cardjson::present(object, key);
    if (value && !value->is_array())
        throw TypeError();
    return value;
}

// A text member that is there and not empty, as the card keeps it.
bool isNonEmptyText(const Json *value)
{
    return value && value->is_string() && !qstr(value->get_ref<const std::string &>()).isEmpty();
}

// The members of one object read in their written order; a member that may be absent is read
// only when its name comes next, and nothing may follow the last one.
class CardPullMembers {
public:
    // Steps into the object and on to its first member. From here on `_more` tells whether a
    // member is waiting to be read; it is false at once for an empty object.
    explicit CardPullMembers(JsonPullReader &reader)
        : _r(reader)
    {
        _r.beginObject();
        _more = _r.next();
    }

    // Reads the member if its name is the one waiting, then moves to the next. Otherwise nothing
    // is read and the same name is offered to the following call: with "front" waiting,
    // optional("topicId") returns false and required("front") then takes it.
    template<class F>
    bool optional(std::string_view key, F read)
    {
        if (!_more || !_r.keyIf(key))
            return false;
        read();
        _more = _r.next();
        return true;
    }

    // This is also where a misplaced, repeated or unknown member is caught: the optional calls
    // pass it by, and the next required one finds the wrong name waiting.
    template<class F>
    void required(std::string_view key, F read)
    {
        if (!optional(key, read))
            throw JsonPullReader::Unexpected{};
    }

    // Must be called after the last member; without it, extra members at the end of the object
    // would go unnoticed.
    void end() const
    {
        if (_more)
            throw JsonPullReader::Unexpected{};
    }

private:
    JsonPullReader &_r;
    bool _more = false;
};

// One value read as a document: the few parts of a card that are rare and nested (image records,
// masks).
Json cardPulledDocument(JsonPullReader &r)
{
    const QByteArrayView text = r.raw();
    try {
        return Json::parse(text.begin(), text.end());
    } catch (const Json::exception &) {
        // The parser's own error is turned into Unexpected, so malformed text here fails like any
        // other layout the pull reader refuses.
        throw JsonPullReader::Unexpected{};
    }
}

// A text read, kept in `texts` when there is one.
QString cardPulledText(JsonPullReader &r, CardTextArena *texts)
{
    return texts ? texts->keep(r.text()) : r.text();
}

NoteDocumentRef cardPulledSide(JsonPullReader &r, CardTextArena *texts)
{
    // Mirrors `sideOf`: a text is a plain side, and what is no text is left to the note document
    // reader, which keeps its texts in the same arena.
    if (!r.atText())
        return readNoteDocument(r, texts);
    const QString text = r.text();
    if (text.isEmpty())
        return emptyCardSide();
    return texts ? texts->plainSide(text) : NoteDocument::plain(text);
}

// The calls follow the order in which `toJson` sets a memory's members; reordering them on one
// side only would make the pull reader refuse what is written.
CardMemory readCardMemory(JsonPullReader &r)
{
    CardMemory memory;
    CardPullMembers m(r);
    m.required("phase", [&] {
        const auto named = cardPhaseNamed(r.recurringText());
        if (!named)
            throw JsonPullReader::Unexpected{};
        memory.phase = *named;
    });
    m.optional("step", [&] { memory.step = r.integer(); });
    m.optional("stability", [&] { memory.stability = r.real(); });
    m.optional("difficulty", [&] { memory.difficulty = r.real(); });
    m.optional("intervalDays", [&] { memory.intervalDays = r.integer(); });
    m.required("due", [&] { memory.due = DateTime::fromMs(r.integer(), true); });
    m.required("last", [&] { memory.last = DateTime::fromMs(r.integer(), true); });
    m.end();
    // Only values that are present are checked. The limits are those of `cardMemoryFromJson`, but
    // a breach throws Unexpected here instead of the format's message.
    if ((memory.stability && !CardMemory::isValidStability(*memory.stability))
        || (memory.difficulty && !CardMemory::isValidDifficulty(*memory.difficulty))
        || (memory.intervalDays && !CardMemory::isValidIntervalDays(*memory.intervalDays)))
        throw JsonPullReader::Unexpected{};
    return memory;
}

QList<CardAnswer> readCardAnswers(JsonPullReader &r, CardTextArena *kept)
{
    // Gathered on the stack first, so that the list takes one block of its size (or its part of
    // the file's block of answers).
    QVarLengthArray<CardAnswer, 64> answers;
    r.beginArray();
    while (r.next()) {
        r.beginArray();
        if (!r.next())
            throw JsonPullReader::Unexpected{};
        const DateTime time = DateTime::fromMs(r.integer(), true);
        if (!r.next())
            throw JsonPullReader::Unexpected{};
        const qint64 index = r.integer();
        // An answer is exactly two integers, time and rating index. The `next` call must find the
        // end of the inner array, so a third element is refused here, though `cardAnswerFromJson`
        // ignores it.
        if (r.next() || index < 0 || index >= qint64(kCardRatings.size()))
            throw JsonPullReader::Unexpected{};
        answers.append(CardAnswer{.time = time, .rating = kCardRatings[std::size_t(index)]});
    }
    // With an arena the list comes from its block of answers; without one the card gets a list of
    // its own. Up to 64 answers are gathered without touching the heap.
    if (kept)
        return kept->keepAnswers(answers.constData(), answers.size());
    return QList<CardAnswer>(answers.cbegin(), answers.cend());
}

} // namespace

// Works in two passes: first the members in file order, then the rules that link them. Values such
// as the cloze and the mask wait in locals, because they are checked against parts that come later
// in the file; the cloze, for one, needs the front.
Flashcard readFlashcard(JsonPullReader &r, CardTextArena *texts)
{
    Flashcard card;
    std::optional<qint64> cloze;
    std::optional<qint64> mask;
    std::optional<qint64> notBefore;
    std::optional<QString> flag;
    std::optional<Json> masks;
    std::optional<Json> images;
    qint64 created = 0;
    CardPullMembers m(r);
    m.required("id", [&] { card.id = cardPulledText(r, texts); });
    m.required("disciplineId", [&] { card.disciplineId = r.recurringText(); });
    m.optional("topicId", [&] { card.topicId = r.recurringText(); });
    m.optional("cloze", [&] { cloze = r.integer(); });
    m.optional("group", [&] { card.setGroup(r.text()); });
    m.optional("mask", [&] { mask = r.integer(); });
    m.optional("flag", [&] { flag = r.recurringText(); });
    m.optional("notBefore", [&] { notBefore = r.integer(); });
    m.optional("masks", [&] { masks = cardPulledDocument(r); });
    m.required("front", [&] { card.front = cardPulledSide(r, texts); });
    m.required("back", [&] { card.back = cardPulledSide(r, texts); });
    m.optional("hint", [&] { card.setHint(cardPulledSide(r, texts)); });
    m.optional("images", [&] { images = cardPulledDocument(r); });
    m.required("created", [&] { created = r.integer(); });
    m.optional("memory", [&] {
        const CardMemory memory = readCardMemory(r);
        card.memory = texts ? texts->keepMemory(memory) : makeRef<CardMemory>(memory);
    });
    m.optional("answers", [&] { card.answers = readCardAnswers(r, texts); });
    m.end();
    // The members were there, but an empty text is no identifier; `idAt` refuses it likewise.
    if (card.id.isEmpty() || card.disciplineId.isEmpty())
        throw JsonPullReader::Unexpected{};

    // The rules between the parts, as flashcardFromJson runs them.
    QList<NoteImageRef> records;
    if (images) {
        if (!images->is_array())
            throw JsonPullReader::Unexpected{};
        for (const Json &element : *images)
            records.append(makeRef<NoteImage>(noteImageFromJson(element)));
    }
    // Must come after front, back and hint are set, since the images shown are gathered from the
    // card.
    const QSet<QString> shown = shownImageIds(card);
    checkCardImages(records, shown);
    // An empty group does not count as grouped for the cloze and mask checks, yet
    // `checkCardQuestion` below is told that a group is present. `flashcardFromJson` makes the
    // same distinction.
    const bool grouped = card.group() && !card.group()->isEmpty();
    if (cloze)
        card.setCloze(checkedCardCloze(*card.front, cloze, grouped));
    if (masks) {
        if (!masks->is_array())
            throw JsonPullReader::Unexpected{};
        QList<CardMask> cardMasks;
        for (const Json &element : *masks)
            cardMasks = withCardMask(std::move(cardMasks), cardMaskFromJson(element));
        card.setMasks(std::move(cardMasks));
    }
    // The masks have to be on the card first, because the check of the mask number is given the
    // card.
    if (mask)
        card.setMask(checkedCardMask(card, mask, grouped));
    checkCardQuestion(card, card.group().has_value());
    if (flag) {
        card.setFlag(cardFlagNamed(*flag));
        if (!card.flag())
            throw JsonPullReader::Unexpected{};
    }
    // A card that has a memory drops its notBefore, and `toJson` does not write one for it either.
    if (notBefore && !card.memory)
        card.setNotBefore(DateTime::fromMs(*notBefore, true));
    QList<NoteImageRef> cardImages;
    // Keeps the records whose id the card shows, in file order. With records a and b and only a
    // shown, the card keeps a, and b is gone at the next save.
    for (const NoteImageRef &record : std::as_const(records)) {
        if (shown.contains(record->id))
            cardImages.append(record);
    }
    if (!cardImages.isEmpty())
        card.setImages(std::move(cardImages));
    card.created = DateTime::fromMs(created, true);
    return card;
}

FlashcardTopic readFlashcardTopic(JsonPullReader &r)
{
    FlashcardTopic topic;
    CardPullMembers m(r);
    m.required("id", [&] { topic.id = r.text(); });
    m.required("disciplineId", [&] { topic.disciplineId = r.recurringText(); });
    m.optional("parentId", [&] { topic.parentId = r.recurringText(); });
    m.required("name", [&] { topic.name = r.text(); });
    m.end();
    // These are the checks of `flashcardTopicFromJson`, made once all members are read and
    // answered with Unexpected rather than a message.
    if (topic.id.isEmpty() || topic.disciplineId.isEmpty() || !FlashcardTopic::isValidName(topic.name))
        throw JsonPullReader::Unexpected{};
    return topic;
}

Json toJson(const CardMask &mask)
{
    Json json = Json::object();
    json["n"] = mask.n;
    json["l"] = rounded(mask.left);
    json["t"] = rounded(mask.top);
    json["w"] = rounded(mask.width);
    json["h"] = rounded(mask.height);
    return json;
}

CardMask cardMaskFromJson(const Json &object)
{
    // A missing member, a text such as "0.5" or a number that is not finite fails with the same
    // message; an integer is accepted.
    const auto fraction = [&](const char *key) {
        const Json *value = cardjson::member(object, key);
        if (!value || !value->is_number() || !std::isfinite(value->get<double>()))
            throw FormatError(u"Máscara de imagem inválida."_s);
        return value->get<double>();
    };
    const double left = fraction("l");
    const double top = fraction("t");
    const double width = fraction("w");
    const double height = fraction("h");
    // A missing or non-integer n is passed on as 0, so `make` has the last word on it as on the
    // four fractions.
    return CardMask::make(cardjson::integerAt(object, "n").value_or(0), left, top, width, height);
}

Json toJson(const CardAnswer &answer)
{
    // A rating is stored as its enum value and read back as an index into `kCardRatings`, so the
    // two must stay aligned: [1000, 2] is the rating at index 2, given 1000 ms after the epoch.
    return Json::array({answer.time.ms(), static_cast<int>(answer.rating)});
}

CardAnswer cardAnswerFromJson(const Json &list)
{
    // More than two elements are accepted, and those after the second are ignored.
    if (!list.is_array() || list.size() < 2)
        throw TypeError();
    const DateTime time = cardjson::timeOf(list[0]);
    const auto index = cardjson::integerOf(list[1]);
    if (!index || *index < 0 || *index >= qint64(kCardRatings.size()))
        throw TypeError();
    return CardAnswer{.time = time, .rating = kCardRatings[std::size_t(*index)]};
}

Json toJson(const CardMemory &memory)
{
    Json json = Json::object();
    json["phase"] = utf8(nameOf(memory.phase));
    if (memory.step)
        json["step"] = *memory.step;
    if (memory.stability)
        json["stability"] = *memory.stability;
    if (memory.difficulty)
        json["difficulty"] = *memory.difficulty;
    if (memory.intervalDays)
        json["intervalDays"] = *memory.intervalDays;
    json["due"] = memory.due.ms();
    json["last"] = memory.last.ms();
    return json;
}

CardMemory cardMemoryFromJson(const Json &object)
{
    // Only builds the exception; each caller throws it.
    const auto refuse = [] { return FormatError(u"Memória do card inválida."_s); };
    if (!object.is_object())
        throw TypeError();
    CardMemory memory;
    memory.stability = optionalNumber(object, "stability");
    if (memory.stability && !CardMemory::isValidStability(*memory.stability))
        throw refuse();
    memory.difficulty = optionalNumber(object, "difficulty");
    if (memory.difficulty && !CardMemory::isValidDifficulty(*memory.difficulty))
        throw refuse();
    // Looked up with `member`, not `present`, so an explicit null is refused here, while a null
    // stability or difficulty counts as absent.
    if (const Json *interval = cardjson::member(object, "intervalDays")) {
        const auto days = cardjson::integerOf(*interval);
        if (!days || !CardMemory::isValidIntervalDays(*days))
            throw refuse();
        memory.intervalDays = days;
    }
    const Json *phase = cardjson::member(object, "phase");
    const auto named = phase && phase->is_string()
        ? cardPhaseNamed(qstr(phase->get_ref<const std::string &>()))
        : std::nullopt;
    if (!named)
        throw TypeError();
    memory.phase = *named;
    memory.step = cardjson::optionalInteger(object, "step");
    memory.due = cardjson::timeAt(object, "due");
    memory.last = cardjson::timeAt(object, "last");
    return memory;
}

// Members are set in the order `readFlashcard` expects. What is absent or empty gets no member at
// all, except front and back, which are always written, an empty side as "".
Json toJson(const Flashcard &card)
{
    Json json = Json::object();
    json["id"] = utf8(card.id);
    json["disciplineId"] = utf8(card.disciplineId);
    if (card.topicId)
        json["topicId"] = utf8(*card.topicId);
    if (card.cloze())
        json["cloze"] = *card.cloze();
    if (card.group())
        json["group"] = utf8(*card.group());
    if (card.mask())
        json["mask"] = *card.mask();
    if (card.flag())
        json["flag"] = utf8(nameOf(*card.flag()));
    if (card.notBefore() && !card.memory)
        json["notBefore"] = card.notBefore()->ms();
    if (!card.masks().isEmpty()) {
        Json list = Json::array();
        for (const CardMask &m : card.masks())
            list.push_back(toJson(m));
        json["masks"] = std::move(list);
    }
    json["front"] = sideJson(*card.front);
    json["back"] = sideJson(*card.back);
    if (!card.hint()->isEmpty())
        json["hint"] = sideJson(*card.hint());
    if (!card.images().isEmpty()) {
        Json list = Json::array();
        for (const NoteImageRef &record : card.images())
            list.push_back(toJson(*record));
        json["images"] = std::move(list);
    }
    json["created"] = card.created.ms();
    if (card.memory)
        json["memory"] = toJson(*card.memory);
    if (!card.answers.isEmpty()) {
        Json list = Json::array();
        for (const CardAnswer &answer : card.answers)
            list.push_back(toJson(answer));
        json["answers"] = std::move(list);
    }
    return json;
}

// The order of the steps decides which error a card with several faults reports: sides and images
// come first, then cloze, masks and question, and the identifiers only after them. A card with an
// invalid front and no id therefore fails for its front.
Flashcard flashcardFromJson(const Json &object)
{
    if (!object.is_object())
        throw TypeError();
    Flashcard card;

    const Json *front = cardjson::member(object, "front");
    const Json *back = cardjson::member(object, "back");
    card.front = sideOf(front ? *front : Json());
    card.back = sideOf(back ? *back : Json());
    if (const Json *hint = cardjson::present(object, "hint"))
        card.setHint(sideOf(*hint));

    QList<NoteImageRef> records;
    if (const Json *images = optionalList(object, "images")) {
        for (const Json &element : *images)
            records.append(makeRef<NoteImage>(noteImageFromJson(element)));
    }
    const QSet<QString> shown = shownImageIds(card);
    checkCardImages(records, shown);

    const Json *group = cardjson::present(object, "group");
    // A cloze that is no integer reaches the check as an empty optional, so the check decides on
    // it; it is not mistaken for an absent cloze, which skips this step.
    if (const Json *cloze = cardjson::present(object, "cloze"))
        card.setCloze(checkedCardCloze(*card.front, cardjson::integerOf(*cloze), isNonEmptyText(group)));

    if (const Json *masks = optionalList(object, "masks")) {
        QList<CardMask> cardMasks;
        for (const Json &element : *masks)
            cardMasks = withCardMask(std::move(cardMasks), cardMaskFromJson(element));
        card.setMasks(std::move(cardMasks));
    }
    if (const Json *mask = cardjson::present(object, "mask"))
        card.setMask(checkedCardMask(card, cardjson::integerOf(*mask), isNonEmptyText(group)));
    // Whether there is a group is passed as an argument, because the card itself receives its
    // group only afterwards.
    checkCardQuestion(card, group != nullptr);
    if (group)
        card.setGroup(qstr(group->get_ref<const std::string &>()));

    if (const Json *flag = cardjson::present(object, "flag")) {
        const auto named =
            flag->is_string() ? cardFlagNamed(qstr(flag->get_ref<const std::string &>())) : std::nullopt;
        if (!named)
            throw FormatError(u"Marcador inválido em um card."_s);
        card.setFlag(named);
    }

    const Json *memory = cardjson::present(object, "memory");
    // With a memory present the notBefore is not even read, so a malformed one does not fail such
    // a card.
    if (const Json *notBefore = cardjson::present(object, "notBefore"); notBefore && !memory)
        card.setNotBefore(cardjson::timeOf(*notBefore));

    card.id = cardjson::idAt(object, "id");
    card.disciplineId = cardjson::idAt(object, "disciplineId");
    card.topicId = cardjson::optionalText(object, "topicId");

    QList<NoteImageRef> cardImages;
    // The same selection as in `readFlashcard`: records the card does not show are left out.
    for (const NoteImageRef &record : std::as_const(records)) {
        if (shown.contains(record->id))
            cardImages.append(record);
    }
    if (!cardImages.isEmpty())
        card.setImages(std::move(cardImages));

    card.created = cardjson::timeAt(object, "created");
    if (memory)
        card.memory = makeRef<CardMemory>(cardMemoryFromJson(*memory));
    if (const Json *answers = optionalList(object, "answers")) {
        card.answers.reserve(qsizetype(answers->size()));
        for (const Json &element : *answers)
            card.answers.append(cardAnswerFromJson(element));
    }
    return card;
}

Json toJson(const FlashcardTopic &topic)
{
    Json json = Json::object();
    json["id"] = utf8(topic.id);
    json["disciplineId"] = utf8(topic.disciplineId);
    if (topic.parentId)
        json["parentId"] = utf8(*topic.parentId);
    json["name"] = utf8(topic.name);
    return json;
}

FlashcardTopic flashcardTopicFromJson(const Json &object)
{
    if (!object.is_object())
        throw TypeError();
    const Json *name = cardjson::member(object, "name");
    // The name is checked before the identifiers, so a topic lacking both a name and an id is
    // reported as nameless.
    if (!name || !name->is_string()
        || !FlashcardTopic::isValidName(qstr(name->get_ref<const std::string &>())))
        throw FormatError(u"Assunto sem nome."_s);
    FlashcardTopic topic;
    topic.name = qstr(name->get_ref<const std::string &>());
    topic.id = cardjson::idAt(object, "id");
    topic.disciplineId = cardjson::idAt(object, "disciplineId");
    topic.parentId = cardjson::optionalText(object, "parentId");
    return topic;
}

} // namespace tirven
