/*
 * Paints and sizes the shell's navigation controls by hand: an icon button with label and count,
 * laid out as a row or a column, and a square gear button. Both share one box painter for the
 * selected, hovered and focused states, and both look up the brand accent at paint time instead of
 * storing it. Setters store the state and ask for a repaint. The count is a child label that the
 * button positions itself, so the pixel offsets in the size hint, the badge placement and the
 * painting must be changed together.
 */
#include "ui/shell/app_shell_nav.h"

#include "ui/kit/local_profile_badge.h"
#include "ui/kit/surfaces.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

constexpr QRgb kShellNavInk = 0xFFECEAF2;
constexpr QRgb kShellNavSelectedFill = 0x1AFFFFFF;
constexpr QRgb kShellNavHoverFill = 0x0FFFFFFF;
constexpr QRgb kShellNavPillInk = 0xFF10151E;
constexpr qreal kShellNavRadius = 12;

// Keeps the widget's font family and fixes the size in pixels; the cast drops any fraction, so
// 14.8 gives 14.
QFont shellNavFont(const QWidget *widget, qreal size, int weight)
{
    QFont font = widget->font();
    font.setPixelSize(int(size));
    font.setWeight(QFont::Weight(weight));
    return font;
}

// The two fills are translucent white and stack, so a selected entry still brightens under the
// mouse. The painter has no brush at this point, so the focus pass strokes only the outline. That
// pass leaves the accent pen set: callers choose their own pen before drawing text.
void shellNavBox(QPainter &p, const QRectF &box, bool selected, bool hovered, bool focused,
                 const QColor &accent)
{
    QPainterPath shape;
    shape.addRoundedRect(box, kShellNavRadius, kShellNavRadius);
    if (selected)
        p.fillPath(shape, QColor::fromRgba(kShellNavSelectedFill));
    if (hovered)
        p.fillPath(shape, QColor::fromRgba(kShellNavHoverFill));
    if (focused) {
        p.setPen(QPen(accent, 1.5));
        p.drawPath(shape);
    }
}

