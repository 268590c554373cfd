/*
 * Provides the rows, cards, previews and sliders for personalizing the interface, and the windows
 * that choose the character, the theme with its glass look, and the wallpaper. The windows run
 * through showChoiceWindow, which has a content function fill a column and then follows the
 * controller's notices. When the content gives back a refresh function, a notice updates the
 * column in place; otherwise the column is made again. Clicks write to the controller rather than
 * to the widgets, so the selection shown comes from its state. The student's own wallpaper is read
 * and decoded apart from the window and reaches its card later.
 */
#include "ui/pages/settings/personalization_choices.h"

#include "application/study/custom_wallpaper_load.h"
#include "application/study/study_controller.h"
#include "base/async.h"
#include "base/listenable.h"
#include "core/asset_bundle.h"
#include "ui/kit/dialogs/tir_alert_dialog.h"
#include "ui/kit/surfaces.h"
#include "ui/kit/tir_button.h"
#include "ui/kit/tir_colors.h"
#include "ui/kit/tir_dialog_route.h"
#include "ui/kit/tir_fonts.h"
#include "ui/kit/widget_colors.h"

#include <QBoxLayout>
#include <QBuffer>
#include <QEvent>
#include <QGridLayout>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QSignalBlocker>
#include <QSlider>

#include <cmath>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

// Content width of the windows; cardGrid works out its number of columns from it.
constexpr int kWindowWidth = 532;
// Widest size at which wallpaper pictures are decoded; narrower ones keep their own size.
constexpr int kThumbWidth = 336;

// Lays the tint over the base by its alpha and gives an opaque colour. A base channel of 0.2 under
// a tint of 1.0 at alpha 0.25 becomes 0.2 × 0.75 + 0.25 = 0.4. Without a tint the base comes back
// unchanged.
QColor blend(QColor base, std::optional<QColor> tint)
{
    if (!tint)
        return base;
    const qreal a = tint->alphaF();
    return QColor::fromRgbF(base.redF() * (1 - a) + tint->redF() * a,
                            base.greenF() * (1 - a) + tint->greenF() * a,
                            base.blueF() * (1 - a) + tint->blueF() * a);
}

QLabel *mutedText(const QString &text, const QString &key)
{
    auto *label = new QLabel(text);
    label->setObjectName(key);
    label->setAccessibleName(text);
    label->setWordWrap(true);
    label->setFont(TirFonts::text(12));
    setTextColor(label, QColor::fromRgba(TirColors::muted));
    return label;
}

// Lays the cards out 12 px apart, as many to a line as the window's width holds.
QWidget *cardGrid(const QList<QWidget *> &cards)
{
    auto *grid = new QWidget;
    auto *layout = new QGridLayout(grid);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    // A line of n cards has n - 1 gaps, so adding one gap to the window's width lets each card
    // count as card plus gap. Cards 168 wide, for instance, would give 544 / 180, so 3 to a line.
    // The lower bound keeps the divisions below from dividing by zero.
    const int perLine = std::max(1, (kWindowWidth + 12) / (ChoiceCard::kWidth + 12));
    for (int i = 0; i < cards.size(); ++i)
        layout->addWidget(cards[i], i / perLine, i % perLine, Qt::AlignLeft | Qt::AlignTop);
    // The empty column after the last one takes the spare width, which keeps the cards together at
    // the left.
    layout->setColumnStretch(perLine, 1);
    return grid;
}

// Builds a window's column; gives back how to bring it up to date in place, or nothing when the
// column is simply made again.
using ChoiceContent = std::function<std::function<void()>(QVBoxLayout &)>;

// A column that goes while one of its own buttons may still be inside its click: hidden and
// unnamed at once (so lookups by key find only the new one), deleted from the event loop.
void retire(QWidget *widget)
{
    widget->hide();
    widget->setObjectName(QString());
    // The search goes through the nested levels too, so labels and buttons deep inside lose their
    // keys as well.
    for (QWidget *child : widget->findChildren<QWidget *>())
        child->setObjectName(QString());
    widget->deleteLater();
}

// The common window: the column follows every notice of the controller (and of `also`), and
// "Fechar" closes it.
QCoro::Task<> showChoiceWindow(QWidget *context, QPointer<StudyController> controller, const QString &title,
                               const QString &closeKey, ChoiceContent content, ChangeNotifier *also = nullptr)
{
    // Without a controller there is nothing to show or follow, so no window opens.
    if (!controller)
        co_return;
    // Captures by reference, which works because the coroutine's frame lives until the awaited
    // dialog ends. The title and key are references themselves, so a caller has to keep its
    // strings alive that long; the callers here do so by awaiting within the same expression.
    const TirDialogRoute::Builder build = [&](TirDialogRoute &route) -> QWidget * {
        auto *close = new TirButton(u"Fechar"_s, TirButtonKind::text);
        close->setObjectName(closeKey);
        close->setAccessibleName(u"Fechar"_s);
        QObject::connect(close, &QAbstractButton::clicked, &route, [&route] { route.pop(); });
        auto *body = new QWidget;
        body->setObjectName(closeKey + u"-content"_s);
        body->setFixedWidth(kWindowWidth);
        auto *outer = new QVBoxLayout(body);
        outer->setContentsMargins(0, 0, 0, 0);
        // One shared slot for the copies of the two lambdas below: make stores the content's
        // refresh function in it and follow reads it.
        auto refresh = std::make_shared<std::function<void()>>();
        // Swaps the old column for a new one built from the present state. On the first call the
        // layout is empty and there is nothing to retire.
        const auto make = [body, outer, content, closeKey, refresh] {
            if (QLayoutItem *item = outer->takeAt(0)) {
                retire(item->widget());
                // takeAt hands over the layout item, which is deleted here; the widget it pointed
                // to is deleted separately by retire.
                delete item;
            }
            auto *column = new QWidget;
            column->setObjectName(closeKey + u"-column"_s);
            auto *layout = new QVBoxLayout(column);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->setSpacing(0);
            *refresh = content(*layout);
            outer->addWidget(column);
            // The new column may differ in height, so the surrounding layout is told to measure
            // the body again.
            body->updateGeometry();
        };
        make();
        // An empty function in the slot means the content cannot update itself, so the whole
        // column is rebuilt.
        const auto follow = [make, refresh] {
            if (*refresh)
                (*refresh)();
            else
                make();
        };
        const ListenerId listener = controller->addListener(follow);
        // Ties the listener to the body's life, so a notice cannot reach widgets that are gone.
        // The controller is the connection's context, so the connection also ends if the
        // controller is destroyed first.
        QObject::connect(body, &QObject::destroyed, controller.data(), [controller, listener] {
            if (controller)
                controller->removeListener(listener);
        });
        if (also) {
            // Listens with make rather than follow: a change of this notifier rebuilds the column
            // even if the content gave a refresh function.
            const ListenerId second = also->addListener(make);
            QObject::connect(body, &QObject::destroyed, also, [also = QPointer(also), second] {
                if (also)
                    also->removeListener(second);
            });
        }
        return new TirAlertDialog(title, body, {close}, true, kWindowWidth);
    };
    co_await showTirDialog(build, context);
}

