/*
 * Joins an apply button and an arrow that opens a pop-up menu of colours. Each click on the arrow
 * builds a new menu from the host's callback, wraps its content in a widget action and shows it
 * under the field. The content answers with one signal carrying the chosen value, 0 for the
 * default entry. The field passes that on to the host, or reports a cancel when the menu closes
 * without a choice; a shared flag tells the two apart. Destroying the field reports nothing.
 */
#include "ui/editor/note_pen_field.h"

#include "ui/editor/note_format_toolbar.h"
#include "ui/kit/tir_colors.h"
#include "ui/kit/tir_fonts.h"
#include "ui/kit/tir_menu.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <QWidgetAction>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

// Serves as the side margin inside buttons and menu and as the least distance between the menu and
// the window's edges.
constexpr int kInset = 8;
constexpr int kButtonHeight = 36;

/** A full-width button of a colour menu: a swatch and a name, or a centred grey name. Lighter
 *  while selected, a faint veil while hovered or focused. */
class ColorButton final : public QAbstractButton {
public:
    ColorButton(const QString &key, const QString &label, std::optional<QColor> swatch, bool selected,
                qreal textScale, QWidget *parent)
        : QAbstractButton(parent)
        , _swatch(swatch)
        , _height(int(std::lround(kButtonHeight * textScale)))
    {
        setObjectName(key);
        setText(label);
        setAccessibleName(label);
        setCheckable(true);
        setChecked(selected);
        setFocusPolicy(Qt::StrongFocus);
        // Makes Qt repaint the button when the pointer enters or leaves, which the hover veil
        // depends on.
        setAttribute(Qt::WA_Hover);
        setFont(TirFonts::text(14 * textScale));
        setMinimumHeight(_height);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    [[nodiscard]] QSize sizeHint() const override { return {kInset * 2 + 18, _height}; }
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect());
        // The veils add up, but hover and focus exclude each other and hover wins: a selected
        // button gets 0.16 under the mouse and 0.20 with focus alone.
        qreal veil = isChecked() ? 0.10 : 0;
        if (underMouse())
            veil += 0.06;
        else if (hasFocus())
            veil += 0.10;
        if (veil > 0) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(TirColors::hairline(veil));
            painter.drawRoundedRect(box, 8, 8);
        }
        const QRectF inner = box.adjusted(kInset, 0, -kInset, 0);
        if (!_swatch) {
            painter.setPen(QColor::fromRgba(TirColors::muted));
            painter.drawText(inner, Qt::AlignCenter | Qt::TextSingleLine, text());
            return;
        }
        // A one-pixel outline is centred on its path, so a 17 px square set in by half a pixel
        // fills exactly 18 whole pixels.
        const QRectF square(inner.left() + 0.5, box.center().y() - 9 + 0.5, 17, 17);
        painter.setPen(QPen(TirColors::hairline(0.3), 1));
        painter.setBrush(*_swatch);
        painter.drawRoundedRect(square, 4, 4);
        // Starts 8 px after the 18 px swatch; a name too long for the rest ends in an ellipsis.
        const QRectF label = inner.adjusted(18 + 8, 0, 0, 0);
        painter.setPen(QColor::fromRgba(TirColors::lightInk));
        painter.drawText(label, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                         fontMetrics().elidedText(text(), Qt::ElideRight, int(label.width())));
    }

private:
    // Empty for the default entry, which paints its name centred and muted in place of a swatch.
    std::optional<QColor> _swatch;
    int _height;
};

} // namespace

// --- swatch and pen face ---------------------------------------------------------------------

NoteColorSwatch::NoteColorSwatch(QColor color, QWidget *parent)
    : QWidget(parent)
    , _color(color)
{
    setFixedSize(18, 18);
}

// Uses the same half-pixel inset as the colour buttons, so the outline stays sharp within the
// fixed 18 px square.
void NoteColorSwatch::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(TirColors::hairline(0.3), 1));
    painter.setBrush(_color);
    painter.drawRoundedRect(QRectF(0.5, 0.5, 17, 17), 4, 4);
}

// Lies on top of the tool button as its child and lets the mouse through, so clicks still reach
// the button. It watches the tool to stay centred and the bar to paint it.
NoteColorTool::NoteColorTool(Glyph glyph, const QString &barKey, NoteToolButton *tool)
    : QWidget(tool)
    , _glyph(std::move(glyph))
    , _tool(tool)
    , _bar(new QWidget(this))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // 18 px for the glyph, a gap of 2 and the bar's 3; the bar's top at 20 must match this sum.
    setFixedSize(20, 18 + 2 + 3);
    _bar->setObjectName(barKey);
    _bar->setGeometry(0, 20, 20, 3);
    _bar->setAttribute(Qt::WA_TransparentForMouseEvents);
    _bar->installEventFilter(this);
    tool->installEventFilter(this);
}

