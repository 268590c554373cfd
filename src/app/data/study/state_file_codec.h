// The text of the state file "study.json" (and of the state part of backups): a pretty-printed
// JSON object {"format", "schemaVersion", "appVersion", "savedAt", "data"}. Decoding lifts a
// file of any older schema through the migration ladder and checks the whole state.
#pragma once

#include "base/clock.h"
#include "base/date_time.h"
#include "domain/study/study_state.h"

#include <QString>
#include <QStringView>

namespace tirven {

class StateCodec {
public:
    /** "savedAt" of `encode` is read from `clock`. */
    explicit StateCodec(const Clock &clock = systemClock());

    /** The file text of `state`, saved now. */
    [[nodiscard]] QString encode(const StudyState &state) const;
    /** The file text of `state` with the given "savedAt" (converted to UTC). */
    [[nodiscard]] static QString encodeAt(const StudyState &state, const DateTime &savedAt);
    /** The same text as UTF-8 bytes, as the file holds it. */
    [[nodiscard]] static QByteArray encodeUtf8At(const StudyState &state, const DateTime &savedAt);

    /**
     * The state of a file text. FormatError "Este arquivo não é um backup Tirven." or "Formato de
     * dados inválido.", FutureSchemaException for a newer schema, the ladder's and the state's
     * own messages, the JSON reader's FormatError, TypeError for members of the wrong kind.
     */
    [[nodiscard]] static StudyStateRef decode(QStringView text);
    /** `decode` of the file's UTF-8 bytes, in one step; bytes that are not UTF-8 fail with
     *  "Texto UTF-8 inválido.". */
    [[nodiscard]] static StudyStateRef decodeUtf8(const QByteArray &bytes);

    // The same texts through a whole JSON document. `encodeUtf8At` and `decodeUtf8` write and
    // read the bytes directly; `decodeUtf8` hands every file it cannot read that way (another
    // schema, another layout, any error) to `decodeDocumentUtf8`, whose errors are the codec's.
    [[nodiscard]] static QByteArray encodeDocumentUtf8At(const StudyState &state, const DateTime &savedAt);
    [[nodiscard]] static StudyStateRef decodeDocumentUtf8(const QByteArray &bytes);

private:
    const Clock &_clock;
};

} // namespace tirven
