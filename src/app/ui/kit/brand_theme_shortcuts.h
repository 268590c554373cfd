// The closed book at the top of the sidebar when the character is the book: pressing it cycles
// through the six accent themes and its gem takes the new colour with a short glow. When the
// sidebar is compact it is a small menu of the six themes.
#pragma once

#include "domain/settings/brand_theme.h"

#include <QColor>
#include <QImage>
#include <QWidget>

#include <functional>
#include <optional>

class QToolButton;
class QVariantAnimation;

namespace tirven {

class QuickThemeMenu;

/** The theme after `theme` in the weapon order, wrapping from the last to the first. */
[[nodiscard]] BrandTheme nextBrandTheme(BrandTheme theme);

/** The gem's colour at animation value `t`: `from` turning into `to`, brightest halfway. */
[[nodiscard]] QColor bookGemTintAt(const QColor &from, const QColor &to, double t);

class BrandThemeShortcuts final : public QWidget {
public:
    BrandThemeShortcuts(BrandTheme current, std::function<void(BrandTheme)> onChange, bool compact,
                        QWidget *parent = nullptr);

    void setCurrent(BrandTheme current);
    [[nodiscard]] BrandTheme current() const { return _current; }
    /** The book drawn at `scale` and turned by `radians` about its centre (the sidebar's slant). */
    void setTurn(double scale, double radians);

    /** The gem's colour change, 0..1 (1 at rest). */
    [[nodiscard]] double shift() const { return _shift; }
    [[nodiscard]] QColor gemColor() const;

    /**
     * Starts decoding the book's pictures for the asset folder in use in a worker, so that the
     * first book drawn does not decode them on the interface thread; a book drawn after the
     * folder changed reads the new folder's instead. Interface thread, after the asset root is set.
     */
    static void prefetchPictures();

    /** The book picture at `size` (logical pixels) in the gem's colour now; the same picture
     *  comes back until the size, the pixel ratio, the gem's colour or the shift change. */
    [[nodiscard]] QImage bookPicture(int size) const;

private:
    void next();
    void choose(BrandTheme theme);
    void turn();

    BrandTheme _current;
    std::function<void(BrandTheme)> _onChange;
    bool _compact;
    std::optional<QColor> _from;
    double _shift = 1;
    QVariantAnimation *_animation = nullptr;
    QToolButton *_book = nullptr;
    QuickThemeMenu *_menu = nullptr;
    double _scale = 1;
    double _turn = 0;

    struct BookKey {
        int size = 0;
        qreal ratio = 0;
        QRgb tint = 0;
        double shift = -1;
        quint64 pictures = 0; // which reading of the book's pictures it was composed from
        bool operator==(const BookKey &) const = default;
    };
    // The sidebar repaints the book with everything around it; composing it costs more.
    mutable std::optional<BookKey> _bookKey;
    mutable QImage _bookPicture;
};

} // namespace tirven
