#include "application/flashcards/flashcard_controller.h"

#include "base/errors.h"
#include "base/text.h"

#include <QHash>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

bool isImportPlaceholder(const QString &disciplineId)
{
    return disciplineId.isEmpty() || disciplineId.startsWith(FlashcardImportPlan::kNewDiscipline)
        || disciplineId.startsWith(FlashcardImportPlan::kNoDiscipline);
}

// The working topic list of one plan: the library's topics and those the plan made, looked up
// by (discipline, parent, folded name) so that long texts stay linear.
class ImportTopicIndex {
public:
    explicit ImportTopicIndex(const QList<FlashcardTopicRef> &topics)
    {
        for (const FlashcardTopicRef &topic : topics)
            add(*topic);
    }

    [[nodiscard]] std::optional<QString>
    find(const QString &disciplineId, const std::optional<QString> &parentId, const QString &folded) const
    {
        const auto it = _ids.constFind(key(disciplineId, parentId, folded));
        return it == _ids.cend() ? std::nullopt : std::optional<QString>(*it);
    }

    void add(const FlashcardTopic &topic)
    {
        // The first topic of a key wins, as a walk of the list in order would find it.
        const QString k = key(topic.disciplineId, topic.parentId, foldFlashcardName(topic.name));
        if (!_ids.contains(k))
            _ids.insert(k, topic.id);
    }

private:
    static QString key(const QString &disciplineId, const std::optional<QString> &parentId,
                       const QString &folded)
    {
        return disciplineId + u'\x1f' + (parentId ? u'+' + *parentId : u"-"_s) + u'\x1f' + folded;
    }

    QHash<QString, QString> _ids;
};

} // namespace

bool FlashcardImportPlan::hasPlaceholders() const
{
    return std::any_of(cards.cbegin(), cards.cend(),
                       [](const FlashcardRef &card) { return isImportPlaceholder(card->disciplineId); })
        || std::any_of(topics.cbegin(), topics.cend(), [](const FlashcardTopicRef &topic) {
               return isImportPlaceholder(topic->disciplineId);
           });
}

FlashcardImportPlan FlashcardImportPlan::withDisciplines(const QHash<QString, QString> &ids) const
{
    FlashcardImportPlan resolved = *this;
    for (FlashcardRef &card : resolved.cards) {
        if (const auto it = ids.constFind(card->disciplineId); it != ids.cend()) {
            Flashcard c = *card;
            c.disciplineId = *it;
            card = makeRef<Flashcard>(std::move(c));
        }
    }
    for (FlashcardTopicRef &topic : resolved.topics) {
        if (const auto it = ids.constFind(topic->disciplineId); it != ids.cend()) {
            FlashcardTopic t = *topic;
            t.disciplineId = *it;
            topic = makeRef<FlashcardTopic>(std::move(t));
        }
    }
    return resolved;
}

NoteDocumentRef sideFromImportedText(const QString &text)
{
    if (text.isEmpty())
        return emptyCardSide();
    // Without a "**" the side is one plain run of the whole text.
    if (!text.contains(u"**"))
        return NoteDocument::plain(text);
    const QList<FlashcardBoldPart> parts = flashcardBoldParts(text);
    QList<NoteRun> runs;
    runs.reserve(parts.size());
    for (const FlashcardBoldPart &part : parts) {
        NoteStyle style;
        style.bold = part.bold;
        runs.append(NoteRun(part.text, style));
    }
    return NoteDocument::make(std::move(runs));
}

FlashcardImportPlan FlashcardController::planImport(const ParsedFlashcards &parsed,
                                                    const ImportDisciplineFor &disciplineFor,
                                                    const std::optional<QString> &defaultTopicId)
{
    // Copied first: nothing below may follow a library that a listener replaces.
    const FlashcardLibraryRef library = _library;
    ImportTopicIndex index(library->topics);
    QSet<QString> fronts;
    fronts.reserve(library->cards.size() + parsed.cards.size());
    for (const FlashcardRef &card : library->cards)
        fronts.insert(cardFrontKey(*card->front));

    FlashcardImportPlan plan;
    const auto topicFor = [&](const QString &disciplineId, const QStringList &names) {
        std::optional<QString> parent;
        for (const QString &name : names) {
            const QString folded = foldFlashcardName(name);
            if (std::optional<QString> found = index.find(disciplineId, parent, folded)) {
                parent = std::move(found);
                continue;
            }
            FlashcardTopic topic{
                .id = makeId(u"topic"_s), .disciplineId = disciplineId, .name = name, .parentId = parent};
            index.add(topic);
            parent = topic.id;
            plan.topics.append(makeRef<FlashcardTopic>(std::move(topic)));
        }
        return parent;
    };

    // The cards under one heading share their discipline and path: a path walked once gives the
    // same topic again, so the last walk is kept.
    QString lastDisciplineId;
    QStringList lastPath;
    std::optional<QString> lastTopicId;
    const DateTime created = now().toUtc();
    for (qsizetype i = 0; i < parsed.cards.size(); ++i) {
        const ParsedCard &parsedCard = parsed.cards[i];
        // A name that cleaned down to nothing names no discipline.
        std::optional<QString> name = parsedCard.discipline;
        if (name && std::all_of(name->cbegin(), name->cend(), [](QChar c) {
                return text::isWhiteSpace(c.unicode());
            }))
            name.reset();
        const QString disciplineId = disciplineFor(name);
        std::optional<QString> topicId;
        if (!parsedCard.topicPath.isEmpty()) {
            if (lastPath.isEmpty() || disciplineId != lastDisciplineId || parsedCard.topicPath != lastPath) {
                lastTopicId = topicFor(disciplineId, parsedCard.topicPath);
                lastDisciplineId = disciplineId;
                lastPath = parsedCard.topicPath;
            }
            topicId = lastTopicId;
        } else if (!name) {
            topicId = defaultTopicId;
        }

        NoteDocumentRef front = sideFromImportedText(parsedCard.question);
        const QString key = cardFrontKey(*front);
        if (fronts.contains(key)) {
            ++plan.duplicates;
            continue;
        }
        fronts.insert(key);
        Flashcard card;
        card.id = makeId(u"card"_s);
        card.disciplineId = disciplineId;
        card.topicId = std::move(topicId);
        card.front = std::move(front);
        card.back = sideFromImportedText(parsedCard.answer);
        card.setHint(sideFromImportedText(parsedCard.hint));
        card.created = created + Duration::fromMs(i);
        plan.cards.append(makeRef<Flashcard>(std::move(card)));
    }
    return plan;
}

FlashcardLibraryRef FlashcardController::applyImport(const FlashcardImportPlan &plan)
{
    if (isReadOnly() || plan.hasPlaceholders())
        return nullptr;
    const FlashcardLibraryRef before = _library;
    FlashcardLibrary next;
    try {
        // The plan was made against an earlier library; the rules between topics and cards are
        // checked again so that a stale plan can never make the card files unreadable.
        next = FlashcardLibrary::assemble(before->topics + plan.topics, before->cards + plan.cards,
                                          before->newPerDay);
    } catch (const FormatError &) {
        return nullptr;
    }
    commit(makeRef<FlashcardLibrary>(std::move(next)));
    return before;
}

} // namespace tirven
