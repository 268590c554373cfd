// The import dialog: pasted or opened text is previewed 250 ms after the last change and, on
// "Importar", added to the library as one change. Every destination (existing discipline, new
// discipline, chosen place) is resolved before anything is created.
#pragma once

#include "application/flashcards/flashcard_controller.h"
#include "application/flashcards/flashcard_import_args.h"
#include "base/clock.h"
#include "base/debouncer.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QVBoxLayout;

namespace tirven {

class TirButton;

struct FlashcardImportResult {
    qint64 count = 0;
    /** The library before the import, for the undo. */
    FlashcardLibraryRef before;
};

/** One evaluation of the text. */
struct FlashcardImportPreview {
    FlashcardImportPlan plan;
    ParsedFlashcards parsed;
    /** Written names of the disciplines the import would create, in order of first use. */
    QStringList newDisciplines;
    bool needsDestination = false;
};

/** A place the cards without discipline may go, as the drop-down lists it. */
struct FlashcardImportPlace {
    CardScope scope;
    QString label;
};

/** The disciplines in order, each followed depth first by its topics. */
[[nodiscard]] QList<FlashcardImportPlace>
flashcardImportPlaces(const QList<FlashcardImportDiscipline> &disciplines,
                      const FlashcardController &flashcards);

/** The text copied for an AI assistant: 25 lines, ending with a line feed. */
[[nodiscard]] QString flashcardImportInstructions();

/**
 * The dialog's content. Keys: "cards-import-instructions", "cards-import-file",
 * "cards-import-destination", "cards-import-text", "cards-import-error", and in the summary
 * "cards-import-count", "cards-import-duplicates", "cards-import-topics",
 * "cards-import-new-disciplines", "cards-import-missing", "cards-import-issues".
 */
class FlashcardImportDialog final : public QWidget {
    Q_OBJECT

public:
    static constexpr qint64 kPreviewDelayMs = 250;
    static constexpr qsizetype kMaxText = 8'388'608;

    FlashcardImportDialog(FlashcardImportArgs args, TirButton *apply, QWidget *parent = nullptr);
    ~FlashcardImportDialog() override;

    [[nodiscard]] const std::optional<FlashcardImportPreview> &preview() const { return _preview; }
    [[nodiscard]] QPlainTextEdit *field() const { return _field; }
    /** Evaluates the text now. */
    void refresh();
    /** Imports the previewed text and closes with the result; nothing without an importable preview. */
    void import();
    QCoro::Task<> openFile();
    void copyInstructions();

private:
    void chooseDestination(int index);
    void showError(const QString &text);
    void showSummary();
    void clearSummary();
    [[nodiscard]] QString noDisciplineId() const;

    FlashcardImportArgs _args;
    QList<FlashcardImportPlace> _places;
    std::optional<CardScope> _destination;
    std::optional<FlashcardImportPreview> _preview;
    std::optional<QString> _error;
    bool _copied = false;
    bool _opening = false;
    std::unique_ptr<Debouncer> _debounce;

    TirButton *_instructions;
    TirButton *_file;
    QComboBox *_destinations;
    QPlainTextEdit *_field;
    QLabel *_errorLabel;
    QWidget *_summary;
    QVBoxLayout *_summaryLines;
    QPointer<TirButton> _apply;
};

/** Opens the dialog over `context`; the result, or none when it closed without importing. */
[[nodiscard]] QCoro::Task<std::optional<FlashcardImportResult>> showFlashcardImport(QWidget *context,
                                                                                    FlashcardImportArgs args);

/** The system's open dialog for "Texto" (.txt, .md); the file's text, none when cancelled.
 *  FormatError "Arquivo grande demais." beyond 32 MiB. */
[[nodiscard]] QCoro::Task<std::optional<QString>> pickFlashcardFile();

} // namespace tirven
Q_DECLARE_METATYPE(tirven::FlashcardImportResult)
