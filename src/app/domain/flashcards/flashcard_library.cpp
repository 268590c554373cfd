#include "domain/flashcards/flashcard_library.h"

#include "domain/flashcards/flashcard_json.h"

#include <QHash>
#include <QSet>

#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;

namespace tirven {

FutureFlashcardsException::FutureFlashcardsException()
    : FormatError(u"Os flashcards foram salvos por uma versão mais nova do app."_s)
{
}

namespace {

// Unique ids, parents that exist in the same discipline, and no cycle; the topics by id.
QHash<QString, FlashcardTopicRef> checkedTopics(const QList<FlashcardTopicRef> &topics)
{
    QHash<QString, FlashcardTopicRef> topicById;
    topicById.reserve(topics.size());
    for (const FlashcardTopicRef &topic : topics) {
        if (topicById.contains(topic->id))
            throw FormatError(u"Assuntos repetidos nos flashcards."_s);
        topicById.insert(topic->id, topic);
    }
    for (const FlashcardTopicRef &topic : topics) {
        if (!topic->parentId)
            continue;
        const FlashcardTopicRef parent = topicById.value(*topic->parentId);
        if (!parent)
            throw FormatError(u"Assunto sem o assunto acima dele."_s);
        if (parent->disciplineId != topic->disciplineId)
            throw FormatError(u"Assuntos ligados a disciplinas diferentes."_s);
    }
    QSet<QString> reachTop;
    for (const FlashcardTopicRef &topic : topics) {
        QSet<QString> visited;
        std::optional<QString> id = topic->id;
        while (id && !reachTop.contains(*id)) {
            if (visited.contains(*id))
                throw FormatError(u"Ciclo na hierarquia dos assuntos."_s);
            visited.insert(*id);
            id = topicById.value(*id)->parentId;
        }
        reachTop.unite(visited);
    }
    return topicById;
}

// Unique ids, and each card's topic existing in the card's discipline.
void checkCards(const QList<FlashcardRef> &cards, const QHash<QString, FlashcardTopicRef> &topicById)
{
    QSet<QString> cardIds;
    cardIds.reserve(cards.size());
    for (const FlashcardRef &card : cards) {
        if (cardIds.contains(card->id))
            throw FormatError(u"Cards repetidos nos flashcards."_s);
        cardIds.insert(card->id);
        if (!card->topicId)
            continue;
        const FlashcardTopicRef topic = topicById.value(*card->topicId);
        if (!topic)
            throw FormatError(u"Card em um assunto que não existe."_s);
        if (topic->disciplineId != card->disciplineId)
            throw FormatError(u"Card em um assunto de outra disciplina."_s);
    }
}

} // namespace

FlashcardLibrary FlashcardLibrary::fromJson(const Json &object)
{
    const Json *format = cardjson::member(object, "format");
    if (!format || *format != "tirven-flashcards")
        throw FormatError(u"Este arquivo não é de flashcards."_s);
    // 0 stands for a version that is missing or no integer.
    const qint64 version = cardjson::integerAt(object, "version").value_or(0);
    if (version > kFlashcardsVersion)
        throw FutureFlashcardsException();
    if (version < 1)
        throw FormatError(u"Versão dos flashcards inválida."_s);

    FlashcardLibrary library;
    if (const Json *limit = cardjson::present(object, "newPerDay")) {
        const auto n = cardjson::integerOf(*limit);
        if (!n || *n < 0)
            throw FormatError(u"Limite de cards novos inválido."_s);
        library.newPerDay = n;
    }

    const Json *topics = cardjson::member(object, "topics");
    if (!topics || !topics->is_array())
        throw TypeError();
    library.topics.reserve(qsizetype(topics->size()));
    for (const Json &element : *topics)
        library.topics.append(makeRef<FlashcardTopic>(FlashcardTopic::fromJson(element)));
    const QHash<QString, FlashcardTopicRef> topicById = checkedTopics(library.topics);

    const Json *cards = cardjson::member(object, "cards");
    if (!cards || !cards->is_array())
        throw TypeError();
    library.cards.reserve(qsizetype(cards->size()));
    for (const Json &element : *cards)
        library.cards.append(makeRef<Flashcard>(Flashcard::fromJson(element)));
    checkCards(library.cards, topicById);
    return library;
}

FlashcardLibrary FlashcardLibrary::assemble(QList<FlashcardTopicRef> topics, QList<FlashcardRef> cards,
                                            std::optional<qint64> newPerDay)
{
    if (newPerDay && *newPerDay < 0)
        throw FormatError(u"Limite de cards novos inválido."_s);
    checkCards(cards, checkedTopics(topics));
    return FlashcardLibrary{.topics = std::move(topics), .cards = std::move(cards), .newPerDay = newPerDay};
}

Json FlashcardLibrary::toJson() const
{
    Json json = Json::object();
    json["format"] = "tirven-flashcards";
    json["version"] = kFlashcardsVersion;
    if (newPerDay)
        json["newPerDay"] = *newPerDay;
    Json topicList = Json::array();
    for (const FlashcardTopicRef &topic : topics)
        topicList.push_back(topic->toJson());
    json["topics"] = std::move(topicList);
    Json cardList = Json::array();
    for (const FlashcardRef &card : cards)
        cardList.push_back(card->toJson());
    json["cards"] = std::move(cardList);
    return json;
}

} // namespace tirven
