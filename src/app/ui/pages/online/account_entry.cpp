/*
 * Presents a user without an account as a visitor and offers the Google sign-in in the sidebar, in
 * an inline prompt and in a dialog. SidebarAccount swaps its badge for a VisitorCard, whose button
 * calls showSignInWindow to put a SignInWindow in a dialog route. These widgets and SignInPrompt
 * share one AccountController: each registers a listener, redraws its state in refresh() and
 * removes the listener in its destructor. The sign-in and cancel buttons only call the controller;
 * the views change when it notifies them. Each constructor builds its children before it calls
 * refresh(), which uses them unchecked.
 */
#include "ui/pages/online/account_entry.h"

#include "application/online/account_controller.h"
#include "core/app_fonts.h"
#include "core/asset_bundle.h"
#include "ui/kit/surfaces.h"
#include "ui/kit/tir_button.h"
#include "ui/kit/tir_buttons.h"
#include "ui/kit/tir_colors.h"
#include "ui/kit/tir_dialog_route.h"
#include "ui/kit/tir_fonts.h"
#include "ui/kit/tir_icon_button.h"
#include "ui/pages/online/network_icon.h"
#include "ui/pages/online/network_pieces.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>

#include <numbers>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

// Shared by SignInPrompt and SignInWindow, so both give the same instruction while the browser has
// the sign-in.
const QString kWaitingText = u"Continue no navegador que abriu. Quando terminar, volte aqui."_s;

// False for a null controller as well as for every other status, so a true result also tells
// SidebarAccount::refresh that the controller may be dereferenced.
bool signedOutOrSigningIn(const AccountController *controller)
{
    return controller
        && (controller->status() == AccountStatus::signedOut
            || controller->status() == AccountStatus::signingIn);
}

// Filled 40 or 48 high in `fill` with rounded corners of 12 and `ink` text.
TirButtonStyle entryButtonStyle(const QColor &fill, const QColor &ink, qreal height, qreal fontSize)
{
    // Starts from the accent style so that whatever is not overridden below keeps the kit's look.
    TirButtonStyle style = tirAccentButtonStyle(fill);
    style.font = TirFonts::text(fontSize, 700);
    // `ink` is captured by value because the style calls this long after the function's arguments
    // are gone.
    style.foreground = [ink](TirStates s) {
        QColor c = ink;
        if (s & TirState::disabled)
            c.setAlphaF(0.4);
        return c;
    };
    style.radius = 12;
    style.minimumSize = QSizeF(0, height);
    // No vertical padding: the height comes from the minimum size alone, 40 in the sidebar card
    // and 48 in the window.
    style.padding = QMarginsF(16, 0, 16, 0);
    return style;
}

// A perk of the account: an accent icon and its text.
QWidget *signInPerk(NetworkGlyph glyph, const QString &text)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    auto *icon = new NetworkIcon(glyph, 18);
    // Aligned to the top so that the icon stays beside the first line when the text wraps.
    layout->addWidget(icon, 0, Qt::AlignTop);
    layout->addWidget(networkLabel(text, {}, 14, 400, QColor::fromRgba(TirColors::lightInk)), 1);
    return row;
}