// A four-pointed star whose tips lie r from the centre. The sides bend inwards because their
// control points sit only 0.112 r from it on both axes, 0.448 for r = 4. It uses whatever pen and
// brush the painter has.
void drawStar(QPainter &p, QPointF c, qreal r)
{
    const qreal k = r * 0.112;
    QPainterPath star;
    star.moveTo(c.x(), c.y() - r);
    star.quadTo(c.x() + k, c.y() - k, c.x() + r, c.y());
    star.quadTo(c.x() + k, c.y() + k, c.x(), c.y() + r);
    star.quadTo(c.x() - k, c.y() + k, c.x() - r, c.y());
    star.quadTo(c.x() - k, c.y() - k, c.x(), c.y() - r);
    star.closeSubpath();
    p.drawPath(star);
}

QColor haloColor(CharacterTheme character)
{
    switch (character) {
    case CharacterTheme::book:
        return QColor::fromRgba(0xFF3F7DFF);
    case CharacterTheme::mage:
        return QColor::fromRgba(0xFF9FC6FF);
    case CharacterTheme::tir:
        return QColor::fromRgba(0xFF2FD36F);
    }
    // Reached only by a value outside the enumeration; the colour is then invalid.
    return {};
}

// Paints a glow, a gold ring, four stars on the ring and four sparkles inside it, in that order so
// later parts lie on top. In a 120 px box the ring's radius is 52.8 and the glow's about 62.3,
// slightly past the box's edge.
void paintHalo(QPainter &p, const QRectF &box, const QColor &colour)
{
    const QPointF c = box.center();
    const qreal r = 0.44 * std::min(box.width(), box.height());
    QRadialGradient glow(c, 1.18 * r);
    // Opacity falls to zero at the last stop, so the glow ends without a visible rim.
    for (const auto &[stop, opacity] : {std::pair{0.0, 0.62}, {0.55, 0.34}, {0.82, 0.12}, {1.0, 0.0}}) {
        QColor tone = colour;
        tone.setAlphaF(opacity);
        glow.setColorAt(stop, tone);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawEllipse(c, 1.18 * r, 1.18 * r);
    QColor gold = QColor::fromRgba(0xFFE6D29A);
    gold.setAlphaF(0.75);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(gold, 1.2));
    p.drawEllipse(c, r, r);
    // Moves each channel 45% of the way to white: 0.2 becomes 0.2 + 0.8 × 0.45 = 0.56.
    const QColor light = QColor::fromRgbF(colour.redF() + (1 - colour.redF()) * 0.45,
                                          colour.greenF() + (1 - colour.greenF()) * 0.45,
                                          colour.blueF() + (1 - colour.blueF()) * 0.45);
    const qreal d = 0.11 * r;
    p.setPen(Qt::NoPen);
    // Gold marks top and bottom, the lightened colour left and right. A faint dot goes down first
    // and the star is drawn over it.
    for (const auto &[offset, tone] : {std::pair{QPointF(0, -r), QColor::fromRgba(0xFFE6D29A)},
                                       {QPointF(0, r), QColor::fromRgba(0xFFE6D29A)},
                                       {QPointF(-r, 0), light},
                                       {QPointF(r, 0), light}}) {
        QColor dot = tone;
        dot.setAlphaF(0.35);
        p.setBrush(dot);
        p.drawEllipse(c + offset, 1.1 * d, 1.1 * d);
        p.setBrush(tone);
        drawStar(p, c + offset, d);
    }
    QColor sparkle = light;
    sparkle.setAlphaF(0.8);
    p.setBrush(sparkle);
    // Positions are fractions of the ring's radius and the third number scales the star. In a 120
    // px box, a scale of 1 gives tips about 3.2 px from the centre.
    for (const auto &[x, y, scale] :
         {std::tuple{-0.55, -0.42, 1.0}, {0.5, 0.5, 0.8}, {-0.38, 0.58, 0.6}, {0.62, -0.12, 0.55}})
        drawStar(p, c + QPointF(x * r, y * r), 0.55 * d * scale);
}

} // namespace

QString personalizationPercent(double value)
{
    // Rounds instead of cutting off, because a product such as 0.29 × 100 can land just under 29.
    // The second percent sign has no digit after it, so arg leaves it in the text.
    return u"%1%"_s.arg(std::lround(value * 100));
}

// PersonalizationRow ------------------------------------------------------------------------------

