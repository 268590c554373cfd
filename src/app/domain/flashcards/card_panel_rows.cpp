/*
 * Lists the places that cards can be filtered by, and produces the filtered, sorted rows of a card
 * table. A call to shown first lets prepare refresh the lookups, then returns the previous rows if
 * nothing that affects them has changed; otherwise it filters in library order and sorts. The
 * private steps matches, deck and sortKey rely on the lookups and caches of the library last
 * prepared, so prepare has to run before them. Calls change these members without a lock.
 */
#include "domain/flashcards/card_panel_rows.h"

#include "domain/flashcards/card_status.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

// The largest instant a double holds exactly: the key of a card without a review instant.
constexpr qint64 kNoInstant = 9007199254740991;

// Zeros in front make text order agree with number order: "000999" comes before "001000", while
// "999" would come after "1000". This holds for values from 0 up that fit the width.
QString padded(qint64 value, int width)
{
    return u"%1"_s.arg(value, width, 10, QChar(u'0'));
}

// The lower-cased text as `QString::toLower` gives it. Below U+0100 only A–Z and À–Þ (but ×)
// change, by 0x20, so most Portuguese text never reaches the full case tables.
QString lowered(const QString &text)
{
    const qsizetype n = text.size();
    const auto *from = reinterpret_cast<const char16_t *>(text.constData());
    // Looks for the first letter that has to change. Text without one is returned as it is,
    // sharing its data instead of being copied.
    qsizetype first = 0;
    for (; first < n; ++first) {
        const char16_t c = from[first];
        if (c >= 0x100)
            return text.toLower();
        if ((c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))
            break;
    }
    if (first == n)
        return text;
    // `data()` detaches the copy, so the writes below leave `text` alone. Everything before
    // `first` is already known to need no change.
    QString out = text;
    char16_t *to = reinterpret_cast<char16_t *>(out.data());
    for (qsizetype i = first; i < n; ++i) {
        const char16_t c = to[i];
        // Starts over from `text`, not from the half-lowered copy.
        if (c >= 0x100)
            return text.toLower();
        // Á (U+00C1) becomes á (U+00E1). The sign × is left out because adding 0x20 would turn it
        // into ÷.
        if ((c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))
            to[i] = char16_t(c + 0x20);
    }
    return out;
}

// Appends the topics below `parent` depth first, each one ahead of its own children, as a flat
// list in which `depth` carries the nesting.
void addTopics(QList<CardPanelPlace> &out,
               const QHash<std::optional<QString>, QList<FlashcardTopicRef>> &children,
               const QString &disciplineId, const std::optional<QString> &parent, int depth,
               QSet<QString> &seen)
{
    for (const FlashcardTopicRef &topic : children.value(parent)) {
        // Skipping a topic skips its whole branch. `seen` makes the recursion end even if an id is
        // repeated or the parents form a loop.
        if (topic->disciplineId != disciplineId || seen.contains(topic->id))
            continue;
        seen.insert(topic->id);
        out.append({depth, topic->name, CardScope{disciplineId, topic->id}});
        addTopics(out, children, disciplineId, topic->id, depth + 1, seen);
    }
}

} // namespace

QString labelOf(CardColumn column)
{
    switch (column) {
    case CardColumn::card:
        return u"Campo"_s;
    case CardColumn::flag:
        return u"Marcador"_s;
    case CardColumn::type:
        return u"Tipo"_s;
    case CardColumn::due:
        return u"A revisar"_s;
    case CardColumn::deck:
        return u"Baralho"_s;
    }
    return {};
}

QString nameOf(CardColumn column)
{
    switch (column) {
    case CardColumn::card:
        return u"card"_s;
    case CardColumn::flag:
        return u"flag"_s;
    case CardColumn::type:
        return u"type"_s;
    case CardColumn::due:
        return u"due"_s;
    case CardColumn::deck:
        return u"deck"_s;
    }
    return {};
}

