/*
 * Builds the strip of text tools above a note, paints each tool from a small drawing function, and
 * fills the pop-up that picks symbols. Simple commands run on the controller at once and hand the
 * focus back. The pen buttons and the tools that open a menu first ask the host to hold the edit
 * target, then either pass it an edit or let the target go. Changes in the controller or the pens
 * come back through listeners into a single refresh, which sets the checked states, the size
 * figure and the pen colours again. The listeners are added once the tools exist and removed in
 * the destructor.
 */
#include "ui/editor/note_format_toolbar.h"

#include "application/notes/note_symbol_recents.h"
#include "domain/notes/note_ink_palette.h"
#include "domain/notes/note_symbol_catalogue.h"
#include "ui/editor/note_dialog_pieces.h"
#include "ui/kit/flow_layout.h"
#include "ui/kit/kit_field.h"
#include "ui/kit/surfaces.h"
#include "ui/kit/thin_scroll_bar.h"
#include "ui/kit/tir_colors.h"
#include "ui/kit/tir_fonts.h"
#include "ui/kit/tir_menu.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QWidgetAction>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

constexpr QRgb kIdle = TirColors::muted;
// Shown in the bar under the "A" when the ink pen is 0, the default colour, which has no colour of
// its own to show.
constexpr QRgb kNoInkBar = 0xFFEEECF1;

/** The accessible name of a tool: its tooltip without the keyboard hint. */
QString spokenName(const QString &tooltip)
{
    // Keeps what stands before the first " · ": "Negrito · Ctrl+B" gives "Negrito", and a tooltip
    // without the separator comes back whole.
    return tooltip.section(u" · "_s, 0, 0);
}

// Returns a painter callback that holds its arguments by value, so it may outlive the call.
// `shape` runs after the pixel size is set and can therefore override it. The painter keeps the
// new font and pen afterwards, so a caller that goes on drawing must set its own.
NoteToolButton::Face textFace(const QString &text, int pixelSize, std::function<void(QFont &)> shape = {})
{
    return [text, pixelSize, shape](QPainter &painter, const QRectF &box, const QColor &color) {
        QFont font = painter.font();
        font.setPixelSize(pixelSize);
        if (shape)
            shape(font);
        painter.setFont(font);
        painter.setPen(color);
        painter.drawText(box, Qt::AlignCenter, text);
    };
}

/** A line icon drawn on a 24-unit grid centred in the box, `side` pixels wide. */
NoteToolButton::Face lineFace(qreal side, qreal stroke, std::function<void(QPainterPath &)> draw,
                              qreal turn = 0)
{
    // The transforms apply to a point in reverse order: scale from the 24-unit grid, shift by half
    // a side, turn, then move to the centre of the box. Grid point (12, 12) thus lands on the
    // centre and the turn goes round it. `turn` is in radians. The pen is scaled with the path:
    // side 20 and stroke 1.6 give a line of about 1.33 pixels.
    return [side, stroke, draw, turn](QPainter &painter, const QRectF &box, const QColor &color) {
        const qreal scale = side / 24;
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(box.center());
        painter.rotate(turn * 180 / M_PI);
        painter.translate(-side / 2, -side / 2);
        painter.scale(scale, scale);
        painter.setPen(QPen(color, stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        QPainterPath path;
        draw(path);
        painter.drawPath(path);
        painter.restore();
    };
}

// Needs at least one point, since the first is read without a check. It starts a new subpath each
// time, so several calls can build one icon in the same path.
void polygon(QPainterPath &path, std::initializer_list<QPointF> points, bool closed)
{
    auto it = points.begin();
    path.moveTo(*it);
    for (++it; it != points.end(); ++it)
        path.lineTo(*it);
    if (closed)
        path.closeSubpath();
}

NoteToolButton::Face eraserFace()
{
    return lineFace(20, 1.6, [](QPainterPath &p) {
        polygon(p, {{14, 4.5}, {20, 10.5}, {10.5, 20}, {8, 20}, {4, 16}}, true);
        polygon(p, {{9, 9.5}, {15, 15.5}}, false);
        polygon(p, {{10.5, 20}, {20, 20}}, false);
    });
}

// Drawn upright on the grid and then turned by 0.7 radians, about 40 degrees clockwise, so the
// points can stay on straight coordinates.
NoteToolButton::Face highlighterFace()
{
    return lineFace(
        18, 1.8,
        [](QPainterPath &p) {
            polygon(p, {{8, 2}, {16, 2}, {16, 13}, {14, 17}, {14, 21}, {10, 23}, {10, 17}, {8, 13}}, true);
            polygon(p, {{8, 13}, {16, 13}}, false);
        },
        0.7);
}

} // namespace

// The window behind is drawn as an open line from the bottom edge of the front one to its left
// edge. No fill hides anything here, so a full second rectangle would show through the front
// window.
NoteToolButton::Face noteFloatIconFace()
{
    return lineFace(20, 1.6, [](QPainterPath &p) {
        p.addRoundedRect(QRectF(QPointF(8.5, 3.5), QPointF(20.5, 15.5)), 2, 2);
        // The edge of the window behind, round at its three corners.
        p.moveTo(15.5, 15.5);
        p.lineTo(15.5, 18);
        p.quadTo(15.5, 20, 13.5, 20);
        p.lineTo(5.5, 20);
        p.quadTo(3.5, 20, 3.5, 18);
        p.lineTo(3.5, 10);
        p.quadTo(3.5, 8, 5.5, 8);
        p.lineTo(8.5, 8);
    });
}

namespace {

/** Four lines of text, ragged as the alignment places them. */
NoteToolButton::Face alignFace(NoteAlign align)
{
    return lineFace(20, 2, [align](QPainterPath &p) {
        const qreal widths[] = {16, 10, 16, 12};
        for (int i = 0; i < 4; ++i) {
            const qreal w = align == NoteAlign::justify ? 16 : widths[i];
            const qreal left = align == NoteAlign::center ? 12 - w / 2
                : align == NoteAlign::right               ? 20 - w
                                                          : 4;
            polygon(p, {{left, 5.0 + i * 4.5}, {left + w, 5.0 + i * 4.5}}, false);
        }
    });
}

NoteToolButton::Face listFace(bool numbered)
{
    return [numbered](QPainter &painter, const QRectF &box, const QColor &color) {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(color, 2, Qt::SolidLine, Qt::RoundCap));
        QFont font = painter.font();
        font.setPixelSize(7);
        painter.setFont(font);
        // Works in plain pixels on a 20 by 20 square centred in the box, without the grid scaling
        // of the line icons. The three rows lie 4, 10 and 16 pixels below its top.
        const QPointF origin = box.center() - QPointF(10, 10);
        for (int i = 0; i < 3; ++i) {
            const qreal y = origin.y() + 4 + i * 6;
            if (numbered)
                painter.drawText(QRectF(origin.x(), y - 5, 6, 10), Qt::AlignCenter, QString::number(i + 1));
            else
                painter.drawPoint(QPointF(origin.x() + 3, y));
            painter.drawLine(QPointF(origin.x() + 8, y), QPointF(origin.x() + 19, y));
        }
        painter.restore();
    };
}

/** The arrow of a tool that opens a menu. */
void drawArrow(QPainter &painter, const QPointF &centre, const QColor &color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPainterPath path;
    path.moveTo(centre + QPointF(-4, -2));
    path.lineTo(centre + QPointF(0, 2));
    path.lineTo(centre + QPointF(4, -2));
    painter.drawPath(path);
    painter.restore();
}

} // namespace

