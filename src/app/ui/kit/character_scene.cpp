/*
 * Draws a character below a row of six weapons, one for each accent theme, and lets the user pick
 * a theme by pointer or keyboard; when compact it shows a menu instead. Invisible buttons over the
 * weapons report clicks, hover and focus to the scene, which does the painting. The current theme,
 * the highlight and the pointer's position define target(); animate() moves _shown there, and
 * painting and button placement both read _shown. A click only runs the callback, and the
 * selection moves once setCurrent() is called.
 */
#include "ui/kit/character_scene.h"

#include "core/asset_bundle.h"
#include "ui/kit/motion.h"
#include "ui/kit/tir_menu.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QHoverEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QVariantAnimation>

#include <cmath>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

constexpr double kSceneSide = 0.17;
constexpr double kScenePictureShare = 0.56;
constexpr double kSceneRowShare = 0.63;
// Room above the resting weapons, which has to hold the largest lift and the lean: 12 - 8 - 2
// leaves 2 pixels above a selected weapon leaned fully upwards.
constexpr double kSceneTop = 12;
constexpr double kSceneLiftCurrent = 8;
constexpr double kSceneLiftHovered = 4;
constexpr double kSceneLeanStep = 0.02;
constexpr int kSceneMotionMs = 160;
// The focus ring stands this far outside the weapon, less at the top when the raised weapon
// leaves no more room there; its pen never reaches the weapon.
constexpr double kSceneRingGap = 4;
constexpr double kSceneRingPen = 1.5;
const QString kSceneGroupName = u"Escolher cores do app"_s;

QString sceneFolderOf(CharacterTheme character)
{
    // A character other than tir, the book included, maps to the mage folder.
    return character == CharacterTheme::tir ? u"tir"_s : u"mage"_s;
}

double sceneCharacterHeight(CharacterTheme character, double width)
{
    // The aspect is width over height: in a scene 220 wide the tir picture is 123.2 wide and 123.2
    // / 1.7624, about 69.9, high.
    return width * kScenePictureShare / CharacterArt::pictureAspect(character);
}

// A cheap stand-in for a Gaussian blur of the given sigma: three box passes each way.
QImage sceneBlurred(const QImage &source, double sigma)
{
    const int radius = std::max(1, int(std::lround(sigma)));
    QImage image = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int w = image.width();
    const int h = image.height();
    // Running totals along one line: sums[i] is the sum of its first i values, so a box of
    // whatever radius costs one subtraction. The extra entry holds the leading 0.
    std::vector<int> sums(size_t(std::max(w, h)) + 1);
    auto pass = [&](bool horizontal) {
        QImage out(image.size(), QImage::Format_ARGB32_Premultiplied);
        const int lines = horizontal ? h : w;
        const int length = horizontal ? w : h;
        for (int line = 0; line < lines; ++line) {
            // Each of a pixel's four bytes is averaged by itself. This works because the colours
            // are premultiplied: a transparent neighbour adds nothing to the colour.
            for (int shift : {0, 8, 16, 24}) {
                sums[0] = 0;
                for (int i = 0; i < length; ++i) {
                    const QRgb px = horizontal ? image.pixel(i, line) : image.pixel(line, i);
                    sums[size_t(i) + 1] = sums[size_t(i)] + int((px >> shift) & 0xFF);
                }
                for (int i = 0; i < length; ++i) {
                    const int lo = std::max(0, i - radius);
                    const int hi = std::min(length, i + radius + 1);
                    // The box is cut at the ends of the line but the divisor is not, so what lies
                    // outside counts as transparent. With a radius of 5, pixel 0 adds up six
                    // values and divides by 11.
                    const int value = (sums[size_t(hi)] - sums[size_t(lo)]) / (2 * radius + 1);
                    const int x = horizontal ? i : line;
                    const int y = horizontal ? line : i;
                    auto *row = reinterpret_cast<QRgb *>(out.scanLine(y));
                    // `out` starts with undefined contents: the first channel, at shift 0,
                    // overwrites the pixel and the other three are added to it, so 0 has to stay
                    // first in the list of shifts.
                    row[x] = (shift == 0 ? 0u : row[x]) | (QRgb(value) << shift);
                }
            }
        }
        image = out;
    };
    for (int round = 0; round < 3; ++round) {
        pass(true);
        pass(false);
    }
    return image;
}

