#include "data/study/state_file_codec.h"

#include "base/text.h"
#include "data/study/future_schema_exception.h"
#include "data/study/state_migrations.h"
#include "data/study/state_record_codec.h"
#include "domain/disciplines/discipline_palette.h"

#include <nlohmann/json.hpp>

#include <limits>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

constexpr auto kFormat = "tirven-daxo";
constexpr auto kAppVersion = "1.0.0";
// Files up to this version may hold disciplines of different names sharing one colour.
constexpr qint64 kLastSharedColourVersion = 15;

// The declared version, or throws: not a backup of ours, no usable version, or a newer one.
qint64 schemaVersionOf(const Json &file)
{
    auto format = file.find("format");
    if (format == file.end() || !format->is_string() || format->get_ref<const std::string &>() != kFormat)
        throw FormatError(u"Este arquivo não é um backup Tirven."_s);
    auto version = file.find("schemaVersion");
    if (version == file.end() || !version->is_number_integer())
        throw FormatError(u"Formato de dados inválido."_s);
    if (version->is_number_unsigned()
        && version->get<quint64>() > quint64(std::numeric_limits<qint64>::max()))
        throw FutureSchemaException(std::numeric_limits<qint64>::max(),
                                    QString::number(version->get<quint64>()));
    auto value = version->get<qint64>();
    if (value < 1)
        throw FormatError(u"Formato de dados inválido."_s);
    if (value > kStateSchemaVersion)
        throw FutureSchemaException(value);
    return value;
}

Json fileOf(const StudyState &state, const DateTime &savedAt)
{
    Json file = Json::object();
    file["format"] = kFormat;
    file["schemaVersion"] = kStateSchemaVersion;
    file["appVersion"] = kAppVersion;
    file["savedAt"] = utf8(savedAt.toUtc().toIso());
    file["data"] = toJson(state);
    return file;
}

StudyStateRef stateOf(Json file)
{
    if (!file.is_object())
        throw TypeError();
    qint64 version = schemaVersionOf(file);
    auto found = file.find("data");
    if (found == file.end() || !found->is_object())
        throw TypeError();
    Json data = std::move(*found);
    migrateStateData(data, version);
    StudyState state = studyStateFromJson(data);
    if (version <= kLastSharedColourVersion) {
        QList<DisciplineRef> repaired = distinctDisciplineColors(state.disciplines());
        if (repaired != state.disciplines())
            state = state.copyWith({.disciplines = std::move(repaired)});
    }
    return makeRef<StudyState>(std::move(state));
}

} // namespace

FutureSchemaException::FutureSchemaException(qint64 schemaVersion)
    : FutureSchemaException(schemaVersion, QString::number(schemaVersion))
{
}

FutureSchemaException::FutureSchemaException(qint64 schemaVersion, const QString &versionText)
    : FormatError(u"Estes dados usam o formato "_s + versionText
                  + u". Abra uma versão mais recente do Tirven; nenhum arquivo foi substituído."_s)
    , _schemaVersion(schemaVersion)
{
}

StateCodec::StateCodec(const Clock &clock)
    : _clock(clock)
{
}

QString StateCodec::encode(const StudyState &state) const
{
    return encodeAt(state, DateTime::fromUs(_clock.nowUs(), true));
}

QString StateCodec::encodeAt(const StudyState &state, const DateTime &savedAt)
{
    return toJsonPretty(fileOf(state, savedAt));
}

QByteArray StateCodec::encodeUtf8At(const StudyState &state, const DateTime &savedAt)
{
    return toJsonPrettyUtf8(fileOf(state, savedAt));
}

StudyStateRef StateCodec::decode(QStringView text)
{
    return stateOf(parseJson(text));
}

StudyStateRef StateCodec::decodeUtf8(const QByteArray &bytes)
{
    Json file;
    try {
        file = parseJson(bytes);
    } catch (const FormatError &) {
        // A parse that succeeds has seen valid UTF-8 throughout, so only a failure looks again.
        if (!text::fromUtf8Strict(bytes))
            throw FormatError(u"Texto UTF-8 inválido."_s);
        throw;
    }
    return stateOf(std::move(file));
}

} // namespace tirven
