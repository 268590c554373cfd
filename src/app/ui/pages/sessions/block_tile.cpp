/*
 * Builds one block's row or card in the study queue and keeps it current, and holds the button
 * that resets all blocks at once. The controller notifies BlockTile, which takes the new block,
 * compares a Key of what its look depends on, and then either adjusts the dimming or builds its
 * content again. A running block's background is repainted on the second ticks without such a
 * rebuild. Clicks and menu choices call the controller, directly or after a dialog. Layout put off
 * while a tile is out of sight is caught up when scrolling, moving or showing brings it into view.
 */
#include "ui/pages/sessions/block_tile.h"

#include "application/study/study_controller.h"
#include "domain/sessions/session_forecast.h"
#include "ui/effects/row_glass.h"
#include "ui/effects/session_butterflies.h"
#include "ui/effects/session_fire.h"
#include "ui/effects/session_smoke.h"
#include "ui/kit/dialogs/confirm_action.h"
#include "ui/kit/formatters.h"
#include "ui/kit/measured_label.h"
#include "ui/kit/session_context_menu.h"
#include "ui/kit/tir_buttons.h"
#include "ui/kit/tir_colors.h"
#include "ui/kit/tir_fonts.h"
#include "ui/kit/tir_icon_button.h"
#include "ui/kit/tir_line_icon.h"
#include "ui/kit/tir_notice.h"
#include "ui/kit/tir_notice_host.h"
#include "ui/kit/tir_reset_icon.h"
#include "ui/pages/sessions/block_editor_dialog.h"
#include "ui/pages/sessions/session_clock_region.h"
#include "ui/pages/sessions/session_edit_gesture.h"
#include "ui/pages/sessions/session_focus_dim.h"
#include "ui/pages/sessions/session_glyph.h"
#include "ui/pages/sessions/session_hover_reveal.h"
#include "ui/pages/sessions/session_hover_scope.h"
#include "ui/pages/sessions/session_picture_cache.h"
#include "ui/pages/sessions/session_reorder.h"
#include "ui/pages/sessions/session_style.h"

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QApplication>
#include <QBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>

#include <cmath>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

constexpr QRgb kTileRingTrack = 0xFF303947;
constexpr QRgb kTileFocusGold = 0xFFF2CA66;
constexpr int kTileRingSide = 160;
const QString kTileResetAllText = u"Cronômetros reiniciados."_s;
// Shown when the controller refuses the undo in ResetBlocksButton::press.
const QString kTileResetStaleText =
    u"As sessões mudaram. O reinício não foi desfeito para preservar as mudanças."_s;

// The alpha byte inside the given colour is overwritten, so only its red, green and blue count.
QColor tileAlpha(QRgb rgb, qreal alpha)
{
    QColor c = QColor::fromRgba(rgb);
    c.setAlphaF(alpha);
    return c;
}

QLabel *tileLabel(const QString &text, const QFont &font, const QColor &color, const QString &key)
{
    auto *label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setObjectName(key);
    label->setFont(font);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, color);
    label->setPalette(p);
    label->setAccessibleName(text);
    return label;
}

// The icons of the tile that the kit does not draw: replay and picture in picture.
class TileGlyph final : public TirPaintedIcon {
public:
    enum class Kind { replay, pictureInPicture };

    explicit TileGlyph(Kind kind)
        : _kind(kind)
    {
    }

    void paintIcon(QPainter &painter, qreal side, const QColor &color) const override
    {
        // The kind is copied so that the painting function captures values and not this object.
        // The name given to the cache holds the kind and the colour, while the size is passed
        // apart; anything else that comes to change the drawing must join the name, or two
        // different glyphs would share one picture.
        const Kind kind = _kind;
        SessionPictureCache::paint(painter, QPointF(0, 0), QSizeF(side, side),
                                   u"tile-glyph-%1-"_s.arg(int(kind))
                                       + QString::number(quint64(color.rgba64()), 16),
                                   [side, kind, color](QPainter &into) { paint(into, side, kind, color); });
    }

private:
    static void paint(QPainter &painter, qreal side, Kind kind, const QColor &color)
    {
        painter.save();
        scaleToIconGrid(painter, side);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(color, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        if (kind == Kind::replay) {
            QPainterPath arc;
            // The arc starts at 100 degrees and runs 300 degrees counter-clockwise to 400, that is
            // 40, which leaves a gap of 60 degrees at the upper right. The arrow's middle point,
            // (10.6, 4.2), lies on the starting end: with centre 12 and radius 8, 100 degrees
            // falls at about (10.6, 4.1).
            arc.arcMoveTo(QRectF(4, 4, 16, 16), 100);
            arc.arcTo(QRectF(4, 4, 16, 16), 100, 300);
            painter.drawPath(arc);
            painter.drawPolyline(QPolygonF({QPointF(6, 3), QPointF(10.6, 4.2), QPointF(8.6, 8.4)}));
        } else {
            painter.drawRoundedRect(QRectF(3, 5, 18, 14), 2, 2);
            painter.setBrush(color);
            painter.drawRoundedRect(QRectF(12, 12, 6, 4), 1, 1);
        }
        painter.restore();
    }

    Kind _kind;
};

// The title row, which paints the tile's glowing dot in the room its layout leaves at the left
// (a widget of its own would be one more to visit on every frame).
class TileTitleRow final : public QWidget {
public:
    static constexpr int kDot = 14;

    explicit TileTitleRow(QColor color)
        : _color(std::move(color))
    {
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Where the layout would centre a box of the dot's size.
        const QPointF at(0, (height() - kDot) / 2);
        const QSizeF box(kDot, kDot);
        const QColor color = _color;
        // The picture is named by colour alone, since the box is the same for every tile. The
        // glow's radius of 7 just fills the 14-pixel box, so a larger glow needs a larger kDot,
        // and titleRow reserves its space from that constant too.
        SessionPictureCache::paint(painter, at, box,
                                   u"tile-dot-"_s + QString::number(quint64(color.rgba64()), 16),
                                   [box, color](QPainter &into) {
                                       into.setPen(Qt::NoPen);
                                       QColor glow = color;
                                       glow.setAlphaF(0.1);
                                       into.setBrush(glow);
                                       const QPointF c = QRectF(QPointF(0, 0), box).center();
                                       into.drawEllipse(c, 7, 7);
                                       into.setBrush(color);
                                       into.drawEllipse(c, 4, 4);
                                   });
    }

private:
    QColor _color;
};

// Names a decoration's pixels: equal names paint equal washes at equal sizes.
QString washLook(const SessionDecoration &decoration)
{
    // Seventeen significant digits tell any two different doubles apart, so two washes get one
    // name only when their values are equal. The separators keep neighbouring numbers from running
    // together. A further property of the decoration that changes its pixels has to be added here,
    // or tiles would copy the wrong wash.
    QString look = u"tile-wash-"_s;
    const auto colour = [&look](const QColor &c) { look += QString::number(quint64(c.rgba64()), 16) + u' '; };
    for (const QGradientStop &stop : decoration.gradient) {
        look += QString::number(stop.first, 'g', 17) + u':';
        colour(stop.second);
    }
    look += u'|';
    colour(decoration.border);
    look += QString::number(decoration.radius, 'g', 17);
    for (const SessionShadow &shadow : decoration.shadows) {
        look += u'|';
        colour(shadow.color);
        look += QString::number(shadow.blurRadius, 'g', 17) + u' ' + QString::number(shadow.dy, 'g', 17);
    }
    return look;
}

// The tile's background: the session decoration, repainted each second while the block runs.
class TileDecoration final : public QWidget {
public:
    TileDecoration(StudyController &controller, std::function<StudyBlockRef()> block, QColor color,
                   bool running, bool finished, bool burning)
        : _controller(&controller)
        , _block(std::move(block))
        , _color(std::move(color))
        , _running(running)
        , _finished(finished)
        , _burning(burning)
    {
        // The block function is called already here, so it must return a block by the time the
        // decoration is made.
        setObjectName(u"study-block-"_s + _block()->id);
        // Only a running block listens to the ticks; the others cost nothing per second. The flag
        // is fixed for this object's life: when the block starts or stops, the tile's Key changes
        // and a new decoration is built.
        if (_running)
            _ticks = controller.secondTicks().addListener([this] { update(); });
    }
    ~TileDecoration() override
    {
        // The controller may have gone first, which empties the QPointer. Otherwise the listener
        // must be removed, because it captures this widget. An id of 0 means that none was added.
        if (_controller && _ticks)
            _controller->secondTicks().removeListener(_ticks);
    }