// Works on colours that are not premultiplied, hence the conversion, so a row can scale a colour
// regardless of the pixel's opacity. The fifth column is an offset on the 0..255 scale, and
// results are clamped to that range.
QImage sceneApplyMatrix(const QImage &source, const std::array<std::array<double, 5>, 4> &m)
{
    QImage image = source.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = line[x];
            const std::array<double, 4> in{double(qRed(p)), double(qGreen(p)), double(qBlue(p)),
                                           double(qAlpha(p))};
            std::array<int, 4> out{};
            for (size_t r = 0; r < 4; ++r) {
                const double v =
                    m[r][0] * in[0] + m[r][1] * in[1] + m[r][2] * in[2] + m[r][3] * in[3] + m[r][4];
                out[r] = std::clamp(int(std::lround(v)), 0, 255);
            }
            line[x] = qRgba(out[0], out[1], out[2], out[3]);
        }
    }
    return image;
}

// One weapon's invisible hit area: it reports taps, Enter and Space, and its hover and focus.
class SceneWeaponButton final : public QAbstractButton {
public:
    SceneWeaponButton(CharacterScene &scene, BrandTheme theme)
        : QAbstractButton(&scene)
        , _scene(scene)
        , _theme(theme)
    {
        setObjectName(u"weapon-"_s + nameOf(theme));
        setAccessibleName(labelOf(theme));
        setText(labelOf(theme));
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setAttribute(Qt::WA_Hover);
        // The scene sees the pointer over the buttons too.
        setMouseTracking(true);
    }

protected:
    // The scene draws the focus ring around the weapon, where it cannot cross the raised tip.
    void paintEvent(QPaintEvent *) override { }

    bool event(QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::HoverEnter:
            _scene.highlight(_theme, true);
            break;
        case QEvent::FocusIn:
            _scene.highlight(_theme, true);
            // highlight() returns early when the pointer has already highlighted this weapon, so
            // the focus ring needs its own repaint.
            _scene.update();
            break;
        case QEvent::HoverLeave:
            _scene.highlight(_theme, false);
            break;
        case QEvent::FocusOut:
            _scene.highlight(_theme, false);
            _scene.update();
            break;
        case QEvent::HoverMove:
            // The event's position is in the button's coordinates, while the lean is measured
            // across the whole scene.
            _scene.pointerMoved(mapToParent(static_cast<QHoverEvent *>(event)->position()));
            break;
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent *>(event)->key();
            // Return and Enter click and stop here; Space goes on to QAbstractButton's own
            // handling.
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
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

private:
    CharacterScene &_scene;
    BrandTheme _theme;
};

} // namespace

int weaponIndex(BrandTheme theme)
{
    for (size_t i = 0; i < kWeaponOrder.size(); ++i) {
        if (kWeaponOrder[i] == theme)
            return int(i);
    }
    // A theme missing from the order gets the first slot, so the result can always index the
    // weapon arrays.
    return 0;
}

double CharacterArt::pictureAspect(CharacterTheme character)
{
    switch (character) {
    case CharacterTheme::tir:
        return 1.7624;
    case CharacterTheme::mage:
        return 1.8202;
    case CharacterTheme::book:
        break;
    }
    // The book gets a neutral 1, which keeps the division in sceneCharacterHeight() valid.
    return 1;
}

double CharacterArt::weaponAspect(CharacterTheme character, int index)
{
    static constexpr std::array<double, 6> tir{0.2495, 0.2708, 0.2267, 0.279, 0.2732, 0.2486};
    static constexpr std::array<double, 6> mage{0.2074, 0.2295, 0.2329, 0.1961, 0.1869, 0.2398};
    // An index out of range reads the nearest entry: 9 gives the sixth weapon's aspect.
    const size_t at = size_t(std::clamp(index, 0, 5));
    return character == CharacterTheme::tir ? tir[at] : mage[at];
}

