/*
 * Draws a book whose gem carries the accent colour and turns presses into theme choices, through a
 * button that steps to the next theme or, when compact, through a menu. A choice runs turn()
 * first, which records the outgoing accent and starts the animation, then the callback; the new
 * theme arrives only through setCurrent(). Each animation step sets _shift, from which gemColor()
 * and bookPicture() derive the tint, the light and the glow. The source pictures sit in one cache
 * shared by the books, filled from a worker's decode if prefetchPictures() started one for the
 * same asset folder.
 */
#include "ui/kit/brand_theme_shortcuts.h"

#include "base/async.h"
#include "core/asset_bundle.h"
#include "core/asset_cache.h"
#include "ui/kit/character_scene.h"
#include "ui/kit/motion.h"
#include "ui/kit/tir_colors.h"

#include <QEvent>
#include <QFuture>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QRadialGradient>
#include <QToolButton>
#include <QVariantAnimation>
#include <QtConcurrent/QtConcurrentRun>

#include <cmath>
#include <numbers>
#include <optional>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

constexpr int kShortcutsColumnWidth = 180;
constexpr int kShortcutsBookSide = 56;
constexpr int kShortcutsCompactSide = 32;
// Room on each side of the picture: a 56 pixel book gets a 72 pixel button, so a turned or
// enlarged picture has some space before the widget's edge clips it.
constexpr int kShortcutsPadding = 8;
constexpr int kShortcutsShiftMs = 520;
const QString kShortcutsGroupName = u"Escolher cores do app"_s;

// Mixes each channel, alpha included, in a straight line: 0 gives `a` and 1 gives `b`. `t` is not
// clamped here and has to arrive within 0..1.
QColor shortcutsMix(const QColor &a, const QColor &b, double t)
{
    return QColor::fromRgbF(
        float(a.redF() + (b.redF() - a.redF()) * t), float(a.greenF() + (b.greenF() - a.greenF()) * t),
        float(a.blueF() + (b.blueF() - a.blueF()) * t), float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

// The book's three pictures, read once for the asset folder in use.
struct ShortcutsBookImages {
    QImage book;
    QImage gem;
    QImage light;
};

// Made on first use. Its made() count is part of each book's picture key, so a picture composed
// from an earlier reading is not reused.
AssetCache<ShortcutsBookImages> &shortcutsBookImages()
{
    static AssetCache<ShortcutsBookImages> images;
    return images;
}

// Takes finished paths because it runs in a worker for prefetchPictures(), and on the calling
// thread when nothing usable was decoded ahead.
ShortcutsBookImages decodeShortcutsBookImages(const QString &book, const QString &gem, const QString &light)
{
    return {AssetBundle::pngFile(book), AssetBundle::pngFile(gem), AssetBundle::pngFile(light)};
}

// The pictures decoding ahead in a worker, for the folder in use when it started.
struct PrefetchedBookImages {
    quint64 revision = 0;
    QFuture<ShortcutsBookImages> decoded;
};

// Holds at most one decode: starting another replaces it, and the read that fills the cache
// empties it.
std::optional<PrefetchedBookImages> &prefetchedBookImages()
{
    static std::optional<PrefetchedBookImages> slot;
    return slot;
}

const ShortcutsBookImages &readShortcutsBookImages()
{
    return shortcutsBookImages().get([] {
        // A decode started for another folder is let go: the pictures come from the one in use.
        std::optional<PrefetchedBookImages> ahead = std::exchange(prefetchedBookImages(), std::nullopt);
        if (ahead && ahead->revision == AssetBundle::revision())
            // The decode never waits for the interface thread, so waiting for it here cannot stall.
            return ahead->decoded.result();
        return decodeShortcutsBookImages(
            AssetBundle::path(u"assets/branding/tirven-closed-book.png"_s),
            AssetBundle::path(u"assets/branding/tirven-closed-book-gem.png"_s),
            AssetBundle::path(u"assets/branding/tirven-closed-book-gem-light.png"_s));
    });
}

// The book itself as a button: it paints its owner's picture and shows the keyboard focus.
class ShortcutsBookButton final : public QToolButton {
public:
    ShortcutsBookButton(BrandThemeShortcuts &owner, int side)
        : QToolButton(&owner)
        , _owner(owner)
        , _side(side)
    {
        setFixedSize(side + 2 * kShortcutsPadding, side + 2 * kShortcutsPadding);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setAutoRaise(true);
    }

    // Only the painting changes: the button keeps its size and hit area however far the picture is
    // turned.
    void setTurn(double scale, double radians)
    {
        _scale = scale;
        _radians = radians;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // The hover plate and the focus ring are painted before the transform below, so they stay
        // upright and unscaled while the book turns.
        if (underMouse() || isDown()) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(255, 255, 255, isDown() ? 0x1A : 0x0F));
            p.drawRoundedRect(QRectF(rect()), 12, 12);
        }
        if (hasFocus()) {
            p.setPen(QPen(_owner.gemColor(), 1.5));
            p.setBrush(Qt::NoBrush);
            // The 1.5 pen reaches 0.75 to each side of its line, so an inset of 1 keeps the whole
            // stroke inside the widget.
            p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 12, 12);
        }
        // The origin moves to the centre first, so that the turn and the scale pivot there.
        // rotate() wants degrees: 0.1 radians becomes about 5.7.
        p.translate(QRectF(rect()).center());
        p.rotate(_radians * 180 / std::numbers::pi);
        p.scale(_scale, _scale);
        const QImage picture = _owner.bookPicture(_side);
        p.drawImage(QRectF(-_side / 2.0, -_side / 2.0, _side, _side), picture);
    }

    void keyPressEvent(QKeyEvent *event) override
    {
        // Return and Enter click at once and are not passed on; other keys, Space included, keep
        // the base class's handling.
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            click();
            return;
        }
        QToolButton::keyPressEvent(event);
    }

