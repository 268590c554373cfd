/*
 * Turns a whole library into its JSON document and text, and back. Writing goes from library to
 * `toJson` to compact text; reading parses the text, checks format and version, then reads the
 * topics and after them the cards, and joins them into one library. The records themselves are
 * left to the record codec, and the size of the input decides whether the work stays on the
 * calling thread.
 */
#include "data/flashcards/flashcard_codec.h"

#include "base/async.h"
#include "data/flashcards/flashcard_json.h"
#include "data/flashcards/flashcard_record_codec.h"

#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

FlashcardLibraryRef decodedRef(const QString &text)
{
    return makeRef<FlashcardLibrary>(decodeFlashcards(text));
}

} // namespace

FutureFlashcardsException::FutureFlashcardsException()
    : FormatError(u"Os flashcards foram salvos por uma versão mais nova do app."_s)
{
}

Json toJson(const FlashcardLibrary &library)
{
    Json json = Json::object();
    json["format"] = "tirven-flashcards";
    // The current version is written whatever version the library was read from, so saving an
    // older document upgrades it.
    json["version"] = kFlashcardsVersion;
    if (library.newPerDay)
        json["newPerDay"] = *library.newPerDay;
    Json topicList = Json::array();
    for (const FlashcardTopicRef &topic : library.topics)
        topicList.push_back(toJson(*topic));
    json["topics"] = std::move(topicList);
    Json cardList = Json::array();
    for (const FlashcardRef &card : library.cards)
        cardList.push_back(toJson(*card));
    json["cards"] = std::move(cardList);
    return json;
}

FlashcardLibrary flashcardLibraryFromJson(const Json &object)
{
    const Json *format = cardjson::member(object, "format");
    if (!format || *format != "tirven-flashcards")
        throw FormatError(u"Este arquivo não é de flashcards."_s);
    // 0 stands for a version that is missing or no integer.
    const qint64 version = cardjson::integerAt(object, "version").value_or(0);
    // A newer version gets its own exception, so this test comes before the general one: 7 throws
    // FutureFlashcardsException, while 0, a missing version or the text "6" ends as 0 and throws
    // FormatError.
    if (version > kFlashcardsVersion)
        throw FutureFlashcardsException();
    if (version < 1)
        throw FormatError(u"Versão dos flashcards inválida."_s);

    std::optional<qint64> newPerDay;
    // Absent and null both mean no limit of its own; 0 is a valid limit, -1 or 2.5 is refused.
    if (const Json *limit = cardjson::present(object, "newPerDay")) {
        newPerDay = cardjson::integerOf(*limit);
        if (!newPerDay || *newPerDay < 0)
            throw FormatError(u"Limite de cards novos inválido."_s);
    }

    const Json *topics = cardjson::member(object, "topics");
    // An empty list is fine, but the member must be there, even in a library without topics.
    if (!topics || !topics->is_array())
        throw TypeError();
    QList<FlashcardTopicRef> topicList;
    topicList.reserve(qsizetype(topics->size()));
    for (const Json &element : *topics)
        topicList.append(makeRef<FlashcardTopic>(flashcardTopicFromJson(element)));
    // The topics' own rules come before anything of the cards is read.
    FlashcardLibrary::checkTopics(topicList);

    const Json *cards = cardjson::member(object, "cards");
    if (!cards || !cards->is_array())
        throw TypeError();
    QList<FlashcardRef> cardList;
    cardList.reserve(qsizetype(cards->size()));
    for (const Json &element : *cards)
        cardList.append(makeRef<Flashcard>(flashcardFromJson(element)));
    return FlashcardLibrary::assemble(std::move(topicList), std::move(cardList), newPerDay);
}

QString flashcardsText(const FlashcardLibrary &library)
{
    return toJsonText(toJson(library));
}

QCoro::Task<QString> encodeFlashcards(FlashcardLibraryRef library)
{
    // A library of 1,999 cards is encoded right here, one of 2,000 in a worker.
    if (library->cards.size() < kFlashcardsWorkerCards)
        co_return flashcardsText(*library);
    // The lambda captures nothing; the library reference travels as its argument.
    auto encode = [](FlashcardLibraryRef lib) { return flashcardsText(*lib); };
    auto work = runInWorker(encode, std::move(library));
    co_return co_await std::move(work);
}

FlashcardLibrary decodeFlashcards(QStringView text)
{
    return flashcardLibraryFromJson(parseJson(text));
}

QCoro::Task<FlashcardLibraryRef> decodeFlashcardsOffThread(QString text)
{
    if (text.size() < kFlashcardsWorkerText)
        co_return decodedRef(text);
    auto work = runInWorker(&decodedRef, std::move(text));
    co_return co_await std::move(work);
}

} // namespace tirven