    /** The play effect's smoke, drawn over the wash and behind the content. */
    void setSmoke(SessionSmoke *smoke) { _smoke = smoke; }
    /** The play effect's butterflies, drawn over the wash and behind the content. */
    void setButterflies(SessionButterflies *butterflies) { _butterflies = butterflies; }

    [[nodiscard]] double progress() const
    {
        // The block is asked for again on each call and the time left comes from the controller,
        // so every repaint of a running tile shows its present progress.
        const StudyBlockRef block = _block();
        return _controller ? sessionProgress(_controller->remainingMs(*block), block->plannedMs) : 0;
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // The layers go from back to front: the glass, the wash, the smoke and then the
        // butterflies. The title and the controls are child widgets, so Qt paints them after all
        // of these.
        const SessionDecoration decoration = sessionDecoration(
            _color, _running, {.finished = _finished, .progress = progress(), .burning = _burning},
            TirColors::hairline());
        const QSizeF box = size();
        QPainter painter(this);
        // The glass strip behind the row shows the backdrop through the wash.
        _glass.paint(painter);
        painter.setRenderHint(QPainter::Antialiasing);
        // Tiles of one discipline and state share their wash: each look is filled once per size
        // and copied after, which keeps the large anti-aliased fills out of every frame.
        SessionPictureCache::paint(
            painter, QPointF(0, 0), box, washLook(decoration), [decoration, box](QPainter &into) {
                decoration.paint(into, QRectF(QPointF(0, 0), box).adjusted(0.5, 0.5, -0.5, -0.5));
            });
        if (_smoke) {
            // The mist stays inside the card's rounded outline.
            QPainterPath card;
            card.addRoundedRect(QRectF(QPointF(0, 0), box), BlockTile::kRadius, BlockTile::kRadius);
            painter.setClipPath(card);
            _smoke->paint(painter, QRectF(QPointF(0, 0), box));
        }
        if (_butterflies)
            _butterflies->paint(painter, QRectF(QPointF(0, 0), box));
    }
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        // The stripe lies outside the layout and is placed by hand from its parent's size. Without
        // this step it would keep its old length after the tile is resized.
        for (QObject *child : children()) {
            if (auto *stripe = dynamic_cast<SessionAccentStripe *>(child))
                stripe->place();
        }
    }
    void showEvent(QShowEvent *event) override
    {
        QWidget::showEvent(event);
        // Attached on show and detached on hide, so the two calls must stay paired.
        _glass.attach();
    }
    void hideEvent(QHideEvent *event) override
    {
        QWidget::hideEvent(event);
        _glass.detach();
    }

private:
    RowGlass _glass{this};
    QPointer<StudyController> _controller;
    // A function and not a stored block: refresh can replace the tile's block without building a
    // new decoration, and painting must then read the newer one.
    std::function<StudyBlockRef()> _block;
    QColor _color;
    bool _running;
    bool _finished;
    bool _burning;
    ListenerId _ticks = 0;
    // The tile owns the effects and its members are destroyed before Qt deletes its child widgets.
    // These pointers are then null, where plain ones would dangle.
    QPointer<SessionSmoke> _smoke;
    QPointer<SessionButterflies> _butterflies;
};

// The focusable well over the whole tile: a tap selects the discipline, F2 edits the block, the
// Menu key or Shift+F10 opens the tile's menu.
class TileInkWell final : public QWidget {
public:
    TileInkWell(const QString &blockId, std::function<void()> onTap, std::function<void()> onEdit)
        : _onTap(std::move(onTap))
        , _onEdit(std::move(onEdit))
    {
        setObjectName(u"block-surface-"_s + blockId);
        setFocusPolicy(Qt::StrongFocus);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
    }

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        // Only a left press arms the tap. Accepting the event keeps the following release coming
        // to this widget.
        _pressed = event->button() == Qt::LeftButton;
        event->accept();
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // A tap needs both press and release with the left button, and the release inside the
        // well, so dragging off the tile cancels it. The state is reset before the callback runs,
        // and no member is used after it.
        const bool tap =
            _pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
        _pressed = false;
        event->accept();
        if (tap && _onTap)
            _onTap();
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        // Other modifier bits, such as the keypad's, are masked out and do not spoil the F2 test.
        // With Ctrl, Alt, Meta or Shift held, F2 is not taken here.
        const Qt::KeyboardModifiers mods = event->modifiers()
            & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier | Qt::ShiftModifier);
        // A key that a focused button leaves unhandled climbs to this well too. The focus test
        // makes F2 count only when the tile itself has the focus.
        if (event->key() == Qt::Key_F2 && mods == Qt::NoModifier && hasFocus()) {
            event->accept();
            if (_onEdit)
                _onEdit();
            return;
        }
        // The tile's menu lies inside this well and only hears the keys aimed at it or below
        // it; the keys that open it reach the well while the tile itself has the focus.
        if (hasFocus() && SessionContextMenu::opensMenu(event->key(), event->modifiers())) {
            for (QWidget *child : findChildren<QWidget *>()) {
                if (auto *menu = dynamic_cast<SessionContextMenu *>(child)) {
                    event->accept();
                    menu->open();
                    return;
                }
            }
        }
        // Ignoring the event lets the remaining keys climb on to the parents.
        event->ignore();
    }
    void paintEvent(QPaintEvent *) override
    {
        if (!hasFocus())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(tileAlpha(0xFFFFFFFF, 0.35), 1.5));
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), BlockTile::kRadius,
                                BlockTile::kRadius);
    }
    void focusInEvent(QFocusEvent *event) override
    {
        QWidget::focusInEvent(event);
        // The focus outline exists only in paintEvent, so gaining or losing the focus has to ask
        // for a repaint.
        update();
    }
    void focusOutEvent(QFocusEvent *event) override
    {
        QWidget::focusOutEvent(event);
        update();
    }

private:
    std::function<void()> _onTap;
    std::function<void()> _onEdit;
    bool _pressed = false;
};

// The time left in the cards view: a ring of the share left, the time, the state and the forecast.
class TileRing final : public QWidget {
public:
    TileRing(qreal fraction, QColor color, QString time, QString state, QString forecast, bool running)
        : _fraction(std::clamp(fraction, 0.0, 1.0))
        , _color(std::move(color))
        , _time(std::move(time))
        , _state(std::move(state))
        , _forecast(std::move(forecast))
    {
        setFixedSize(kTileRingSide, kTileRingSide);
        setAccessibleName(u"Proporção de tempo restante neste bloco"_s);
        setAccessibleDescription(_time);
        if (running)
            setObjectName(u"active-block-progress"_s);
    }