// --- tool button and group --------------------------------------------------------------------

NoteToolButton::NoteToolButton(const QString &key, const QString &tooltip, Face face, QSize size,
                               QWidget *parent)
    : QAbstractButton(parent)
    , _face(std::move(face))
    , _size(size)
    , _idle(QColor::fromRgba(kIdle))
{
    setObjectName(key);
    setToolTip(tooltip);
    setAccessibleName(spokenName(tooltip));
    // Reached by Tab but not by a click, so using a tool with the mouse does not take the keyboard
    // focus out of the text.
    setFocusPolicy(Qt::TabFocus);
    // Makes Qt repaint the button when the mouse enters or leaves; the veil and the ink both
    // depend on underMouse().
    setAttribute(Qt::WA_Hover);
}

void NoteToolButton::setFace(Face face)
{
    _face = std::move(face);
    update();
}

void NoteToolButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
    // The hover veil wins over the focus veil. With a hover veil of 0 the mouse adds nothing, but
    // a focused tool still gets its 0.10.
    const qreal veil = underMouse() && _hoverVeil > 0 ? _hoverVeil : hasFocus() ? 0.10 : 0;
    if (veil > 0) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(TirColors::hairline(veil));
        painter.drawRoundedRect(box, 8, 8);
    }
    if (isChecked()) {
        painter.setPen(QPen(Qt::white, 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box, 8, 8);
    }
    if (hasFocus()) {
        // The veil alone hardly shows on the dark row, and a selected tool's ring would pass for the
        // focus: a line just inside the edge, in the tool's own ink, says where the keyboard is.
        constexpr qreal width = 2;
        // The 2-pixel line is centred 3 pixels in, so it covers 2 to 4 pixels from the edge. The
        // white ring of a checked tool covers 0 to 1.5, and the two never touch.
        constexpr qreal inset = 2 + width / 2;
        painter.setPen(QPen(foreground(), width));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), 6, 6);
    }
    if (_face)
        _face(painter, QRectF(rect()), foreground());
}

// The order of the tests is the rule: disabled beats checked, and checked beats hover or focus. A
// disabled tool that is checked is therefore drawn faded, not white.
QColor NoteToolButton::foreground() const
{
    if (!isEnabled())
        return TirColors::withAlpha(_idle, 0.4);
    if (isChecked())
        return Qt::white;
    if (underMouse() || hasFocus())
        return QColor::fromRgba(TirColors::lightInk);
    return _idle;
}