private:
    BrandThemeShortcuts &_owner;
    int _side;
    double _scale = 1;
    double _radians = 0;
};

} // namespace

BrandTheme nextBrandTheme(BrandTheme theme)
{
    // With six themes, index 5 gives (5 + 1) % 6 = 0. weaponIndex() answers 0 for a theme outside
    // the order, so such a theme is followed by the second entry.
    return kWeaponOrder[size_t((weaponIndex(theme) + 1) % int(kWeaponOrder.size()))];
}

QColor bookGemTintAt(const QColor &from, const QColor &to, double t)
{
    if (t <= 0 || t >= 1)
        return to;
    const QColor turned = shortcutsMix(from, to, ease(TirCurves::easeInOut(), t));
    // White is mixed in along half a sine wave, up to a share of 0.35 at t = 0.5, where a channel
    // at 100 rises to about 154. The white takes the colour's own alpha, so the mix leaves the
    // opacity alone.
    return shortcutsMix(turned, QColor(255, 255, 255, turned.alpha()), 0.35 * std::sin(std::numbers::pi * t));
}

BrandThemeShortcuts::BrandThemeShortcuts(BrandTheme current, std::function<void(BrandTheme)> onChange,
                                         bool compact, QWidget *parent)
    : QWidget(parent)
    , _current(current)
    , _onChange(std::move(onChange))
    , _compact(compact)
{
    setObjectName(u"brand-theme-shortcuts"_s);
    setAccessibleName(kShortcutsGroupName);
    _animation = new QVariantAnimation(this);
    _animation->setStartValue(0.0);
    _animation->setEndValue(1.0);
    // The button asks for the picture whenever it paints, but the menu holds a finished icon, so
    // each step has to hand it a new one.
    connect(_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        _shift = value.toDouble();
        if (_book)
            _book->update();
        if (_menu)
            _menu->setIcon(QIcon(QPixmap::fromImage(bookPicture(kShortcutsCompactSide))));
    });
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (compact) {
        _menu = new QuickThemeMenu(
            current, [this](BrandTheme theme) { choose(theme); }, this);
        _menu->setIconSize(QSize(kShortcutsCompactSide, kShortcutsCompactSide));
        // Opening the menu plays the shift before a theme is chosen: both ends are then the
        // current accent, so only the whitening and the glow show.
        _menu->setAboutToShow([this] { turn(); });
        _menu->setIcon(QIcon(QPixmap::fromImage(bookPicture(kShortcutsCompactSide))));
        layout->addWidget(_menu, 0, Qt::AlignCenter);
        return;
    }
    setFixedWidth(kShortcutsColumnWidth);
    _book = new ShortcutsBookButton(*this, kShortcutsBookSide);
    _book->setObjectName(u"open-book-theme"_s);
    _book->setAccessibleName(kShortcutsGroupName);
    _book->setToolTip(kShortcutsGroupName);
    connect(_book, &QAbstractButton::clicked, this, [this] { next(); });
    layout->addWidget(_book, 0, Qt::AlignCenter);
    setCurrent(current);
}

// Moves the gem's target without starting a shift. After choose() the running animation heads for
// the new accent; a change from elsewhere shows at once, because _shift rests at 1.
void BrandThemeShortcuts::setCurrent(BrandTheme current)
{
    _current = current;
    if (_book) {
        _book->setAccessibleDescription(labelOf(current));
        _book->update();
    }
    if (_menu) {
        _menu->setCurrent(current);
        _menu->setIcon(QIcon(QPixmap::fromImage(bookPicture(kShortcutsCompactSide))));
    }
}