    [[nodiscard]] qreal fraction() const { return _fraction; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The inset of 2.5 is half the pen's width of 5, which keeps the whole stroke inside the
        // widget.
        const QRectF ring = QRectF(rect()).adjusted(2.5, 2.5, -2.5, -2.5);
        painter.setPen(QPen(QColor::fromRgba(kTileRingTrack), 5));
        painter.drawEllipse(ring);
        if (_fraction > 0) {
            painter.setPen(QPen(_color, 5, Qt::SolidLine, Qt::RoundCap));
            // Qt counts angles in sixteenths of a degree, with zero at three o'clock and negative
            // spans going clockwise. The arc therefore starts at the top: a share of 0.25 gives a
            // span of -1440, a quarter turn from twelve to three o'clock. As time passes, its end
            // moves back towards the top.
            painter.drawArc(ring, 90 * 16, -int(std::lround(_fraction * 360 * 16)));
        }
        // The texts, padded 16 and scaled down to fit.
        const qreal room = width() - 2 * 16;
        QFont timeFont = TirFonts::text(28, 600);
        const qreal advance = QFontMetricsF(timeFont).horizontalAdvance(_time);
        if (advance > room)
            timeFont.setPixelSize(std::max(10, int(28 * room / advance)));
        const QFont stateFont = TirFonts::text(11);
        const QFont forecastFont = TirFonts::text(12);
        const qreal timeH = QFontMetricsF(timeFont).height();
        const qreal stateH = QFontMetricsF(stateFont).height();
        // A missing forecast counts as no height, so the two remaining lines stay centred in the
        // ring.
        const qreal forecastH = _forecast.isEmpty() ? 0 : QFontMetricsF(forecastFont).height();
        qreal y = (height() - (timeH + 8 + stateH + forecastH)) / 2;
        painter.setPen(QColor::fromRgba(TirColors::lightInk));
        painter.setFont(timeFont);
        painter.drawText(QRectF(16, y, room, timeH), Qt::AlignCenter, _time);
        y += timeH + 8;
        painter.setPen(QColor::fromRgba(TirColors::muted));
        painter.setFont(stateFont);
        painter.drawText(QRectF(16, y, room, stateH), Qt::AlignCenter, _state);
        y += stateH;
        if (!_forecast.isEmpty()) {
            painter.setFont(forecastFont);
            painter.drawText(QRectF(16, y, room, forecastH), Qt::AlignCenter, _forecast);
        }
    }

private:
    qreal _fraction;
    QColor _color;
    QString _time;
    QString _state;
    QString _forecast;
};

// The list view's body: title and controls side by side, or stacked below the threshold.
class TileRowBody final : public QWidget {
public:
    TileRowBody(QWidget *title, QWidget *controls, bool compactList, qreal textScale)
        : _title(title)
        , _controls(controls)
        , _compactList(compactList)
        , _textScale(textScale)
    {
        _layout = new QBoxLayout(QBoxLayout::LeftToRight, this);
        _layout->setContentsMargins(0, 0, 0, 0);
        _layout->setSpacing(8);
        _layout->addWidget(_title, 1);
        _layout->addWidget(_controls, 0, Qt::AlignRight | Qt::AlignVCenter);
    }

    [[nodiscard]] bool isStacked() const { return _layout->direction() == QBoxLayout::TopToBottom; }
    [[nodiscard]] bool isCompactList() const { return _compactList; }
    [[nodiscard]] qreal textScale() const { return _textScale; }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        const bool stacked = BlockTile::stacksControls(width(), _compactList, _textScale);
        const auto direction = stacked ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight;
        // The layout is touched only when the arrangement really changes. Without this test every
        // resize would send geometry updates up to the tile and start further layout passes.
        if (_layout->direction() != direction) {
            _layout->setDirection(direction);
            _layout->setAlignment(_controls, stacked ? Qt::AlignRight : (Qt::AlignRight | Qt::AlignVCenter));
            // The row's height changes with its arrangement. Every box up to the tile learns it
            // now, at once: left to the layouts, the news climbs one box per event-loop round,
            // and a row made again on a shown page (its block starts, its discipline is renamed)
            // would keep its old height, the title clipped, for a dozen rounds.
            for (QWidget *w = this; w && !w->isWindow(); w = w->parentWidget()) {
                w->updateGeometry();
                if (dynamic_cast<BlockTile *>(w))
                    break;
            }
        }
    }
    [[nodiscard]] QSize minimumSizeHint() const override
    {
        // Reports no minimum width, so the parents may make the row narrower than title and
        // controls side by side. That is what lets resizeEvent reach the width at which it stacks
        // them.
        return QSize(0, QWidget::minimumSizeHint().height());
    }

private:
    QWidget *_title;
    QWidget *_controls;
    bool _compactList;
    qreal _textScale;
    QBoxLayout *_layout;
};

TirButtonStyle tileButtonStyle(bool compact, qreal iconSize)
{
    // The foreground and the background are replaced by functions of the button's state. A compact
    // button is exactly 28 by 28 without padding. The other grows from its content: an icon of 24
    // with 8 of padding on each side makes 40, which the minimum raises to 48.
    TirButtonStyle style = tirBareIconStyle(tileAlpha(0xFFFFFFFF, 0.72));
    style.foreground = [](TirStates states) {
        return states.testFlag(TirState::disabled) ? tileAlpha(0xFFFFFFFF, 0.3) : tileAlpha(0xFFFFFFFF, 0.72);
    };
    style.background = [](TirStates) { return tileAlpha(0xFFFFFFFF, 0.06); };
    style.iconSize = iconSize;
    style.circle = true;
    if (compact) {
        style.fixedSize = QSizeF(28, 28);
        style.padding = {};
        style.minimumSize = QSizeF(28, 28);
    } else {
        style.fixedSize.reset();
        style.padding = QMarginsF(8, 8, 8, 8);
        style.minimumSize = QSizeF(48, 48);
    }
    return style;
}

// An icon button of the tile. At rest its circle is the same on every tile of the queue: it is
// copied from a kept picture rather than filled again on each frame. The button paints its icon
// itself, so that a tile has one widget less to visit per button on every frame; the tile never
// changes an icon in place (a new look builds new buttons), so the button's own repaints suffice.
class TileIconButton final : public TirIconButton {
public:
    explicit TileIconButton(TirPaintedIcon *icon)
        : TirIconButton(icon)
    {
        // The icon stays a child because its geometry, colour and motion are still read, but
        // hidden, or it would be painted twice.
        icon->hide();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        refreshIcon();
        QPainter painter(this);
        const TirButtonStyle style = buttonStyle();
        const TirStates s = states();
        const QColor fill = style.backgroundAt(s);
        // The kept picture knows only the fill, so it serves just the plain circle. With an
        // overlay, an outline, another shape or a clear fill, the ordinary box painting takes
        // over.
        if (!style.circle || style.overlayAt(s).alpha() > 0 || style.sideAt(s) || fill.alpha() == 0) {
            paintBox(painter, style);
        } else {
            const QSizeF side = size();
            SessionPictureCache::paint(painter, QPointF(0, 0), side,
                                       u"tile-circle-"_s + QString::number(quint64(fill.rgba64()), 16),
                                       [side, fill](QPainter &into) {
                                           QPainterPath shape;
                                           shape.addEllipse(QRectF(QPointF(0, 0), side));
                                           into.setRenderHint(QPainter::Antialiasing);
                                           into.setPen(Qt::NoPen);
                                           into.fillPath(shape, fill);
                                       });
        }
        // The icon as its own widget would paint it: centred, turned by its motion.
        const TirPaintedIcon *glyph = icon();
        const qreal iconSide = glyph->iconSize();
        painter.setRenderHint(QPainter::Antialiasing);
        // The origin moves to the icon's centre, the motion is multiplied onto it, and only then
        // does the drawing shift back by half its side, -12 for an icon of 24. In this order a
        // rotation turns the icon about its own centre; in another it would swing around a corner.
        painter.translate(QRectF(glyph->geometry()).center());
        painter.setTransform(glyph->motion(), true);
        painter.translate(-iconSide / 2, -iconSide / 2);
        glyph->paintIcon(painter, iconSide, glyph->color());
    }
};