// The layout makes the group the parent of the children, so tools created without a parent are
// owned from here on. The fixed policy keeps the frame tight around them when the row has room to
// spare.
NoteToolGroup::NoteToolGroup(const QList<QWidget *> &children, QWidget *parent)
    : QFrame(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(0);
    for (QWidget *child : children)
        row->addWidget(child);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void NoteToolGroup::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppSurfaces tones = surfaces(this);
    painter.setPen(QPen(tones.border(), 1));
    painter.setBrush(tones.inset());
    // The half-pixel inset puts the centre of the 1-pixel pen in the middle of a pixel, so the
    // border is not cut off at the widget's edge.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}

// --- symbol menu ------------------------------------------------------------------------------

NoteSymbolMenu::NoteSymbolMenu(int columns, QStringList recents, bool autofocus, QWidget *parent,
                               qreal textScale)
    : QWidget(parent)
    , _columns(columns)
    , _textScale(textScale)
    , _recents(std::move(recents))
{
    setObjectName(u"note-symbol-menu"_s);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(8, 8, 8, 8);
    outer->setSpacing(4);
    _search = new QLineEdit(this);
    _search->setObjectName(u"note-symbol-search"_s);
    _search->setAccessibleName(u"Buscar símbolo"_s);
    _search->setPlaceholderText(u"Buscar símbolo"_s);
    _search->setFont(TirFonts::text(14 * _textScale));
    addNoteSearchIcon(_search);
    // The filter sees keys before the line edit does, which lets Enter choose a result and Down or
    // Tab step into the cells.
    _search->installEventFilter(this);
    outer->addWidget(_search);
    _content = new QWidget(this);
    _layout = new QVBoxLayout(_content);
    _layout->setContentsMargins(0, 0, 0, 0);
    _layout->setSpacing(4);
    outer->addWidget(_content);
    // The pop-up keeps the height it opened with; fewer results sit at its top.
    outer->addStretch(1);
    connect(_search, &QLineEdit::textChanged, this, [this] { rebuild(); });
    rebuild();
    if (autofocus)
        _search->setFocus(Qt::PopupFocusReason);
}

int NoteSymbolMenu::cellSide() const
{
    // Rounded to whole pixels and never below 1. The width of the pop-up is computed from this
    // same value, so cells and frame agree.
    return std::max(1, int(std::lround(kCell * _textScale)));
}

bool NoteSymbolMenu::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent *>(event)->key();
    if (watched == _search) {
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Enter takes the first result of the search. With a blank query or no result nothing
            // is chosen, but the key is still consumed so that it does not reach the menu around
            // this widget.
            const QString query = _search->text().trimmed();
            const QList<NoteSymbol> results =
                query.isEmpty() ? QList<NoteSymbol>() : searchNoteSymbols(query);
            if (!results.isEmpty())
                Q_EMIT chosen(results.first().symbol);
            return true;
        }
        // Inside the pop-up these keys would go to the menu, which knows one entry only.
        if ((key == Qt::Key_Down || key == Qt::Key_Tab) && !_grids.isEmpty()) {
            _grids.first().first()->setFocus(Qt::TabFocusReason);
            return true;
        }
        return QWidget::eventFilter(watched, event);
    }
    for (qsizetype g = 0; g < _grids.size(); ++g) {
        // A watched object that is not a button casts to null, which no grid holds, so the search
        // goes on and the event falls through to the base class.
        const qsizetype at = _grids[g].indexOf(qobject_cast<QAbstractButton *>(watched));
        if (at < 0)
            continue;
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Goes through the button's own click, so keyboard and mouse share one path to the
            // `chosen` signal.
            _grids[g][at]->click();
            return true;
        }
        return moveFrom(g, at, key) || QWidget::eventFilter(watched, event);
    }
    return QWidget::eventFilter(watched, event);
}

// Moves the focus from one cell as if the grids were stacked in one column of rows. It returns
// false only for keys it does not handle. The code relies on each grid holding at least one cell,
// since it calls first() and last() on its neighbours.
bool NoteSymbolMenu::moveFrom(qsizetype grid, qsizetype index, int key)
{
    const QList<QAbstractButton *> &cells = _grids[grid];
    const qsizetype column = index % _columns;
    QWidget *next = nullptr;
    switch (key) {
    case Qt::Key_Right:
    case Qt::Key_Tab:
        if (index + 1 < cells.size())
            next = cells[index + 1];
        else if (grid + 1 < _grids.size())
            next = _grids[grid + 1].first();
        break;
    case Qt::Key_Left:
    case Qt::Key_Backtab:
        if (index > 0)
            next = cells[index - 1];
        else if (grid > 0)
            next = _grids[grid - 1].last();
        else
            next = _search;
        break;
    case Qt::Key_Down:
        // With 8 columns and 20 cells, Down from cell 13 asks for 21, which does not exist. Its
        // row 1 is above the last row 2, so the focus goes to cell 19. From cell 18, already in
        // the last row, it goes to column 2 of the next grid, or to that grid's last cell if it is
        // shorter.
        if (index + _columns < cells.size())
            next = cells[index + _columns];
        else if ((index / _columns) < (cells.size() - 1) / _columns)
            next = cells.last(); // the short last row, below
        else if (grid + 1 < _grids.size())
            next = _grids[grid + 1][std::min(column, _grids[grid + 1].size() - 1)];
        break;
    case Qt::Key_Up:
        if (index >= _columns) {
            next = cells[index - _columns];
        } else if (grid > 0) {
            const QList<QAbstractButton *> &above = _grids[grid - 1];
            // Index of the first cell in the last row above. With 8 columns and 20 cells that is
            // 19 / 8 * 8 = 16, so column 2 lands on cell 18, while column 5 would be 21 and is
            // held to 19.
            const qsizetype lastRow = (above.size() - 1) / _columns * _columns;
            next = above[std::min(lastRow + column, above.size() - 1)];
        } else {
            next = _search;
        }
        break;
    default:
        return false;
    }
    // At an end the keyboard stays where it is; the key is still the menu's.
    if (next)
        next->setFocus(key == Qt::Key_Left || key == Qt::Key_Up || key == Qt::Key_Backtab
                           ? Qt::BacktabFocusReason
                           : Qt::TabFocusReason);
    return true;
}