void BrandThemeShortcuts::setTurn(double scale, double radians)
{
    _scale = scale;
    _turn = radians;
    if (_book)
        static_cast<ShortcutsBookButton *>(_book)->setTurn(scale, radians);
}

QColor BrandThemeShortcuts::gemColor() const
{
    const QColor to = QColor::fromRgba(accentOf(_current));
    // A shift that has started but not yet advanced shows the colour it comes from: at rest a
    // value of 0 means the accent itself, which would flash the new colour for one frame.
    if (_from && _shift <= 0 && _animation->state() == QAbstractAnimation::Running)
        return *_from;
    // Before the first turn() there is no _from, and both ends are the accent.
    return bookGemTintAt(_from.value_or(to), to, _shift);
}

void BrandThemeShortcuts::next()
{
    choose(nextBrandTheme(_current));
}

void BrandThemeShortcuts::choose(BrandTheme theme)
{
    // turn() has to come first: it reads the outgoing accent from _current, which the callback may
    // already replace through setCurrent().
    turn();
    if (_onChange)
        _onChange(theme);
}

void BrandThemeShortcuts::turn()
{
    _from = QColor::fromRgba(accentOf(_current));
    _animation->stop();
    const int duration = gentleDuration(kShortcutsShiftMs);
    // With no time to animate, the shift goes straight to its resting value, at which gemColor()
    // ignores _from.
    if (duration <= 0) {
        _shift = 1;
        if (_book)
            _book->update();
        return;
    }
    _shift = 0;
    _animation->setDuration(duration);
    _animation->start();
}

void BrandThemeShortcuts::prefetchPictures()
{
    // The paths are made here: the worker reads no shared state.
    prefetchedBookImages() = PrefetchedBookImages{
        .revision = AssetBundle::revision(),
        .decoded =
            QtConcurrent::run(&workerPool(), decodeShortcutsBookImages,
                              AssetBundle::path(u"assets/branding/tirven-closed-book.png"_s),
                              AssetBundle::path(u"assets/branding/tirven-closed-book-gem.png"_s),
                              AssetBundle::path(u"assets/branding/tirven-closed-book-gem-light.png"_s)),
    };
}

QImage BrandThemeShortcuts::bookPicture(int size) const
{
    const qreal dpr = devicePixelRatioF() > 0 ? devicePixelRatioF() : 1;
    const QColor tint = gemColor();
    const double t = _shift;
    const ShortcutsBookImages &images = readShortcutsBookImages();
    // The shift is in the key besides the tint because the light's opacity and the glow follow it
    // too. made() is asked after the read above, so a new reading of the pictures is already
    // counted.
    const BookKey key{size, dpr, tint.rgba(), t, shortcutsBookImages().made()};
    if (_bookKey == key)
        return _bookPicture;
    // Rounds up to whole device pixels: 56 at a ratio of 1.1 needs 61.6 and gets 62. The minimum
    // of 1 keeps the image valid for a size of 0.
    const int pixels = std::max(1, int(std::ceil(size * dpr)));
    QImage picture(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    picture.setDevicePixelRatio(dpr);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box(0, 0, size, size);
    if (!images.book.isNull())
        p.drawImage(box, images.book);
    if (!images.gem.isNull())
        p.drawImage(box, TirColors::multiplied(images.gem, tint));
    if (!images.light.isNull()) {
        // The light rests at 0.8 and reaches full opacity halfway through the shift.
        p.setOpacity(0.8 + 0.2 * std::sin(std::numbers::pi * t));
        p.drawImage(box, images.light);
        p.setOpacity(1);
    }
    // The glow exists only during a shift. At size 56 it is centred near (29.8, 22.8) with a
    // radius of about 13.4. Its inner alpha climbs from 0 to 0.55 halfway and falls back, so it
    // comes and goes without a jump.
    if (t > 0 && t < 1) {
        const QPointF centre(0.532 * size, 0.408 * size);
        const double radius = 0.24 * size;
        QColor inner = tint;
        inner.setAlphaF(float(0.55 * std::sin(std::numbers::pi * t)));
        QColor outer = tint;
        outer.setAlpha(0);
        QRadialGradient glow(centre, radius);
        glow.setColorAt(0, inner);
        glow.setColorAt(1, outer);
        p.setPen(Qt::NoPen);
        p.setBrush(glow);
        p.drawEllipse(centre, radius, radius);
    }
    p.end();
    _bookKey = key;
    _bookPicture = picture;
    return picture;
}

} // namespace tirven