TirIconButton *tileButton(TirPaintedIcon *icon, const QString &key, const QString &tip,
                          const TirButtonStyle &style)
{
    auto *button = new TileIconButton(icon);
    button->setButtonStyle(style);
    button->setObjectName(key);
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    return button;
}

// A coroutine that outlives the click, so its arguments come by value and the two objects through
// QPointers. The tile or the controller may go while the question is open, which is why the
// controller is tested again after the answer.
QCoro::Task<> tileReset(QPointer<QWidget> context, QPointer<StudyController> controller, QString blockId)
{
    if (!context)
        co_return;
    const bool yes = co_await confirmAction(
        context, u"Reiniciar este bloco?"_s,
        u"O cronômetro voltará à duração inicial. O histórico de estudo será mantido."_s, u"Reiniciar"_s);
    if (yes && controller)
        controller->resetBlock(blockId);
}

QCoro::Task<> tileRemove(QPointer<QWidget> context, QPointer<StudyController> controller, QString blockId,
                         QString disciplineName)
{
    // Unlike the reset, the deletion also needs a context that is visible at the start.
    if (!context || !context->isVisible())
        co_return;
    const QString text = u"Só esta sessão sai da fila. A disciplina \""_s + disciplineName
        + u"\" continua, com o histórico, as anotações, os materiais e os flashcards."_s;
    const bool yes = co_await confirmAction(context, u"Excluir esta sessão?"_s, text, u"Excluir sessão"_s);
    if (yes && controller)
        controller->removeBlock(blockId);
}

// The block comes as a copy, so the dialog works on the values of the moment it was asked for,
// whatever the tile holds later.
QCoro::Task<> tileEdit(QPointer<QWidget> context, QPointer<StudyController> controller, StudyBlock block)
{
    if (!context || !controller)
        co_return;
    co_await editBlockDialog(context, *controller, std::move(block));
}

QCoro::Task<> tileFocus(QPointer<QWidget> context, QList<FocusAlertRow> rows)
{
    if (!context)
        co_return;
    co_await focusDialog(context, std::move(rows));
}

} // namespace

namespace {

// Whether assistive technology listens: asked of the platform once, then followed as it changes.
class TileAccessWatch final : public QAccessible::ActivationObserver {
public:
    TileAccessWatch()
        : _active(QAccessible::isActive())
    {
        QAccessible::installActivationObserver(this);
    }
    ~TileAccessWatch() override { QAccessible::removeActivationObserver(this); }
    void accessibilityActiveChanged(bool active) override { _active = active; }
    [[nodiscard]] bool active() const { return _active; }

private:
    bool _active;
};

bool tileAccessListening()
{
    // Made on the first question and not at program start, then kept, so the observer is installed
    // once for all tiles.
    static TileAccessWatch watch;
    return watch.active() || QAccessible::isActive();
}

} // namespace

// The tile's layout ----------------------------------------------------------------------------

// Lays the tile's content over the whole tile. A tile resized while it is scrolled out of sight
// keeps its content as it was laid out when the new size changes nothing but the width, and
// the content would keep its arrangement (`defers`): a long queue laid out again at a new width
// then costs only the tiles in sight. The content catches up once the tile comes into sight
// (`settle`). The tile's own geometry, which the drop targets measure, is always current.
class BlockTile::LazyLayout final : public QLayout {
public:
    using Defers = std::function<bool(const QRect &next, const QRect &applied)>;

    LazyLayout(QWidget *tile, Defers defers)
        : QLayout(tile)
        , _defers(std::move(defers))
    {
        setContentsMargins(0, 0, 0, 0);
        setSpacing(0);
    }
    // A QLayout owns its items and has to delete them itself. The widget inside the item is not
    // deleted with it.
    ~LazyLayout() override { delete _item; }

    [[nodiscard]] bool isStale() const { return _stale; }
    void settle()
    {
        if (!_stale)
            return;
        // Cleared before the content is laid out, so a call to settle made meanwhile finds nothing
        // left to do.
        _stale = false;
        // geometry() holds the newest rectangle even if several were put off, so one pass catches
        // up with all of them.
        const QRect rect = geometry();
        if (_item && rect.isValid()) {
            _applied = rect;
            _item->setGeometry(rect);
        }
    }

    void addItem(QLayoutItem *item) override
    {
        // This layout holds one item; adding another deletes the item that was there. build
        // removes the old target first, so normally there is none to delete.
        delete std::exchange(_item, item);
        // New content has never been laid out: its first place is never put off.
        _applied = QRect();
    }
    [[nodiscard]] int count() const override { return _item ? 1 : 0; }
    [[nodiscard]] QLayoutItem *itemAt(int index) const override { return index == 0 ? _item : nullptr; }
    // The caller receives the ownership, as Qt requires of takeAt. removeWidget in build works
    // through this and itemAt.
    QLayoutItem *takeAt(int index) override { return index == 0 ? std::exchange(_item, nullptr) : nullptr; }
    // The size questions go straight to the content, stale or not. The parents thus learn the true
    // height that a tile out of sight needs.
    [[nodiscard]] QSize sizeHint() const override { return _item ? _item->sizeHint() : QSize(); }
    [[nodiscard]] QSize minimumSize() const override { return _item ? _item->minimumSize() : QSize(); }
    [[nodiscard]] QSize maximumSize() const override
    {
        return _item ? _item->maximumSize() : QSize(QLAYOUTSIZE_MAX, QLAYOUTSIZE_MAX);
    }
    [[nodiscard]] Qt::Orientations expandingDirections() const override
    {
        return _item ? _item->expandingDirections() : Qt::Orientations();
    }
    [[nodiscard]] bool hasHeightForWidth() const override { return _item && _item->hasHeightForWidth(); }
    [[nodiscard]] int heightForWidth(int width) const override
    {
        return _item ? _item->heightForWidth(width) : -1;
    }
    void setGeometry(const QRect &rect) override
    {
        // The new rectangle is stored in every case, and only the content's part may wait. The
        // comparison uses the place where the content was last laid out, not the last one put off,
        // so many small changes add up correctly. On the early return _stale stays true for
        // settleIfSeen.
        QLayout::setGeometry(rect);
        _stale = true;
        if (_item && _applied.isValid() && _defers && _defers(rect, _applied))
            return;
        settle();
    }

private:
    Defers _defers;
    QLayoutItem *_item = nullptr;
    // Where the content was last laid out.
    QRect _applied;
    bool _stale = false;
};

// The accent stripe ----------------------------------------------------------------------------

SessionAccentStripe::SessionAccentStripe(QColor color, bool cardView, qreal opacity, QWidget *parent)
    : QWidget(parent)
    , _color(std::move(color))
    , _cardView(cardView)
    , _opacity(opacity)
{
    // The stripe lies over the well's edge. Letting the mouse through keeps those pixels part of
    // the tile's tap area.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    place();
}

void SessionAccentStripe::place()
{
    const QWidget *host = parentWidget();
    if (!host)
        return;
    // A card carries the stripe along its top, a list row down its left side, 3 pixels thick in
    // both cases.
    if (_cardView)
        setGeometry(0, 0, host->width(), 3);
    else
        setGeometry(0, 0, 3, host->height());
    // Raised each time, so content added to the decoration later cannot cover it.
    raise();
}