void NoteSymbolMenu::rebuild()
{
    // Emptied before the widgets go, so that the key handling can no longer reach cells that are
    // waiting to be deleted.
    _grids.clear();
    while (QLayoutItem *item = _layout->takeAt(0)) {
        if (QWidget *gone = item->widget()) {
            // Deletion waits for the event loop, so the old widget is hidden at once or it would
            // stay visible among the new ones. The layout item does not own its widget and is
            // deleted separately.
            gone->hide();
            gone->deleteLater();
        }
        delete item;
    }
    auto heading = [this](const QString &text) {
        auto *label = new QLabel(text, _content);
        QFont font = label->font();
        font.setPixelSize(int(std::lround(12 * _textScale)));
        font.setWeight(QFont::DemiBold);
        label->setFont(font);
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, QColor(TirColors::muted));
        label->setPalette(palette);
        _layout->addWidget(label);
    };
    auto grid = [this](const QList<NoteSymbol> &symbols, const QString &prefix) {
        auto *cells = new QWidget(_content);
        auto *layout = new QGridLayout(cells);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        layout->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        const int side = cellSide();
        const int glyph = int(std::lround(16 * _textScale));
        // The reference stays valid because nothing else is added to `_grids` while this grid is
        // being filled. The order of `_grids` is the order on screen, which moving between grids
        // depends on.
        QList<QAbstractButton *> &buttons = _grids.emplaceBack();
        for (qsizetype i = 0; i < symbols.size(); ++i) {
            const NoteSymbol &entry = symbols[i];
            auto *cell = new NoteToolButton(
                prefix + entry.symbol, {},
                textFace(entry.symbol, glyph,
                         [](QFont &font) {
                             // The current family stays first; the two symbol fonts serve only for
                             // glyphs it lacks.
                             font.setFamilies({font.family(), u"Segoe UI Symbol"_s, u"DejaVu Sans"_s});
                         }),
                QSize(side, side), cells);
            cell->setToolTip({});
            cell->setHoverVeil(0.10);
            cell->setIdleColor(QColor::fromRgba(TirColors::lightInk));
            // The cell is built with an empty tooltip, which leaves its accessible name empty too,
            // so the description has to be given here.
            cell->setAccessibleName(entry.description);
            cell->installEventFilter(this);
            connect(cell, &QAbstractButton::clicked, this,
                    [this, symbol = entry.symbol] { Q_EMIT chosen(symbol); });
            // Places cells row by row: with 8 columns, cell 10 goes to row 1, column 2. moveFrom
            // does the same division, so both must use `_columns`.
            layout->addWidget(cell, int(i / _columns), int(i % _columns));
            buttons.append(cell);
        }
        _layout->addWidget(cells);
    };
    // A query of spaces alone counts as empty and shows the full list again. Any other query shows
    // only its results, without headings, recents or groups.
    const QString query = _search->text().trimmed();
    if (!query.isEmpty()) {
        const QList<NoteSymbol> results = searchNoteSymbols(query);
        if (results.isEmpty()) {
            auto *none = new QLabel(u"Nenhum símbolo com esse nome."_s, _content);
            none->setObjectName(u"note-symbol-none"_s);
            none->setContentsMargins(16, 16, 16, 16);
            QFont font = none->font();
            font.setPixelSize(int(std::lround(14 * _textScale)));
            none->setFont(font);
            QPalette palette = none->palette();
            palette.setColor(QPalette::WindowText, QColor::fromRgba(TirColors::muted));
            none->setPalette(palette);
            _layout->addWidget(none);
        } else {
            grid(results, u"note-symbol-"_s);
        }
        return;
    }
    QList<NoteSymbol> recent;
    // The outer loop keeps the order of the recents. Symbols the catalogue does not know are
    // dropped, and the list stops at `_columns` entries so that it fills a single row.
    for (const QString &symbol : std::as_const(_recents)) {
        for (const NoteSymbol &entry : noteSymbols()) {
            if (entry.symbol == symbol && recent.size() < _columns)
                recent.append(entry);
        }
    }
    if (!recent.isEmpty()) {
        heading(u"Recentes"_s);
        // The separate prefix keeps object names distinct when a symbol appears both here and in
        // its group below.
        grid(recent, u"note-symbol-recent-"_s);
    }
    for (const NoteSymbolGroup &group : noteSymbolGroups()) {
        heading(group.name);
        grid(group.symbols, u"note-symbol-"_s);
    }
}

// --- toolbar ----------------------------------------------------------------------------------

const QList<NoteFormatToolbar::Highlight> &NoteFormatToolbar::highlightColors()
{
    static const QList<Highlight> colors{{0xFF5E4D16, u"Amarelo"_s},
                                         {0xFF234B6C, u"Azul"_s},
                                         {0xFF28553C, u"Verde"_s},
                                         {0xFF59374B, u"Rosa"_s},
                                         {0xFF493863, u"Lilás"_s}};
    return colors;
}

// Compares the whole value, alpha included. Whatever is not in the list gets the label for a
// custom colour.
QString NoteFormatToolbar::markLabel(quint32 mark)
{
    for (const Highlight &entry : highlightColors()) {
        if (entry.value == mark)
            return entry.label;
    }
    return u"Cor personalizada"_s;
}

int NoteFormatToolbar::symbolColumns(int width, qreal textScale)
{
    // The floor of 0.01 keeps a zero or negative scale from dividing by zero or turning the sign.
    // If a cell came to 40 pixels, a width of 400 would give 368 / 40, so 9 columns, and a width
    // of 150 would give 2, raised to 4. Clamping comes before the conversion to int, so a huge
    // quotient cannot overflow it.
    const qreal cell = NoteSymbolMenu::kCell * std::max<qreal>(textScale, 0.01);
    return int(std::clamp<qreal>(std::floor((width - 32) / cell), 4, 12));
}

QList<int> NoteFormatToolbar::fontSizes()
{
    QList<int> sizes;
    for (int size = 8; size <= 48; size += 2)
        sizes.append(size);
    return sizes;
}