PersonalizationRow::PersonalizationRow(const QString &title, const QString &value, QWidget *preview,
                                       QWidget *parent)
    : QAbstractButton(parent)
{
    // The labels below do the drawing; the button's own text is set as well so the row has a title
    // of its own.
    setText(title);
    setAccessibleName(title);
    setAccessibleDescription(value);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(12);
    auto *column = new QVBoxLayout;
    column->setSpacing(4);
    auto *titleLabel = new QLabel(title);
    titleLabel->setFont(TirFonts::text(14, 600));
    setTextColor(titleLabel, QColor::fromRgba(TirColors::lightInk));
    // Lets the mouse through to the row, so a click on the words counts as a click on the button.
    // The value label and the preview get the same treatment.
    titleLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    column->addWidget(titleLabel);
    // An empty value adds no second line, so the title stands alone beside the preview.
    if (!value.isEmpty()) {
        _value = new QLabel(value);
        _value->setFont(TirFonts::text(12));
        setTextColor(_value, QColor::fromRgba(TirColors::muted));
        _value->setAttribute(Qt::WA_TransparentForMouseEvents);
        column->addWidget(_value);
    }
    row->addLayout(column, 1);
    if (preview) {
        preview->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(preview, 0, Qt::AlignVCenter);
    }
}

QSize PersonalizationRow::sizeHint() const
{
    return layout()->sizeHint();
}

bool PersonalizationRow::event(QEvent *event)
{
    // paintEvent asks underMouse() at the moment it paints, so entering and leaving have to
    // request a repaint for the highlight to follow.
    if (event->type() == QEvent::Enter || event->type() == QEvent::Leave)
        update();
    return QAbstractButton::event(event);
}

// Draws just the background and the focus ring; the labels and the preview are child widgets that
// paint themselves on top.
void PersonalizationRow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (underMouse() || hasFocus() || isDown()) {
        p.setPen(Qt::NoPen);
        // White at about 10% while pressed and 5% when hovered or focused.
        p.setBrush(QColor(255, 255, 255, isDown() ? 26 : 14));
        p.drawRoundedRect(QRectF(rect()), 12, 12);
    }
    if (hasFocus()) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(brandAccent(this), 1.5));
        // Drawn 1 px inside the edge so that the 1.5 px line is not clipped by the widget.
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 12, 12);
    }
}

// SettingsSwitchRow -------------------------------------------------------------------------------

SettingsSwitchRow::SettingsSwitchRow(const QString &title, const QString &subtitle, bool on, QWidget *parent)
    : QAbstractButton(parent)
    , _subtitle(subtitle)
{
    // The on state is the button's checked state, so clicks and keys toggle it through
    // QAbstractButton and paintEvent just reads it.
    setCheckable(true);
    setChecked(on);
    setText(title);
    setAccessibleName(title);
    setAccessibleDescription(subtitle);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

namespace {
constexpr int kSwitchWidth = 40;
constexpr int kSwitchHeight = 22;

// Height of the text once wrapped to the given width. The 10,000 px box leaves the height open,
// and the minimum of 1 keeps the rectangle valid when the row is narrower than its margins and
// switch.
int switchTextHeight(const QFont &font, int width, const QString &text)
{
    return QFontMetrics(font)
        .boundingRect(QRect(0, 0, std::max(width, 1), 10'000), Qt::TextWordWrap, text)
        .height();
}
} // namespace

int SettingsSwitchRow::heightForWidth(int width) const
{
    const int textWidth = width - 16 - kSwitchWidth - 12;
    const int height = switchTextHeight(TirFonts::text(14, 600), textWidth, text()) + 4
        + switchTextHeight(TirFonts::text(12), textWidth, _subtitle);
    return std::max(height, kSwitchHeight) + 16;
}

QSize SettingsSwitchRow::sizeHint() const
{
    // The height depends on the wrapping, so the hint has to assume a width, here 360.
    return {360, heightForWidth(360)};
}

bool SettingsSwitchRow::event(QEvent *event)
{
    if (event->type() == QEvent::Enter || event->type() == QEvent::Leave)
        update();
    return QAbstractButton::event(event);
}

void SettingsSwitchRow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (underMouse() || hasFocus()) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 12));
        p.drawRoundedRect(QRectF(rect()), 12, 12);
    }
    const int textWidth = width() - 16 - kSwitchWidth - 12;
    const QFont titleFont = TirFonts::text(14, 600);
    const int titleHeight = switchTextHeight(titleFont, textWidth, text());
    p.setFont(titleFont);
    p.setPen(QColor::fromRgba(TirColors::lightInk));
    p.drawText(QRect(8, 8, textWidth, titleHeight), Qt::TextWordWrap, text());
    p.setFont(TirFonts::text(12));
    p.setPen(QColor::fromRgba(TirColors::muted));
    // The subtitle starts 4 px below the measured title, so a title that wraps pushes it down. The
    // height passed is merely ample; heightForWidth has reserved the space needed.
    p.drawText(QRect(8, 8 + titleHeight + 4, textWidth, height()), Qt::TextWordWrap, _subtitle);

    // Sits 8 px from the right edge and is centred vertically: in a row 360 wide the track runs
    // from 312 to 352.
    const QRectF track(width() - 8 - kSwitchWidth, (height() - kSwitchHeight) / 2.0, kSwitchWidth,
                       kSwitchHeight);
    const QColor accent = brandAccent(this);
    p.setPen(isChecked() ? Qt::NoPen : QPen(surfaces(this).controlBorder(), 1.5));
    p.setBrush(isChecked() ? accent : surfaces(this).inset());
    p.drawRoundedRect(track, kSwitchHeight / 2.0, kSwitchHeight / 2.0);
    const qreal knob = isChecked() ? 16 : 12;
    // The knob's centre is half the track's height from one end. With the track at 312 to 352 that
    // is 341 when on and 323 when off.
    const QPointF centre(isChecked() ? track.right() - kSwitchHeight / 2.0
                                     : track.left() + kSwitchHeight / 2.0,
                         track.center().y());
    p.setPen(Qt::NoPen);
    p.setBrush(isChecked() ? QColor::fromRgb(0x10, 0x14, 0x1C) : QColor::fromRgba(TirColors::muted));
    p.drawEllipse(centre, knob / 2, knob / 2);
    if (hasFocus()) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(accent, 1.5));
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 12, 12);
    }
}

