// The refusal of a state file or backup written by a newer version of the program: nothing
// is read from it and nothing is replaced.
#pragma once

#include "base/errors.h"

namespace tirven {

class FutureSchemaException : public FormatError {
public:
    explicit FutureSchemaException(qint64 schemaVersion);
    /** For a version too large for qint64: `versionText` is the number as the file wrote it. */
    FutureSchemaException(qint64 schemaVersion, const QString &versionText);

    /** The schema version the file declares. */
    [[nodiscard]] qint64 schemaVersion() const noexcept { return _schemaVersion; }

private:
    qint64 _schemaVersion;
};

} // namespace tirven