std::array<double, 6> CharacterArt::slots()
{
    std::array<double, 6> centres{};
    // Centres as shares of the width: a slot is 0.66 / 6 = 0.11 wide, so they run from 0.17 +
    // 0.055 = 0.225 to 0.775.
    for (int i = 0; i < 6; ++i)
        centres[size_t(i)] = kSceneSide + (i + 0.5) * (1 - 2 * kSceneSide) / 6;
    return centres;
}

QString characterAsset(CharacterTheme character)
{
    return u"assets/characters/"_s + sceneFolderOf(character) + u"/character.png"_s;
}

QString weaponAsset(CharacterTheme character, BrandTheme theme)
{
    return u"assets/characters/"_s + sceneFolderOf(character) + u"/weapon-"_s + nameOf(theme) + u".png"_s;
}

// A colour matrix from darkened and partly grey at v = 0 to the unchanged picture at v = 1, where
// k and s are both 1. At v = 0, k is 0.58 and s is 0.7. Each colour row adds up to k, so a grey of
// 200 becomes 116, while vivid colours also lose some saturation. Alpha passes through.
std::array<std::array<double, 5>, 4> weaponDim(double v)
{
    static constexpr std::array<double, 3> weights{0.2126, 0.7152, 0.0722};
    const double k = 0.42 * v + 0.58;
    const double s = 0.3 * v + 0.7;
    std::array<std::array<double, 5>, 4> m{};
    for (size_t c = 0; c < 3; ++c) {
        for (size_t j = 0; j < 3; ++j)
            m[c][j] = k * (weights[j] * (1 - s) + (j == c ? s : 0));
    }
    m[3] = {0, 0, 0, 1, 0};
    return m;
}

// QuickThemeMenu ---------------------------------------------------------------------------------

QuickThemeMenu::QuickThemeMenu(BrandTheme current, BrandThemeChanged onChange, QWidget *parent)
    : QToolButton(parent)
{
    setObjectName(u"quick-theme-menu"_s);
    setAccessibleName(kSceneGroupName);
    setToolTip(kSceneGroupName);
    setPopupMode(QToolButton::InstantPopup);
    setAutoRaise(true);
    setCursor(Qt::PointingHandCursor);
    auto *menu = new TirMenu(this, TirMenu::kEntryHeight);
    menu->setObjectName(u"quick-theme-list"_s);
    for (BrandTheme theme : kWeaponOrder) {
        QAction *action = menu->addAction(labelOf(theme));
        action->setObjectName(u"quick-theme-"_s + nameOf(theme));
        action->setCheckable(true);
        connect(action, &QAction::triggered, this, [onChange, theme] {
            if (onChange)
                onChange(theme);
        });
    }
    // The hook is looked up when the menu opens, so one set after construction still runs.
    connect(menu, &QMenu::aboutToShow, this, [this] {
        if (_aboutToShow)
            _aboutToShow();
    });
    setMenu(menu);
    setCurrent(current);
}

void QuickThemeMenu::setCurrent(BrandTheme current)
{
    // Entries are found by the object name given in the constructor, so both places have to build
    // it alike. The actions are not grouped, so each one is set to leave a single mark.
    for (QAction *action : menu()->actions())
        action->setChecked(action->objectName() == u"quick-theme-"_s + nameOf(current));
}

// CharacterScene -----------------------------------------------------------------------------------