// ChoiceCard --------------------------------------------------------------------------------------

ChoiceCard::ChoiceCard(const QString &label, QWidget *preview, bool selected, bool enabled, QWidget *parent)
    : QAbstractButton(parent)
    , _preview(preview)
    , _selected(selected)
{
    // The selection is fixed for the card's life; a change of choice is shown by making new cards.
    setText(label);
    setAccessibleName(label);
    setAccessibleDescription(selected ? u"Selecionado"_s : QString());
    setEnabled(enabled);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setFixedWidth(kWidth);
    // The card owns the preview but has no layout for it; resizeEvent places it.
    _preview->setParent(this);
    _preview->setAttribute(Qt::WA_TransparentForMouseEvents);
}

QSize ChoiceCard::sizeHint() const
{
    // Measured with the bolder weight used for a selected card, so the hint is the same whether or
    // not the card is selected.
    return {kWidth, 4 + kPreviewHeight + 8 + QFontMetrics(TirFonts::text(13, 600)).height() + 4};
}

void ChoiceCard::resizeEvent(QResizeEvent *)
{
    // Two pixels inside the box that paintEvent outlines at 4, 4, so the preview does not cover
    // the border.
    _preview->setGeometry(6, 6, width() - 12, kPreviewHeight - 4);
}

void ChoiceCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Applies to what this painter draws, the frame and the label; the preview is a child and
    // paints itself.
    if (!isEnabled())
        p.setOpacity(0.5);
    const QColor accent = brandAccent(this);
    const QRectF box(4, 4, width() - 8, kPreviewHeight);
    p.setBrush(Qt::NoBrush);
    p.setPen(_selected ? QPen(accent, 2) : QPen(surfaces(this).border(), 1));
    p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    // Focus draws a stronger outline than the mouse and wins when both apply.
    if (hasFocus() || underMouse()) {
        p.setPen(QPen(QColor(255, 255, 255, hasFocus() ? 140 : 60), 1));
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    }
    const QFont font = TirFonts::text(13, _selected ? 600 : 400);
    p.setFont(font);
    p.setPen(QColor::fromRgba(TirColors::lightInk));
    const int lineTop = int(box.bottom()) + 8;
    const int lineHeight = QFontMetrics(font).height();
    // Room for the 16 px disc and an 8 px gap. On a card 168 wide the label gets 136 px when
    // selected and 160 otherwise; longer text is elided to fit.
    const int checkSpace = _selected ? 16 + 8 : 0;
    const QString shown = QFontMetrics(font).elidedText(text(), Qt::ElideRight, width() - 8 - checkSpace);
    p.drawText(QRect(4, lineTop, width() - 8 - checkSpace, lineHeight), Qt::AlignLeft | Qt::AlignVCenter,
               shown);
    if (_selected) {
        // The disc has a radius of 8 and keeps 4 px to the right edge, level with the middle of
        // the label.
        const QPointF c(width() - 4 - 8, lineTop + lineHeight / 2.0);
        p.setPen(Qt::NoPen);
        p.setBrush(accent);
        p.drawEllipse(c, 8, 8);
        p.setPen(QPen(QColor::fromRgb(0x10, 0x14, 0x1C), 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // The tick's three points are offsets from the disc's centre, so it moves with the disc.
        p.drawPolyline(QPolygonF{c + QPointF(-3.5, 0), c + QPointF(-1, 2.8), c + QPointF(3.8, -2.6)});
    }
}

// Theme previews ----------------------------------------------------------------------------------

ThemeSwatch::ThemeSwatch(AppTheme theme, QWidget *parent)
    : QWidget(parent)
    , _theme(theme)
{
}

// Paints a small page with the colours of the theme it stands for, whatever theme is in use. The
// accent is the exception: it is taken from this widget.
void ThemeSwatch::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), 8, 8);
    p.setClipPath(clip);
    // Drawn at 160 × 90 and scaled to cover the box.
    const qreal scale = std::max(width() / 160.0, height() / 90.0);
    p.translate((width() - 160 * scale) / 2, (height() - 90 * scale) / 2);
    p.scale(scale, scale);
    const AppSurfaces tones(_theme);
    p.fillRect(QRectF(0, 0, 160, 90), tones.canvas());
    // The narrow panel starts at x = 128; the main one spans 8 to 120, which leaves 8 px between
    // them.
    const QRectF strip(160 - 8 - 24, 8, 24, 74);
    const QRectF main(8, 8, strip.left() - 8 - 8, 74);
    p.setPen(QPen(tones.border(), 1));
    p.setBrush(blend(tones.panel(), tones.glassTint()));
    p.drawRoundedRect(main, 8, 8);
    p.setBrush(tones.inset());
    p.drawRoundedRect(strip, 8, 8);
    p.setPen(Qt::NoPen);
    const qreal inner = main.width() - 16;
    qreal y = main.top() + 8;
    // Three bars, each given as colour, share of the inner width and gap below. With 96 units
    // inside, they are 43.2, 76.8 and 57.6 wide and start at y = 16, 32 and 44.
    for (const auto &[colour, share, gap] : {std::tuple{brandAccent(this), 0.45, 8.0},
                                             {tones.highest(), 0.8, 4.0},
                                             {tones.raised(), 0.6, 0.0}}) {
        p.setBrush(colour);
        p.drawRoundedRect(QRectF(main.left() + 8, y, inner * share, 8), 4, 4);
        y += 8 + gap;
    }
}