void SessionAccentStripe::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor c = _color;
    // The opacity multiplies the colour's own alpha: a colour at 0.5 with an opacity of 0.5 is
    // painted at 0.25.
    c.setAlphaF(c.alphaF() * _opacity);
    const QWidget *host = parentWidget();
    if (!host) {
        painter.fillRect(rect(), c);
        return;
    }
    // The tile's rounded shape, cut to the strip: a rectangular clip is far cheaper than a
    // clip by the rounded outline. Every tile of a size has the same strip in its colour.
    const QRectF shape = QRectF(host->rect()).translated(-QPointF(pos()));
    const QSizeF box = size();
    SessionPictureCache::paint(painter, QPointF(0, 0), box,
                               u"tile-stripe-"_s + QString::number(quint64(c.rgba64()), 16) + u' '
                                   + QString::number(shape.x()) + u' ' + QString::number(shape.y()) + u' '
                                   + QString::number(shape.width()) + u' ' + QString::number(shape.height()),
                               [box, shape, c](QPainter &into) {
                                   into.setClipRect(QRectF(QPointF(0, 0), box));
                                   into.setPen(Qt::NoPen);
                                   into.setBrush(c);
                                   into.drawRoundedRect(shape, BlockTile::kRadius, BlockTile::kRadius);
                               });
}

// The tile --------------------------------------------------------------------------------------

bool BlockTile::Key::operator==(const Key &other) const
{
    // refresh and event build again only when this comparison fails. A change that shows in none
    // of these fields leaves the present content standing, so a new property that alters the look
    // needs its place both here and in keyNow.
    return blockId == other.blockId && disciplineId == other.disciplineId && plannedMs == other.plannedMs
        && finished == other.finished && stillRemainingMs == other.stillRemainingMs
        && discipline == other.discipline && running == other.running && compactList == other.compactList
        && cardView == other.cardView && focusAlert == other.focusAlert && character == other.character
        && smoke == other.smoke;
}

BlockTile::BlockTile(StudyController &controller, StudyBlockRef block, BlockTileArgs args, QWidget *parent)
    : QWidget(parent)
    , _controller(&controller)
    , _block(std::move(block))
    , _args(std::move(args))
    , _clock(_args.clock ? *_args.clock : systemClock())
{
    setObjectName(u"block-tile-"_s + _block->id);
    // The layout must exist before build runs, since build adds its target to it. It asks this
    // tile whether new content places may wait.
    _layout = new LazyLayout(
        this, [this](const QRect &next, const QRect &applied) { return defersLayout(next, applied); });
    _listener = controller.addListener([this] { controllerChanged(); });
    build();
}

BlockTile::~BlockTile()
{
    // The listener captures this tile, so it must not stay with a controller that lives on. If the
    // controller went first, the pointer is null.
    if (_controller)
        _controller->removeListener(_listener);
}

bool BlockTile::stacksControls(qreal width, bool compactList, qreal textScale)
{
    // Only the wide row's threshold grows with the text scale; the compact one is fixed. A width
    // equal to the threshold still keeps title and controls side by side.
    return width < (compactList ? kCompactRowThreshold : kRowThreshold * textScale);
}

DisciplineRef BlockTile::discipline() const
{
    if (!_controller)
        return {};
    for (const DisciplineRef &d : _controller->state()->disciplines()) {
        if (d->id == _block->disciplineId)
            return d;
    }
    // An empty reference when the discipline is no longer in the state. Callers must test for it:
    // the tile then shows grey and an empty name.
    return {};
}

bool BlockTile::isRunning() const
{
    return _controller && _controller->activeBlockId() == _block->id;
}

bool BlockTile::hasFinishedLook() const
{
    // The running test matters: a running tile never takes the finished look, even when the
    // block's own stored time is zero.
    return _block->remainingMs() == 0 && !isRunning();
}

bool BlockTile::isCompactList() const
{
    if (_args.cardView)
        return false;
    if (_args.compact)
        return *_args.compact;
    // Asked last, after the cards view and an explicit setting. The answer depends on where the
    // tile stands, which is why event compares the key again when the tile is shown, moved to
    // another parent or told of a new density.
    return compactSessionControls(this);
}

QColor BlockTile::tileColor() const
{
    const DisciplineRef d = discipline();
    const QColor color = QColor::fromRgba(d ? d->color : 0xFF808080);
    return hasFinishedLook() ? sessionFinishedTint(color) : color;
}

BlockTile::Key BlockTile::keyNow() const
{
    Key key{.blockId = _block->id,
            .disciplineId = _block->disciplineId,
            .plannedMs = _block->plannedMs,
            .finished = _block->remainingMs() == 0,
            .discipline = discipline(),
            .running = isRunning(),
            .compactList = isCompactList(),
            .cardView = _args.cardView,
            .focusAlert = _args.focusAlert};
    // The stored time counts only while the block stands still. A running tile is left out on
    // purpose: its clock and background follow the controller by themselves, and a rebuild for
    // each new time would throw away buttons and focus for nothing.
    if (!key.running)
        key.stillRemainingMs = _block->remainingMs();
    if (_controller) {
        key.character = int(_controller->state()->preferences().character);
        key.smoke = _controller->state()->preferences().sessionSmoke;
    }
    return key;
}

void BlockTile::controllerChanged()
{
    if (!_controller)
        return;
    // The block is found again by id, because the state may hold a newer object for it. If it is
    // no longer in the queue, the tile keeps its last block and does nothing.
    for (const StudyBlockRef &b : _controller->state()->blocks()) {
        if (b->id == _block->id) {
            refresh(b, _args.focusAlert);
            return;
        }
    }
}

void BlockTile::refresh(StudyBlockRef block, bool focusAlert)
{
    // Replaced even when the look stays the same, so later clicks, menu entries and repaints use
    // the current block.
    _block = std::move(block);
    _args.focusAlert = focusAlert;
    if (_key && *_key == keyNow()) {
        // Another block's start or pause leaves this tile's key unchanged but can change whether
        // it is dimmed.
        updateDim();
        return;
    }
    build();
}

bool BlockTile::event(QEvent *event)
{
    // The density follows the window: a move into another window or a change of it rebuilds.
    if (event->type() == sessionDensityChangeEvent()) {
        if (_key && !(*_key == keyNow()))
            build();
    } else if (event->type() == QEvent::Show || event->type() == QEvent::ParentChange) {
        if (_key && !(*_key == keyNow()))
            build();
        // A new parent may mean other scroll areas above the tile, so the old connections are
        // dropped and the present ancestors watched.
        watchScrolls();
        settleIfSeen();
    } else if (event->type() == QEvent::Move) {
        // This event covers a move within the parent. Scrolling moves an ancestor instead and
        // sends the tile no such event, so watchScrolls listens to the scroll bars.
        settleIfSeen();
    }
    return QWidget::event(event);
}

bool BlockTile::inSight() const
{
    // Clipped by the viewport of every list that scrolls the tile; outside any, always in sight.
    QRect seen = rect();
    for (const QWidget *w = this; w->parentWidget() && !w->isWindow(); w = w->parentWidget()) {
        // The rectangle is carried up in each parent's coordinates and cut at every viewport. A
        // tile at 900 with height 100, in content moved to -500, lands at 400 to 500: out of sight
        // in a viewport 400 high. With the content at -550 it lands at 350 to 450, and the 50
        // visible pixels are enough to count.
        seen.translate(w->pos());
        const QWidget *parent = w->parentWidget();
        if (const auto *scroll = qobject_cast<const QAbstractScrollArea *>(parent->parentWidget());
            scroll && scroll->viewport() == parent) {
            seen &= parent->rect();
            if (seen.isEmpty())
                return false;
        }
    }
    return true;
}