CharacterScene::CharacterScene(CharacterTheme character, BrandTheme current, BrandThemeChanged onChange,
                               bool compact, QWidget *parent)
    : QWidget(parent)
    , _character(character)
    , _current(current)
    , _onChange(std::move(onChange))
    , _compact(compact)
{
    setObjectName(u"character-scene"_s);
    setAccessibleName(kSceneGroupName);
    // Both forms need the weapons: the compact menu shows the current one as its icon. The
    // character's picture is loaded only for the full scene.
    for (size_t i = 0; i < 6; ++i)
        _weapons[i] = AssetBundle::png(weaponAsset(character, kWeaponOrder[i]));
    if (compact) {
        _menu = new QuickThemeMenu(current, _onChange, this);
        _menu->setIconSize(QSize(32, 32));
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(_menu, 0, Qt::AlignCenter);
        setCurrent(current);
        // A compact scene ends here without buttons or animation, which is why other methods test
        // _compact, _menu or _motion before using them.
        return;
    }
    _picture = AssetBundle::png(characterAsset(character));
    setAttribute(Qt::WA_Hover);
    setMouseTracking(true);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    for (size_t i = 0; i < 6; ++i) {
        const BrandTheme theme = kWeaponOrder[i];
        auto *button = new SceneWeaponButton(*this, theme);
        connect(button, &QAbstractButton::clicked, this, [this, theme] {
            if (_onChange)
                _onChange(theme);
        });
        _buttons[i] = button;
    }
    _motion = new QVariantAnimation(this);
    _motion->setStartValue(0.0);
    _motion->setEndValue(1.0);
    _motion->setEasingCurve(TirCurves::easeOut());
    connect(_motion, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        const double t = value.toDouble();
        const Motion to = target();
        for (size_t i = 0; i < 6; ++i) {
            _shown.lift[i] = _from.lift[i] + (to.lift[i] - _from.lift[i]) * t;
            _shown.lit[i] = _from.lit[i] + (to.lit[i] - _from.lit[i]) * t;
        }
        _shown.offset = _from.offset + (to.offset - _from.offset) * t;
        // The buttons follow each step, so the hit areas stay over the weapons as they rise and
        // lean.
        placeButtons();
        update();
    });
    // Starts in the resting pose of the current theme, so the animation that setCurrent() starts
    // has no distance to cover and nothing rises when the scene first appears.
    _shown = target();
    setCurrent(current);
}

CharacterScene::~CharacterScene()
{
    // A focused weapon tells the scene when it loses the focus: that happens while the scene is
    // whole, not while its base class deletes the weapons.
    for (QAbstractButton *button : _buttons) {
        if (button && button->hasFocus())
            button->clearFocus();
    }
    if (_motion)
        _motion->stop();
}

double CharacterScene::heightFor(CharacterTheme character, double width)
{
    const double h = sceneCharacterHeight(character, width);
    // Margin, weapon row, gap and character. For tir at a width of 220 that is 12 + 44.0 + 12 +
    // 69.9, about 137.9, which heightForWidth() rounds up to 138.
    return kSceneRowShare * h + kSceneTop + kSceneTop + h;
}

int CharacterScene::heightForWidth(int width) const
{
    return int(std::ceil(heightFor(_character, width)));
}

QSize CharacterScene::sizeHint() const
{
    if (_compact)
        return QWidget::sizeHint();
    return {220, heightForWidth(220)};
}

void CharacterScene::setCurrent(BrandTheme current)
{
    _current = current;
    if (_menu) {
        _menu->setCurrent(current);
        const QImage &picture = _weapons[size_t(weaponIndex(current))];
        if (!picture.isNull())
            _menu->setIcon(QIcon(QPixmap::fromImage(picture.scaledToHeight(64, Qt::SmoothTransformation))));
        return;
    }
    for (size_t i = 0; i < 6; ++i) {
        _buttons[i]->setChecked(kWeaponOrder[i] == current);
        _buttons[i]->setAccessibleDescription(kWeaponOrder[i] == current ? u"Selecionado"_s : QString());
    }
    animate();
}

double CharacterScene::liftShown(int index) const
{
    return _shown.lift[size_t(std::clamp(index, 0, 5))];
}

double CharacterScene::rowHeight() const
{
    return kSceneRowShare * sceneCharacterHeight(_character, width());
}

QRectF CharacterScene::weaponRect(int index) const
{
    const double r = rowHeight();
    const double w = CharacterArt::weaponAspect(_character, index) * r;
    const double centre = width() * CharacterArt::slots()[size_t(index)];
    // A full lean of 1 moves the weapons by 2 pixels. The lift is subtracted below because y grows
    // downwards: a selected weapon without lean stands at 12 - 8 = 4.
    const QPointF shift = 2 * _shown.offset;
    return {centre - w / 2 + shift.x(), kSceneTop - _shown.lift[size_t(index)] + shift.y(), w, r};
}

