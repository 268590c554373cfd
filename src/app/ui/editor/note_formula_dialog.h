// The catalogue of ready formulas: an area selector, a word search over every area and one row
// per formula with its preview. It hands the chosen formula back and inserts nothing itself.
#pragma once

#include "domain/notes/note_formula_catalogue.h"

#include <QAbstractButton>
#include <QCoroTask>
#include <QWidget>

#include <optional>

class QLabel;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace tirven {

/** One formula of the list: its name in grey over its preview; pressing it chooses it. */
class NoteFormulaRow final : public QAbstractButton {
    Q_OBJECT

public:
    /** Keyed `key`. */
    NoteFormulaRow(const QString &key, NoteFormula formula, QWidget *parent = nullptr);

    [[nodiscard]] const NoteFormula &formula() const { return _formula; }
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    NoteFormula _formula;
};

/**
 * The dialog's content. Keys: "note-formula-search", "note-formula-area-" + area name,
 * "note-formula-list-" + area name + "-" + query, "note-formula-" + area/group/formula,
 * "note-formula-none".
 */
class NoteFormulaDialog final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kContentWidth = 620;
    /** Below this window width the area selector scrolls with the list. */
    static constexpr int kWideSelector = 700;
    /** From this window width on the search field takes the focus on opening. */
    static constexpr int kFocusSearch = 900;

    /** `search` is the text controller the opener owns; `window` the size of the window. */
    NoteFormulaDialog(QLineEdit *search, QSize window, QWidget *parent = nullptr);

    /** The height of the content in a window `windowHeight` high. */
    [[nodiscard]] static int contentHeight(int windowHeight);
    [[nodiscard]] bool focusesSearch() const { return _window.width() >= kFocusSearch; }

    [[nodiscard]] const NoteFormulaArea &selectedArea() const;
    void selectArea(int index);
    /** Closes with `formula` (none: without one); only the first call counts. */
    void close(std::optional<NoteFormula> formula = std::nullopt);

private:
    void rebuild();
    /** Adds the next rows of the list while its end is in sight. */
    void growList();
    [[nodiscard]] QWidget *makeSelector(QWidget *parent);

    /** A heading (no formula) or a formula row under its key. */
    struct Entry {
        QString text;
        std::optional<NoteFormula> formula;
    };

    QLineEdit *_search;
    QSize _window;
    int _area = 0;
    bool _closed = false;
    QVBoxLayout *_column = nullptr;
    QWidget *_fixedSelector = nullptr;
    QWidget *_content = nullptr;
    QScrollArea *_scroll = nullptr;
    QVBoxLayout *_list = nullptr;
    QList<Entry> _pending;
};

/** Opens the catalogue; completes with the chosen formula, or none (Fechar, Escape, outside). */
[[nodiscard]] QCoro::Task<std::optional<NoteFormula>> showNoteFormulaDialog(QWidget *context);

} // namespace tirven