// Controller and pens must exist here, since listeners are added to both without a check. Later
// they may go first, which is why the other methods test them before use.
NoteFormatToolbar::NoteFormatToolbar(Args args, QWidget *parent)
    : QWidget(parent)
    , _args(std::move(args))
    , _controller(_args.controller)
    , _pens(_args.pens)
{
    setObjectName(u"note-format-toolbar"_s);
    setAccessibleName(u"Formatação do texto"_s);
    const int height = _args.dense ? 36 : 48;
    const QSize square(height, height);
    // A spacer of 8 pixels inside a group, whose own layout has no spacing. It has no parent until
    // the group takes it.
    auto gap = [] {
        auto *space = new QWidget;
        space->setFixedWidth(8);
        return space;
    };

    auto *bold =
        tool(u"note-bold"_s, u"Negrito · Ctrl+B"_s, textFace(u"B"_s, 16, [](QFont &f) { f.setBold(true); }),
             [this] { command([](NoteEditingController &c) { c.toggle(u"bold"); }); });
    auto *italic = tool(u"note-italic"_s, u"Itálico · Ctrl+I"_s,
                        textFace(u"I"_s, 16, [](QFont &f) { f.setItalic(true); }),
                        [this] { command([](NoteEditingController &c) { c.toggle(u"italic"); }); });
    auto *underline = tool(u"note-underline"_s, u"Sublinhado · Ctrl+U"_s,
                           textFace(u"U"_s, 16, [](QFont &f) { f.setUnderline(true); }),
                           [this] { command([](NoteEditingController &c) { c.toggle(u"underline"); }); });
    // Pairs each tool with a function that tells whether it is on. refresh() asks these functions
    // again, so the editor's state decides and not the click.
    _selectable.append({bold, [this] { return _controller->currentStyle().bold; }});
    _selectable.append({italic, [this] { return _controller->currentStyle().italic; }});
    _selectable.append({underline, [this] { return _controller->currentStyle().underline; }});
    // Created without a face or an action: refresh() draws the current size into it, and the menu
    // is connected on the next line.
    _size = tool(u"note-font-size"_s, u"Tamanho do texto"_s, {}, {}, QSize(56, height));
    connect(_size, &QAbstractButton::clicked, this, [this] { openSizeMenu(_size); });

    const QSize penSize = _args.dense ? QSize(28, 36) : square;
    const QSize arrowSize = _args.dense ? QSize(18, 36) : square;
    auto arrowFace = [](QPainter &painter, const QRectF &box, const QColor &color) {
        drawArrow(painter, box.center(), color);
    };
    // Tooltip and accessible name are empty because both name the pen's current colour; refresh()
    // fills them in.
    _inkApply = tool(
        u"note-ink-apply"_s, {}, {},
        [this] {
            if (_pens)
                applyPen(u"color"_s, _pens->ink());
        },
        penSize);
    _inkBar = new NoteColorTool(textFace(u"A"_s, 15, [](QFont &f) { f.setBold(true); }),
                                u"note-ink-indicator"_s, _inkApply);
    // Opening the colour menu captures the target, cancelling releases it, and a selection goes to
    // pickInk(), which hands the edit over through choose().
    _inkField = new NotePenField(
        {.applyButton = _inkApply,
         .arrow = tool(u"note-ink-color"_s, u"Escolher cor do texto"_s, arrowFace, {}, arrowSize),
         .textScale = _args.textScale,
         .buildMenu = [this] { return inkMenu(); },
         .onOpened = [this] { capture(); },
         .onCanceled = [this] { release(); },
         .onSelected = [this](quint32 value) { pickInk(value); }});
    _markApply = tool(
        u"note-highlight-apply"_s, {}, {},
        [this] {
            if (_pens)
                applyPen(u"highlight"_s, _pens->mark());
        },
        penSize);
    _markBar = new NoteColorTool(highlighterFace(), u"note-highlight-indicator"_s, _markApply);
    _markField = new NotePenField(
        {.applyButton = _markApply,
         .arrow = tool(u"note-highlight"_s, u"Escolher cor do marca-texto"_s, arrowFace, {}, arrowSize),
         .textScale = _args.textScale,
         .buildMenu = [this] { return highlightMenu(); },
         .onOpened = [this] { capture(); },
         .onCanceled = [this] { release(); },
         .onSelected = [this](quint32 value) { pickMark(value); }});
    auto *clear = tool(u"note-clear-format"_s, u"Limpar formatação da seleção"_s, textFace(u"T̸"_s, 16),
                       [this] { command([](NoteEditingController &c) { c.clearFormatting(); }); });
    auto *eraser =
        tool(u"note-eraser"_s, u"Borracha: passe sobre o texto para limpar"_s, eraserFace(), [this] {
            if (_args.onToggleEraser)
                _args.onToggleEraser();
        });
    // The host owns this mode. The click only asks for a change, and the checked state follows the
    // value given to setErasing().
    _selectable.append({eraser, [this] { return _args.erasing; }});

    auto *bullets = tool(u"note-bullet-list"_s, u"Lista com marcadores"_s, listFace(false),
                         [this] { command([](NoteEditingController &c) { c.toggleList(false); }); });
    auto *numbers = tool(u"note-numbered-list"_s, u"Lista numerada"_s, listFace(true),
                         [this] { command([](NoteEditingController &c) { c.toggleList(true); }); });

    QList<QWidget *> aligns;
    const std::pair<NoteAlign, std::pair<QString, QString>> alignTools[] = {
        {NoteAlign::left, {u"left"_s, u"Alinhar à esquerda · Ctrl+L"_s}},
        {NoteAlign::center, {u"center"_s, u"Centralizar · Ctrl+E"_s}},
        {NoteAlign::right, {u"right"_s, u"Alinhar à direita · Ctrl+R"_s}},
        {NoteAlign::justify, {u"justify"_s, u"Justificar · Ctrl+J"_s}}};
    for (const auto &[alignment, names] : alignTools) {
        const NoteAlign align = alignment; // a copy: lambdas below capture it
        auto *button = tool(u"note-align-"_s + names.first, names.second, alignFace(align), [this, align] {
            command([align](NoteEditingController &c) { c.alignParagraphs(align); });
        });
        _selectable.append({button, [this, align] { return _controller->currentAlign() == align; }});
        aligns.append(button);
    }

    QList<QWidget *> insertion;
    // The two scripts are static objects, so the lambdas can keep a pointer to them and compare by
    // address which one this is.
    for (const NoteScript *script : {&NoteScript::superscript, &NoteScript::subscript}) {
        const bool up = script == &NoteScript::superscript;
        auto *button = tool(up ? u"note-superscript"_s : u"note-subscript"_s, script->label(),
                            textFace(up ? u"x²"_s : u"x₂"_s, 15), [this, script] {
                                if (_args.onToggleScript)
                                    _args.onToggleScript(*script);
                            });
        _selectable.append({button, [this, script] { return _controller->pendingScript() == *script; }});
        insertion.append(button);
    }
    // A width of 0 with a real height tells tool() to work out the width itself.
    const QSize labelled(0, height);
    auto *symbols =
        tool(u"note-symbols"_s, u"Inserir símbolo"_s, textFace(u"ƒ  Símbolos"_s, 14), {}, labelled);
    connect(symbols, &QAbstractButton::clicked, this, [this, symbols] { openSymbolMenu(symbols); });
    auto *fraction = tool(
        u"note-fractions"_s, u"Inserir fração"_s, textFace(u"½  Fração"_s, 14),
        [this] {
            if (_args.onFraction)
                _args.onFraction();
        },
        labelled);
    auto *formulas = tool(
        u"note-formulas"_s, u"Inserir fórmula pronta"_s, textFace(u"▦  Fórmulas"_s, 14),
        [this] {
            if (_args.onFormulas)
                _args.onFormulas();
        },
        labelled);
    insertion << symbols << fraction << formulas;

    auto *row = new QWidget;
    row->setObjectName(u"note-format-row"_s);
    QLayout *layout = nullptr;
    if (_args.wrap)
        layout = new FlowLayout(row, 8, 8);
    else
        layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(new NoteToolGroup(
        {bold, italic, underline, _size, _inkField, gap(), _markField, gap(), clear, eraser}));
    layout->addWidget(new NoteToolGroup({bullets, numbers}));
    layout->addWidget(new NoteToolGroup(aligns));
    layout->addWidget(new NoteToolGroup(insertion));
    // Adding an extra tool makes it a child of the row, so it is destroyed with the toolbar.
    for (QWidget *extra : std::as_const(_args.extraTools))
        layout->addWidget(extra);
    if (_args.wrap) {
        auto *outer = new QVBoxLayout(this);
        outer->setContentsMargins(0, 0, 0, 0);
        outer->addWidget(row);
        // Comes after the tools are built, since refresh() uses the size tool and both pens'
        // buttons and bars. The wrapped form ends here: it grows in height and needs no scroll
        // area.
        _controllerListener = _controller->addListener([this] { refresh(); });
        _pensListener = _pens->addListener([this] { refresh(); });
        refresh();
        return;
    }
    // The cast holds because the wrapped form has already returned. The stretch keeps the groups
    // to the left when the strip is wider than they are.
    static_cast<QHBoxLayout *>(layout)->addStretch(1);
    _scroll = new QScrollArea(this);
    _scroll->setObjectName(u"note-format-scroll"_s);
    // The tools take the focus one by one; the strip itself would hold it without showing it.
    _scroll->setFocusPolicy(Qt::NoFocus);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setWidgetResizable(true);
    _scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    _scroll->viewport()->setAutoFillBackground(false);
    makeThinScrollBar(_scroll->horizontalScrollBar());
    _scroll->setWidget(row);
    // The row lies on the sheet: setWidget turned the filling on.
    row->setAutoFillBackground(false);
    // Leaves room for the scroll bar at all times, so its appearance neither covers the tools nor
    // changes the height of the strip.
    _scroll->setFixedHeight(row->sizeHint().height() + _scroll->horizontalScrollBar()->sizeHint().height());
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(_scroll);

    _controllerListener = _controller->addListener([this] { refresh(); });
    _pensListener = _pens->addListener([this] { refresh(); });
    refresh();
}