void shellNavBackArrow(QPainter &p, qreal side, const QColor &color)
{
    // The scale applies to the pen as well: at side 18 the factor is 0.75 and the 1.5 stroke comes
    // out 1.125 wide. Restoring keeps both from leaking into the caller's painting.
    p.save();
    p.scale(side / 24, side / 24);
    p.setPen(QPen(color, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(QPointF(19, 12), QPointF(5, 12));
    p.drawPolyline(QPolygonF({QPointF(11, 6), QPointF(5, 12), QPointF(11, 18)}));
    p.restore();
}

/**
 * A nav button's count. It reads the brand accent each time it paints, so a change of theme shows
 * at once (setTirTheme repaints every widget of its scope); a style sheet would keep the old one.
 */
class ShellNavBadgeLabel final : public QLabel {
public:
    ShellNavBadgeLabel(bool pill, QWidget *parent)
        : QLabel(parent)
        , _pill(pill)
    {
        setAlignment(Qt::AlignCenter);
        // These margins widen the label's size hint by 8 and keep the digits off the rounded ends,
        // since the text is drawn inside contentsRect.
        if (_pill)
            setContentsMargins(4, 0, 4, 0);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor accent = brandAccent(this);
        if (_pill) {
            QPainterPath shape;
            shape.addRoundedRect(QRectF(rect()), 8, 8);
            p.fillPath(shape, accent);
            p.setPen(QColor::fromRgba(kShellNavPillInk));
        } else {
            p.setPen(accent);
        }
        p.setFont(font());
        p.drawText(contentsRect(), int(alignment()), text());
    }

private:
    bool _pill;
};

} // namespace

QString navBadgeAccessibleText(int count, bool chat)
{
    if (chat)
        return count == 1 ? u"1 mensagem não lida"_s : u"%1 mensagens não lidas"_s.arg(count);
    return count == 1 ? u"1 card esperando"_s : u"%1 cards esperando"_s.arg(count);
}

void paintShellNavIcon(QPainter &painter, qreal side, const ShellNavIcon &icon, const QColor &color)
{
    // The last branch takes whatever is neither glyph type, so a new alternative in the variant
    // would be drawn as a back arrow until it gets its own test here.
    if (const auto *page = std::get_if<TirNavGlyph>(&icon))
        TirNavIcon::paint(painter, side, *page, color);
    else if (const auto *section = std::get_if<TirLineGlyph>(&icon))
        TirLineIcon::paint(painter, side, *section, color);
    else
        shellNavBackArrow(painter, side, color);
}

ShellNavButton::ShellNavButton(const QString &key, ShellNavIcon icon, const QString &label, Form form,
                               QWidget *parent)
    : QAbstractButton(parent)
    , _icon(icon)
    , _form(form)
    , _badge(new ShellNavBadgeLabel(form == Form::column, this))
{
    setObjectName(key);
    setText(label);
    setAccessibleName(label);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    // Repaints when the mouse enters or leaves, which paintEvent needs because it reads
    // underMouse().
    setAttribute(Qt::WA_Hover);
    // The label shrinks (with an ellipsis) in a narrow sidebar instead of pushing the button out of it.
    if (form == Form::row)
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    _badge->hide();
}

void ShellNavButton::setSelected(bool selected)
{
    if (_selected == selected)
        return;
    _selected = selected;
    setAccessibleDescription(selected ? u"Página atual"_s : QString());
    update();
}

void ShellNavButton::setBadge(int count, bool chat)
{
    // The stored count starts at -1, so a first call with 0 still gets past this test and gives
    // the badge its object name.
    if (_badgeCount == count && _badgeChat == chat)
        return;
    _badgeCount = count;
    _badgeChat = chat;
    _badge->setObjectName(chat ? u"nav-chat-unread"_s : u"nav-cards-waiting"_s);
    if (count <= 0) {
        _badge->hide();
        _badge->clear();
        return;
    }
    _badge->setText(QString::number(count));
    _badge->setAccessibleName(navBadgeAccessibleText(count, chat));
    // The font has to be set before anything measures the badge, because its size hint depends on
    // it.
    _badge->setFont(_form == Form::row ? shellNavFont(this, 14, 800) : shellNavFont(this, 11, 700));
    _badge->adjustSize();
    _badge->show();
    placeBadge();
    // Comes after show() because sizeHint() counts the badge only while it is visible; the layout
    // then makes room for it.
    updateGeometry();
}

QSize ShellNavButton::sizeHint() const
{
    const QFontMetrics metrics(shellNavFont(this, _form == Form::row ? 14 : 12, 500));
    if (_form == Form::row) {
        // Row widths add up as padding 12, icon 18, gap 8, label, optional gap 8 with badge,
        // padding 12. A label of 100 with a badge of 20 gives 12 + 18 + 8 + 100 + 28 + 12 = 178.
        const int badge = _badge->isVisible() ? 8 + _badge->sizeHint().width() : 0;
        return QSize(12 + 18 + 8 + metrics.horizontalAdvance(text()) + badge + 12,
                     std::max(18, metrics.height()) + 16);
    }
    return QSize(std::max(56, metrics.horizontalAdvance(text()) + 12), 8 + 24 + 4 + metrics.height() + 8);
}

QSize ShellNavButton::minimumSizeHint() const
{
    // A row may shrink to 42, just the icon between its paddings; the label is then elided away in
    // paintEvent.
    return _form == Form::row ? QSize(12 + 18 + 12, sizeHint().height()) : QSize(40, sizeHint().height());
}

void ShellNavButton::resizeEvent(QResizeEvent *event)
{
    QAbstractButton::resizeEvent(event);
    placeBadge();
}

// Runs on every resize as well as on a new count, because the position is measured from the right
// edge in a row and from the centre in a column.
void ShellNavButton::placeBadge()
{
    const QSize hint = _badge->sizeHint();
    if (_form == Form::row) {
        _badge->setGeometry(width() - 12 - hint.width(), (height() - hint.height()) / 2, hint.width(),
                            hint.height());
    } else {
        // At least as wide as it is high, so one digit sits in a circle: the height of 16 is twice
        // the corner radius of 8 used when painting.
        const int w = std::max(16, hint.width());
        _badge->setGeometry(width() / 2 + 4, 4, w, 16);
    }
}

void ShellNavButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor accent = brandAccent(this);
    const QColor ink = QColor::fromRgba(kShellNavInk);
    const QColor iconColor = _selected ? accent : ink;
    if (_form == Form::row) {
        shellNavBox(p, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), _selected, underMouse(), hasFocus(),
                    accent);
        p.save();
        p.translate(12, (height() - 18) / 2.0);
        paintShellNavIcon(p, 18, _icon, iconColor);
        p.restore();
        p.setFont(shellNavFont(this, 14, 500));
        p.setPen(ink);
        // The label ends 8 before the badge, or at the right padding without one. In a row 200
        // wide with a badge of 20, the badge starts at 168, the label may reach 160, and its box
        // is 160 - 38 = 122 wide. The clamp to 0 covers rows too narrow for any label.
        const int right = _badge->isVisible() ? _badge->x() - 8 : width() - 12;
        const QRect textBox(12 + 18 + 8, 0, std::max(0, right - 38), height());
        p.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft,
                   p.fontMetrics().elidedText(text(), Qt::ElideRight, textBox.width()));
        return;
    }
    // In a column only this centred pill carries the state fills, not the whole button. For a
    // width of 80 it spans 12 to 68, the icon 28 to 52, and the badge starts at 44, overlapping
    // the icon's right half.
    const QRectF pill((width() - 56) / 2.0, 6, 56, 30);
    shellNavBox(p, pill, _selected, underMouse(), hasFocus(), accent);
    p.save();
    p.translate(width() / 2.0 - 12, 9);
    paintShellNavIcon(p, 24, _icon, iconColor);
    p.restore();
    p.setFont(shellNavFont(this, 12, _selected ? 700 : 500));
    p.setPen(_selected ? accent : ink);
    const QRect textBox(2, 40, width() - 4, height() - 42);
    p.drawText(textBox, Qt::AlignHCenter | Qt::AlignTop,
               p.fontMetrics().elidedText(text(), Qt::ElideRight, textBox.width()));
}