// The picture side of the window: the library backdrop fading into the panel tone, the book in a
// glowing circle and, in the wide form, the product name.
class SignInArt final : public QWidget {
public:
    // Both images are loaded once here and kept, so that painting never goes back to the asset
    // bundle. Either may be null, and paintEvent then leaves that layer out.
    explicit SignInArt(bool wide)
        : _wide(wide)
        , _background(AssetBundle::png(u"assets/branding/tirven-background-library.png"_s))
        , _book(AssetBundle::png(u"assets/branding/tirven-book-pixel.png"_s))
    {
        setObjectName(u"sign-in-art"_s);
        // Reduced once with the smooth filter, so each paint only has to bring 384 down to the
        // circle's 132 or 72. A null image is skipped, as there is nothing to scale.
        if (!_book.isNull())
            _book = _book.scaledToWidth(384, Qt::SmoothTransformation);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        const QRectF area = rect();
        const QColor panel = surfaces(this).panel();
        // An opaque base in a darker panel tone, which carries the picture when the backdrop is
        // null.
        p.fillRect(area, panel.darker(130));
        if (!_background.isNull()) {
            const QSizeF scaled =
                QSizeF(_background.size()).scaled(area.size(), Qt::KeepAspectRatioByExpanding);
            // A quarter to the right of centre.
            const qreal left = (area.width() - scaled.width()) * 0.625;
            // The scaled image covers the area, so `left` is zero or negative and the overflow is
            // cut by the widget's edge. With an area 342 wide and an image scaled to 1000, left is
            // -658 * 0.625 = -411.25, where centring would give -329.
            p.drawImage(QRectF(left, (area.height() - scaled.height()) / 2, scaled.width(), scaled.height()),
                        _background);
        }
        // The fade runs towards the text: to the right in the wide form, where the text stands
        // beside the picture, and downwards in the narrow one, where it stands below.
        QLinearGradient fade(area.topLeft(), _wide ? area.topRight() : area.bottomLeft());
        const auto at = [&](qreal alpha) {
            QColor c = panel;
            c.setAlphaF(alpha);
            return c;
        };
        fade.setColorAt(0, at(0.15));
        fade.setColorAt(0.7, at(0.45));
        // Fully opaque at the end, so the picture meets the box, painted in the same panel colour,
        // without a visible edge.
        fade.setColorAt(1, at(1));
        p.fillRect(area, fade);

        const qreal side = _wide ? 132 : 72;
        // The gap of 12 and the line of 52 used for the name below; the two places must agree.
        // Raising the centre by half of it centres circle and name as one group: 132 + 64 = 196,
        // reaching 98 above and 98 below the middle.
        const qreal nameHeight = _wide ? 12 + 52 : 0;
        const QPointF centre(area.center().x(), area.center().y() - nameHeight / 2);
        const QRectF circle(centre.x() - side / 2, centre.y() - side / 2, side, side);
        // The glow: the accent at 0.35 fading out over half the picture's size.
        QColor glow = brandAccent(this);
        // This comes to 7/8 of the side: 115.5 for a side of 132 and 63 for 72.
        const qreal reach = side / 2 + side / 2 - side / 8;
        QRadialGradient halo(circle.center(), reach);
        glow.setAlphaF(0.35);
        // The first stop lies on the circle's rim, 66 / 115.5 = 0.57 of the reach, so the glow is
        // strongest right where the circle ends. Further in, the gradient keeps that colour, and
        // the circle drawn next covers it.
        halo.setColorAt(side / 2 / reach, glow);
        glow.setAlphaF(0);
        halo.setColorAt(1, glow);
        p.setPen(Qt::NoPen);
        p.setBrush(halo);
        p.drawEllipse(circle.center(), reach, reach);
        p.setBrush(surfaces(this).highest());
        p.drawEllipse(circle);
        if (!_book.isNull()) {
            QPainterPath clip;
            clip.addEllipse(circle);
            // The round clip applies to the book only; without the restore it would also cut off
            // the name drawn below the circle.
            p.save();
            p.setClipPath(clip);
            p.drawImage(circle, _book);
            p.restore();
        }
        if (_wide) {
            QFont font = AppFonts::studyDisplay().font();
            font.setPixelSize(40);
            p.setFont(font);
            p.setPen(QColor::fromRgba(TirColors::lightInk));
            p.drawText(QRectF(0, circle.bottom() + 12, area.width(), 52), Qt::AlignHCenter | Qt::AlignTop,
                       u"Tirven"_s);
        }
    }

private:
    bool _wide;
    QImage _background;
    QImage _book;
};

// The rounded window box, its content clipped to the shape.
class SignInBox final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(surfaces(this).border(), 1));
        p.setBrush(surfaces(this).panel());
        // The half-pixel inset puts the 1-wide pen on whole pixels inside the widget; on the bare
        // rectangle half of the line would fall outside.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 20, 20);
    }
    void resizeEvent(QResizeEvent *) override
    {
        // The mask also cuts the child widgets, which a rounded paint alone would not: the picture
        // and the scroll area reach into the corners. It depends on the size, so it is rebuilt on
        // each resize, with the same radius of 20 as the border.
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 20, 20);
        setMask(QRegion(shape.toFillPolygon().toPolygon()));
    }
};

// Keeps the close button 8 from the top and right edges of the box.
class SignInCloseFollower final : public QObject {
public:
    // The box becomes the parent and so deletes the follower. `close` must already be a child of
    // the box, because place() positions it in the box's coordinates.
    SignInCloseFollower(QWidget *box, QWidget *close)
        : QObject(box)
        , _box(box)
        , _close(close)
    {
        box->installEventFilter(this);
        // Places the button once at the start, without waiting for the box's first resize.
        place();
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Resize)
            place();
        // The event is only observed; returning true would keep the box from its own resizeEvent,
        // which sets the mask.
        return false;
    }