NoteFormatToolbar::~NoteFormatToolbar()
{
    // A menu still open goes with the toolbar: the host forgets the target it recorded for it.
    _inkField->dismiss();
    _markField->dismiss();
    // Cut off first, so that hiding the menu during its deletion cannot queue another release on a
    // toolbar that is going away. The release below is then the last, and does nothing if no
    // target is held.
    if (_menu)
        disconnect(_menu, nullptr, this, nullptr);
    release();
    // The page may destroy its controller and pens (members) before this child widget.
    if (_controller)
        _controller->removeListener(_controllerListener);
    if (_pens)
        _pens->removeListener(_pensListener);
    delete _menu;
}

NoteToolButton *NoteFormatToolbar::tool(const QString &key, const QString &tooltip, NoteToolButton::Face face,
                                        std::function<void()> action, QSize size)
{
    const int height = _args.dense ? 36 : 48;
    // A size with neither dimension above zero means the caller gave none, and the tool becomes a
    // square. A size of 0 by 48 passes through, because its zero width has a meaning of its own
    // below.
    if (size.isEmpty() && size.width() <= 0 && size.height() <= 0)
        size = QSize(height, height);
    auto *button = new NoteToolButton(key, tooltip, std::move(face), size);
    if (size.width() == 0) {
        // A labelled tool: as wide as its label.
        const int width = QFontMetrics(button->font()).horizontalAdvance(button->toolTip()) / 2 + 40;
        // The label lives inside the face and cannot be measured here, so the width comes from the
        // tooltip: half its length plus 40, at least 88. A tooltip of 120 pixels gives 100, one of
        // 60 gives 70 and is raised to 88.
        button->setFixedSize(std::max(width, 88), size.height());
    } else {
        button->setFixedSize(size);
    }
    // Tools without an action are left unconnected, for the caller or a pen field to wire up.
    if (action)
        connect(button, &QAbstractButton::clicked, this, std::move(action));
    return button;
}

void NoteFormatToolbar::setErasing(bool erasing)
{
    _args.erasing = erasing;
    refresh();
}

