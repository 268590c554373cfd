// Protection of small secrets for the current user of the computer: the bytes are sealed so
// that only this user on this computer can open them again. Implemented over the host
// program's channel; tests use a fake.
#pragma once

#include <QByteArray>
#include <QCoroTask>

namespace tirven {

class DataProtector {
public:
    /** The host protects and unprotects at most this many bytes at a time. */
    static constexpr qsizetype kMaxBytes = 65'536;

    virtual ~DataProtector() = default;

    /** Seals `bytes` for the current user; fails with the host's error. */
    virtual QCoro::Task<QByteArray> protect(QByteArray bytes) const = 0;
    /** Opens bytes sealed by `protect`; fails with the host's error. */
    virtual QCoro::Task<QByteArray> unprotect(QByteArray bytes) const = 0;
};

} // namespace tirven