QRectF CharacterScene::focusRingRect(int index) const
{
    const QRectF weapon = weaponRect(index);
    const double half = kSceneRingPen / 2;
    // For a selected weapon without lean the gap would put the ring at 4 - 4 = 0, with half its
    // pen outside the scene. The floor of 0.75 keeps the whole stroke visible.
    const double top = std::max(half, weapon.top() - kSceneRingGap);
    return QRectF(QPointF(weapon.left() - kSceneRingGap, top),
                  QPointF(weapon.right() + kSceneRingGap, weapon.bottom() + kSceneRingGap));
}

CharacterScene::Motion CharacterScene::target() const
{
    Motion m;
    for (size_t i = 0; i < 6; ++i) {
        const BrandTheme theme = kWeaponOrder[i];
        const bool selected = theme == _current;
        const bool hovered = _hovered == theme;
        // The selection is tested before the hover, so pointing at the current weapon does not
        // lower it from 8 to 4.
        m.lift[i] = selected ? kSceneLiftCurrent : hovered ? kSceneLiftHovered : 0;
        m.lit[i] = selected || hovered ? 1 : 0;
    }
    m.offset = _offset;
    return m;
}

void CharacterScene::animate()
{
    if (!_motion)
        return;
    // Starts from what is shown now, so a motion cut short goes on without a jump: a weapon caught
    // at a lift of 3 on its way up sinks from 3.
    _from = _shown;
    _motion->stop();
    const int duration = gentleDuration(kSceneMotionMs);
    if (duration <= 0) {
        _shown = target();
        placeButtons();
        update();
        return;
    }
    _motion->setDuration(duration);
    _motion->start();
}

void CharacterScene::placeButtons()
{
    if (_compact)
        return;
    const double r = rowHeight();
    // A button fills its whole slot: at a width of 220 it is 24.2 wide, while the first tir weapon
    // is about 11, so the space between weapons can be pressed too.
    const double buttonWidth = width() * (1 - 2 * kSceneSide) / 6;
    const QPointF shift = 2 * _shown.offset;
    for (size_t i = 0; i < 6; ++i) {
        const double centre = width() * CharacterArt::slots()[i];
        _buttons[i]->setGeometry(QRectF(centre - buttonWidth / 2 + shift.x(),
                                        kSceneTop - _shown.lift[i] + shift.y(), buttonWidth, r)
                                     .toRect());
    }
}

void CharacterScene::pointerMoved(QPointF position)
{
    if (_compact || reducedMotion() || width() <= 0 || height() <= 0)
        return;
    // Maps the position to -1..1 on each axis with 0 in the middle: x = 165 in a width of 220
    // gives 0.5.
    const QPointF next(std::clamp(position.x() / width() * 2 - 1, -1.0, 1.0),
                       std::clamp(position.y() / height() * 2 - 1, -1.0, 1.0));
    const QPointF d = next - _offset;
    // Measured from the last accepted lean, so slow movement adds up instead of being lost. In a
    // width of 220, moving 2 pixels sideways is 0.018 and ignored; 3 pixels are 0.027 and start a
    // new motion.
    if (std::hypot(d.x(), d.y()) <= kSceneLeanStep)
        return;
    _offset = next;
    ++_leans;
    animate();
}

void CharacterScene::pointerLeft()
{
    if (_offset.isNull() && !_hovered)
        return;
    _offset = {};
    _hovered.reset();
    animate();
}

void CharacterScene::highlight(BrandTheme theme, bool on)
{
    if (on) {
        if (_hovered == theme)
            return;
        _hovered = theme;
    } else {
        // Only the weapon that holds the highlight can clear it: if the next weapon is entered
        // before the previous one reports its leave, that late report changes nothing.
        if (_hovered != theme)
            return;
        _hovered.reset();
    }
    animate();
}

bool CharacterScene::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::HoverMove:
        pointerMoved(static_cast<QHoverEvent *>(event)->position());
        break;
    case QEvent::HoverLeave:
    case QEvent::Leave:
        // A leave counts only when the pointer is outside the scene; one that arrives while it is
        // still over the scene or a weapon keeps the lean and the highlight.
        if (!rect().contains(mapFromGlobal(QCursor::pos())))
            pointerLeft();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void CharacterScene::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeButtons();
}

