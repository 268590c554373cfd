// What the flashcard import dialog shows and where its choices go, as values and callbacks: the
// disciplines of the study state in order, the name key, the creation of a missing discipline,
// the starting place and the file picker. The page fills it from its controllers.
#pragma once

#include "base/clock.h"
#include "domain/flashcards/card_scope.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringView>

#include <functional>
#include <optional>

namespace tirven {

class FlashcardController;

/** A discipline of the study state, in the state's order. */
struct FlashcardImportDiscipline {
    QString id;
    QString name;
};

struct FlashcardImportArgs {
    /** Must outlive the dialog. */
    FlashcardController *flashcards = nullptr;
    QList<FlashcardImportDiscipline> disciplines;
    /** The name key that matches a written name to a discipline (case, accents, blanks). */
    std::function<QString(QStringView name)> disciplineKey;
    /** Finds or creates the discipline of a non-blank name; its id. May throw with the message. */
    std::function<QString(const QString &name)> createDiscipline;
    /** Where cards without discipline go; none lets the text choose. */
    std::optional<CardScope> destination;
    /** The file's text, none when cancelled; the system's open dialog when empty. */
    std::function<QCoro::Task<std::optional<QString>>()> pickFile;
    /** The preview's timer; the system clock when null. */
    Clock *clock = nullptr;
};

} // namespace tirven