ThemeSquare::ThemeSquare(AppTheme theme, QWidget *parent)
    : QWidget(parent)
    , _theme(theme)
{
    setFixedSize(22, 22);
}

void ThemeSquare::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppSurfaces tones(_theme);
    QColor border = QColor::fromRgba(0xFFA9B1C0);
    border.setAlphaF(0.6);
    p.setPen(QPen(border, 1));
    // The same mix of panel and glass tint as the main panel in ThemeSwatch, so both previews of a
    // theme agree.
    p.setBrush(blend(tones.panel(), tones.glassTint()));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
}

// Wallpaper previews ------------------------------------------------------------------------------

QImage wallpaperThumb(Wallpaper wallpaper)
{
    if (wallpaper == Wallpaper::plain || wallpaper == Wallpaper::custom)
        return {};
    const std::optional<QByteArray> bytes =
        AssetBundle::load(u"assets/branding/tirven-background-%1.png"_s.arg(nameOf(wallpaper)));
    if (!bytes)
        return {};
    // Declared before the reader because the reader works on it and must go first. It is not
    // opened here: QImageReader opens a closed device itself.
    QBuffer buffer;
    buffer.setData(*bytes);
    QImageReader reader(&buffer, "PNG");
    const QSize size = reader.size();
    // Decodes straight to the smaller size, which saves holding the full picture. 1920 × 1080
    // becomes 336 × 189; the minimum of 1 keeps a very flat picture from getting a height of zero.
    if (size.isValid() && size.width() > kThumbWidth)
        reader.setScaledSize(QSize(
            kThumbWidth, std::max(1, int(std::lround(size.height() * kThumbWidth / double(size.width()))))));
    return reader.read();
}

WallpaperPreview::WallpaperPreview(Wallpaper wallpaper, QImage picture, QWidget *parent)
    : QWidget(parent)
    , _wallpaper(wallpaper)
    , _picture(std::move(picture))
{
}

void WallpaperPreview::setPicture(const QImage &picture)
{
    // A null picture is ignored, so a failed read leaves the earlier picture or the icon in place.
    if (picture.isNull())
        return;
    _picture = picture;
    update();
}

void WallpaperPreview::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), 8, 8);
    p.setClipPath(clip);
    if (!_picture.isNull()) {
        // Scales the picture until it covers the box, then centres it so the overflow is cropped
        // on both sides. 336 × 189 in a box of 156 × 80 becomes 156 × 87.75 and starts 3.875 px
        // above the top.
        const QSizeF scaled = QSizeF(_picture.size()).scaled(size(), Qt::KeepAspectRatioByExpanding);
        p.drawImage(QRectF((width() - scaled.width()) / 2, (height() - scaled.height()) / 2, scaled.width(),
                           scaled.height()),
                    _picture);
        return;
    }
    // Without a picture the preview shows the current theme's canvas; the custom wallpaper gets an
    // icon on top as well.
    p.fillRect(rect(), surfaces(this).canvas());
    if (_wallpaper != Wallpaper::custom)
        return;
    // An image icon: a frame with a hill and a sun.
    const QPointF c = QRectF(rect()).center();
    const QColor ink = QColor::fromRgba(0xFFA9B1C0);
    p.setPen(QPen(ink, 1.6));
    p.setBrush(Qt::NoBrush);
    const QRectF frame(c.x() - 12, c.y() - 9, 24, 18);
    p.drawRoundedRect(frame, 3, 3);
    p.drawPolyline(QPolygonF{QPointF(frame.left() + 2, frame.bottom() - 3), QPointF(c.x() - 3, c.y()),
                             QPointF(c.x() + 2, c.y() + 4), QPointF(c.x() + 5, c.y() + 1),
                             QPointF(frame.right() - 2, frame.bottom() - 3)});
    p.drawEllipse(QPointF(c.x() + 5, c.y() - 4), 2, 2);
}

// Characters --------------------------------------------------------------------------------------

CharacterSymbol::CharacterSymbol(CharacterTheme character, int side, QWidget *parent)
    : QWidget(parent)
    , _character(character)
    , _side(side)
{
    setFixedSize(side, side);
}

// Drawn on a grid of 32 × 32 units scaled to the box, so a 72 px box uses a factor of 2.25. Save
// and restore give the caller back its transform, pen and brush, while an opacity set beforehand
// still applies.
void CharacterSymbol::paint(QPainter &p, const QRectF &box, CharacterTheme character)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(box.topLeft());
    p.scale(box.width() / 32, box.height() / 32);
    p.setPen(Qt::NoPen);
    switch (character) {
    case CharacterTheme::book: {
        // A closed book with a gilt crystal.
        p.setBrush(QColor(0x5A, 0x3E, 0xAE));
        p.drawRoundedRect(QRectF(7, 4, 18, 24), 2.5, 2.5);
        p.setBrush(QColor(0x2A, 0x1A, 0x5C));
        p.drawRect(QRectF(7, 4, 4, 24));
        p.setBrush(QColor(0xEF, 0xE6, 0xD2));
        p.drawRect(QRectF(24, 6, 2, 20));
        p.setBrush(QColor(0xE8, 0xC8, 0x77));
        p.drawPolygon(QPolygonF{QPointF(18, 10), QPointF(21, 16), QPointF(18, 22), QPointF(15, 16)});
        break;
    }
    case CharacterTheme::mage: {
        // A crescent moon with a star.
        QPainterPath moon;
        moon.addEllipse(QPointF(15, 16), 11, 11);
        QPainterPath bite;
        bite.addEllipse(QPointF(20, 12), 9, 9);
        p.setBrush(QColor(0xC9, 0xB4, 0xFF));
        // The second circle, set up and to the right, is cut from the first, which leaves the
        // crescent.
        p.drawPath(moon.subtracted(bite));
        p.setBrush(QColor(0xF2, 0xEC, 0xFF));
        drawStar(p, QPointF(23, 20), 4);
        break;
    }
    case CharacterTheme::tir: {
        // A flame over a log.
        QPainterPath flame;
        flame.moveTo(9, 24);
        flame.cubicTo(7, 15, 14, 12, 16, 3);
        flame.cubicTo(19, 10, 26, 14, 23, 24);
        flame.closeSubpath();
        p.setBrush(QColor(0xFF, 0x7A, 0x2A));
        p.drawPath(flame);
        QPainterPath core;
        core.moveTo(13, 24);
        core.cubicTo(12, 19, 16, 16, 16, 12);
        core.cubicTo(18, 16, 21, 19, 19, 24);
        core.closeSubpath();
        p.setBrush(QColor(0xFF, 0xD8, 0x7A));
        p.drawPath(core);
        // The log is drawn last; its top edge at y = 24 meets the flat base of the flame.
        p.setBrush(QColor(0x6A, 0x42, 0x28));
        p.drawRoundedRect(QRectF(6, 24, 20, 4), 2, 2);
        break;
    }
    }
    p.restore();
}