QList<CardPanelPlace> cardPanelPlaces(const QList<CardPanelDiscipline> &disciplines,
                                      const FlashcardLibrary &library)
{
    // Grouped once by parent, so that each level is a lookup instead of a scan of all topics.
    // Topics without a parent stand under the empty key, where each discipline's walk starts; a
    // topic whose parent is not in the library is not reached.
    QHash<std::optional<QString>, QList<FlashcardTopicRef>> children;
    for (const FlashcardTopicRef &topic : library.topics)
        children[topic->parentId].append(topic);
    // The first row has no scope, which the filter takes as the whole library.
    QList<CardPanelPlace> out{{0, u"Todas as disciplinas"_s, std::nullopt}};
    for (const CardPanelDiscipline &discipline : disciplines) {
        out.append({0, discipline.name, CardScope{discipline.id, std::nullopt}});
        QSet<QString> seen;
        addTopics(out, children, discipline.id, std::nullopt, 1, seen);
    }
    return out;
}

void CardPanelRows::prepare(const FlashcardLibraryRef &library, const QList<CardPanelDiscipline> &disciplines)
{
    // `_indexed` makes the first call build the lookups even when the arguments equal the members'
    // initial values.
    if (_indexed && library == _library && disciplines == _disciplines)
        return;
    _indexed = true;
    _library = library;
    _disciplines = disciplines;
    // The key does not name the library or the disciplines, so without this reset rows of the
    // earlier library could be returned.
    _rowsKey.reset();
    _topicById.clear();
    for (const FlashcardTopicRef &topic : library->topics)
        _topicById.insert(topic->id, topic);
    _disciplineNames.clear();
    for (const CardPanelDiscipline &discipline : disciplines)
        _disciplineNames.insert(discipline.id, discipline.name);
    _deckCache.clear();
    _textCache.clear();
}

// `query` must already be lowered, and `position` must be the card's index in the prepared
// library, because the text cache is addressed by it.
bool CardPanelRows::matches(const Flashcard &card, qsizetype position, const QString &query)
{
    if (query.isEmpty())
        return true;
    // The cache gets its size at the first real search; until then, an empty query costs nothing.
    if (_textCache.size() != _library->cards.size())
        _textCache.resize(_library->cards.size());
    Texts &texts = _textCache[position];
    // Each card is lowered once, when a search first reaches it, and later searches reuse the
    // result.
    if (!texts.ready)
        texts = Texts{lowered(card.front->plainText()), lowered(card.back->plainText()),
                      lowered(card.hint()->plainText()), true};
    return texts.front.contains(query) || texts.back.contains(query) || texts.hint.contains(query);
}

