#include "data/flashcards/card_text_arena.h"

#include <algorithm>
#include <array>
#include <type_traits>

namespace tirven {

namespace {

// UTF-16 units per block (64 KiB): a card file's ids and plain sides fill a few dozen of them.
constexpr qsizetype kArenaBlockUnits = 32 * 1024;
// Longer texts keep a block of their own, so that one of them never holds a whole block alive.
constexpr qsizetype kArenaLongestText = 1024;
// Answers per block (16 KiB), and the longest list kept in one.
constexpr qsizetype kAnswerBlockCount = 1024;
constexpr qsizetype kLongestKeptAnswers = 64;

// A block's answers are never destroyed one by one (the list that lets the block go destroys only
// its own), which is right only while an answer has nothing to destroy.
static_assert(std::is_trivially_destructible_v<CardAnswer> && std::is_trivially_copyable_v<CardAnswer>);
static_assert(std::is_trivially_destructible_v<CardMemory>);

} // namespace

struct CardTextArena::MemoryBlock {
    static constexpr int kMemories = 64;

    std::array<CardMemory, kMemories> memories;
    int used = 0;
};

CardTextArena::~CardTextArena() = default;

QString CardTextArena::keep(const QString &text)
{
    const qsizetype n = text.size();
    if (n == 0 || n > kArenaLongestText)
        return text;
    if (!_block.d_ptr() || _used + n + 1 > kArenaBlockUnits) {
        auto [header, units] = QTypedArrayData<char16_t>::allocate(kArenaBlockUnits);
        if (!header)
            return text;
        _block = QString::DataPointer(header, units, 0);
        _used = 0;
    }
    char16_t *start = _block.data() + _used;
    std::copy_n(reinterpret_cast<const char16_t *>(text.constData()), n, start);
    // Each text ends in a zero as any QString's does: utf16() hands it out as it is.
    start[n] = u'\0';
    _used += n + 1;
    _block.d_ptr()->ref();
    return QString(QString::DataPointer(_block.d_ptr(), start, n));
}

NoteDocumentRef CardTextArena::plainSide(const QString &text)
{
    return _sides.plain(keep(text));
}

QList<CardAnswer> CardTextArena::keepAnswers(const CardAnswer *answers, qsizetype count)
{
    if (count == 0 || count > kLongestKeptAnswers)
        return QList<CardAnswer>(answers, answers + count);
    if (!_answers.d_ptr() || _answersUsed + count > kAnswerBlockCount) {
        auto [header, first] = QTypedArrayData<CardAnswer>::allocate(kAnswerBlockCount);
        if (!header)
            return QList<CardAnswer>(answers, answers + count);
        _answers = QArrayDataPointer<CardAnswer>(header, first, 0);
        _answersUsed = 0;
    }
    CardAnswer *start = _answers.data() + _answersUsed;
    std::uninitialized_copy_n(answers, count, start);
    _answersUsed += count;
    _answers.d_ptr()->ref();
    return QList<CardAnswer>(QArrayDataPointer<CardAnswer>(_answers.d_ptr(), start, count));
}

Ref<CardMemory> CardTextArena::keepMemory(const CardMemory &memory)
{
    if (!_memories || _memories->used == MemoryBlock::kMemories)
        _memories = std::make_shared<MemoryBlock>();
    CardMemory &kept = _memories->memories[std::size_t(_memories->used++)];
    kept = memory;
    return Ref<CardMemory>(_memories, &kept);
}

} // namespace tirven
