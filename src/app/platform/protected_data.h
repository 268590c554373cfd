// The client of the host program's "tirvenapp/protected-data" channel: the host seals and
// opens bytes with the system's data protection for the current user.
#pragma once

#include "base/binary_messenger.h"
#include "base/method_channel.h"
#include "domain/data_protector.h"

namespace tirven {

class WindowsDataProtector final : public DataProtector {
public:
    /** `messenger` must outlive the protector. */
    explicit WindowsDataProtector(BinaryMessenger &messenger);

    /**
     * Both fail with StateError "O Windows não respondeu." for a reply without value, and with
     * PlatformException (the host's code and message) for an error reply.
     */
    QCoro::Task<QByteArray> protect(QByteArray bytes) const override;
    QCoro::Task<QByteArray> unprotect(QByteArray bytes) const override;

private:
    QCoro::Task<QByteArray> call(QString method, QByteArray bytes) const;

    MethodChannel _channel;
};

} // namespace tirven