private:
    void place()
    {
        _close->resize(_close->sizeHint());
        // For a box 760 wide and a button 40 wide, x is 760 - 8 - 40 = 712.
        _close->move(_box->width() - 8 - _close->width(), 8);
    }

    QWidget *_box;
    QWidget *_close;
};

} // namespace

// VisitorPortrait ---------------------------------------------------------------------------------

VisitorPortrait::VisitorPortrait(qreal radius, QWidget *parent)
    : QWidget(parent)
    , _radius(radius)
{
    setObjectName(u"visitor-portrait"_s);
    setAccessibleName({});
    setFocusPolicy(Qt::NoFocus);
    // Within the constructor the call resolves to this class's sizeHint(), which needs `_radius`
    // to be set already.
    setFixedSize(sizeHint());
}

QSize VisitorPortrait::sizeHint() const
{
    // Rounded up so that a fractional radius is not cut off: 18 gives 36 and 17.3 gives 35.
    const int side = int(std::ceil(2 * _radius));
    return {side, side};
}

void VisitorPortrait::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = std::min(width(), height());
    const qreal r = s / 2;
    const QPointF c(r, r);
    const QColor accent = brandAccent(this);
    p.setPen(Qt::NoPen);
    p.setBrush(surfaces(this).highest());
    // The disc stops 1 short of the edge to leave room for the ring: at a radius of 18 the ring
    // runs at 17, and half its pen of 1.5 takes it to 17.75.
    p.drawEllipse(c, r - 1, r - 1);
    QPainterPath clip;
    clip.addEllipse(c, r - 1, r - 1);
    p.save();
    p.setClipPath(clip);
    QColor figure = accent;
    figure.setAlphaF(0.55);
    p.setBrush(figure);
    // Head and shoulders. The head ends 0.1 r below the centre (-0.2 + 0.3) and the shoulders
    // begin there (0.78 - 0.68), so they just touch. The shoulders reach beyond the disc, and the
    // clip trims them to its edge.
    p.drawEllipse(QPointF(c.x(), c.y() - 0.2 * r), 0.3 * r, 0.3 * r);
    p.drawEllipse(QPointF(c.x(), c.y() + 0.78 * r), 0.55 * r, 0.68 * r);
    p.restore();
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(accent, 1.5, Qt::SolidLine, Qt::RoundCap));
    const QRectF ring(c.x() - (r - 1), c.y() - (r - 1), 2 * (r - 1), 2 * (r - 1));
    constexpr int kArcs = 14;
    // A dashed ring of 14 arcs: each step is 360 / 14 = 25.71 degrees, of which 55 percent, 14.14
    // degrees, is drawn and the rest is gap.
    for (int i = 0; i < kArcs; ++i) {
        // Qt counts angles in sixteenths of a degree, counter-clockwise.
        const qreal start = i * 360.0 / kArcs;
        const qreal sweep = 0.55 * 360.0 / kArcs;
        // Negative angles make the arcs go clockwise. The second arc starts at -25.71 * 16,
        // rounded to -411, and spans -226.
        p.drawArc(ring, int(std::lround(-start * 16)), int(std::lround(-sweep * 16)));
    }
}

// VisitorCard -------------------------------------------------------------------------------------