// Brings the tools in line with the controller and the pens. It is the listener of both and may
// run often, so it only sets state and starts no edit. Once either of them is gone, the tools keep
// their last look.
void NoteFormatToolbar::refresh()
{
    if (!_controller || !_pens)
        return;
    for (const auto &[button, selected] : std::as_const(_selectable)) {
        button->setCheckable(true);
        // setChecked() does not emit clicked(), so updating a tool never runs its command. It also
        // corrects the toggle that Qt makes by itself when a checkable button is clicked.
        button->setChecked(selected());
    }
    // Rounded for display only: a size of 13.5 shows as 14.
    const int size = int(std::lround(_controller->currentStyle().fontSize));
    _size->setFace([size](QPainter &painter, const QRectF &box, const QColor &color) {
        QFont font = painter.font();
        font.setPixelSize(14);
        painter.setFont(font);
        painter.setPen(color);
        // Sixteen pixels on the right are kept for the arrow. In the 56-pixel tool the figure is
        // centred between 4 and 40, and the arrow spans 40 to 48.
        painter.drawText(box.adjusted(4, 0, -16, 0), Qt::AlignCenter, QString::number(size));
        drawArrow(painter, QPointF(box.right() - 12, box.center().y()), color);
    });
    _size->setAccessibleDescription(QString::number(size));
    const quint32 ink = _pens->ink();
    _inkApply->setToolTip(u"Aplicar cor do texto: "_s
                          + noteInkLabel(ink == 0 ? std::nullopt : std::optional<quint32>(ink)));
    // The name was taken from the tooltip once, in the constructor, and does not follow it
    // afterwards, so it is set again with each change.
    _inkApply->setAccessibleName(_inkApply->toolTip());
    _inkBar->setColor(QColor::fromRgba(ink == 0 ? kNoInkBar : ink));
    _markApply->setToolTip(u"Aplicar marca-texto: "_s + markLabel(_pens->mark()));
    _markApply->setAccessibleName(_markApply->toolTip());
    _markBar->setColor(QColor::fromRgba(_pens->mark()));
}

// The path for edits that open no menu: the selection is still in place, so no target is captured.
// The focus returns to the editor after the edit has run.
void NoteFormatToolbar::command(const std::function<void(NoteEditingController &)> &run)
{
    if (!_controller)
        return;
    run(*_controller);
    if (_args.onReturnFocus)
        _args.onReturnFocus();
}

// A click on a pen button opens no menu, yet goes through capture and choose like a menu
// selection, so the host applies both kinds of edit in the same way.
void NoteFormatToolbar::applyPen(const QString &attribute, quint32 value)
{
    capture();
    // The edit is run by the host, perhaps later, so it holds its own reference to the controller
    // and tests it when it runs. A value of 0 becomes an empty style value. The 64-bit cast fits
    // any opaque colour: 0xFF5E4D16 is 4284370198, too large for a signed 32-bit number.
    choose([controller = _controller, attribute, value] {
        if (controller)
            controller->applyAttribute(attribute,
                                       value == 0 ? NoteStyleValue() : NoteStyleValue(qint64(value)));
    });
}

// Must run before a menu takes the keyboard. Each capture ends in either choose() or release(),
// and `_targetHeld` remembers that one of them is still due.
void NoteFormatToolbar::capture()
{
    _targetHeld = true;
    if (_args.onCaptureTarget)
        _args.onCaptureTarget();
}

void NoteFormatToolbar::release()
{
    // The exchange clears the flag as it reads it, so a second call, or one after choose(), does
    // not tell the host again.
    if (std::exchange(_targetHeld, false) && _args.onReleaseTarget)
        _args.onReleaseTarget();
}

void NoteFormatToolbar::choose(std::function<void()> edit)
{
    // Cleared before the host is called: the target now belongs to the edit, and the release that
    // follows the closing of the menu must find nothing to do. Without an applyToTarget callback
    // the edit is dropped.
    _targetHeld = false;
    if (_args.applyToTarget)
        _args.applyToTarget(std::move(edit));
}

// Returns the toolbar's own menu while it is visible, otherwise the ink menu, otherwise the
// highlighter's, which may be null.
QMenu *NoteFormatToolbar::openMenu() const
{
    // A menu just closed lingers until its deletion comes round.
    if (_menu && _menu->isVisible())
        return _menu;
    return _inkField->menu() ? _inkField->menu() : _markField->menu();
}

void NoteFormatToolbar::popup(QMenu *menu, QWidget *anchor)
{
    // Without this, deleting a menu that is still open would report its hiding and queue a release
    // meant for the old menu.
    if (_menu)
        disconnect(_menu, nullptr, this, nullptr);
    delete _menu;
    _menu = menu;
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // Taken before the pop-up opens, while the editor still has its selection and focus.
    capture();
    // A choice hides the menu before or after its action runs, depending on how it was made:
    // the release waits until both are done.
    connect(menu, &QMenu::aboutToHide, this, [this, menu] {
        // Queued with the toolbar as context, so the call is dropped if the toolbar is destroyed
        // first. By the time it runs, a choice has cleared `_targetHeld` through choose(), and
        // only a menu dismissed without a choice releases the target.
        QMetaObject::invokeMethod(
            this,
            [this, menu = QPointer<QMenu>(menu)] {
                // The guarded pointer covers a menu already deleted. The comparison covers one
                // replaced in the meantime, whose late call must not release the target captured
                // for the new menu.
                if (menu && menu == _menu)
                    release();
                // Deleting on close does not cover a menu that was put away with hide(), as the
                // size and symbol menus are after a choice.
                if (menu)
                    menu->deleteLater();
            },
            Qt::QueuedConnection);
    });
    // Under the tool, kept inside the window like the colour menus.
    QWidget *overlay = window();
    // Measured in window coordinates, 12 pixels under the tool, because menuLeft() takes the
    // window's width. The result is turned into screen coordinates only for the pop-up itself.
    const QPoint below = anchor->mapTo(overlay, QPoint(0, anchor->height() + 12));
    const int left = NotePenField::menuLeft(below.x(), overlay->width(), menu->sizeHint().width());
    menu->popup(overlay->mapToGlobal(QPoint(left, below.y())));
}