void CharacterSymbol::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paint(p, QRectF(rect()), _character);
}

CharacterPick::CharacterPick(CharacterTheme character, bool selected, QWidget *parent)
    : QAbstractButton(parent)
    , _character(character)
    , _selected(selected)
{
    // The selection is fixed at construction, as with ChoiceCard; the window makes new tiles when
    // the character changes.
    setObjectName(u"character-"_s + nameOf(character));
    setText(labelOf(character));
    setAccessibleName(labelOf(character));
    setAccessibleDescription(selected ? u"Selecionado"_s : QString());
    // A click must not flip a state inside the tile, since the choice is held by the controller.
    setCheckable(false);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // Matches the 120 px box that paintEvent centres in the tile for the halo and symbol.
    setMinimumSize(120, 120);
}

// The symbol shows in full when chosen, hovered or focused, and is dimmed to 40% otherwise.
qreal CharacterPick::symbolOpacity() const
{
    return _selected || _hovered || hasFocus() ? 1.0 : 0.4;
}

bool CharacterPick::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::Enter:
        // Hover is kept in a field because both symbolOpacity and the lift in paintEvent depend on
        // it.
        _hovered = true;
        update();
        break;
    case QEvent::Leave:
        _hovered = false;
        update();
        break;
    case QEvent::FocusIn:
    case QEvent::FocusOut:
        update();
        break;
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // The key is consumed here, so the base class does not handle it too. The click may
            // cause the column to be replaced, and this tile still exists on return because retire
            // deletes from the event loop.
            click();
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QAbstractButton::event(event);
}

void CharacterPick::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(QRectF(rect()).center() - QPointF(60, 60), QSizeF(120, 120));
    if (_selected)
        paintHalo(p, box, haloColor(_character));
    // Hover or focus raises the symbol by 8 px: its top is then 16 px below the box's top instead
    // of 24.
    const qreal lift = _hovered || hasFocus() ? 8 : 0;
    // Set after the halo is painted, so the dimming touches the symbol alone.
    p.setOpacity(symbolOpacity());
    CharacterSymbol::paint(p, QRectF(box.center() - QPointF(36, 36 + lift), QSizeF(72, 72)), _character);
    if (hasFocus()) {
        // Back to full strength, so the focus ring does not depend on the symbol's opacity.
        p.setOpacity(1);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(brandAccent(this), 1.5));
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 16, 16);
    }
}

// GlassSlider -------------------------------------------------------------------------------------

GlassSlider::GlassSlider(const QString &label, double value, std::function<void(double)> changed,
                         QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto *row = new QHBoxLayout;
    auto *title = new QLabel(label);
    title->setFont(TirFonts::text(14));
    setTextColor(title, QColor::fromRgba(TirColors::lightInk));
    row->addWidget(title, 1);
    _value = new QLabel(personalizationPercent(value));
    _value->setFont(TirFonts::text(12));
    setTextColor(_value, QColor::fromRgba(TirColors::muted));
    row->addWidget(_value);
    column->addLayout(row);
    _slider = new QSlider(Qt::Horizontal);
    // Twenty steps of 5% each. A value is rounded to the nearest step: 0.37 × 20 = 7.4 gives step
    // 7, which is 0.35.
    _slider->setRange(0, 20);
    _slider->setPageStep(1);
    _slider->setValue(int(std::lround(std::clamp(value, 0.0, 1.0) * 20)));
    _slider->setAccessibleName(label);
    _slider->setAccessibleDescription(personalizationPercent(value));
    column->addWidget(_slider);
    // Connected after the first value is set, so building the slider does not call back as if the
    // student had moved it.
    connect(_slider, &QSlider::valueChanged, this, [this, changed = std::move(changed)](int step) {
        const double next = step / 20.0;
        _value->setText(personalizationPercent(next));
        _slider->setAccessibleDescription(personalizationPercent(next));
        changed(next);
    });
}

// Brings the slider to a value from outside without reporting it as a change.
void GlassSlider::setValue(double value)
{
    const int step = int(std::lround(std::clamp(value, 0.0, 1.0) * 20));
    // While the student drags, the controller's notice comes back with the step the slider already
    // has, and nothing is touched.
    if (_slider->value() == step)
        return;
    // Without this, the new value would go through valueChanged and be written back to the
    // controller. The same handler sets the percentages, so they are updated by hand below.
    const QSignalBlocker quiet(_slider);
    _slider->setValue(step);
    _value->setText(personalizationPercent(step / 20.0));
    _slider->setAccessibleDescription(_value->text());
}

// Windows -----------------------------------------------------------------------------------------

