// The end-of-block alarm sound, and its client of the host program's tirvenapp/session-alarm.
#pragma once

#include <QCoroTask>

namespace tirven {

class BinaryMessenger;

class SessionAlarmSound {
public:
    virtual ~SessionAlarmSound() = default;

    /** True when the sound started; a refusal may also arrive as an error. */
    [[nodiscard]] virtual QCoro::Task<bool> play() const = 0;
    [[nodiscard]] virtual QCoro::Task<> stop() const = 0;
};

/** One method call per operation; no state of its own. */
class WindowsSessionAlarmSound final : public SessionAlarmSound {
public:
    /** `messenger` must outlive every call. */
    explicit WindowsSessionAlarmSound(BinaryMessenger &messenger)
        : _messenger(&messenger)
    {
    }

    /** "play": a null reply counts as false; channel errors reach the caller. */
    [[nodiscard]] QCoro::Task<bool> play() const override;
    /** "stop": channel errors reach the caller. */
    [[nodiscard]] QCoro::Task<> stop() const override;

private:
    BinaryMessenger *_messenger;
};

} // namespace tirven