const QList<FlashcardRef> &CardPanelRows::shown(const FlashcardLibraryRef &library,
                                                const QList<CardPanelDiscipline> &disciplines,
                                                const CardPanelFilter &filter, const DateTime &now)
{
    prepare(library, disciplines);
    const QString query = lowered(filter.search.trimmed());
    // `now` enters the key only when sorting by due time, the one column whose order depends on
    // it. Under any other sorting the rows are reused as time passes.
    RowsKey key{query, filter,
                filter.sortColumn == CardColumn::due ? std::optional<DateTime>(now) : std::nullopt};
    // The normalised query already stands in the key, so " Abc" and "abc" share the same rows.
    key.filter.search.clear();
    if (_rowsKey == key)
        return _rows;
    ++_computed;

    QHash<QString, std::optional<QString>> parents;
    for (const FlashcardTopicRef &topic : library->topics)
        parents.insert(topic->id, topic->parentId);
    // With no flag switched on, the flags do not filter at all; with one on, cards without a flag
    // drop out.
    const bool anyFlag = std::ranges::any_of(filter.flags, [](bool on) { return on; });
    const auto inPlace = [&](const Flashcard &card) {
        if (!filter.place)
            return true;
        if (card.disciplineId != filter.place->disciplineId)
            return false;
        if (!filter.place->topicId)
            return true;
        // Bounded by the number of topics, so a broken parent chain cannot loop.
        std::optional<QString> at = card.topicId;
        for (qsizetype steps = 0; at && steps <= parents.size(); ++steps) {
            if (*at == *filter.place->topicId)
                return true;
            // An unknown id gives an empty parent, which ends the climb.
            at = parents.value(*at);
        }
        return false;
    };
    QList<FlashcardRef> rows;
    const CardList &cards = library->cards;
    for (qsizetype i = 0; i < cards.size(); ++i) {
        const FlashcardRef &card = cards[i];
        if (!inPlace(*card))
            continue;
        if (anyFlag && (!card->flag() || !filter.flags[std::size_t(*card->flag())]))
            continue;
        // Tested last, so that texts are prepared only for cards that pass the cheaper filters.
        if (!matches(*card, i, query))
            continue;
        rows.append(card);
    }
    if (filter.sortColumn) {
        struct Keyed {
            QString key;
            qsizetype position;
            FlashcardRef card;
        };
        QList<Keyed> keyed;
        keyed.reserve(rows.size());
        // Keys are made once per row, not at every comparison of the sort.
        for (qsizetype i = 0; i < rows.size(); ++i)
            keyed.append({sortKey(*filter.sortColumn, *rows[i], now), i, rows[i]});
        const bool descending = filter.descending;
        std::ranges::sort(keyed, [descending](const Keyed &a, const Keyed &b) {
            const int c = QString::compare(a.key, b.key);
            if (c != 0)
                return descending ? c > 0 : c < 0;
            // Ties go by library position in both directions. The sort is not stable, so without
            // this equal rows could change places.
            return a.position < b.position;
        });
        for (qsizetype i = 0; i < rows.size(); ++i)
            rows[i] = keyed[i].card;
    }
    // Key and rows are replaced together. The returned reference shows new contents after the next
    // call that recomputes.
    _rowsKey = key;
    _rows = std::move(rows);
    return _rows;
}

QString CardPanelRows::deck(const Flashcard &card)
{
    const QString name = _disciplineNames.value(card.disciplineId);
    if (!card.topicId)
        return name;
    const auto cached = _deckCache.constFind(*card.topicId);
    if (cached != _deckCache.cend())
        return *cached;
    QStringList names;
    std::optional<QString> at = card.topicId;
    // Climbs from the card's topic to the root. The bound on `names` stops a loop among the
    // parents, and an unknown parent ends the path early.
    while (at && names.size() <= _topicById.size()) {
        const FlashcardTopicRef topic = _topicById.value(*at);
        if (!topic)
            break;
        names.prepend(topic->name);
        at = topic->parentId;
    }
    // A topic C under B in discipline A reads "A > B > C"; an unknown topic leaves only the
    // discipline's name.
    const QString path = names.isEmpty() ? name : name + u" > "_s + names.join(u" > "_s);
    _deckCache.insert(*card.topicId, path);
    return path;
}

QString CardPanelRows::sortKey(CardColumn column, const Flashcard &card, const DateTime &now)
{
    switch (column) {
    case CardColumn::card:
        return cardQuestionText(card).toLower();
    case CardColumn::flag:
        // A card without a flag sorts as 3, behind flags with a lower number.
        return QString::number(card.flag() ? int(*card.flag()) : 3);
    case CardColumn::type:
        // The thousands keep the kinds apart: a card with neither is 0, cloze 12 is "001012", mask
        // 3 is "002003". Cloze numbers have to stay below 1000 for this.
        return padded(card.mask() ? 2000 + *card.mask() : card.cloze() ? 1000 + *card.cloze() : 0, 6);
    case CardColumn::due: {
        const std::optional<DateTime> at = cardDue(card, now).at;
        // Cards without an instant come last in ascending order and first in descending order.
        return padded(at ? at->us() : kNoInstant, 20);
    }
    case CardColumn::deck:
        // The null character sorts below all others, so the cards of deck "a" come before those of
        // "a > b". Within a deck, the question decides.
        return deck(card).toLower() + QChar(u'\0') + cardQuestionText(card).toLower();
    }
    return {};
}

} // namespace tirven
