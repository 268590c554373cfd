// Files the student opens or the program keeps beside the state: a text of flashcards read and
// planned for import into a library, and the chart comparison setting.

#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_targets.h"

#include "application/flashcards/flashcard_controller.h"
#include "base/clock.h"
#include "data/flashcards/flashcard_store.h"
#include "data/insights/chart_compare_codec.h"
#include "domain/flashcards/flashcard_text_format.h"
#include "support/sync_wait.h"

#include <QSet>

using namespace Qt::StringLiterals;
using tirven::test::syncWait;

namespace tirven::fuzz {

namespace {

class ImportFuzzStore final : public FlashcardStore {
public:
    QCoro::Task<FlashcardLibraryRef> load() override { co_return stored; }
    QCoro::Task<> save(FlashcardLibraryRef library) override
    {
        stored = std::move(library);
        co_return;
    }

    FlashcardLibraryRef stored = makeRef<FlashcardLibrary>();
};

} // namespace

void fuzzFlashcardImport(const QByteArray &input)
{
    const QString text = textOf(input);
    const ParsedFlashcards parsed = parseFlashcardText(text);
    require(parsed.cards.size() <= kMaxImportedCards, "more cards than one text may give");
    // CR, LF and "<br>" each end a line: a bound on the lines the parser sees (CR LF counts twice).
    const qsizetype lines =
        text.count(u'\n') + text.count(u'\r') + text.count(u"<br"_s, Qt::CaseInsensitive) + 1;
    qint64 previousLine = 0;
    for (const ParseIssue &issue : parsed.issues) {
        require(issue.line >= previousLine, "issues out of line order");
        require(issue.line >= 1 && issue.line <= lines, "an issue on a line the text does not have");
        previousLine = issue.line;
        (void)issue.message();
    }
    for (const ParsedCard &card : parsed.cards)
        require(!card.question.isEmpty() && !card.answer.isEmpty() && card.question.size() <= kMaxImportedSide
                    && card.answer.size() <= kMaxImportedSide && card.hint.size() <= kMaxImportedSide,
                "a card with an empty or oversized side");

    // Every card into one discipline: the plan is whole, applies, and a second import of the
    // same text finds only duplicates.
    auto store = std::make_shared<ImportFuzzStore>();
    FlashcardController controller(store, systemClock());
    syncWait(controller.load());
    const auto intoOne = [](const std::optional<QString> &) { return u"d0"_s; };
    const FlashcardImportPlan plan = controller.planImport(parsed, intoOne, std::nullopt);
    require(plan.cards.size() + plan.duplicates == parsed.cards.size(),
            "a planned import lost or gained a card");
    require(!plan.hasPlaceholders(), "a plan without new disciplines holds a placeholder");
    QSet<QString> topics;
    for (const FlashcardTopicRef &topic : plan.topics)
        topics.insert(topic->id);
    for (const FlashcardRef &card : plan.cards)
        require(card->disciplineId == u"d0"_s && (!card->topicId || topics.contains(*card->topicId)),
                "a planned card outside its discipline or topics");
    if (plan.cards.isEmpty())
        return;
    require(controller.applyImport(plan) != nullptr, "a whole plan does not apply");
    require(controller.library()->cards.size() == plan.cards.size(), "an applied plan lost cards");
    const FlashcardImportPlan again = controller.planImport(parseFlashcardText(text), intoOne, std::nullopt);
    require(again.cards.isEmpty() && again.topics.isEmpty(), "a text imported twice adds cards again");

    // New disciplines stay placeholders: such a plan never applies.
    const auto intoNew = [](const std::optional<QString> &name) -> QString {
        return u"new:"_s + name.value_or(u"x"_s).toLower();
    };
    const FlashcardImportPlan pending = controller.planImport(parsed, intoNew, std::nullopt);
    if (pending.hasPlaceholders())
        require(controller.applyImport(pending) == nullptr, "a plan with placeholders applies");
}

void fuzzChartCompare(const QByteArray &input)
{
    // Never refuses: what the setting does not accept falls back to its default.
    const ChartCompare compare = chartCompareFromUtf8(input);
    const QByteArray written = chartCompareUtf8(compare);
    require(chartCompareFromUtf8(written) == compare, "a comparison setting reads back as another");
    require(chartCompareUtf8(chartCompareFromUtf8(written)) == written,
            "a written setting changes on a second pass");
}

} // namespace tirven::fuzz