bool BlockTile::defersLayout(const QRect &next, const QRect &applied) const
{
    // Assistive technology reads the places of tiles out of sight too: with it listening, never.
    if (next.height() != applied.height() || tileAccessListening() || inSight())
        return false;
    // A row whose controls would move under the title (or back) changes its height: now.
    const auto *row = static_cast<const TileRowBody *>(_rowBody);
    if (!row)
        return true;
    if (!_dim)
        return false;
    // The left and right margins that buildSurface gives the body: 24 in the compact list, 32
    // otherwise. They must change together, or the foreseen arrangement would differ from the one
    // resizeEvent picks. A scaled box 400 wide, for example, leaves a wide row 368.
    const int padding = row->isCompactList() ? 16 + 8 : 16 + 16;
    const int width = SessionFocusDim::scaledBox(next.size(), _dim->scale()).width() - padding;
    // Waiting is allowed only if the new width leads to the arrangement the row already has.
    return stacksControls(width, row->isCompactList(), row->textScale()) == row->isStacked();
}

void BlockTile::settleIfSeen()
{
    // The cheap flag is tested first; the walk through the ancestors in inSight runs only for a
    // tile that has something to catch up.
    if (_layout && _layout->isStale() && inSight())
        _layout->settle();
}

void BlockTile::watchScrolls()
{
    for (const QMetaObject::Connection &connection : std::as_const(_scrollWatch))
        disconnect(connection);
    _scrollWatch.clear();
    for (QWidget *w = parentWidget(); w; w = w->parentWidget()) {
        auto *scroll = qobject_cast<QAbstractScrollArea *>(w);
        // A tile can lie under a scroll area without being in its scrolled part; such an area
        // cannot move it and is skipped.
        if (!scroll || !scroll->viewport()->isAncestorOf(this))
            continue;
        for (QScrollBar *bar : {scroll->verticalScrollBar(), scroll->horizontalScrollBar()}) {
            _scrollWatch.append(
                connect(bar, &QAbstractSlider::valueChanged, this, [this] { settleIfSeen(); }));
            // The range is watched as well as the value, since content that grows or shrinks can
            // bring a tile into view without any scrolling.
            _scrollWatch.append(
                connect(bar, &QAbstractSlider::rangeChanged, this, [this] { settleIfSeen(); }));
        }
    }
}

void BlockTile::updateDim()
{
    if (_dim && _controller)
        _dim->setDimmed(_controller->activeBlockId().has_value() && !isRunning());
}

void BlockTile::build()
{
    // The focus is read before the old content is hidden, because hiding a focused widget moves
    // the focus away.
    QWidget *focused = QApplication::focusWidget();
    const bool hadFocus = _target && _target->isAncestorOf(focused);
    // A control of the old content (the play button that a Space just pressed) keeps the focus in
    // its counterpart of the new one, so the next key reaches the same control.
    const QString focusedKey = hadFocus && focused != _holder ? focused->objectName() : QString();
    if (_target) {
        // Later, not now: the change may come from a click on a button inside the old content.
        layout()->removeWidget(_target);
        _target->hide();
        _target->deleteLater();
    }
    // Taken before the new content is made, so the next comparison is against the state this
    // content shows.
    _key = keyNow();
    // The old row goes with the old content, and defersLayout must not read it from here on.
    _rowBody = nullptr;
    const DisciplineRef d = discipline();
    const QString name = d ? d->name : QString();
    // From outside in, the new content is the order target, the drag row, the dimming, the well
    // and then the surface from buildSurface. The function given here sets _holder, _dim and _row,
    // and the lines below rely on it having run: the surface goes into _holder's layout.
    _target =
        new SessionOrderTarget(*_controller, _block->id, _args.cardView, [&](SessionOrderTarget &target) {
            _holder = new TileInkWell(
                _block->id,
                [this] {
                    if (_controller)
                        _controller->selectDiscipline(_block->disciplineId);
                },
                [this] { (void)editBlock(); });
            target.setFocusNode(_holder);
            _holder->setAccessibleName(name.isEmpty() ? u"Bloco"_s : u"Bloco de "_s + name);
            _dim = new SessionFocusDim(_holder, _clock);
            _row = new SessionDragRow(*_controller, _block->id, name, tileColor(), _dim, _clock);
            return _row;
        });
    // Adding the target resets the lazy layout's last place, so even a tile out of sight lays out
    // its new content once without waiting.
    layout()->addWidget(_target);
    _surface = buildSurface();
    _holder->layout()->addWidget(_surface);
    // A layout shows what it is given on the next turn of the event loop, and until then the new
    // content measures as empty: the waiting cells that borrow this tile's height would shrink to
    // nothing meanwhile, and all come near sight. On a shown tile it is shown at once.
    if (isVisible())
        _target->setVisible(true);
    // The dimming widget is new too and knows nothing yet of the active block.
    updateDim();
    if (!hadFocus)
        return;
    // The keys contain the block's id and not its state, so the pause button is found under the
    // name the play button had. If the counterpart is gone or disabled, as the complete button is
    // once no time is left, the well takes the focus and the tile keeps the keyboard.
    QWidget *again = focusedKey.isEmpty() ? nullptr : _target->findChild<QWidget *>(focusedKey);
    if (again && again->isEnabled() && again->focusPolicy() != Qt::NoFocus)
        again->setFocus(Qt::OtherFocusReason);
    else
        _holder->setFocus();
}

