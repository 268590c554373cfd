/*
 * Shows a search field, a hit count and buttons for a search whose hits and current index live in
 * the controller. Typing starts a delayed search, while Enter, F3 and the arrow buttons all go
 * through navigate(), which first runs a search that is still waiting. The bar does not update its
 * count after these calls itself: the controller's listener calls refresh(), which rereads the
 * result and then picks the layout. The controller and clock passed in must exist; the close and
 * locate callbacks may be empty.
 */
#include "ui/editor/note_find_bar.h"

#include "ui/kit/kit_field.h"
#include "ui/kit/surfaces.h"
#include "ui/kit/tir_colors.h"
#include "ui/kit/tir_icon_button.h"
#include "ui/kit/tir_painted_icon.h"
#include "ui/kit/widget_colors.h"

#include <QAction>
#include <QBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

// A new value needs its own branch in FindIcon::draw, or its icon comes out blank.
enum class FindGlyph { search, up, down, close };

/** The bar's line icons: a magnifier, two arrows and a cross. */
class FindIcon final : public TirPaintedIcon {
public:
    explicit FindIcon(FindGlyph glyph)
        : _glyph(glyph)
    {
    }

    void paintIcon(QPainter &painter, qreal side, const QColor &color) const override
    {
        draw(painter, side, _glyph, color);
    }

    // Static, so that the bar can also paint the magnifier into a pixmap without an icon object.
    // Coordinates are fractions of the side. The pen, brush and render hint stay changed on the
    // caller's painter.
    static void draw(QPainter &painter, qreal side, FindGlyph glyph, const QColor &color)
    {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(color, side / 12, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // With a brush, drawPath would fill the open arrow heads as triangles.
        painter.setBrush(Qt::NoBrush);
        const qreal s = side;
        QPainterPath path;
        switch (glyph) {
        case FindGlyph::search:
            painter.drawEllipse(QPointF(s * 0.42, s * 0.42), s * 0.25, s * 0.25);
            // The circle is drawn at once and only the handle goes through the path. It starts
            // about 0.255 of the side from the circle's centre, just beyond the radius of 0.25.
            path.moveTo(s * 0.6, s * 0.6);
            path.lineTo(s * 0.85, s * 0.85);
            break;
        case FindGlyph::up:
            path.moveTo(s * 0.5, s * 0.8);
            path.lineTo(s * 0.5, s * 0.2);
            path.moveTo(s * 0.25, s * 0.45);
            path.lineTo(s * 0.5, s * 0.2);
            path.lineTo(s * 0.75, s * 0.45);
            break;
        case FindGlyph::down:
            path.moveTo(s * 0.5, s * 0.2);
            path.lineTo(s * 0.5, s * 0.8);
            path.moveTo(s * 0.25, s * 0.55);
            path.lineTo(s * 0.5, s * 0.8);
            path.lineTo(s * 0.75, s * 0.55);
            break;
        case FindGlyph::close:
            path.moveTo(s * 0.28, s * 0.28);
            path.lineTo(s * 0.72, s * 0.72);
            path.moveTo(s * 0.72, s * 0.28);
            path.lineTo(s * 0.28, s * 0.72);
            break;
        }
        painter.drawPath(path);
    }

private:
    FindGlyph _glyph;
};

TirIconButton *findButton(FindGlyph glyph, const QString &key, const QString &name, const QString &tip,
                          QWidget *parent)
{
    auto *button = new TirIconButton(new FindIcon(glyph), parent);
    button->setObjectName(key);
    button->setAccessibleName(name);
    button->setToolTip(tip);
    return button;
}

} // namespace

// The index counts from zero: index 0 of 12 matches reads "1 de 12". With no matches the index is
// not used.
QString NoteFindBar::countText(const NoteSearchResult &result, qsizetype index)
{
    if (result.matches.isEmpty())
        return u"Nenhuma ocorrência"_s;
    QString text = QString::number(index + 1) + u" de "_s + QString::number(result.matches.size());
    // The 1000 is fixed text, not read from the result, so it has to be kept in step with the
    // limit of the search.
    if (result.truncated)
        text += u" · primeiros 1000, refine a busca"_s;
    return text;
}

