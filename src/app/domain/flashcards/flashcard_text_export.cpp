/*
 * Writes library cards as text blocks and keeps a block only after parseFlashcardText has read it
 * back as the same card. Each card passes a filter on name and content, gets its topic path by
 * climbing parent links, has its sides flattened to plain text, and is then checked alone before
 * joining the result. A card that fails is skipped and counted, while passing a size limit throws
 * and yields no export.
 */
#include "domain/flashcards/flashcard_text_export.h"

#include "base/errors.h"
#include "base/text.h"
#include "domain/flashcards/flashcard_text_format.h"

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

// The side as the text carries it: plain text, line feeds only, trimmed. Bold is not written.
QString exportedSide(const NoteDocument &side)
{
    QString plain = side.plainText();
    // CR LF goes first; replacing a lone CR before it would turn each pair into two line feeds.
    plain.replace(u"\r\n"_s, u"\n"_s).replace(u'\r', u'\n');
    return text::trim(plain);
}

// The side as the reader's caller shows it: the "**" marks gone.
QString readSide(const QString &side)
{
    QString joined;
    for (const FlashcardBoldPart &part : flashcardBoldParts(side))
        joined += part.text;
    return joined;
}

// The block reads back as exactly this card, or it is not written.
bool exportReadsBack(const QString &block, const QString &discipline, const QStringList &path,
                     const QString &question, const QString &answer, const QString &hint)
{
    const ParsedFlashcards parsed = parseFlashcardText(block);
    if (!parsed.issues.isEmpty() || parsed.cards.size() != 1)
        return false;
    const ParsedCard &card = parsed.cards.front();
    // A side with literal text such as "2**3**4" reads back as "234" and fails here.
    return card.discipline == discipline && card.topicPath == path && readSide(card.question) == question
        && readSide(card.answer) == answer && readSide(card.hint) == hint;
}

} // namespace

FlashcardTextExport buildFlashcardTextExport(const FlashcardLibrary &library,
                                             const QHash<QString, QString> &disciplineNames)
{
    QHash<QString, FlashcardTopicRef> topics;
    for (const FlashcardTopicRef &topic : library.topics)
        topics.insert(topic->id, topic);

    FlashcardTextExport result;
    for (const FlashcardRef &card : library.cards) {
        const auto name = disciplineNames.constFind(card->disciplineId);
        if (name == disciplineNames.cend() || !card->images().isEmpty() || card->cloze() || card->mask())
            continue;
        QStringList path;
        std::optional<QString> id = card->topicId;
        // Bounded by the topic count, in case a parent chain loops.
        while (id && path.size() <= topics.size()) {
            const FlashcardTopicRef topic = topics.value(*id);
            if (!topic)
                break;
            path.prepend(topic->name);
            id = topic->parentId;
        }
        const QString question = exportedSide(*card->front);
        const QString answer = exportedSide(*card->back);
        const QString hint = exportedSide(*card->hint());

        // Reading a discipline line clears the topic path, so a card without a topic does not
        // inherit the one from the block before.
        QString block = u"#DISCIPLINA: "_s + *name;
        if (!path.isEmpty())
            block += u"\n#ASSUNTO: "_s + path.join(u" > "_s);
        block += u"\nP: "_s + question + u"\nR: "_s + answer;
        if (!hint.isEmpty())
            block += u"\nD: "_s + hint;
        // A topic named "A > B" reads back as two levels, and an answer line starting with "P:"
        // opens a second card; either one drops the card here.
        if (!exportReadsBack(block, *name, path, question, answer, hint))
            continue;

        ++result.count;
        // The 2 counts the two line feeds appended after the block.
        if (result.count > kMaxImportedCards || result.source.size() + block.size() + 2 > kMaxFlashcardText)
            throw FormatError(u"A coleção ultrapassa o limite do formato de texto."_s);
        result.source += block;
        result.source += u"\n\n"_s;
    }
    result.skipped = library.cards.size() - result.count;
    return result;
}

} // namespace tirven
