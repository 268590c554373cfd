// The brand crystal tinted in a colour: two stacked images (the crystal and
// its highlight), 21 high at its one use; colour changes fade over 520 ms.
#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>

#include <functional>

class QVariantAnimation;

namespace tirven {

class TirGem final : public QWidget {
public:
    /** Key "tir-gem". */
    explicit TirGem(const QColor &color, qreal height = 21, bool bright = false, QWidget *parent = nullptr);

    [[nodiscard]] QColor color() const { return _target; }
    /** Fades to `color` (ease in-out, gentleDuration 520 ms). */
    void setColor(const QColor &color);
    [[nodiscard]] bool bright() const { return _bright; }
    /** Bright blends the crystal's colour 45 % toward white. */
    void setBright(bool bright);
    /** The colour shown now (mid-fade while the colour changes). */
    [[nodiscard]] QColor shownColor() const { return _shown; }
    [[nodiscard]] QVariantAnimation *colorAnimation() const { return _fade; }

    [[nodiscard]] QSize sizeHint() const override;

    /** Where the crystal images come from, by their asset path ("assets/branding/…"). */
    using ImageSource = std::function<QImage(const QString &assetPath)>;
    /** Replaces the image source (tests, the host's asset folder); images are loaded once per source. */
    static void setImageSource(ImageSource source);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal _height;
    bool _bright;
    QColor _target;
    QColor _shown;
    QColor _from;
    QVariantAnimation *_fade;
};

} // namespace tirven