void NoteColorTool::setColor(const QColor &color)
{
    // The property on the bar is the only place the colour is kept. Setting it does not repaint a
    // plain widget, hence the explicit update.
    _bar->setProperty("barColor", color);
    _bar->update();
}

QColor NoteColorTool::color() const
{
    // Before the first setColor the property does not exist, and this returns an invalid colour.
    return _bar->property("barColor").value<QColor>();
}

bool NoteColorTool::eventFilter(QObject *watched, QEvent *event)
{
    // No layout places this widget, so every resize of the tool recentres it: a tool 36 wide puts
    // it at (36 - 20) / 2 = 8. The event still goes on to the tool.
    if (watched == _tool && event->type() == QEvent::Resize)
        move((_tool->width() - width()) / 2, (_tool->height() - height()) / 2);
    // The bar is a bare QWidget with no paint code of its own, so it is drawn from here, and
    // returning true ends the event.
    if (watched == _bar && event->type() == QEvent::Paint) {
        QPainter painter(_bar);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color());
        painter.drawRoundedRect(QRectF(_bar->rect()), 1.5, 1.5);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void NoteColorTool::paintEvent(QPaintEvent *)
{
    if (!_glyph)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The foreground is read at paint time, so the glyph follows the tool's current state once
    // repainted.
    _glyph(painter, QRectF(0, 0, width(), 18), _tool->foreground());
}

// --- colour menu ------------------------------------------------------------------------------

int NoteColorMenu::menuWidth(int windowWidth, qreal textScale)
{
    // In a narrow window the menu gives way and keeps 8 px on each side: a window 200 wide allows
    // at most 184.
    return std::min(int(std::lround(kWidth * textScale)), windowWidth - 16);
}

// Stacks the title, a two-column grid of choices, a thin rule and the default entry. The buttons
// are listed in that same order, which is also the order the keyboard walks through.
NoteColorMenu::NoteColorMenu(const NoteColorMenuArgs &args, QWidget *parent, qreal textScale)
    : QWidget(parent)
{
    setAccessibleName(args.title);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(kInset, 0, kInset, 0);
    column->setSpacing(0);
    auto *title = new QLabel(args.title, this);
    QFont titleFont = TirFonts::text(12 * textScale);
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    QPalette palette = title->palette();
    palette.setColor(QPalette::WindowText, QColor::fromRgba(TirColors::muted));
    title->setPalette(palette);
    title->setContentsMargins(0, 4, 0, 6);
    column->addWidget(title);

    auto *grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(0);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    QWidget *current = nullptr;
    for (qsizetype i = 0; i < args.choices.size(); ++i) {
        const NoteColorChoice &choice = args.choices[i];
        auto *button = new ColorButton(choice.key, choice.label, QColor::fromRgba(choice.color),
                                       choice.selected, textScale, this);
        // The value is copied into the handler because `args` need not outlive the constructor.
        connect(button, &QAbstractButton::clicked, this,
                [this, value = choice.value] { Q_EMIT chosen(value); });
        // Fills row by row: index 5 lands in row 2, column 1.
        grid->addWidget(button, int(i / 2), int(i % 2));
        _buttons.append(button);
        // The first choice is the fallback and a selected one replaces it; if several are
        // selected, the last wins.
        if (choice.selected || !current)
            current = button;
    }
    column->addLayout(grid);
    column->addSpacing(8);
    auto *rule = new QWidget(this);
    rule->setFixedHeight(1);
    rule->setAutoFillBackground(true);
    QPalette line = rule->palette();
    line.setColor(QPalette::Window, TirColors::hairline());
    rule->setPalette(line);
    column->addWidget(rule);
    column->addSpacing(4);
    auto *none = new ColorButton(args.defaultKey, args.defaultLabel, std::nullopt, args.defaultSelected,
                                 textScale, this);
    // 0 is the value that means the default, so a host must tell it apart from a real choice.
    connect(none, &QAbstractButton::clicked, this, [this] { Q_EMIT chosen(0); });
    column->addWidget(none);
    _buttons.append(none);
    for (QAbstractButton *button : std::as_const(_buttons))
        button->installEventFilter(this);
    // The keyboard starts on the current colour.
    setFocusProxy(args.defaultSelected || !current ? static_cast<QWidget *>(none) : current);
}

bool NoteColorMenu::eventFilter(QObject *watched, QEvent *event)
{
    // Inside a pop-up menu the keys would go to the menu, which knows one entry only: the
    // arrows and Tab move between the buttons, Enter presses the focused one.
    const qsizetype at = _buttons.indexOf(qobject_cast<QAbstractButton *>(watched));
    // A watched object that is not one of the buttons gives -1 and takes the normal path.
    if (at < 0 || event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    int step = 0;
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Runs the same path as a mouse click, so the menu closes within this call; the button
        // survives it because the menu is deleted later.
        _buttons[at]->click();
        return true;
    case Qt::Key_Tab:
    case Qt::Key_Right:
    case Qt::Key_Down:
        step = 1;
        break;
    case Qt::Key_Backtab:
    case Qt::Key_Left:
    case Qt::Key_Up:
        step = -1;
        break;
    default:
        return QWidget::eventFilter(watched, event);
    }
    const qsizetype count = _buttons.size();
    // Adding the count keeps the remainder from going negative: with 9 buttons, stepping back from
    // 0 gives (0 - 1 + 9) % 9 = 8. Up and Down also follow the list, so they move to the
    // neighbouring entry, not the next row.
    _buttons[(at + step + count) % count]->setFocus(step > 0 ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

// --- pen field --------------------------------------------------------------------------------

int NotePenField::menuLeft(int fieldLeft, int overlayWidth, int menuWidth)
{
    // In a window 800 wide, a menu of 260 may start between 8 and 532, so a field at 700 opens it
    // at 532. When the menu does not fit, the maximum keeps the clamp's bounds in order and it
    // starts at 8.
    const int right = std::max(kInset, overlayWidth - menuWidth - kInset);
    return std::clamp(fieldLeft, kInset, right);
}

// Adding the two buttons to the row makes this widget their parent, so they are destroyed with it.
NotePenField::NotePenField(Args args, QWidget *parent)
    : QWidget(parent)
    , _args(std::move(args))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(_args.applyButton);
    row->addWidget(_args.arrow);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(_args.arrow, &QAbstractButton::clicked, this, [this] { open(); });
}

NotePenField::~NotePenField()
{
    // Gone with its owner: nothing is reported to a host that may be going too.
    if (_menu)
        disconnect(_menu, nullptr, this, nullptr);
    delete _menu;
}

QMenu *NotePenField::menu() const
{
    return _menu;
}

// Closes an open menu from outside and does nothing without one. The pointer is cleared and the
// connections are cut before the deletion, so the menu's own closing handler cannot report a
// second cancel. The host is called last, when it may already open the field again.
void NotePenField::dismiss()
{
    if (!_menu)
        return;
    QMenu *menu = _menu;
    _menu = nullptr;
    const bool chosen = std::exchange(_chosen, false);
    disconnect(menu, nullptr, this, nullptr);
    delete menu;
    if (!chosen && _args.onCanceled)
        _args.onCanceled();
}

void NotePenField::open()
{
    // A menu that is still open is replaced silently: with its connections cut, onCanceled does
    // not run for it.
    if (_menu)
        disconnect(_menu, nullptr, this, nullptr);
    delete _menu;
    _chosen = false;
    QWidget *overlay = window();
    const int width = NoteColorMenu::menuWidth(overlay->width(), _args.textScale);
    auto *menu = new TirMenu(this);
    menu->setObjectName(_args.arrow->objectName() + u"-menu"_s);
    // Built anew on each opening, so it shows the host's current selection. Without a builder only
    // the default entry appears. It needs no parent here, since the widget action takes ownership
    // of it.
    auto *content = new NoteColorMenu(_args.buildMenu ? _args.buildMenu() : NoteColorMenuArgs{}, nullptr,
                                      _args.textScale);
    content->setFixedWidth(width - 2);
    menu->setAccessibleName(content->accessibleName());
    auto *entry = new QWidgetAction(menu);
    entry->setDefaultWidget(content);
    menu->addAction(entry);
    _menu = menu;
    connect(content, &NoteColorMenu::chosen, this, [this, menu](quint32 value) {
        // Must be set before hide(), which emits aboutToHide at once; in the other order the
        // choice would also be reported as a cancel.
        _chosen = true;
        menu->hide();
        if (_args.onSelected)
            _args.onSelected(value);
    });
    connect(menu, &QMenu::aboutToHide, this, [this, menu] {
        // Clears the pointer only while it still names this menu, so a newer one is not forgotten.
        if (_menu == menu)
            _menu = nullptr;
        // Reads and resets the flag in one step. Escape or a click outside leaves it false, which
        // counts as a cancel.
        if (!std::exchange(_chosen, false) && _args.onCanceled)
            _args.onCanceled();
        // Deletion waits for the event loop, because this runs inside the menu's own signal and
        // possibly inside a button's click.
        menu->deleteLater();
    });
    const QPoint field = mapTo(overlay, QPoint(0, 0));
    // The size hint stands in for the width, which is not settled until the menu is shown.
    const int left = menuLeft(field.x(), overlay->width(), menu->sizeHint().width());
    if (_args.onOpened)
        _args.onOpened();
    // popup() returns at once, unlike exec(), so the outcome arrives later through the two
    // connections above.
    menu->popup(overlay->mapToGlobal(QPoint(left, field.y() + height() + 4)));
    // Passes through the content's focus proxy to the button of the current colour.
    content->setFocus(Qt::PopupFocusReason);
}

} // namespace tirven
