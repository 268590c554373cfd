// The colours of the host's painted title bar, and its client of tirvenapp/title-bar.
#pragma once

#include <QCoroTask>

namespace tirven {

class BinaryMessenger;

class TitleBarColor {
public:
    virtual ~TitleBarColor() = default;

    /** Paints the bar in the 24-bit colour 0xRRGGBB; a refusal arrives as an error. */
    [[nodiscard]] virtual QCoro::Task<> set(quint32 rgb) const = 0;
    /** Colours the app's name in the bar (24-bit 0xRRGGBB). */
    [[nodiscard]] virtual QCoro::Task<> setNameColor(quint32 rgb) const = 0;
};

/** One method call per operation ("setColor", "setNameColor"); channel errors reach the caller. */
class WindowsTitleBarColor final : public TitleBarColor {
public:
    /** `messenger` must outlive every call. */
    explicit WindowsTitleBarColor(BinaryMessenger &messenger)
        : _messenger(&messenger)
    {
    }

    [[nodiscard]] QCoro::Task<> set(quint32 rgb) const override;
    [[nodiscard]] QCoro::Task<> setNameColor(quint32 rgb) const override;

private:
    BinaryMessenger *_messenger;
};

} // namespace tirven
