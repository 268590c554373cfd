// The formatting toolbar of the rich-text editors (note pages, card sides): one row of tool
// groups that drives one NoteEditingController and its editor's NotePens, and scrolls sideways
// when the row does not fit. It keeps no editing logic: plain tools call the controller's
// commands and give the keyboard back to the editor; menu tools record the edit target through
// the host when they open and hand the chosen edit to the host, which runs it against that target.
#pragma once

#include "application/editor/note_editing_controller.h"
#include "application/editor/note_pens.h"
#include "ui/editor/note_pen_field.h"

#include <QAbstractButton>
#include <QFrame>
#include <QPointer>

#include <functional>

class QLineEdit;
class QMenu;
class QScrollArea;
class QVBoxLayout;

namespace tirven {

/** A tool of the toolbar: a flat button painting its face in the state's colour, white with
 *  an outline while selected. */
class NoteToolButton final : public QAbstractButton {
    Q_OBJECT

public:
    using Face = std::function<void(QPainter &, const QRectF &, const QColor &)>;

    NoteToolButton(const QString &key, const QString &tooltip, Face face, QSize size,
                   QWidget *parent = nullptr);

    [[nodiscard]] QSize sizeHint() const override { return _size; }
    [[nodiscard]] QSize minimumSizeHint() const override { return _size; }
    void setFace(Face face);
    /** The veil while hovered; tools have none, only the focus veil. */
    void setHoverVeil(qreal alpha) { _hoverVeil = alpha; }
    /** The face's colour while neither hovered, focused nor selected. */
    void setIdleColor(const QColor &color) { _idle = color; }
    /** The face's colour in the button's state. */
    [[nodiscard]] QColor foreground() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Face _face;
    QSize _size;
    qreal _hoverVeil = 0;
    QColor _idle;
};

/** The floating-window icon: a window in front of the edge of another, 20 px, in `color`. */
[[nodiscard]] NoteToolButton::Face noteFloatIconFace();

/** One group of tools in a row, on the inset tone with a border and rounded corners. */
class NoteToolGroup final : public QFrame {
    Q_OBJECT

public:
    explicit NoteToolGroup(const QList<QWidget *> &children, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

/** The content of the symbol pop-up: a search over the catalogue, the recent symbols and the
 *  catalogue's groups, each symbol a cell of a grid. The arrows move between the cells (Up from
 *  the first row and Left from the first cell go back to the search), Enter chooses. */
class NoteSymbolMenu final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kCell = 44;

    /** `textScale` is the user's text scale: cells of 44 px and the text grow with it. */
    NoteSymbolMenu(int columns, QStringList recents, bool autofocus, QWidget *parent = nullptr,
                   qreal textScale = 1);

    [[nodiscard]] QLineEdit *search() const { return _search; }
    /** The side of a cell at the menu's text scale. */
    [[nodiscard]] int cellSide() const;

Q_SIGNALS:
    void chosen(const QString &symbol);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rebuild();
    /** Moves the keyboard from the cell `grid`/`index` for `key`; false for other keys. */
    bool moveFrom(qsizetype grid, qsizetype index, int key);

    int _columns;
    qreal _textScale;
    QStringList _recents;
    /** The cells of each grid shown, in reading order. */
    QList<QList<QAbstractButton *>> _grids;
    QLineEdit *_search = nullptr;
    QWidget *_content = nullptr;
    QVBoxLayout *_layout = nullptr;
};

class NoteFormatToolbar final : public QWidget {
    Q_OBJECT

public:
    struct Args {
        NoteEditingController *controller = nullptr;
        NotePens *pens = nullptr;
        /** Small tools (36 px) when the host's layout is wide; also focuses the symbol search. */
        bool dense = false;
        /** The user's text scale: the symbol grid's cells and the colour menus grow with it. */
        qreal textScale = 1;
        /** The host's eraser mode, shown as the eraser's selected state. */
        bool erasing = false;
        std::function<void()> onToggleEraser;
        /** Gives the keyboard back to the field that holds the caret. */
        std::function<void()> onReturnFocus;
        /** Records the edit target when a menu opens. */
        std::function<void()> onCaptureTarget;
        /** Forgets it when the menu closes without a choice. */
        std::function<void()> onReleaseTarget;
        std::function<void()> onFraction;
        std::function<void()> onFormulas;
        /** Runs an edit against the recorded target, or tells the student that it changed. */
        std::function<void(std::function<void()>)> applyToTarget;
        /** The host toggles the script and shows the controller's refusal. */
        std::function<void(const NoteScript &)> onToggleScript;
        /** Host tools after the toolbar's own groups. */
        QList<QWidget *> extraTools;
        /** The groups go on further lines when the width runs out, instead of scrolling sideways. */
        bool wrap = false;
    };

    struct Highlight {
        quint32 value;
        QString label;
    };
    /** The highlighter menu's colours, in order. */
    [[nodiscard]] static const QList<Highlight> &highlightColors();
    /** The label of a highlight colour: its name in the list, else "Cor personalizada". */
    [[nodiscard]] static QString markLabel(quint32 mark);
    /** Columns of the symbol grid for a window `width` wide: 4 to 12 cells of 44 px. */
    [[nodiscard]] static int symbolColumns(int width, qreal textScale = 1);
    /** The font sizes of the size menu: 8 to 48 in steps of 2. */
    [[nodiscard]] static QList<int> fontSizes();

    explicit NoteFormatToolbar(Args args, QWidget *parent = nullptr);
    ~NoteFormatToolbar() override;

    /** The host's eraser mode changed. */
    void setErasing(bool erasing);
    /** The menu a tool opened, while it is shown. */
    [[nodiscard]] QMenu *openMenu() const;

private:
    NoteToolButton *tool(const QString &key, const QString &tooltip, NoteToolButton::Face face,
                         std::function<void()> action, QSize size = {});
    void refresh();
    void command(const std::function<void(NoteEditingController &)> &run);
    void applyPen(const QString &attribute, quint32 value);
    /** Records the edit target through the host; held until a choice uses it or it is released. */
    void capture();
    void release();
    [[nodiscard]] NoteColorMenuArgs inkMenu() const;
    [[nodiscard]] NoteColorMenuArgs highlightMenu() const;
    void pickInk(quint32 value);
    void pickMark(quint32 value);
    /** Shows `menu` under `anchor` with the target recorded; a dismissal releases it. */
    void popup(QMenu *menu, QWidget *anchor);
    void openSizeMenu(QWidget *anchor);
    void openSymbolMenu(QWidget *anchor);
    void choose(std::function<void()> edit);

    Args _args;
    QPointer<NoteEditingController> _controller;
    QPointer<NotePens> _pens;
    ListenerId _controllerListener = 0;
    ListenerId _pensListener = 0;
    QScrollArea *_scroll = nullptr;
    QList<std::pair<NoteToolButton *, std::function<bool()>>> _selectable;
    NoteToolButton *_size = nullptr;
    NoteToolButton *_inkApply = nullptr;
    NoteToolButton *_markApply = nullptr;
    NoteColorTool *_inkBar = nullptr;
    NoteColorTool *_markBar = nullptr;
    NotePenField *_inkField = nullptr;
    NotePenField *_markField = nullptr;
    QPointer<QMenu> _menu;
    bool _targetHeld = false;
};

} // namespace tirven
