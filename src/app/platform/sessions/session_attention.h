// The taskbar signal at the end of a block, and its client of tirvenapp/session-attention.
#pragma once

#include <QCoroTask>

namespace tirven {

class BinaryMessenger;

class SessionAttention {
public:
    virtual ~SessionAttention() = default;

    /** Begins the taskbar signal; a refusal arrives as an error. */
    [[nodiscard]] virtual QCoro::Task<> start() const = 0;
    [[nodiscard]] virtual QCoro::Task<> stop() const = 0;
};

/** One method call per operation ("start", "stop"); channel errors reach the caller. */
class WindowsSessionAttention final : public SessionAttention {
public:
    /** `messenger` must outlive every call. */
    explicit WindowsSessionAttention(BinaryMessenger &messenger)
        : _messenger(&messenger)
    {
    }

    [[nodiscard]] QCoro::Task<> start() const override;
    [[nodiscard]] QCoro::Task<> stop() const override;

private:
    BinaryMessenger *_messenger;
};

} // namespace tirven
