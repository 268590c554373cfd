// The plain-text card format that people and chat assistants write: "P:", "R:" and "D:" labels
// under "#DISCIPLINA" and "#ASSUNTO" lines. The reader is lenient and never fails; every line it
// does not use comes back as an issue, so nothing typed disappears unreported.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

namespace tirven {

/** At most this many cards are taken from one text. */
inline constexpr qsizetype kMaxImportedCards = 20'000;
/** A side (question, answer or hint) of at most this many UTF-16 units. */
inline constexpr qsizetype kMaxImportedSide = 20'000;

/** One card read from the text; the sides still hold their "**" marks. */
struct ParsedCard {
    QString question;
    QString answer;
    /** Empty when the card has none. */
    QString hint;
    /** The discipline in force; none before any discipline line, possibly empty after cleaning. */
    std::optional<QString> discipline;
    /** From the discipline's top level down; may be empty. */
    QStringList topicPath;

    friend bool operator==(const ParsedCard &, const ParsedCard &) = default;
};

enum class ParseIssueKind { noAnswer, noQuestion, tooLong, tooMany, ignored };

struct ParseIssue {
    ParseIssueKind kind = ParseIssueKind::ignored;
    /** From 1. */
    qint64 line = 0;
    /** The line or side shown with the issue, already shortened; empty for `tooMany`. */
    QString text;

    /** "Linha 4: pergunta sem resposta. Quanto é 2+2?" and the like. */
    [[nodiscard]] QString message() const;

    friend bool operator==(const ParseIssue &, const ParseIssue &) = default;
};

struct ParsedFlashcards {
    /** In text order, at most kMaxImportedCards. */
    QList<ParsedCard> cards;
    /** By line number. */
    QList<ParseIssue> issues;
};

/** Reads every card of `text`; never fails. Safe to run in a worker. */
[[nodiscard]] ParsedFlashcards parseFlashcardText(QStringView text);

struct FlashcardBoldPart {
    QString text;
    bool bold = false;

    friend bool operator==(const FlashcardBoldPart &, const FlashcardBoldPart &) = default;
};

/** The side cut at its "**" pairs, in order; an unpaired "**" stays in the plain text. */
[[nodiscard]] QList<FlashcardBoldPart> flashcardBoldParts(QStringView side);

/** Trimmed, white-space runs as one blank, cut to 60 characters plus "…" when longer. */
[[nodiscard]] QString shortFlashcardLine(QStringView text);

} // namespace tirven
