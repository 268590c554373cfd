// The rows of the card manager: its list of places (every discipline, then its topics depth
// first), and the cards of a place filtered by flag and text and sorted by a column. The rows
// and the texts they are matched and sorted on are kept until one of their inputs changes, so a
// repaint or a keystroke never walks a large library more than once.
#pragma once

#include "base/date_time.h"
#include "domain/flashcards/card_scope.h"
#include "domain/flashcards/flashcard_library.h"

#include <QHash>
#include <QList>
#include <QString>

#include <array>
#include <optional>

namespace tirven {

/** The manager's columns, in table order. */
enum class CardColumn { card, flag, type, due, deck };

inline constexpr std::array kCardColumns{CardColumn::card, CardColumn::flag, CardColumn::type,
                                         CardColumn::due, CardColumn::deck};

/** "Campo", "Marcador", "Tipo", "A revisar", "Baralho". */
[[nodiscard]] QString labelOf(CardColumn column);
[[nodiscard]] QString nameOf(CardColumn column);

/** A discipline as the manager shows it. */
struct CardPanelDiscipline {
    QString id;
    QString name;

    friend bool operator==(const CardPanelDiscipline &, const CardPanelDiscipline &) = default;
};

/** One entry of the place selector; no place for "Todas as disciplinas". */
struct CardPanelPlace {
    int depth = 0;
    QString label;
    std::optional<CardScope> place;
};

/** "Todas as disciplinas", then each discipline in the given order followed by its topics depth
 *  first, in library order. */
[[nodiscard]] QList<CardPanelPlace> cardPanelPlaces(const QList<CardPanelDiscipline> &disciplines,
                                                    const FlashcardLibrary &library);

struct CardPanelFilter {
    /** None: every discipline. */
    std::optional<CardScope> place;
    QString search;
    /** Chosen flags, by `CardFlag` index; none chosen: any flag or none. */
    std::array<bool, 3> flags{};
    /** None: library order. */
    std::optional<CardColumn> sortColumn;
    bool descending = false;

    friend bool operator==(const CardPanelFilter &, const CardPanelFilter &) = default;
};

class CardPanelRows {
public:
    /** The cards that pass the filter, sorted; the same list again while nothing it depends on
     *  has changed (the time counts only while sorted by review status). */
    const QList<FlashcardRef> &shown(const FlashcardLibraryRef &library,
                                     const QList<CardPanelDiscipline> &disciplines,
                                     const CardPanelFilter &filter, const DateTime &now);

    /** "Disciplina > Assunto > Subassunto"; the discipline's name for a card without a topic. */
    [[nodiscard]] QString deck(const Flashcard &card);
    /** The text a card sorts on in `column`. */
    [[nodiscard]] QString sortKey(CardColumn column, const Flashcard &card, const DateTime &now);
    /** How many times the rows were computed (not taken from the cache). */
    [[nodiscard]] qint64 computed() const { return _computed; }

private:
    struct Texts {
        QString front;
        QString back;
        QString hint;
        bool ready = false;
    };
    struct RowsKey {
        QString query;
        CardPanelFilter filter;
        std::optional<DateTime> now;
        friend bool operator==(const RowsKey &, const RowsKey &) = default;
    };

    void prepare(const FlashcardLibraryRef &library, const QList<CardPanelDiscipline> &disciplines);
    /** `card` is the library's card at `position`, whose texts are kept under that position. */
    [[nodiscard]] bool matches(const Flashcard &card, qsizetype position, const QString &query);

    FlashcardLibraryRef _library;
    QList<CardPanelDiscipline> _disciplines;
    bool _indexed = false;
    std::optional<RowsKey> _rowsKey;
    QList<FlashcardRef> _rows;
    QHash<QString, FlashcardTopicRef> _topicById;
    QHash<QString, QString> _disciplineNames;
    QHash<QString, QString> _deckCache;
    /** By position in the library, which stays put as long as the library does. */
    QList<Texts> _textCache;
    qint64 _computed = 0;
};

} // namespace tirven