VisitorCard::VisitorCard(AccountController &controller, QWidget *parent)
    : QWidget(parent)
    , _controller(&controller)
{
    setObjectName(u"sidebar-visitor"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    row->addWidget(new VisitorPortrait(18));
    auto *names = new QVBoxLayout;
    names->setSpacing(0);
    names->addWidget(networkLabel(u"Visitante"_s, u"visitor-name"_s, 14, 600,
                                  QColor::fromRgba(TirColors::lightInk), false));
    _state = networkLabel({}, u"visitor-state"_s, 11, 400, QColor::fromRgba(TirColors::muted), false);
    names->addWidget(_state);
    row->addLayout(names, 1);
    column->addLayout(row);
    TirButton *enter = networkButton(u"Entrar na conta"_s, u"sidebar-sign-in"_s, TirButtonKind::filled,
                                     NetworkGlyph::login, 18);
    enter->setButtonStyle(entryButtonStyle(brandAccent(this), QColor::fromRgba(TirColors::darkInk), 40, 14));
    enter->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // It stays enabled while a sign-in runs: it opens the window again, on its waiting view.
    connect(enter, &QAbstractButton::clicked, this, [this] {
        // The task is dropped on purpose: a QCoro task starts at once and runs on without its
        // handle, so the click returns while the window is still open.
        if (_controller)
            (void)showSignInWindow(this, *_controller);
    });
    column->addWidget(enter);
    // Registered once `_state` exists, since refresh() writes to it. The direct call then fills
    // the label, which was created empty.
    _listener = controller.addListener([this] { refresh(); });
    refresh();
}

// The listener captures `this`, so it has to be gone before the card is; a later notification
// would otherwise reach a destroyed widget.
VisitorCard::~VisitorCard()
{
    if (_controller)
        _controller->removeListener(_listener);
}

// Tells only a running sign-in from the rest, which is enough because SidebarAccount shows the
// card just for signedOut and signingIn. The accessible name is set along with the text so that
// screen readers get the current state.
void VisitorCard::refresh()
{
    const bool signingIn = _controller && _controller->status() == AccountStatus::signingIn;
    _state->setText(signingIn ? u"Entrando…"_s : u"Sem conta"_s);
    _state->setAccessibleName(_state->text());
}

// SidebarAccount ----------------------------------------------------------------------------------

SidebarAccount::SidebarAccount(AccountController *controller, QWidget *badge, QWidget *parent)
    : QWidget(parent)
    , _controller(controller)
    , _badge(badge)
{
    setObjectName(u"sidebar-account"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(_badge);
    // Without a controller there is nothing to listen to, and the refresh below leaves the badge
    // showing.
    if (_controller)
        _listener = _controller->addListener([this] { refresh(); });
    refresh();
}

SidebarAccount::~SidebarAccount()
{
    if (_controller)
        _controller->removeListener(_listener);
}

// Shows either the visitor card or the badge, never both. The card is created on entering the
// visitor states and kept while they last, so going from signedOut to signingIn reuses it and the
// card updates its own text.
void SidebarAccount::refresh()
{
    const bool visitor = signedOutOrSigningIn(_controller);
    if (visitor && !_card) {
        _card = new VisitorCard(*_controller);
        layout()->addWidget(_card);
    } else if (!visitor && _card) {
        // Hidden at once but deleted later: this runs inside a controller notification, and the
        // card's destructor removes a listener from that same controller. Deferring it keeps that
        // removal out of the running notification.
        _card->hide();
        _card->deleteLater();
        // Cleared straight away, so a sign-out that follows creates a new card and does not touch
        // the one awaiting deletion.
        _card = nullptr;
    }
    _badge->setVisible(!visitor);
}

// SignInPrompt ------------------------------------------------------------------------------------

SignInPrompt::SignInPrompt(AccountController &controller, QString text, QWidget *parent)
    : QWidget(parent)
    , _controller(&controller)
    , _text(std::move(text))
{
    setObjectName(u"sign-in-prompt"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    _prompt = networkLabel({}, u"account-prompt"_s, 14, 400, QColor::fromRgba(TirColors::muted));
    column->addWidget(_prompt);
    _signIn = networkButton(u"Entrar com Google"_s, u"account-sign-in"_s, TirButtonKind::filled,
                            NetworkGlyph::login);
    // Only starts the sign-in. The buttons change places in refresh(), when the controller reports
    // the new status.
    connect(_signIn, &QAbstractButton::clicked, this, [this] {
        if (_controller)
            (void)_controller->signIn();
    });
    column->addWidget(_signIn, 0, Qt::AlignLeft);
    _cancel = networkButton(u"Cancelar"_s, u"account-cancel"_s, TirButtonKind::outlined);
    connect(_cancel, &QAbstractButton::clicked, this, [this] {
        if (_controller)
            _controller->cancelSignIn();
    });
    column->addWidget(_cancel, 0, Qt::AlignLeft);
    _listener = controller.addListener([this] { refresh(); });
    refresh();
}

SignInPrompt::~SignInPrompt()
{
    if (_controller)
        _controller->removeListener(_listener);
}

// Shows the caller's text with the sign-in button, or the waiting text with the cancel button. Any
// status but signingIn counts as the first case, signedIn included.
void SignInPrompt::refresh()
{
    const bool signingIn = _controller && _controller->status() == AccountStatus::signingIn;
    _prompt->setText(signingIn ? kWaitingText : _text);
    _prompt->setAccessibleName(_prompt->text());
    _signIn->setVisible(!signingIn);
    _cancel->setVisible(signingIn);
}

// SignInWindow ------------------------------------------------------------------------------------

SignInWindow::SignInWindow(AccountController &controller, bool wide, QWidget *parent)
    : QWidget(parent)
    , _controller(&controller)
    , _wide(wide)
{
    setObjectName(u"sign-in-window"_s);
    setAccessibleName(u"Entre na sua conta"_s);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *box = new SignInBox;
    outer->addWidget(box);

    auto *content = new QWidget;
    content->setObjectName(u"sign-in-content"_s);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(28, 28, 28, 28);
    column->setSpacing(0);
    column->addWidget(networkLabel(u"Entre na sua conta"_s, u"sign-in-title"_s, 24, 700,
                                   QColor::fromRgba(TirColors::lightInk)));
    column->addSpacing(8);
    column->addWidget(networkLabel(u"Com a conta, você estuda junto com seus amigos."_s, {}, 14, 400,
                                   QColor::fromRgba(TirColors::muted)));
    column->addSpacing(20);
    column->addWidget(signInPerk(NetworkGlyph::group, u"Amigos e Rede de estudos"_s));
    column->addSpacing(10);
    column->addWidget(signInPerk(NetworkGlyph::insights, u"Seus minutos no gráfico da comunidade"_s));
    column->addSpacing(10);
    column->addWidget(
        signInPerk(NetworkGlyph::lock, u"Anotações, flashcards e materiais continuam só neste computador"_s));
    column->addSpacing(24);

    // The waiting view and the Google button take turns in the same place of the column; refresh()
    // shows exactly one of them.
    _waiting = new QWidget;
    _waiting->setObjectName(u"sign-in-waiting"_s);
    {
        auto *waiting = new QVBoxLayout(_waiting);
        waiting->setContentsMargins(0, 0, 0, 0);
        waiting->setSpacing(12);
        auto *row = new QHBoxLayout;
        row->setSpacing(10);
        row->addWidget(new NetworkIcon(NetworkGlyph::openInBrowser, 18), 0, Qt::AlignTop);
        row->addWidget(networkLabel(kWaitingText, u"sign-in-waiting-text"_s, 14, 400,
                                    QColor::fromRgba(TirColors::lightInk)),
                       1);
        waiting->addLayout(row);
        TirButton *cancel = networkButton(u"Cancelar"_s, u"account-cancel"_s, TirButtonKind::outlined);
        // Cancelling leaves the window open; once the status is no longer signingIn, refresh()
        // brings the Google button back for another try.
        connect(cancel, &QAbstractButton::clicked, this, [this] {
            if (_controller)
                _controller->cancelSignIn();
        });
        waiting->addWidget(cancel, 0, Qt::AlignLeft);
    }
    column->addWidget(_waiting);
    _google = networkButton(u"Entrar com Google"_s, u"sign-in-google"_s, TirButtonKind::filled,
                            NetworkGlyph::login, 18);
    _google->setButtonStyle(entryButtonStyle(QColor::fromRgba(TirColors::lightInk),
                                             QColor::fromRgba(TirColors::darkInk), 48, 16));
    _google->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(_google, &QAbstractButton::clicked, this, [this] {
        if (_controller)
            (void)_controller->signIn();
    });
    column->addWidget(_google);
    _error = networkLabel({}, u"account-error"_s, 12, 400, QColor::fromRgba(kAccountErrorColor));
    column->addSpacing(8);
    column->addWidget(_error);
    column->addSpacing(12);
    column->addWidget(networkLabel(u"Sem conta, você continua usando o Tirven como visitante."_s, {}, 12, 400,
                                   QColor::fromRgba(TirColors::muted)));

    auto *scroll = new QScrollArea;
    scroll->setObjectName(u"sign-in-scroll"_s);
    scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width, so with the horizontal bar off only the height is
    // left to scroll.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The viewport and content stay unpainted so that the panel colour of SignInBox shows through.
    scroll->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);

    auto *art = new SignInArt(wide);
    if (wide) {
        // 760 by 500, narrower when the window leaves less room beside the dialog's margins.
        box->setMaximumSize(760, 500);
        // Equal to the maximum height, which fixes the box at 500; taller content scrolls inside
        // it.
        box->setMinimumHeight(500);
        auto *row = new QHBoxLayout(box);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        auto *holder = new QWidget;
        auto *centred = new QVBoxLayout(holder);
        centred->setContentsMargins(0, 0, 0, 0);
        // The stretches above and below centre content that is shorter than the viewport; with
        // taller content they shrink to nothing.
        centred->addStretch(1);
        centred->addWidget(content);
        centred->addStretch(1);
        scroll->setWidget(holder);
        // Has to come after setWidget(), which turns the background fill of its widget on.
        holder->setAutoFillBackground(false);
        // Shares of 9 and 11 split a box 760 wide into 342 for the picture and 418 for the text.
        row->addWidget(art, 9);
        row->addWidget(scroll, 11);
    } else {
        box->setMaximumWidth(640);
        auto *holder = new QWidget;
        auto *stack = new QVBoxLayout(holder);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(0);
        // Integer division, giving 166. In this form the picture is part of the scrolled widget
        // and moves away with the text.
        art->setFixedHeight(500 / 3);
        stack->addWidget(art);
        stack->addWidget(content);
        scroll->setWidget(holder);
        holder->setAutoFillBackground(false);
        auto *fill = new QVBoxLayout(box);
        fill->setContentsMargins(0, 0, 0, 0);
        fill->addWidget(scroll);
    }

    TirIconButton *close = networkIconButton(NetworkGlyph::close, u"sign-in-close"_s, u"Fechar"_s);
    // The button belongs to no layout: it floats above the content, and SignInCloseFollower keeps
    // it in its corner.
    close->setParent(box);
    connect(close, &QAbstractButton::clicked, this, [this] {
        // Closing leaves a running sign-in alone: the sidebar keeps saying so until it ends.
        if (TirDialogRoute *route = TirDialogRoute::of(this))
            route->pop();
    });
    // Keeps the button above the picture and the scroll area, which fill the same box and would
    // otherwise cover it or take its clicks.
    close->raise();
    new SignInCloseFollower(box, close);

    _listener = controller.addListener([this] { refresh(); });
    refresh();
}

SignInWindow::~SignInWindow()
{
    if (_controller)
        _controller->removeListener(_listener);
}

// The wide form always asks for its full 760 by 500. The narrow one asks for what its content
// needs, with the width capped at 640 and the height left open.
QSize SignInWindow::sizeHint() const
{
    return _wide ? QSize(760, 500) : QWidget::sizeHint().boundedTo(QSize(640, QWIDGETSIZE_MAX));
}

void SignInWindow::refresh()
{
    if (!_controller)
        return;
    const AccountStatus status = _controller->status();
    // `_closed` is set before the pop, so further notifications while signed in, even one raised
    // by the pop itself, do not pop a second route.
    if (status == AccountStatus::signedIn && !_closed) {
        _closed = true;
        if (TirDialogRoute *route = TirDialogRoute::of(this))
            route->pop();
    }
    const bool signingIn = status == AccountStatus::signingIn;
    _waiting->setVisible(signingIn);
    _google->setVisible(!signingIn);
    const std::optional<QString> &error = _controller->error();
    // Without an error the label is emptied as well as hidden, so no old message remains in its
    // text or accessible name.
    _error->setText(error.value_or(QString()));
    _error->setAccessibleName(error.value_or(QString()));
    _error->setVisible(error.has_value());
}

// Finishes when the dialog closes, and discards the dialog's result: callers learn the outcome
// from the controller's status.
QCoro::Task<> showSignInWindow(QWidget *context, AccountController &controller)
{
    // Guarded because the builder runs on the route's terms and not here; a controller destroyed
    // by then reads as null.
    const QPointer<AccountController> account = &controller;
    // Measured on the top-level window, not on `context`, which may be a narrow sidebar widget.
    // The form is chosen once per opening; a null context gives the narrow one.
    const bool wide = context && context->window()->width() >= SignInWindow::kWideFrom;
    TirDialogRoute::Builder builder = [account, wide](TirDialogRoute &) -> QWidget * {
        // An empty widget stands in when the controller is gone, so the route gets a widget in
        // either case.
        return account ? new SignInWindow(*account, wide) : new QWidget;
    };
    // Made before the wait: no temporary of the awaited call outlives a suspension.
    QCoro::Task<QVariant> shown = showTirDialog(std::move(builder), context);
    (void)co_await std::move(shown);
}

} // namespace tirven