void NoteFormatToolbar::openSizeMenu(QWidget *anchor)
{
    if (!_controller)
        return;
    auto *menu = new TirMenu(this, 36);
    menu->setObjectName(u"note-font-size-menu"_s);
    menu->setAccessibleName(u"Tamanho do texto"_s);
    menu->setMinimumWidth(88);
    menu->setMaximumWidth(112);
    // No height limit: a menu taller than its limit would cut the largest sizes off for good (the
    // menu does not scroll); the platform keeps it on screen.
    const double current = _controller->currentStyle().fontSize;
    for (const int size : fontSizes()) {
        QAction *entry = menu->addAction(QString::number(size));
        entry->setObjectName(u"note-size-"_s + QString::number(size));
        entry->setCheckable(true);
        // An exact comparison, unlike the rounded figure on the tool: at 13.5 the tool shows 14
        // but no entry is ticked.
        entry->setChecked(current == size);
        connect(entry, &QAction::triggered, this, [this, menu, size] {
            // Hiding first closes the menu before the edit runs. The release this triggers is
            // queued, so choose() still comes before it.
            menu->hide();
            choose([controller = _controller, size] {
                if (controller)
                    controller->applyAttribute(u"fontSize", double(size));
            });
        });
    }
    popup(menu, anchor);
}

NoteColorMenuArgs NoteFormatToolbar::inkMenu() const
{
    const quint32 ink = _pens ? _pens->ink() : 0;
    NoteColorMenuArgs menu{.title = u"Cor do texto"_s,
                           .choices = {},
                           .defaultKey = u"note-ink-0"_s,
                           .defaultLabel = u"Cor padrão"_s,
                           .defaultSelected = ink == 0};
    const QList<NoteInk> &palette = noteInkPalette();
    // Starts at 1 because the first palette entry is not listed among the colours; the default
    // choice stands for value 0. The keys are the decimal colour values, so they do not depend on
    // the order of the palette.
    for (qsizetype i = 1; i < palette.size(); ++i)
        menu.choices.append({.key = u"note-ink-"_s + QString::number(palette[i].color),
                             .value = palette[i].color,
                             .label = palette[i].label,
                             .color = palette[i].color,
                             .selected = palette[i].color == ink});
    return menu;
}

// "Sem destaque" is never marked as selected, because it is an action and not a state of the pen:
// pickMark() does not store 0. A pen colour outside the list leaves all choices unmarked.
NoteColorMenuArgs NoteFormatToolbar::highlightMenu() const
{
    const quint32 mark = _pens ? _pens->mark() : 0;
    NoteColorMenuArgs menu{.title = u"Marca-texto"_s,
                           .choices = {},
                           .defaultKey = u"note-highlight-0"_s,
                           .defaultLabel = u"Sem destaque"_s,
                           .defaultSelected = false};
    for (const Highlight &color : highlightColors())
        menu.choices.append({.key = u"note-highlight-"_s + QString::number(color.value),
                             .value = color.value,
                             .label = color.label,
                             .color = color.value,
                             .selected = color.value == mark});
    return menu;
}

// Unlike the highlighter, the ink pen also stores 0, so after choosing the default colour the
// apply button resets text to it. The pen changes even if the host drops the edit.
void NoteFormatToolbar::pickInk(quint32 value)
{
    if (_pens)
        _pens->setInk(value);
    choose([controller = _controller, value] {
        if (controller)
            controller->applyAttribute(u"color",
                                       value == 0 ? NoteStyleValue() : NoteStyleValue(qint64(value)));
    });
}

void NoteFormatToolbar::pickMark(quint32 value)
{
    // "Sem destaque" removes the highlight; the pen keeps its colour.
    if (_pens && value != 0)
        _pens->setMark(value);
    choose([controller = _controller, value] {
        if (controller)
            controller->applyAttribute(u"highlight",
                                       value == 0 ? NoteStyleValue() : NoteStyleValue(qint64(value)));
    });
}

// Wires three owners together: the content emits the symbol, the menu shows and hides, and the
// toolbar passes the edit to the host. The number of columns is fixed at opening, so resizing the
// window does not rearrange an open menu.
void NoteFormatToolbar::openSymbolMenu(QWidget *anchor)
{
    const int columns = symbolColumns(window()->width(), _args.textScale);
    auto *menu = new TirMenu(this);
    menu->setObjectName(u"note-symbol-popup"_s);
    menu->setAccessibleName(u"Inserir símbolo"_s);
    // Created without a parent; the widget action takes ownership through setDefaultWidget(), so
    // the content goes with the menu. It receives the recents as they are now, and a symbol chosen
    // here appears among them the next time the menu opens.
    auto *content =
        new NoteSymbolMenu(columns, noteSymbolRecents().symbols(), _args.dense, nullptr, _args.textScale);
    KitFieldLook look = kitFieldLook(this);
    look.padding = {8, 6, 8, 6};
    makeKitField(content->search(), look);
    // The extra 16 pixels are the content's left and right margins of 8 each.
    content->setFixedWidth(columns * content->cellSide() + 16);
    auto *entry = new QWidgetAction(menu);
    entry->setDefaultWidget(content);
    menu->addAction(entry);
    connect(content, &NoteSymbolMenu::chosen, this, [this, menu](const QString &symbol) {
        // Hidden before the insertion, as with the sizes. The symbol is remembered at once,
        // whether or not the controller still exists when the host runs the edit.
        menu->hide();
        noteSymbolRecents().remember(symbol);
        choose([controller = _controller, symbol] {
            if (controller)
                controller->insertSymbol(symbol);
        });
    });
    popup(menu, anchor);
    // Given only once the pop-up is shown: the menu takes the keyboard as it opens.
    if (_args.dense)
        content->search()->setFocus(Qt::PopupFocusReason);
}

} // namespace tirven