QWidget *BlockTile::buildSurface()
{
    const bool running = isRunning();
    const bool finished = hasFinishedLook();
    const bool compactList = isCompactList();

    auto *body = new QWidget;
    auto *padded = new QVBoxLayout(body);
    // defersLayout repeats the left and right margins set here and has to follow any change to
    // them.
    if (compactList)
        padded->setContentsMargins(16, 9, 8, 9);
    else
        padded->setContentsMargins(16, 8, 16, 8);
    padded->setSpacing(0);
    if (_args.cardView) {
        padded->addWidget(titleRow());
        padded->addSpacing(16);
        padded->addWidget(progressRing(), 0, Qt::AlignHCenter);
        padded->addSpacing(16);
        padded->addWidget(controlsRow(), 0, Qt::AlignHCenter);
    } else {
        _rowBody = new TileRowBody(titleRow(), controlsRow(), compactList, _args.textScale);
        padded->addWidget(_rowBody);
    }

    auto *edit = new SessionEditGesture(
        body, [this] { (void)editBlock(); }, _clock);
    // The entries are passed as a function, so whether a block can move up or down is worked out
    // when the menu asks. The key holds no queue position, and a fixed list would go stale when
    // other blocks move.
    auto *menu = new SessionContextMenu(
        edit,
        {.entries =
             [this] {
                 QList<SessionMenuEntry> entries;
                 for (const MenuEntry &e : menuEntries()) {
                     if (e.value == u"divider"_s)
                         entries.append(SessionMenuEntry{.divider = true});
                     else
                         entries.append(
                             SessionMenuEntry{.value = e.value, .label = e.label, .enabled = e.enabled});
                 }
                 return entries;
             },
         .onSelected = [this](const QString &value) { choose(value); },
         .enabled = true,
         .label = u"Opções do bloco"_s,
         .clock = &_clock});
    menu->setObjectName(u"block-options-"_s + _block->id);

    // The play effects of the book (smoke), tir (fire) and mage (butterflies) characters: made when their
    // block first runs, kept across the surfaces the tile builds so that they fade out on the stopped tile.
    const StudyPreferences &preferences = _controller->state()->preferences();
    // The character has a single value, so at most one of the three effects can be on. Each also
    // needs a running block and the same preference.
    const bool smoke = running && preferences.character == CharacterTheme::book && preferences.sessionSmoke;
    const bool fire = running && preferences.character == CharacterTheme::tir && preferences.sessionSmoke;
    const bool butterflies =
        running && preferences.character == CharacterTheme::mage && preferences.sessionSmoke;
    auto *decoration = new TileDecoration(
        *_controller, [this] { return _block; }, tileColor(), running, finished, SessionFire::shows(fire));
    // Created only when first needed. On later builds an existing effect is handed the new
    // decoration whether it is on or not, because the card it drew on before is about to be
    // deleted.
    if (fire && !_fire)
        _fire = std::make_unique<SessionFire>(decoration);
    if (_fire) {
        _fire->setCard(decoration);
        _fire->setOn(fire);
    }
    if (smoke && !_smoke)
        _smoke = std::make_unique<SessionSmoke>(decoration);
    if (_smoke) {
        decoration->setSmoke(_smoke.get());
        _smoke->setCard(decoration);
        _smoke->setColor(tileColor());
        _smoke->setOn(smoke);
    }
    if (butterflies && !_butterflies)
        _butterflies = std::make_unique<SessionButterflies>(decoration);
    if (_butterflies) {
        decoration->setButterflies(_butterflies.get());
        _butterflies->setCard(decoration);
        _butterflies->setOn(butterflies);
    }
    auto *inner = new QVBoxLayout(decoration);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->addWidget(menu);
    // Made after the layout and left out of it, so it takes no room from the content and lies on
    // top.
    auto *stripe = new SessionAccentStripe(tileColor(), _args.cardView, finished ? kFinishedStripe : kStripe,
                                           decoration);
    stripe->setObjectName(u"block-accent-"_s + _block->id);
    return new SessionHoverScope(decoration, _clock);
}

QWidget *BlockTile::titleRow()
{
    const DisciplineRef d = discipline();
    const QString name = d ? d->name : QString();
    const bool compactList = isCompactList();
    auto *row = new TileTitleRow(tileColor());
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(0);
    // 14 for the dot and 8 less 3 for the gap, 19 pixels in all. TileTitleRow paints into this
    // space.
    h->addSpacing(TileTitleRow::kDot + 8 - 3);
    // Wrapped in the compact list: its height for a width is asked for by every layout above it
    // on each pass, and kept per width.
    auto *title = new MeasuredLabel(name);
    title->setWordWrap(compactList);
    // A name is the student's own text: "<b>" in it is shown, not obeyed.
    title->setTextFormat(Qt::PlainText);
    title->setObjectName(u"block-title-"_s + _block->id);
    title->setFont(TirFonts::text(compactList ? 13 : 15, 700));
    QPalette titleColors = title->palette();
    titleColors.setColor(QPalette::WindowText,
                         hasFinishedLook() ? sessionFinishedText() : QColor::fromRgba(TirColors::lightInk));
    title->setPalette(titleColors);
    // Tooltips recognise markup by themselves, so the name is escaped here, as the plain format
    // above covers only the label.
    title->setToolTip(Qt::convertFromPlainText(name, Qt::WhiteSpaceNoWrap));
    title->setAccessibleName(isRunning() ? name + u", em andamento"_s : name);
    title->setMinimumWidth(0);
    // The name's own width is ignored: a long one takes what the row has left and cannot push the
    // controls out.
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    if (compactList) {
        // Two lines at most, so a very long name cannot make the compact row grow without end.
        title->setMaximumHeight(QFontMetrics(title->font()).lineSpacing() * 2);
    }
    h->addWidget(title, 1);
    if (_args.focusAlert) {
        auto *icon = new TirLineIcon(TirLineGlyph::arrowUpward);
        auto *alert =
            tileButton(icon, u"block-focus-"_s + _block->id, u"Estudar um pouco mais esta disciplina"_s,
                       tileButtonStyle(compactList, 17));
        alert->setIconColor(QColor::fromRgba(kTileFocusGold));
        connect(alert, &QAbstractButton::clicked, this, [this] { (void)openFocus(); });
        h->addWidget(new ExcludeSessionEdit(alert));
    }
    return row;
}

QWidget *BlockTile::timeText()
{
    if (!_controller)
        return nullptr;
    const qint64 remaining = _controller->remainingMs(*_block);
    QColor color = QColor::fromRgba(TirColors::lightInk);
    // Running is tested before finished, in keeping with hasFinishedLook, which excludes a running
    // block.
    if (isRunning())
        color = Qt::white;
    else if (hasFinishedLook())
        color = sessionFinishedText();
    return tileLabel(formatTime(remaining), TirFonts::text(isCompactList() ? 14 : 16, 700), color,
                     u"block-time-"_s + _block->id);
}

QWidget *BlockTile::progressRing()
{
    const bool running = isRunning();
    // The ring is made by a function, so the region can replace it as the time goes on; the
    // function reads the time left anew on each call.
    auto *region = new SessionClockRegion(
        *_controller,
        [this]() -> QWidget * {
            if (!_controller)
                return nullptr;
            const bool run = isRunning();
            const qint64 remaining = _controller->remainingMs(*_block);
            // A planned time of zero would divide by zero and counts as nothing left. With
            // 5,400,000 of 7,200,000 ms left the share is 0.75.
            const qreal fraction = _block->plannedMs > 0 ? qreal(remaining) / qreal(_block->plannedMs) : 0;
            QString state = run             ? u"Fim previsto"_s
                : _block->remainingMs() > 0 ? u"Pausado"_s
                                            : u"Concluído"_s;
            QString forecast = run ? sessionForecast(_controller->now(), remaining) : QString();
            auto *ring = new TileRing(fraction, tileColor(), formatTime(remaining), state, forecast, run);
            // A running ring keeps the name given by its constructor; the others are named after
            // their block.
            if (!run)
                ring->setObjectName(u"block-progress-"_s + _block->id);
            return ring;
        },
        running);
    region->setFixedSize(kTileRingSide, kTileRingSide);
    return region;
}

