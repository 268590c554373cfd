// The hint picture of a flashcard under review: a small galaxy in two pictures, a dim one tinted
// by the icon colour around it while the hint is hidden and a bright one while it is shown,
// cross-faded over 320 ms (ease in and out) on the effect clock. The box is 19 wide for every 14
// high. The picture says nothing to assistive technology: the button around it speaks.
#pragma once

#include "ui/kit/tir_painted_icon.h"

#include <QImage>

#include <chrono>
#include <memory>
#include <optional>

namespace tirven {

class AmbientBeat;

class HintGalaxy final : public TirPaintedIcon {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kFade{320};
    /** The tint of the dim picture when nobody gives the icon a colour. */
    static constexpr QRgb kDefaultTint = 0xFFA9B1C0;
    static constexpr const char16_t *kOffPicture = u"assets/branding/card-hint-galaxy-off.png";
    static constexpr const char16_t *kOnPicture = u"assets/branding/card-hint-galaxy.png";

    /** `beat` none: the beat of the galaxy's scope when a fade starts. */
    HintGalaxy(bool on, qreal height, QWidget *parent = nullptr, AmbientBeat *beat = nullptr);
    HintGalaxy(const HintGalaxy &) = delete;
    HintGalaxy &operator=(const HintGalaxy &) = delete;
    ~HintGalaxy() override;

    /** The width of the box for `height`: height × 19 / 14. */
    [[nodiscard]] static qreal widthFor(qreal height) { return height * 19 / 14; }

    [[nodiscard]] bool on() const { return _on; }
    /** Lights the galaxy or dims it: a cross-fade, or at once when motion is reduced. */
    void setOn(bool on);
    /** Puts the fade where an earlier galaxy of the same button left it (0 dim, 1 lit); the fade
     *  then goes on towards `on`. */
    void continueFrom(qreal value);

    /** The fade's linear value, 0 (dim) to 1 (lit). */
    [[nodiscard]] qreal value() const { return _value; }
    /** The opacity of the bright picture: the value through the ease-in-out curve. */
    [[nodiscard]] qreal shown() const;
    /** The opacity of the dim picture: 1 - shown. */
    [[nodiscard]] qreal hidden() const { return 1 - shown(); }
    [[nodiscard]] bool fading() const { return _ticking; }
    /** The colour the dim picture is multiplied by. */
    [[nodiscard]] QColor tint() const;

    [[nodiscard]] QSize sizeHint() const override;
    void paintIcon(QPainter &painter, qreal side, const QColor &color) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void sync();
    void start();
    void stop();
    void tick(std::chrono::milliseconds elapsed);
    [[nodiscard]] const QImage &tinted(const QImage &off, QRgb tint) const;

    bool _on;
    qreal _value;
    qreal _from = 0;
    AmbientBeat *_fixedBeat;
    AmbientBeat *_beat = nullptr;
    bool _ticking = false;
    std::optional<std::chrono::milliseconds> _start;
    std::shared_ptr<const void> _motionWatch;
    // The dim picture multiplied by the last tint asked for.
    mutable QImage _tinted;
    mutable QRgb _tintedBy = 0;
    mutable qint64 _tintedFrom = 0;
};

} // namespace tirven
