// The character at the top of the sidebar, which doubles as the accent-colour picker: the mage or
// the tir under a row of six weapons, one per accent theme (the current one raised and glowing,
// the hovered one lifted), or, when the sidebar is compact, a small menu of the six themes.
#pragma once

#include "domain/settings/brand_theme.h"
#include "domain/settings/character_theme.h"

#include <QAbstractButton>
#include <QImage>
#include <QPointF>
#include <QToolButton>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>

class QVariantAnimation;

namespace tirven {

/** The six themes in the order of the weapons, of the menus and of the book's cycle. */
inline constexpr std::array kWeaponOrder{BrandTheme::moss,    BrandTheme::kronos, BrandTheme::silver,
                                         BrandTheme::crimson, BrandTheme::tirven, BrandTheme::violet};

/** The place of `theme` in the weapon order. */
[[nodiscard]] int weaponIndex(BrandTheme theme);

/** The geometry of a character's pictures. */
struct CharacterArt {
    /** Width over height of the character picture (1 for the book, which has none). */
    [[nodiscard]] static double pictureAspect(CharacterTheme character);
    /** Width over height of weapon `index` (weapon order) of the character. */
    [[nodiscard]] static double weaponAspect(CharacterTheme character, int index);
    /** The horizontal centres of the six weapons as fractions of the scene's width. */
    [[nodiscard]] static std::array<double, 6> slots();
};

[[nodiscard]] QString characterAsset(CharacterTheme character);
[[nodiscard]] QString weaponAsset(CharacterTheme character, BrandTheme theme);

/** The colour matrix (4 rows of 5) that dims an unlit weapon: `v` 0 fully dimmed, 1 as drawn. */
[[nodiscard]] std::array<std::array<double, 5>, 4> weaponDim(double v);

using BrandThemeChanged = std::function<void(BrandTheme)>;

/** The compact form of both pickers: a menu button (key "quick-theme-menu") listing the six
 *  themes as check items keyed "quick-theme-" + name. */
class QuickThemeMenu final : public QToolButton {
public:
    QuickThemeMenu(BrandTheme current, BrandThemeChanged onChange, QWidget *parent = nullptr);
    void setCurrent(BrandTheme current);
    /** Runs before the menu opens (the book turns its gem). */
    void setAboutToShow(std::function<void()> run) { _aboutToShow = std::move(run); }

private:
    std::function<void()> _aboutToShow;
};

class CharacterScene final : public QWidget {
public:
    CharacterScene(CharacterTheme character, BrandTheme current, BrandThemeChanged onChange, bool compact,
                   QWidget *parent = nullptr);
    ~CharacterScene() override;

    /** 0.63 h + 12 + 12 + h, with h = width × 0.56 / the picture's aspect. */
    [[nodiscard]] static double heightFor(CharacterTheme character, double width);

    void setCurrent(BrandTheme current);
    [[nodiscard]] BrandTheme current() const { return _current; }
    [[nodiscard]] QPointF pointerOffset() const { return _offset; }
    [[nodiscard]] std::optional<BrandTheme> hovered() const { return _hovered; }
    /** The lift shown now for weapon `index` (weapon order), in pixels. */
    [[nodiscard]] double liftShown(int index) const;
    /** Weapon `index`'s picture rectangle as drawn now. */
    [[nodiscard]] QRectF weaponRect(int index) const;
    /** Where weapon `index`'s focus ring is drawn: around the picture, clear of it. */
    [[nodiscard]] QRectF focusRingRect(int index) const;
    /** The number of times the pointer moved the weapons. */
    [[nodiscard]] int leanCount() const { return _leans; }

    [[nodiscard]] bool hasHeightForWidth() const override { return !_compact; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;

    /** The pointer at `position` (scene coordinates) moves the weapons; leaving resets them. */
    void pointerMoved(QPointF position);
    void pointerLeft();
    /** A weapon's hover or keyboard focus began (true) or ended. */
    void highlight(BrandTheme theme, bool on);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;

private:
    struct Motion {
        std::array<double, 6> lift{};
        std::array<double, 6> lit{};
        QPointF offset;
    };
    [[nodiscard]] Motion target() const;
    void animate();
    void placeButtons();
    [[nodiscard]] double rowHeight() const;
    [[nodiscard]] QImage weaponPicture(int index, double height);
    [[nodiscard]] QImage glowPicture(int index, double height);

    CharacterTheme _character;
    BrandTheme _current;
    BrandThemeChanged _onChange;
    bool _compact;
    QPointF _offset;
    std::optional<BrandTheme> _hovered;
    int _leans = 0;
    Motion _shown;
    Motion _from;
    QVariantAnimation *_motion = nullptr;
    std::array<QAbstractButton *, 6> _buttons{};
    QuickThemeMenu *_menu = nullptr;
    QImage _picture;
    std::array<QImage, 6> _weapons;
    // Scaled pictures and their glows, remade when the row's height changes.
    double _scaledHeight = -1;
    std::array<QImage, 6> _scaled;
    std::array<QImage, 6> _glows;
};

} // namespace tirven