ShellSettingsGear::ShellSettingsGear(QWidget *parent)
    : QAbstractButton(parent)
{
    setObjectName(u"nav-settings"_s);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setSelected(false);
    _selected = false;
    setToolTip(u"Configurações"_s);
    setAccessibleName(u"Configurações"_s);
}

// The tooltip and accessible name state what a click will do, so they switch to the closing text
// while the settings are open.
void ShellSettingsGear::setSelected(bool selected)
{
    _selected = selected;
    const QString tip = selected ? u"Fechar Configurações"_s : u"Configurações"_s;
    setToolTip(tip);
    setAccessibleName(tip);
    update();
}

QSize ShellSettingsGear::sizeHint() const
{
    const int side = int(LocalProfileBadge::gearSide());
    return QSize(side, side);
}

void ShellSettingsGear::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor accent = brandAccent(this);
    shellNavBox(p, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), _selected, underMouse(), hasFocus(),
                accent);
    // Centres the 18-pixel icon; the box above had to be painted first, in untranslated
    // coordinates.
    p.translate((width() - 18) / 2.0, (height() - 18) / 2.0);
    TirNavIcon::paint(p, 18, TirNavGlyph::settings, _selected ? accent : QColor::fromRgba(kShellNavInk));
}

} // namespace tirven