NoteFindBar::NoteFindBar(Args args, QWidget *parent)
    : QFrame(parent)
    , _args(std::move(args))
{
    setObjectName(u"note-find-bar"_s);
    setAccessibleName(u"Localizar nesta página"_s);
    setMaximumWidth(kMaxWidth);
    _query = new QLineEdit(_args.initialQuery, this);
    _query->setObjectName(u"note-find-query"_s);
    _query->setAccessibleName(u"Localizar nesta página"_s);
    _query->setPlaceholderText(u"Localizar nesta página"_s);
    makeKitField(_query, kitFieldLook(this));
    // The pixmap starts with undefined contents, hence the transparent fill, and the inner block
    // ends the painter before the icon copies it.
    QPixmap glyph(32, 32);
    glyph.fill(Qt::transparent);
    {
        QPainter painter(&glyph);
        FindIcon::draw(painter, 32, FindGlyph::search, QColor(TirColors::muted));
    }
    _query->addAction(QIcon(glyph), QLineEdit::LeadingPosition);
    // The filter sees Enter before the field does; see eventFilter().
    _query->installEventFilter(this);
    _count = new QLabel(this);
    _count->setObjectName(u"note-find-count"_s);
    _count->setToolTip(u"Busca literal, sem distinguir maiúsculas ou acentos"_s);
    setTextColor(_count, QColor(TirColors::muted));
    _previous = findButton(FindGlyph::up, u"note-find-previous"_s, u"Ocorrência anterior"_s,
                           u"Ocorrência anterior · Shift+Enter / Shift+F3"_s, this);
    _next = findButton(FindGlyph::down, u"note-find-next"_s, u"Próxima ocorrência"_s,
                       u"Próxima ocorrência · Enter / F3"_s, this);
    _close =
        findButton(FindGlyph::close, u"note-find-close"_s, u"Fechar busca"_s, u"Fechar busca · Esc"_s, this);
    connect(_previous, &TirIconButton::clicked, this, [this] { navigate(-1); });
    connect(_next, &TirIconButton::clicked, this, [this] { navigate(1); });
    connect(_close, &TirIconButton::clicked, this, [this] {
        if (_args.onClose)
            _args.onClose();
    });
    // textEdited is emitted for the user's edits only, so the initial query starts no search here;
    // the count shows whatever result the controller already holds.
    connect(_query, &QLineEdit::textEdited, this, [this] { changed(); });
    _layout = new QBoxLayout(QBoxLayout::LeftToRight, this);
    _layout->setContentsMargins(8, 6, 6, 6);
    _layout->setSpacing(6);
    _buttons = new QBoxLayout(QBoxLayout::LeftToRight);
    _buttons->setSpacing(2);
    _buttons->addWidget(_count);
    _buttons->addWidget(_previous);
    _buttons->addWidget(_next);
    _buttons->addWidget(_close);
    _layout->addWidget(_query, 1);
    _layout->addLayout(_buttons);
    _controller = _args.controller;
    // Registered last, because refresh() writes to the label, the buttons and the layout, which
    // must exist by then.
    _listener = _controller->addListener([this] { refresh(); });
    refresh();
}

void NoteFindBar::showEvent(QShowEvent *event)
{
    // The exchange lets only the first show take the focus, and a bar opened with an initial query
    // does not take it here at all.
    QWidget::showEvent(event);
    // Focus given before the bar is placed in its window stays behind: it is taken on first show.
    if (!std::exchange(_shown, true) && _args.initialQuery.isEmpty())
        _query->setFocus(Qt::OtherFocusReason);
}

// The listener captures this bar, so it must not stay registered after it.
NoteFindBar::~NoteFindBar()
{
    // The page may have destroyed the controller (a member) before this child widget.
    if (_controller)
        _controller->removeListener(_listener);
}

QSize NoteFindBar::sizeHint() const
{
    // As wide as allowed: the row layout is chosen from the width actually given.
    return {kMaxWidth, QFrame::sizeHint().height()};
}

void NoteFindBar::changed()
{
    // The text is read when the timer fires, not when it is set, so the search uses the latest
    // text.
    _debounce = _args.clock->singleShot(kDebounceMs, [this] {
        if (_controller)
            _controller->search(_query->text());
    });
}

// Steps by -1 or 1 through the hits. If Enter comes while a typed text still waits for its search,
// the wait is cancelled, so that it does not search again later, and the step becomes 0, for
// Shift+Enter too.
void NoteFindBar::navigate(int direction)
{
    if (!_controller)
        return;
    if (_debounce.isActive()) {
        // The hits of the text typed so far: their first one, not the one after it.
        _debounce.cancel();
        _controller->search(_query->text());
        direction = 0;
    }
    _controller->selectSearchMatch(direction);
    // Called even when there are no matches, so the host must cope with an empty result.
    if (_args.onLocate)
        _args.onLocate();
}

void NoteFindBar::refresh()
{
    const NoteSearchResult &result = _controller->searchResult();
    _count->setText(countText(result, _controller->searchIndex()));
    _previous->setEnabled(!result.matches.isEmpty());
    _next->setEnabled(!result.matches.isEmpty());
    // The result may have become truncated or stopped being so, which changes the layout without
    // any resize.
    arrange();
}

void NoteFindBar::arrange()
{
    // A width of 399 stacks the buttons under the field and 400 keeps one row, unless the result
    // is truncated: its longer count text needs a row of its own at any width.
    const bool stacked = width() < 400 || (_controller && _controller->searchResult().truncated);
    // Resizes that do not cross the limit leave the layout untouched.
    if (stacked == _stacked)
        return;
    _stacked = stacked;
    _layout->setDirection(stacked ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    // The empty alignment clears the right alignment left over from the stacked form.
    _layout->setAlignment(_buttons, stacked ? Qt::AlignRight : Qt::Alignment());
}

void NoteFindBar::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    arrange();
}

bool NoteFindBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _query && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            navigate(key->modifiers().testFlag(Qt::ShiftModifier) ? -1 : 1);
            // Consumed here, so the field does not handle Enter as well.
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}

// F3 and Esc typed in the query field arrive here too, since Qt passes a key that a child ignores
// on to its parent.
void NoteFindBar::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F3) {
        navigate(event->modifiers().testFlag(Qt::ShiftModifier) ? -1 : 1);
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        if (_args.onClose)
            _args.onClose();
        // Returning without the base call keeps the event accepted, so Esc does not travel on to
        // the bar's parent, even with no close callback.
        return;
    }
    QFrame::keyPressEvent(event);
}

void NoteFindBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(TirColors::hairline(), 1));
    painter.setBrush(surfaces(this).inset());
    // The half pixel inset centres the 1 px outline on whole pixels; on the bare rectangle half of
    // it would be clipped at the widget's edge.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
}

} // namespace tirven
