// Protects bytes for the current user: authenticated encryption (libsodium secretbox) with a
// random key kept in a file of the user's own config folder (mode 0600), made on first use.
// A fixed 16-character entropy is mixed into the key, as for the system's data protection:
// data protected with one entropy cannot be opened with another.
#pragma once

#include "base/method_codec.h"

#include <QByteArray>
#include <QString>

namespace tirven {

class UserDataProtector {
public:
    struct Result {
        QByteArray bytes;
        QString message; // empty on success
    };

    /** Uses the key file `keyFile`; `defaultKeyFile()` for the user's own. */
    explicit UserDataProtector(QString keyFile = defaultKeyFile());

    /** "<config folder>/tirven/protected-data.key". */
    [[nodiscard]] static QString defaultKeyFile();

    [[nodiscard]] Result protect(const QByteArray &plain) const;
    [[nodiscard]] Result unprotect(const QByteArray &blob) const;

    /** Inputs hold 1 to 65,536 bytes. */
    static constexpr qsizetype kMaxInput = 0x10000;

private:
    QString _keyFile;
};

/** Handles a call of tirvenapp/protected-data. */
[[nodiscard]] MethodReply handleProtectedData(const UserDataProtector &protector, const MethodCall &call);

} // namespace tirven