QCoro::Task<> showCharacterChoice(QWidget *context, QPointer<StudyController> controller)
{
    // Gives back no refresh function, so a notice makes the tiles again with the new one marked.
    const ChoiceContent content = [controller](QVBoxLayout &column) -> std::function<void()> {
        if (!controller)
            return {};
        const CharacterTheme current = controller->state()->preferences().character;
        auto *row = new QHBoxLayout;
        row->setSpacing(0);
        for (const CharacterTheme character : kCharacterThemes) {
            auto *tile = new CharacterPick(character, character == current);
            QObject::connect(tile, &QAbstractButton::clicked, tile, [controller, character] {
                if (controller)
                    controller->setCharacter(character);
            });
            // A stretch before each tile and one after the last spread the tiles evenly across the
            // window.
            row->addStretch(1);
            row->addWidget(tile);
        }
        row->addStretch(1);
        column.addLayout(row);
        return {};
    };
    co_await showChoiceWindow(context, controller, u"Personagem"_s, u"character-close"_s, content);
}

QCoro::Task<> showThemeChoice(QWidget *context, QPointer<StudyController> controller)
{
    // Made once and kept up to date in place: a slider made again would drop the drag under the
    // student's mouse at its first step.
    const ChoiceContent content = [controller](QVBoxLayout &column) -> std::function<void()> {
        if (!controller)
            return {};
        const StudyPreferences &preferences = controller->state()->preferences();
        auto *cards = new QWidget;
        auto *cardsLayout = new QVBoxLayout(cards);
        cardsLayout->setContentsMargins(0, 0, 0, 0);
        column.addWidget(cards);
        column.addSpacing(24);
        auto *glass = new QLabel(u"Vidros"_s);
        glass->setFont(TirFonts::text(14, 600));
        setTextColor(glass, QColor::fromRgba(TirColors::lightInk));
        column.addWidget(glass);
        column.addWidget(mutedText(
            u"Os painéis de vidro das páginas mostram o papel de parede atrás deles."_s, u"glass-intro"_s));
        column.addSpacing(12);
        // Passes its own value and nullopt for the other setting, so moving one slider does not
        // send a value for the other.
        auto *blur = new GlassSlider(u"Desfoque"_s, preferences.glassBlur, [controller](double value) {
            if (controller)
                controller->setGlassLook(value, std::nullopt);
        });
        blur->setObjectName(u"glass-blur"_s);
        column.addWidget(blur);
        auto *warning = new QWidget;
        auto *warningLayout = new QVBoxLayout(warning);
        warningLayout->setContentsMargins(0, 0, 0, 8);
        warningLayout->addWidget(mutedText(
            u"Com pouco desfoque, o vidro mostra o fundo em qualidade cheia, e o efeito pode pesar quando "
            u"houver animações."_s,
            u"glass-sharp-warning"_s));
        column.addWidget(warning);
        auto *transparency =
            new GlassSlider(u"Transparência"_s, preferences.glassTransparency, [controller](double value) {
                if (controller)
                    controller->setGlassLook(std::nullopt, value);
            });
        transparency->setObjectName(u"glass-transparency"_s);
        column.addWidget(transparency);
        auto *reset = new TirButton(u"Restaurar padrão"_s, TirButtonKind::text);
        reset->setObjectName(u"glass-reset"_s);
        reset->setAccessibleName(u"Restaurar padrão"_s);
        QObject::connect(reset, &QAbstractButton::clicked, reset, [controller] {
            // The same pair of values that refresh tests below to disable this button; the two
            // places have to change together.
            if (controller)
                controller->setGlassLook(0.5, 1.0);
        });
        column.addWidget(reset, 0, Qt::AlignRight);

        // Starts empty, so the first refresh finds a difference and makes the cards. It is shared
        // because the refresh function is copied, and the copies must agree on the theme last
        // shown.
        auto shownTheme = std::make_shared<std::optional<AppTheme>>();
        // Holds plain pointers to widgets of this column. That works because the column is kept
        // for the window's life and the listener is removed when the window's body is destroyed.
        const auto refresh = [controller, cards, cardsLayout, blur, warning, transparency, reset,
                              shownTheme] {
            if (!controller)
                return;
            const StudyPreferences &now = controller->state()->preferences();
            // Cards are made again only when the theme changes, so the notices of a slider drag
            // leave them alone.
            if (*shownTheme != now.appTheme) {
                *shownTheme = now.appTheme;
                if (QLayoutItem *item = cardsLayout->takeAt(0)) {
                    // The change may come from a click on one of these very cards, so they are
                    // retired rather than deleted on the spot.
                    retire(item->widget());
                    delete item;
                }
                QList<QWidget *> choices;
                for (const AppTheme theme : kAppThemes) {
                    auto *card =
                        new ChoiceCard(labelOf(theme), new ThemeSwatch(theme), theme == now.appTheme, true);
                    card->setObjectName(u"appearance-"_s + nameOf(theme));
                    QObject::connect(card, &QAbstractButton::clicked, card, [controller, theme] {
                        if (controller)
                            controller->setAppTheme(theme);
                    });
                    choices.append(card);
                }
                cardsLayout->addWidget(cardGrid(choices));
                cards->updateGeometry();
            }
            blur->setValue(now.glassBlur);
            transparency->setValue(now.glassTransparency);
            warning->setVisible(now.glassBlur <= kSharpGlassBlur);
            // Exact comparison works for these two: slider steps 10 and 20 divided by 20 give
            // precisely 0.5 and 1.0.
            reset->setEnabled(!(now.glassBlur == 0.5 && now.glassTransparency == 1.0));
        };
        refresh();
        return refresh;
    };
    co_await showChoiceWindow(context, controller, u"Tema da interface"_s, u"theme-close"_s, content);
}

