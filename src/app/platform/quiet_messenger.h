// The app's messenger: passes everything to the engine's messenger except the engine's request
// to play the system alert sound, which it answers itself, so the app never beeps.
#pragma once

#include "base/binary_messenger.h"

namespace tirven {

class QuietMessenger final : public BinaryMessenger {
public:
    explicit QuietMessenger(BinaryMessenger &inner)
        : _inner(inner)
    {
    }

    QCoro::Task<QByteArray> send(QString channel, QByteArray message) override;
    void setMessageHandler(const QString &channel, BinaryMessageHandler handler) override;

    /** True only for "SystemSound.play" with "SystemSoundType.alert" on the platform channel. */
    [[nodiscard]] static bool isAlertSound(const QString &channel, const QByteArray &message);

private:
    BinaryMessenger &_inner;
};

} // namespace tirven