QImage CharacterScene::weaponPicture(int index, double height)
{
    // The six pictures are rescaled together, and the glows are dropped because they are made from
    // them. A change of up to half a pixel keeps the old set, which drawing stretches to its box.
    if (std::abs(height - _scaledHeight) > 0.5) {
        _scaledHeight = height;
        const qreal dpr = devicePixelRatioF();
        for (size_t i = 0; i < 6; ++i) {
            _scaled[i] = _weapons[i].isNull()
                ? QImage()
                : _weapons[i].scaledToHeight(std::max(1, int(std::ceil(height * dpr))),
                                             Qt::SmoothTransformation);
            _glows[i] = QImage();
        }
    }
    return _scaled[size_t(index)];
}

QImage CharacterScene::glowPicture(int index, double height)
{
    // This has to run before the glow is looked at: it clears the glows when the height has
    // changed, so an outdated one is not returned.
    const QImage picture = weaponPicture(index, height);
    QImage &glow = _glows[size_t(index)];
    if (glow.isNull() && !picture.isNull()) {
        // The silhouette in the theme's accent, with room around it for the blur.
        const int pad = 16;
        QImage silhouette(picture.width() + 2 * pad, picture.height() + 2 * pad,
                          QImage::Format_ARGB32_Premultiplied);
        silhouette.fill(Qt::transparent);
        QPainter p(&silhouette);
        p.drawImage(pad, pad, picture);
        // SourceIn keeps the alpha already drawn and takes the colour from the fill, which turns
        // the weapon into a flat shape.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(silhouette.rect(), QColor::fromRgba(accentOf(kWeaponOrder[size_t(index)])));
        p.end();
        glow = sceneBlurred(silhouette, 5 * devicePixelRatioF());
    }
    return glow;
}

void CharacterScene::paintEvent(QPaintEvent *)
{
    if (_compact)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const double r = rowHeight();
    for (int i = 0; i < 6; ++i) {
        const QRectF box = weaponRect(i);
        const double lit = _shown.lit[size_t(i)];
        const bool selected = kWeaponOrder[size_t(i)] == _current;
        // The glow follows the lift, so it grows while the selected weapon rises: at a lift of 4
        // it stands at 0.9 * 4 / 8 = 0.45. A weapon that is no longer selected loses it at once.
        const double glowOpacity =
            selected ? 0.9 * std::clamp(_shown.lift[size_t(i)] / kSceneLiftCurrent, 0.0, 1.0) : 0;
        if (glowOpacity > 0) {
            const QImage glow = glowPicture(i, r);
            if (!glow.isNull()) {
                // The glow's padding is 16 device pixels; dividing by the ratio grows the box by
                // the same amount in logical units, so the silhouette lines up with the weapon.
                const double pad = 16 / devicePixelRatioF();
                p.setOpacity(glowOpacity);
                p.drawImage(box.adjusted(-pad, -pad, pad, pad), glow);
                p.setOpacity(1);
            }
        }
        const QImage picture = weaponPicture(i, r);
        if (picture.isNull())
            continue;
        // A fully lit weapon skips the matrix, which would change nothing; the others go through a
        // pass over their pixels at each paint.
        p.drawImage(box, lit >= 1 ? picture : sceneApplyMatrix(picture, weaponDim(lit)));
    }
    // The ring comes after all six weapons, so a neighbour drawn later cannot cover it.
    for (int i = 0; i < 6; ++i) {
        if (!_buttons[size_t(i)]->hasFocus())
            continue;
        const QColor accent = QColor::fromRgba(accentOf(kWeaponOrder[size_t(i)]));
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(accent, kSceneRingPen));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(focusRingRect(i), 6, 6);
    }
    // The character stands centred on the scene's bottom edge and does not take part in the lean.
    if (!_picture.isNull()) {
        const double h = sceneCharacterHeight(_character, width());
        const double w = width() * kScenePictureShare;
        p.drawImage(QRectF((width() - w) / 2, height() - h, w, h), _picture);
    }
}

} // namespace tirven