namespace {

// The stored picture of the "Imagem própria" card: one read per wallpaper revision while the
// window is open.
struct CustomThumb {
    // The wallpaper revision whose read was last started. Empty at first, so opening the window
    // starts a read.
    std::optional<qint64> revision;
    bool done = false;
    // Kept across rebuilds, so a new column can show the picture at once. While a newer revision
    // is being read it still holds the previous one.
    QImage picture;
    // The preview in the newest column; each rebuild replaces it, and it turns null when that
    // widget is destroyed.
    QPointer<WallpaperPreview> preview;
};

// Holds the shared state by value, so it can finish after the window has closed; the picture then
// simply finds no preview.
QCoro::Task<> readCustomThumb(std::shared_ptr<CustomThumb> thumb, QPointer<StudyController> controller,
                              qint64 revision)
{
    std::optional<WallpaperFiles> files;
    try {
        QCoro::Task<std::optional<WallpaperFiles>> read = loadCustomWallpaper(controller, revision);
        files = co_await std::move(read);
    } catch (...) {
        // Whatever went wrong counts as having no files, which leaves the picture null and the
        // card as it was.
        files.reset();
    }
    QImage picture;
    if (files) {
        // Runs on a worker, so it captures nothing and works on its own copy of the bytes, which
        // the buffer points to until the decoding ends. The size limit is the one used for the
        // built-in pictures.
        const auto decode = [](QByteArray bytes) {
            QBuffer buffer(&bytes);
            QImageReader reader(&buffer, "PNG");
            const QSize size = reader.size();
            if (size.isValid() && size.width() > kThumbWidth)
                reader.setScaledSize(
                    QSize(kThumbWidth,
                          std::max(1, int(std::lround(size.height() * kThumbWidth / double(size.width()))))));
            return reader.read();
        };
        QCoro::Task<QImage> decoding = runInWorker(decode, files->image());
        picture = co_await std::move(decoding);
    }
    // A newer revision was started during the waits. If the read of revision 4 ends after that of
    // 5 began, the state says 5 and the older picture is dropped.
    if (thumb->revision != revision)
        co_return;
    thumb->done = true;
    thumb->picture = picture;
    if (thumb->preview)
        thumb->preview->setPicture(picture);
}

} // namespace

QCoro::Task<> showWallpaperChoice(QWidget *context, QPointer<StudyController> controller,
                                  WallpaperChoiceArgs args)
{
    auto thumb = std::make_shared<CustomThumb>();
    // The built-in pictures are decoded once per window.
    auto thumbs = std::make_shared<std::map<Wallpaper, QImage>>();
    // The window lies over the whole window and may outlive the page that owns this flag.
    const QPointer<ValueNotifier<bool>> preparingFlag(args.preparing);
    // Runs again on each rebuild, so what must outlast a column, the pictures and the read in
    // progress, lives in the shared objects it captures.
    const ChoiceContent content = [controller, args, thumb, thumbs,
                                   preparingFlag](QVBoxLayout &column) -> std::function<void()> {
        if (!controller)
            return {};
        const Wallpaper current = controller->state()->preferences().wallpaper;
        const bool preparing = preparingFlag && preparingFlag->value();
        const qint64 revision = controller->wallpaperRevision();
        // A rebuild with an unchanged revision starts no second read. The revision is stored
        // before the call because the coroutine compares against it when it finishes.
        if (thumb->revision != revision) {
            thumb->revision = revision;
            thumb->done = false;
            (void)readCustomThumb(thumb, controller, revision);
        }
        QList<QWidget *> cards;
        for (const Wallpaper wallpaper : kWallpapers) {
            QImage picture;
            if (wallpaper == Wallpaper::custom) {
                picture = thumb->picture;
            } else {
                auto found = thumbs->find(wallpaper);
                // The null image of the plain wallpaper is stored too, so a later rebuild finds an
                // entry and does not ask again.
                if (found == thumbs->end())
                    found = thumbs->emplace(wallpaper, wallpaperThumb(wallpaper)).first;
                picture = found->second;
            }
            auto *preview = new WallpaperPreview(wallpaper, picture);
            // A read still in progress delivers its picture here; one that has already ended left
            // it in the shared state, from which this preview was just made.
            if (wallpaper == Wallpaper::custom)
                thumb->preview = preview;
            // The cards are locked while a picture is being prepared, as the pick button is below.
            auto *card = new ChoiceCard(labelOf(wallpaper), preview, wallpaper == current, !preparing);
            card->setObjectName(u"wallpaper-"_s + nameOf(wallpaper));
            QObject::connect(card, &QAbstractButton::clicked, card, [controller, wallpaper, args] {
                // The custom wallpaper goes through the caller's callback, which may be empty; the
                // others are set on the controller directly.
                if (wallpaper == Wallpaper::custom) {
                    if (args.useCustom)
                        args.useCustom();
                } else if (controller) {
                    controller->setWallpaper(wallpaper);
                }
            });
            cards.append(card);
        }
        column.addWidget(cardGrid(cards));
        column.addSpacing(12);
        const QString pickText = preparing ? u"Preparando…"_s : u"Escolher imagem…"_s;
        auto *pick = new TirButton(pickText, TirButtonKind::text);
        pick->setObjectName(u"wallpaper-pick"_s);
        pick->setAccessibleName(pickText);
        pick->setEnabled(!preparing);
        QObject::connect(pick, &QAbstractButton::clicked, pick, [args] {
            if (args.pick)
                args.pick();
        });
        column.addWidget(pick, 0, Qt::AlignLeft);
        column.addSpacing(8);
        column.addWidget(
            mutedText(u"Fica atrás de todas as páginas; os painéis de vidro das Sessões mostram o "
                      u"papel desfocado."_s,
                      u"wallpaper-hint"_s));
        column.addSpacing(4);
        column.addWidget(mutedText(args.sizeHint, u"wallpaper-size-hint"_s));
        return {};
    };
    // The flag is passed as the second notifier, so its change rebuilds the column, which updates
    // the pick button's text and unlocks the cards.
    co_await showChoiceWindow(context, controller, u"Papel de parede"_s, u"wallpaper-close"_s, content,
                              args.preparing);
}

} // namespace tirven
