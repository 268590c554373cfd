// The colour pieces of the note tools: the swatch, a pen's face with its colour bar, the colour
// menu (choices two to a row above a full-width "no colour" button that always gives 0) and the
// pen field, which opens that menu under the pen, kept inside its window.
#pragma once

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <functional>

class QMenu;

namespace tirven {

class NoteToolButton;

/** One colour of a colour menu. */
struct NoteColorChoice {
    QString key;
    /** 32-bit ARGB, given back when chosen. */
    quint32 value = 0;
    /** Shown beside the swatch; also the accessible name. */
    QString label;
    quint32 color = 0;
    bool selected = false;
};

struct NoteColorMenuArgs {
    QString title;
    QList<NoteColorChoice> choices;
    QString defaultKey;
    QString defaultLabel;
    bool defaultSelected = false;
};

/** An 18 px square of a colour with rounded corners and a faint light outline. */
class NoteColorSwatch final : public QWidget {
    Q_OBJECT

public:
    explicit NoteColorSwatch(QColor color, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor _color;
};

/** The face of a pen: its glyph above a 3 px bar in the pen's colour. Lies on its tool and takes
 *  the tool's foreground for the glyph. */
class NoteColorTool final : public QWidget {
    Q_OBJECT

public:
    using Glyph = std::function<void(QPainter &, const QRectF &, const QColor &)>;

    NoteColorTool(Glyph glyph, const QString &barKey, NoteToolButton *tool);

    void setColor(const QColor &color);
    [[nodiscard]] QColor color() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Glyph _glyph;
    NoteToolButton *_tool;
    QWidget *_bar;
};

/** The content of a colour pop-up; `chosen` gives the value of the button pressed. */
class NoteColorMenu final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kWidth = 260;

    explicit NoteColorMenu(const NoteColorMenuArgs &args, QWidget *parent = nullptr, qreal textScale = 1);

    /** The menu's width in a window `windowWidth` wide: 260 scaled, never past the window less 16. */
    [[nodiscard]] static int menuWidth(int windowWidth, qreal textScale = 1);

Q_SIGNALS:
    void chosen(quint32 value);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    /** The buttons in reading order, the last one "no colour". */
    QList<QAbstractButton *> _buttons;
};

/** A pen's apply button followed by the arrow that opens its colour menu. */
class NotePenField final : public QWidget {
    Q_OBJECT

public:
    struct Args {
        NoteToolButton *applyButton = nullptr;
        NoteToolButton *arrow = nullptr;
        /** The user's text scale: the menu's width, buttons and text grow with it. */
        qreal textScale = 1;
        /** The menu's content, built anew at each opening. */
        std::function<NoteColorMenuArgs()> buildMenu;
        /** The menu is about to open. */
        std::function<void()> onOpened;
        /** The menu closed without a choice. */
        std::function<void()> onCanceled;
        std::function<void(quint32)> onSelected;
    };

    explicit NotePenField(Args args, QWidget *parent = nullptr);
    ~NotePenField() override;

    /** Where the menu's left edge goes in a window `overlayWidth` wide: under the field, kept 8 px
     *  inside both edges; 8 when the window is too narrow for both. */
    [[nodiscard]] static int menuLeft(int fieldLeft, int overlayWidth, int menuWidth);

    /** The open menu, while shown. */
    [[nodiscard]] QMenu *menu() const;
    /** Closes an open menu at once as a dismissal. */
    void dismiss();

private:
    void open();

    Args _args;
    QPointer<QMenu> _menu;
    bool _chosen = false;
};

} // namespace tirven