QWidget *BlockTile::controlsRow()
{
    const bool running = isRunning();
    const bool compactList = isCompactList();
    // With no time left neither studying nor completing makes sense, so both buttons are disabled.
    // Resetting stays possible.
    const bool hasTime = _block->remainingMs() > 0;
    const TirButtonStyle style = tileButtonStyle(compactList, compactList ? 15 : 24);

    auto *row = new QWidget;
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(0);
    // In the cards view the ring already shows the time, so the row holds only the buttons.
    if (!_args.cardView) {
        h->addWidget(new SessionClockRegion(
                         *_controller, [this] { return timeText(); }, running),
                     0, Qt::AlignVCenter);
        h->addSpacing(8);
    }
    auto *play = tileButton(new SessionGlyph(running ? SessionGlyph::Kind::pause : SessionGlyph::Kind::play),
                            u"block-start-"_s + _block->id, running ? u"Pausar"_s : u"Estudar"_s, style);
    play->setEnabled(hasTime);
    connect(play, &QAbstractButton::clicked, this, [this] { togglePlay(); });
    h->addWidget(play);
    h->addSpacing(8);
    auto *done = tileButton(new SessionGlyph(SessionGlyph::Kind::check), u"block-complete-"_s + _block->id,
                            u"Concluir bloco"_s, style);
    done->setEnabled(hasTime);
    connect(done, &QAbstractButton::clicked, this, [this] { complete(); });
    h->addWidget(done);
    if (!compactList) {
        auto *reset =
            tileButton(new TirResetIcon, u"block-reset-"_s + _block->id, u"Reiniciar cronômetro"_s, style);
        // The local button is called reset as well, so the method has to be reached through this.
        connect(reset, &QAbstractButton::clicked, this, [this] { (void)this->reset(); });
        h->addWidget(new SessionHoverReveal(reset));
    } else {
        h->addSpacing(4);
        TirButtonStyle small = tirBareIconStyle(QColor::fromRgba(TirColors::muted));
        small.fixedSize = QSizeF(22, 22);
        small.padding = {};
        small.minimumSize = QSizeF(22, 22);
        small.iconSize = 12;
        auto *box = new QWidget;
        box->setFixedWidth(22);
        // The least height is 28, the side of the compact buttons beside it; the most is 44, two
        // buttons of 22 on top of each other.
        box->setMinimumHeight(28);
        box->setMaximumHeight(44);
        auto *v = new QVBoxLayout(box);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(0);
        auto *mini = tileButton(new TileGlyph(TileGlyph::Kind::pictureInPicture),
                                u"block-mini-"_s + _block->id, u"Mini cronômetro"_s, small);
        connect(mini, &QAbstractButton::clicked, this, [this] {
            if (_args.onEnterCompact)
                _args.onEnterCompact(_block->id);
        });
        auto *reset = tileButton(new TileGlyph(TileGlyph::Kind::replay), u"block-reset-"_s + _block->id,
                                 u"Reiniciar cronômetro"_s, small);
        connect(reset, &QAbstractButton::clicked, this, [this] { (void)this->reset(); });
        v->addWidget(mini);
        v->addWidget(reset);
        h->addWidget(new SessionHoverReveal(box));
    }
    return new ExcludeSessionEdit(new ExcludeSessionDrag(row));
}

QList<BlockTile::MenuEntry> BlockTile::menuEntries() const
{
    QStringList ids;
    if (_controller) {
        for (const StudyBlockRef &b : _controller->state()->blocks())
            ids.append(b->id);
    }
    // The index is -1 when the block has left the queue, and both moves are then disabled. In a
    // queue of three, index 0 cannot go up, and index 2 cannot go down since 2 < 2 fails.
    const qsizetype index = ids.indexOf(_block->id);
    return {
        {u"edit"_s, u"Editar bloco"_s},
        {u"discipline"_s, u"Editar disciplina / planejamento"_s},
        {u"repeat"_s, u"Repetir bloco"_s},
        {u"compact"_s, u"Mini cronômetro"_s},
        {u"complete"_s, u"Concluir bloco"_s, _block->remainingMs() > 0},
        {u"reset"_s, u"Reiniciar cronômetro"_s},
        {u"divider"_s, QString(), false},
        {u"up"_s, u"Mover para cima"_s, index > 0},
        {u"down"_s, u"Mover para baixo"_s, index >= 0 && index < ids.size() - 1},
        {u"delete"_s, u"Excluir sessão"_s},
    };
}

void BlockTile::choose(const QString &value)
{
    if (!_controller)
        return;
    // The entries are worked out again at the moment of choice: the block may have run out or
    // moved to an end of the queue since the menu was opened.
    for (const MenuEntry &entry : menuEntries()) {
        if (entry.value == value && !entry.enabled)
            return;
    }
    // A copy, because a call to the controller can reach refresh through the listener and replace
    // _block.
    const QString id = _block->id;
    if (value == u"edit"_s) {
        (void)editBlock();
    } else if (value == u"discipline"_s) {
        if (const DisciplineRef d = discipline(); d && _args.editDiscipline)
            _args.editDiscipline(this, *d);
    } else if (value == u"repeat"_s) {
        _controller->repeatBlock(*_block);
    } else if (value == u"compact"_s) {
        if (_args.onEnterCompact)
            _args.onEnterCompact(id);
    } else if (value == u"complete"_s) {
        complete();
    } else if (value == u"reset"_s) {
        (void)reset();
    } else if (value == u"up"_s) {
        _controller->moveBlock(id, -1);
    } else if (value == u"down"_s) {
        _controller->moveBlock(id, 1);
    } else if (value == u"delete"_s) {
        (void)removeBlock();
    }
}

void BlockTile::togglePlay()
{
    if (!_controller)
        return;
    if (isRunning())
        _controller->pause();
    else
        _controller->start(_block->id);
}

void BlockTile::complete()
{
    if (_controller)
        _controller->completeBlock(_block->id);
}

QCoro::Task<> BlockTile::reset()
{
    // This method only passes the work on. The coroutine itself is a free function holding guarded
    // pointers and copies, so destroying the tile while the dialog is open leaves it no dangling
    // reference. The other three dialogs follow the same pattern.
    return tileReset(this, _controller, _block->id);
}

QCoro::Task<> BlockTile::editBlock()
{
    return tileEdit(this, _controller, *_block);
}

QCoro::Task<> BlockTile::removeBlock()
{
    // The name is read now, for the question's text, and is not affected by what happens to the
    // discipline while the dialog is open.
    const DisciplineRef d = discipline();
    return tileRemove(this, _controller, _block->id, d ? d->name : QString());
}

QCoro::Task<> BlockTile::openFocus()
{
    // The rows are asked for at the click, so the dialog gets the current ones, or an empty list
    // when no function was given.
    return tileFocus(this, _args.focusRows ? _args.focusRows() : QList<FocusAlertRow>());
}

// The reset-all button ---------------------------------------------------------------------------

ResetBlocksButton::ResetBlocksButton(StudyController &controller, QWidget *parent)
    : QWidget(parent)
    , _controller(&controller)
    , _button(new TirFlashIconButton(u"sessions-reset-all"_s, u"Reiniciar todos os cronômetros"_s, {},
                                     new TirResetIcon, TirIconMotion::spin))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_button);
    _button->setAccessibleName(u"Reiniciar todos os cronômetros"_s);
    _listener = controller.addListener([this] { refresh(); });
    refresh();
}

ResetBlocksButton::~ResetBlocksButton()
{
    if (_controller)
        _controller->removeListener(_listener);
}

void ResetBlocksButton::refresh()
{
    const bool any = _controller && !_controller->state()->blocks().isEmpty();
    // With an empty queue the button gets an empty action, so a press has nothing to call. The
    // listener repeats this after each change of the controller.
    _button->setOnPressed(any ? std::function<void()>([this] { press(); }) : std::function<void()>());
}

void ResetBlocksButton::press()
{
    const QPointer<StudyController> controller = _controller;
    if (!controller)
        return;
    // The reset takes two steps: the controller first prepares a request and then carries it out,
    // returning what an undo needs. If either step gives nothing, the press ends without a notice.
    const BlockResetRequestPtr request = controller->prepareBlockReset();
    if (!request)
        return;
    const BlockResetUndoPtr undo = controller->resetAllBlocks(request);
    if (!undo)
        return;
    // The host is looked up now and held by a guarded pointer, since the undo may be pressed after
    // this button is gone. The action below therefore captures no this.
    const QPointer<TirNoticeHost> host = TirNoticeHost::of(this);
    showUndoNotice(this, kTileResetAllText, [controller, undo, host] {
        // An undo that succeeds needs no further word. Only a refusal leads on to the explaining
        // notice, and only if the host still exists.
        if (!controller || controller->undoBlockReset(undo))
            return;
        if (host)
            host->showNotice(kTileResetStaleText, {}, {}, 4'000);
    });
}

} // namespace tirven
